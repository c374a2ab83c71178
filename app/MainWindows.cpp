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
#include "reports/LeDsReportTemplate.h"
#include "reports/ReportOutputs.h"

#include <stdexcept>

namespace vantora {

// Builds the TF_Main::Windows table of callbacks the main window uses to open forms, print, export
// and ask for a password. One ReportOutputs object is held by every callback that captures it, so
// it lives as long as any of them. dane, apl and prompter are captured by reference and must
// outlive the table. Forms keyed by action names go into windows.forms, including one per
// dictionary command.
TF_Main::Windows MainWindows(TDane& dane, ui::Prompter& prompter) {
    TOrbAplMain& apl = dane.OrbAplMain();
    TF_Main::Windows windows;
    // The reports live as long as the windows that print through them.
    auto reports = std::make_shared<ReportOutputs>(
        apl, prompter, [&dane](const QString& name) { return dane.ReportVariableValue(name); });
    reports->Install();
    TOrbReportSetup* setup = &reports->Setup();
    // initExports holds its own copy of the reports pointer. It runs once now and again on each
    // userDataChanged, so changed user data re-reads the export settings. A failure only warns.
    const auto initExports = [reports, &apl, &prompter] {
        try {
            reports->Setup().InitExports();
        } catch (const std::exception& e) {
            // Only the mail export is without its password; everything else is set.
            const bool english = apl.IsEnglish();
            prompter.show(ui::MsgType::Warning,
                          (english ? QStringLiteral("The e-mail password cannot be read: %1")
                                   : QStringLiteral("Nie można odczytać hasła poczty: %1"))
                              .arg(QString::fromUtf8(e.what())),
                          ui::BtnOk);
        }
    };
    initExports();
    windows.userDataChanged = [initExports](TF_Main&) { initExports(); };
    windows.report = [reports, &dane](TF_Main& w, widgets::GridView& view, const QString& title) {
        reports->Setup().SetReportTitle(w.windowTitle(), QString());
        reports->PreviewGrid(view, title, dane.User().UserName(), QString(), &w);
    };
    windows.exportXls = [reports](TF_Main& w, widgets::GridView& view, const QString& file) {
        reports->ExportGrid(view, file, &w);
    };
    windows.editor = [&dane, &prompter](TF_Main& w, const inventory::ObjectKind& kind) {
        EditCurrentObject(dane, kind, prompter, &w);
    };
    windows.communes = [&dane, &prompter, setup](TF_Main& w) { ShowCommuneList(dane, prompter, &w, setup); };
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
    windows.forms.insert(QStringLiteral("AcUser_Users"), [&apl, &prompter, users, setup](TF_Main& w) {
        ShowUserList(users(), apl, setup, prompter, &w);
    });
    windows.forms.insert(QStringLiteral("AcSystem_Konfiguracja"), [&apl, &prompter](TF_Main& w) {
        // The settings store's registry, borrowed for the dialog's lifetime.
        std::shared_ptr<reg::Registry> registry(&apl.Registry(), [](reg::Registry*) {});
        ConfigureDatabase(apl.AplReg(), registry, prompter, &apl, &w);
    });
    windows.fieldLabels = [&dane, &prompter, setup](TF_Main& w) { ShowFieldLabels(dane, prompter, &w, setup); };
    windows.hintList = [&dane, &prompter, setup](TF_Main& w) { ShowHintList(dane, prompter, &w, setup); };
    windows.forms.insert(QStringLiteral("AcSlownik_Eksport"),
                         [&dane, &prompter](TF_Main& w) { ShowLayerExport(dane, prompter, &w); });
    windows.forms.insert(QStringLiteral("AcSystem_RaportyGen"), [&dane, &apl, &prompter, reports, setup](TF_Main& w) {
        RunListWindow<TFLe_DsReportTemplate>(apl, setup, prompter, dane, reports.get(), prompter, &w);
    });
    for (const DictionaryCommand& command : DictionaryCommands())
        windows.forms.insert(command.id, [&dane, &prompter, setup, open = command.open](TF_Main& w) {
            open(dane, prompter, &w, setup);
        });
    return windows;
}

}  // namespace vantora
