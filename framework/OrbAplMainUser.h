#pragma once

#include "framework/OrbAplMain.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vantora {

// The login form as a model: the window shows it and forwards the buttons;
// tests drive it through Interact.
class TF_OrbLogin {
public:
    // Controls that can hold the focus.
    enum class Control { Login, Password };

    inline static const QString DesignCaption = QStringLiteral("Logowanie...");
    inline static const QString LoginLabel = QStringLiteral("Nazwa użytkownika");
    inline static const QString PasswordLabel = QStringLiteral("Hasło:");
    inline static const QString LoginHint = QStringLiteral("Wpisz login");
    inline static const QString PasswordHint = QStringLiteral("Wpisz hasło");
    static constexpr QChar PasswordChar = u'*';

    // Takes the application's full name as caption and pre-fills the login
    // with the OS user name when the system gives one.
    TF_OrbLogin(const TOrbAplMain& main, ui::Prompter& prompter);

    QString Caption;
    QString EdLogin;
    QString EdPassword;
    Control ActiveControl = Control::Login;
    // BtnNone while the form is open, then BtnOk or BtnCancel.
    ui::Result ModalResult = ui::BtnNone;

    // Plays the user while the form is shown: may change the fields; true
    // means "Zaloguj" was pressed, false "Porzuć" or closing the window.
    std::function<bool(TF_OrbLogin&)> Interact;

    // "Zaloguj": warns about an empty field and keeps the form open, else
    // closes it with OK. True when the form closed.
    bool BtZalogujClick();
    // "Porzuć".
    void BtPorzucClick();
    // Runs until the form closes; without Interact nobody can log in, so Cancel.
    ui::Result ShowModal();

private:
    ui::Prompter& prompter_;
};

// A level of rights and its caption in the level choice of the user editor.
struct UserLevelCaption {
    int level;
    QString caption;
};
const QList<UserLevelCaption>& UserLevelCaptions();

// The user of this run: the login against DS_USERS and the user's values as
// the settings store holds them.
class TOrbAplMainUser {
public:
    explicit TOrbAplMainUser(ui::Prompter& prompter);

    TOrbAplMain* OrbMain = nullptr;
    data::DataSet* DataSet = nullptr;  // the DS_USERS query
    QString Login;                     // of the last attempt, lower-cased
    QString Password;                  // hash of the last attempt's password
    // Handed to each login form as its Interact.
    std::function<bool(TF_OrbLogin&)> LoginInteract;

    bool IsAuth() const;
    // GUID text after a login, 0 after a failed one, invalid when none took place.
    QVariant UserID() const;
    QString UserName() const;
    QString UserCompany() const;
    int UserLevel() const;
    bool UserNoAuth() const;
    // The level rights are given by: without logins the local user
    // administers the database alone (100), unless the profile names a level.
    int EffectiveLevel() const;

    // Up to three attempts with the login form; false after Cancel or three
    // refusals. Errors of the data set propagate.
    bool Authorize();
    // Checks Login and Password against the data set and stores the user's
    // row, or the failed-login values, in the settings.
    bool CheckLogin();

    // The user values reports ask for by name; invalid for any other name.
    QVariant ReportValue(const QString& name) const;
    // The names ReportValue answers.
    static QStringList ReportValueNames();

private:
    TOrbAplMain& Main() const;
    bool MatchRow();

    ui::Prompter& prompter_;
};

}  // namespace vantora
