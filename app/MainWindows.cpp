#include "MainWindows.h"

#include "framework/OrbAplMain.h"
#include "admin/EdDsSysUser.h"
#include "admin/EdDsSysUserReg.h"
#include "admin/EdHaslo.h"
#include "admin/EdKonfigDB.h"
#include "admin/LiDsSysUsers.h"
#include "inventory/MDane.h"
#include "inventory/ui/dictionaries/DictionaryForms.h"
#include "inventory/ui/editors/ObjectEditors.h"
#include "inventory/ui/system/SystemForms.h"

#include <stdexcept>

namespace vantora {

TF_Main::Windows MainWindows(TDane& dane, ui::Prompter& prompter) {
    TOrbAplMain& apl = dane.OrbAplMain();
    TF_Main::Windows windows;
    windows.editor = [&dane, &prompter](TF_Main& w, const inventory::ObjectKind& kind) {
        EditCurrentObject(dane, kind, prompter, &w);
    };
    windows.communes = [&dane, &prompter](TF_Main& w) { ShowCommuneList(dane, prompter, &w); };
    // The user forms work on the data module's DS_USERS data set.
    const auto users = [&dane]() -> data::DataSet& {
        if (!dane.Queries()) throw std::runtime_error("No configuration database is open");
        return dane.Queries()->Get(QStringLiteral("Q_DsUsers"));
    };
    windows.userProfile = [&apl, &prompter](TF_Main& w) { ShowUserProfile(apl, prompter, &w); };
    windows.userEditor = [&apl, &prompter, users](TF_Main& w, const QVariant& userId) {
        EditUser(users(), apl, prompter, TFOrbEd::ModeEdit, QStringLiteral("ID"), userId, &w);
    };
    windows.newPassword = [&apl, &prompter](TF_Main& w) { return AskNewPassword(prompter, &apl, &w); };
    windows.forms.insert(QStringLiteral("AcUser_Users"), [&apl, &prompter, users](TF_Main& w) {
        ShowUserList(users(), apl, nullptr, prompter, &w);
    });
    windows.forms.insert(QStringLiteral("AcSystem_Konfiguracja"), [&apl, &prompter](TF_Main& w) {
        // The settings store's registry, borrowed for the dialog's lifetime.
        std::shared_ptr<reg::Registry> registry(&apl.Registry(), [](reg::Registry*) {});
        ConfigureDatabase(apl.AplReg(), registry, prompter, &apl, &w);
    });
    windows.fieldLabels = [&dane, &prompter](TF_Main& w) { ShowFieldLabels(dane, prompter, &w); };
    windows.hintList = [&dane, &prompter](TF_Main& w) { ShowHintList(dane, prompter, &w); };
    windows.forms.insert(QStringLiteral("AcSlownik_Eksport"),
                         [&dane, &prompter](TF_Main& w) { ShowLayerExport(dane, prompter, &w); });
    for (const DictionaryCommand& command : DictionaryCommands())
        windows.forms.insert(command.id, [&dane, &prompter, open = command.open](TF_Main& w) {
            open(dane, prompter, &w, nullptr);
        });
    return windows;
}

}  // namespace vantora
