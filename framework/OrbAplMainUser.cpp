/*
 * Models the login form and the user of the run. Authorize shows TF_OrbLogin up to three times.
 * Each accepted form yields a lower-cased login and a password hash, which CheckLogin looks up in
 * the DS_USERS data set. On a match it copies the user's row into the settings store; otherwise it
 * writes the failed-login values there. Every user accessor reads back from that store through
 * Main, so OrbMain must be set first.
 */
#include "OrbAplMainUser.h"

#include "OrbAplPasswd.h"
#include "platform/data/Field.h"
#include "platform/system/ProgramFile.h"

#include <stdexcept>

namespace vantora {

namespace {

// The number of login forms Authorize shows before giving up.
constexpr int kAttempts = 3;
// The UserLevel stored after a failed check; IsAuth treats exactly this value as not authorized.
constexpr int kFailedLevel = -1;

}  // namespace

// --- login form ------------------------------------------------------------------

TF_OrbLogin::TF_OrbLogin(const TOrbAplMain& main, ui::Prompter& prompter)
    : Caption(main.AplFullName()), prompter_(prompter) {
    const QString osUser = sys::userName();
    // Only a non-empty OS user name fills in the login; otherwise the field stays empty.
    if (!osUser.isEmpty()) EdLogin = osUser;
}

bool TF_OrbLogin::BtZalogujClick() {
    // Shows the warning, moves the focus to the empty field and leaves ModalResult at BtnNone, so
    // ShowModal keeps the form open.
    const auto refuse = [this](const QString& text, Control control) {
        prompter_.show(ui::MsgType::Warning, text, ui::BtnOk, QStringLiteral("Uwaga"));
        ActiveControl = control;
        return false;
    };
    // The login is checked before the password, so when both are empty only the login warning
    // appears.
    if (EdLogin.isEmpty())
        return refuse(QStringLiteral("Nie została podana nazwa użytkownika."), Control::Login);
    if (EdPassword.isEmpty())
        return refuse(QStringLiteral("Nie zostało podane hasło."), Control::Password);
    ModalResult = ui::BtnOk;
    return true;
}

void TF_OrbLogin::BtPorzucClick() {
    ModalResult = ui::BtnCancel;
}

ui::Result TF_OrbLogin::ShowModal() {
    // Reset so that a form reused by Authorize opens again instead of returning its previous
    // result.
    ModalResult = ui::BtnNone;
    // Each pass is one button press: an Interact that returns true tries to log in, and a refused
    // try loops again; a missing Interact, or one that returns false, cancels.
    while (ModalResult == ui::BtnNone) {
        if (Interact && Interact(*this))
            BtZalogujClick();
        else
            BtPorzucClick();
    }
    return ModalResult;
}

// --- levels ----------------------------------------------------------------------

const QList<UserLevelCaption>& UserLevelCaptions() {
    // A function-local static, built on the first call and shared afterwards.
    static const QList<UserLevelCaption> captions = {
        {0, QStringLiteral("Brak dostępu")},
        {1, QStringLiteral("Podstawowy dostęp")},
        {11, QStringLiteral("Użytkownik zewnętrzny")},
        {20, QStringLiteral("Normalny użytkownik")},
        {90, QStringLiteral("Kierownik / manager")},
        {100, QStringLiteral("Administrator programu")},
    };
    return captions;
}

// --- user ------------------------------------------------------------------------

TOrbAplMainUser::TOrbAplMainUser(ui::Prompter& prompter) : prompter_(prompter) {}

TOrbAplMain& TOrbAplMainUser::Main() const {
    // Every accessor goes through here, so using the object before OrbMain is set throws instead
    // of dereferencing null.
    if (!OrbMain) throw std::logic_error("TOrbAplMainUser: OrbMain is not set");
    return *OrbMain;
}

bool TOrbAplMainUser::IsAuth() const {
    // Only the failed-login level -1 counts as unauthorized; any other stored level, 0 included,
    // passes.
    return UserLevel() != kFailedLevel;
}

QVariant TOrbAplMainUser::UserID() const {
    return Main().GetValue(QStringLiteral("ID"));
}

QString TOrbAplMainUser::UserName() const {
    // The blank stays even without names: callers expect "first last".
    return Main().GetStr(QStringLiteral("UserFName")) + u' ' +
           Main().GetStr(QStringLiteral("UserLName"));
}

QString TOrbAplMainUser::UserCompany() const {
    return Main().GetStr(QStringLiteral("UserCompanyName"));
}

int TOrbAplMainUser::UserLevel() const {
    return Main().GetInt(QStringLiteral("UserLevel"));
}

int TOrbAplMainUser::EffectiveLevel() const {
    // Gives 100 only when logins are off and the settings hold no UserLevel at all; a stored level
    // wins, even 0.
    if (UserNoAuth() && !Main().GetValue(QStringLiteral("UserLevel")).isValid()) return 100;
    return UserLevel();
}

bool TOrbAplMainUser::UserNoAuth() const {
    return Main().GetBool(QStringLiteral("DbNoAuth"));
}

bool TOrbAplMainUser::Authorize() {
    // Without logins no form is shown and the run counts as authorized.
    if (UserNoAuth()) return true;

    TF_OrbLogin form(Main(), prompter_);
    form.Interact = LoginInteract;
    bool authorized = false;
    // A refused attempt shows the same form again, fields as typed.
    for (int attempt = 0; attempt < kAttempts && !authorized; ++attempt) {
        // Cancel ends the loop at once, with no further attempt.
        if (form.ShowModal() != ui::BtnOk) break;
        Login = NormalizeLogin(form.EdLogin);
        // Only the hash is kept, and MatchRow compares it as text with USERPASSWD.
        Password = PasswordHash(form.EdPassword);
        authorized = CheckLogin();
    }
    return authorized;
}

bool TOrbAplMainUser::CheckLogin() {
    TOrbAplMain& main = Main();
    // With no database or no logins there is nothing to check against, so the check succeeds
    // without touching the data set.
    if (main.GetInt(QStringLiteral("DbLevel")) <= 0 || UserNoAuth()) return true;
    if (!DataSet) throw std::logic_error("TOrbAplMainUser: DataSet is not set");

    bool found = false;
    try {
        DataSet->Open();
        found = MatchRow();
    } catch (...) {
        DataSet->Close();
        throw;
    }
    DataSet->Close();

    if (!found) {
        // A failed check overwrites the user values, so IsAuth turns false and UserID reads 0.
        main.SetValue(QStringLiteral("UserNameCO"), QStringLiteral("Brak autoryzacji"));
        main.SetValue(QStringLiteral("UserLevel"), kFailedLevel);
        main.SetValue(QStringLiteral("ID"), 0);
        main.SetValue(QStringLiteral("GUID"), QStringLiteral(""));
    }
    return found;
}

// Positions on the user's row and, when the user may log in, copies it into
// the settings.
bool TOrbAplMainUser::MatchRow() {
    data::DataSet& ds = *DataSet;
    if (!ds.Locate(QStringLiteral("USERLOGIN"), Login, true)) return false;
    // An inactive user is refused even with the right password.
    if (!ds.FieldByName(QStringLiteral("ISACTIVE"))->asBoolean()) return false;
    if (ds.FieldByName(QStringLiteral("USERPASSWD"))->asString() != Password) return false;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const data::Field* field = ds.Fields(i);
        // Null columns are skipped, so earlier settings of the same name keep their values; every
        // other column is stored under its field name.
        if (!field->isNull()) Main().SetValue(field->name(), field->value());
    }
    return true;
}

QStringList TOrbAplMainUser::ReportValueNames() {
    return {QStringLiteral("UserName"), QStringLiteral("UserCompanyName"), QStringLiteral("UserID")};
}

QVariant TOrbAplMainUser::ReportValue(const QString& name) const {
    // Names match in any case: "username" and "UserName" both give UserName().
    const QString key = name.toUpper();
    if (key == QLatin1String("USERNAME")) return UserName();
    if (key == QLatin1String("USERCOMPANYNAME")) return UserCompany();
    if (key == QLatin1String("USERID")) return UserID();
    return {};
}

}  // namespace vantora
