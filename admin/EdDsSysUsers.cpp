/*
 * Builds the administrator's user editor: the same groups as "Moje dane" but all editable, plus a
 * permissions group with a level combo bound to USERLEVEL and three check boxes. Its BeforeSave
 * refuses a login that another row already has, ignoring case, before the base class handles the
 * password and the mail password. AdministerUser runs it through the shared RunUserEditor.
 */
#include "EdDsSysUsers.h"

#include "AdminTexts.h"
#include "framework/OrbAplMain.h"
#include "framework/ui/InterfaceLanguage.h"
#include "platform/data/DataError.h"
#include "platform/data/SqlDataSet.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>

namespace vantora {

using data::DataSet;

TFEd_DsSysUsers::TFEd_DsSysUsers(DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent)
    : TFEd_DsSysUserBase(users, apl, prompter, parent) {
    setObjectName(QStringLiteral("FEd_DsSysUsers"));
    QFormLayout* form = nullptr;
    gbBasic_ = AddGroup("GbDanePodstawowe", &form);
    AddText(form, "USERLNAME");
    AddText(form, "USERFNAME");
    AddText(form, "USERCOMPANYNAME");
    gbAuth_ = AddGroup("GbAutoryzacja", &form);
    AddText(form, "USERLOGIN");
    AddPasswordRow(form);
    gbContact_ = AddGroup("GbKontakt", &form);
    AddText(form, "USERPHONE");
    AddText(form, "USERPHONEMOBILE");
    AddEmailGroup();
    gbRights_ = AddGroup("GbUprawnienia", &form);
    lbLevel_ = admin::RowLabel(Content(), "LbPoziom");
    cbLevel_ = new TOrbDBLevelComboBox(Content());
    cbLevel_->setObjectName(QStringLiteral("CbUSERLEVEL"));
    // Bound through the combo's own field link; a stored level outside the fixed list is added as
    // an item.
    cbLevel_->SetDataBinding(&users, QStringLiteral("USERLEVEL"));
    form->addRow(lbLevel_, cbLevel_);
    AddCheck(form, "ISACTIVE");
    AddCheck(form, "USERCANPRINT");
    AddCheck(form, "USERCANEXPORT");
    resize(520, sizeHint().height());
    // Called last, so LanguageApplied finds the groups, the level label and the combo.
    FollowLanguage();
}

BiText TFEd_DsSysUsers::PasswordNote() const {
    return BiText(QStringLiteral("Jeżeli zapiszesz nowe hasło w bazie, będzie ono wymagane do kolejnego logowania "
                                 "użytkownika do programu."),
                  QStringLiteral("If you save the new password in the database, the user will need it the next "
                                 "time they log in to the program."));
}

void TFEd_DsSysUsers::LanguageApplied(bool english) {
    setWindowTitle(english ? QStringLiteral("Program user") : QStringLiteral("Użytkownik programu"));
    gbBasic_->setTitle(english ? QStringLiteral("Basic data") : QStringLiteral("Dane podstawowe"));
    gbAuth_->setTitle(english ? QStringLiteral("Authorization data") : QStringLiteral("Dane do autoryzacji"));
    gbContact_->setTitle(english ? QStringLiteral("Contact") : QStringLiteral("Kontakt"));
    gbRights_->setTitle(english ? QStringLiteral("Permissions") : QStringLiteral("Uprawnienia"));
    lbLevel_->setText(english ? QStringLiteral("Program access level") : QStringLiteral("Poziom uprawnień programu"));
    // Refills the level list with captions in the new language and keeps the shown level.
    cbLevel_->Retranslate(english);
}

void TFEd_DsSysUsers::BeforeSave() {
    DataSet* ds = DataSource();
    auto* sql = qobject_cast<data::SqlDataSet*>(ds);
    // The check needs an SQL connection; any other data set, or a closed one, goes straight to the
    // base checks.
    if (sql && sql->Active()) {
        const QString login = sql->FieldByName(QStringLiteral("USERLOGIN"))->asString().trimmed();
        // A login that is blank after trimming is not checked.
        if (!login.isEmpty()) {
            QSqlQuery q(QSqlDatabase::database(sql->ConnectionName(), false));
            // Compares in lower case and leaves out the row's own ID, so re-saving a user with an
            // unchanged login passes. Example: saving "Anna" while another row has "anna" counts 1
            // and is refused.
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM DS_USERS WHERE LOWER(USERLOGIN) = LOWER(?) AND ID <> ?"));
            q.addBindValue(login);
            q.addBindValue(sql->FieldByName(QStringLiteral("ID"))->asString());
            // A failed query also stops the save, with the driver's error text.
            if (!q.exec() || !q.next()) throw data::DataError(q.lastError().text());
            if (q.value(0).toInt() > 0) {
                const bool english = MessagesEnglish(&Apl());
                throw data::DataError(english ? QStringLiteral("Another user already has the login %1.").arg(login)
                                              : QStringLiteral("Login %1 ma już inny użytkownik.").arg(login));
            }
        }
    }
    // Runs after the login check, so no password question is asked for a row that will be refused.
    TFEd_DsSysUserBase::BeforeSave();
}

QVariant AdministerUser(DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, int mode, const QString& keyName,
                        const QVariant& keyValue, QWidget* parent) {
    TFEd_DsSysUsers editor(users, apl, prompter, parent);
    return admin::RunUserEditor(editor, prompter, mode, keyName, keyValue);
}

}  // namespace vantora
