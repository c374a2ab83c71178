/*
 * A read-only grid over the users data set. The constructor places five chosen columns first with
 * set widths and adds every other field of the set as a hidden column. It routes the list's insert
 * and edit actions through OpenUserEditor to AdministerUser. ShowUserList runs the window through
 * RunListWindow.
 */
#include "LiDsSysUsers.h"

#include "AdminTexts.h"
#include "forms/OrbEd.h"
#include "admin/EdDsSysUsers.h"
#include "widgets/Localizer.h"

namespace vantora {

TFLi_DsSysUsers::TFLi_DsSysUsers(data::DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLi(prompter, parent), users_(users), apl_(apl) {
    setObjectName(QStringLiteral("FLi_DsSysUsers"));
    OrbMain = &apl;
    KeyFieldName = QStringLiteral("ID");
    // The designed columns first; every other column is there, hidden.
    const QList<std::pair<const char*, int>> shown = {
        {"USERLOGIN", 120}, {"USERLNAME", 140}, {"USERFNAME", 120}, {"ISACTIVE", 60}, {"USERCOMPANYNAME", 200}};
    QList<widgets::GridColumn> columns;
    QStringList names;
    for (const auto& [field, width] : shown) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        columns << c;
        names << c.field;
    }
    for (int i = 0; i < users.FieldCount(); ++i) {
        const QString name = users.Fields(i)->name();
        // The match ignores case, so a field reported as "userlogin" is not added again as a
        // hidden copy of USERLOGIN.
        if (names.contains(name, Qt::CaseInsensitive)) continue;
        widgets::GridColumn c;
        c.field = name;
        c.visible = false;
        columns << c;
    }
    SetDataSet(&users, columns);
    OnInsert = [this](TFOrbLi&) { OpenUserEditor(TFOrbEd::ModeNew); };
    OnEdit = [this](TFOrbLi&) { OpenUserEditor(TFOrbEd::ModeEdit); };
    resize(760, 480);
    ApplyLanguage();
    // On a language change the base list's captions are redone first, then the window title.
    widgets::Localizer::instance().Register(this, [this] {
        Retranslate();
        ApplyLanguage();
    });
}

void TFLi_DsSysUsers::ApplyLanguage() {
    setWindowTitle(admin::CaptionsEnglish() ? QStringLiteral("Program users") : QStringLiteral("Użytkownicy programu"));
}

void TFLi_DsSysUsers::OpenUserEditor(int mode) {
    QVariant key;
    if (mode == TFOrbEd::ModeEdit) {
        // Edit on a closed or empty set opens nothing. Insert goes on with an invalid key.
        if (!users_.Active() || users_.RecordCount() == 0) return;
        key = users_.FieldByName(KeyFieldName)->value();
    }
    // The key AdministerUser returns is not used here.
    AdministerUser(users_, apl_, prompter(), mode, KeyFieldName, key, this);
}

void ShowUserList(data::DataSet& users, TOrbAplMain& apl, TOrbReportSetup* reportSetup, ui::Prompter& prompter,
                  QWidget* parent) {
    RunListWindow<TFLi_DsSysUsers>(apl, reportSetup, prompter, users, apl, prompter, parent);
}

}  // namespace vantora
