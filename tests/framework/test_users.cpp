/*
 * Tests cover the login form, the user's values held in the application settings, and logging in
 * against the DS_USERS table. Typist plays the person at the form through its Interact or
 * LoginInteract hook. It types one pair per showing and gives up once its list runs out. StoreRig
 * provides a settings store in a sandboxed home. UsersTest adds a fresh SQLite database with the
 * schema and binds the user object to that database's Q_DsUsers data set, the shared prompter and
 * the typist.
 */
#include "db/ConfigQueries.h"
#include "framework/OrbAplMainUser.h"
#include "framework/OrbAplPasswd.h"
#include "platform/system/ProgramFile.h"
#include "support/TestDatabases.h"

#include <memory>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// An unassigned QVariant prints as "(unassigned)" and any other as its type and text, so a null
// and an empty string read differently in a failure message.
inline void PrintTo(const QVariant& value, std::ostream* os) {
    if (!value.isValid())
        *os << "(unassigned)";
    else
        *os << value.typeName() << " \"" << value.toString().toStdString() << '"';
}

using namespace vantora;

namespace {

// The person at the login form: types each pair over the fields and presses
// "Zaloguj", then gives up with "Porzuć". Remembers what each showing of the
// form held before typing.
struct Typist {
    // The pairs to type, one per showing, in order.
    QList<QPair<QString, QString>> attempts;
    // What each showing of the form held before typing, so its size is the number of showings.
    QList<QPair<QString, QString>> found;

    int shown() const { return int(found.size()); }
    // Clears the earlier showings, so start must come before each login whose showings are
    // checked.
    void start(QList<QPair<QString, QString>> pairs) {
        attempts = std::move(pairs);
        found.clear();
    }
    // Each call records the fields, then types the next pair and returns true for Zaloguj. Once
    // every pair is used it returns false for Porzuć. With three pairs, the fourth call still
    // records the fields and then gives up, so shown() reads 4 at that point.
    std::function<bool(TF_OrbLogin&)> hook() {
        return [this](TF_OrbLogin& form) {
            found.append({form.EdLogin, form.EdPassword});
            if (found.size() > attempts.size()) return false;
            // After the append, found.size() - 1 is this showing's index, so the first showing
            // types attempts[0].
            form.EdLogin = attempts[found.size() - 1].first;
            form.EdPassword = attempts[found.size() - 1].second;
            return true;
        };
    }
};

// The exact warning texts the form shows for an empty login and an empty password.
const QString kLoginMissing = "Nie została podana nazwa użytkownika.";
const QString kPasswordMissing = "Nie zostało podane hasło.";

// The store keeps the registry pointer so that another TOrbAplMain can be built over the same
// registry, as CheckLoginNeedsADatabaseAndLogin does.
struct StoreRig {
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;

    StoreRig() {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
    }
};

// A settings store in a sandbox, a configuration database with DS_USERS and
// the user object over its Q_DsUsers.
class UsersTest : public ::testing::Test {
protected:
    // Builds the DS_USERS schema in the fresh database and opens the configuration queries over
    // its connection. It then binds the user object to the store, to Q_DsUsers and to the typist's
    // hook.
    void SetUp() override {
        VANTORA_REQUIRE_FRESH_DATABASE(fresh_);
        db::CreateSchema(fresh_.database(), fresh_.engine());
        queries_ = std::make_unique<db::ConfigQueries>(fresh_.connectionName(), fresh_.engine());
        // A positive database level with DbNoAuth unset is what makes CheckLogin consult the
        // table, as the cases in CheckLoginNeedsADatabaseAndLogin show.
        rig_.apl.SetValue("DbLevel", 1);
        user_.OrbMain = &rig_.apl;
        user_.DataSet = &users();
        user_.LoginInteract = typist_.hook();
    }

    data::SqlDataSet& users() { return queries_->Get("Q_DsUsers"); }
    TOrbAplMain& apl() { return rig_.apl; }

    // Adds an active user with the password "secret"; returns the row's ID.
    QString addUser(const QString& login, const QVariantMap& values = {}) {
        // The data set is left closed on return, so the user object must open it itself and
        // countOpens sees only those openings.
        auto& ds = users();
        ds.Open();
        ds.Append();
        ds.FieldByName("USERLOGIN")->setValue(login);
        ds.FieldByName("USERPASSWD")->setValue(PasswordHash("secret"));
        ds.FieldByName("ISACTIVE")->setValue(true);
        // These are applied after the defaults above, so a test can override them with ISACTIVE
        // false, a null level or a lower-cased hash.
        for (auto it = values.begin(); it != values.end(); ++it)
            ds.FieldByName(it.key())->setValue(it.value());
        ds.Post();
        // Read after Post, once the row holds its ID.
        const QString id = ds.FieldByName("ID")->asString();
        ds.Close();
        return id;
    }
    // Counts the openings of Q_DsUsers from now on.
    void countOpens() {
        // Only openings after this call are counted, so the rows addUser wrote earlier do not add
        // to opens_.
        users().BeforeOpen = [this](data::DataSet&) { ++opens_; };
    }

    // Declaration order matters here. user_ is built from rig_.prompter, so rig_ comes first, and
    // queries_ uses fresh_'s connection, so it is destroyed before fresh_.
    StoreRig rig_;
    test::FreshDatabase fresh_{test::DbTarget::SQLite};
    std::unique_ptr<db::ConfigQueries> queries_;
    TOrbAplMainUser user_{rig_.prompter};
    Typist typist_;
    int opens_ = 0;
};

}  // namespace

// --- the login form ----------------------------------------------------------------

TEST(LoginForm, OpensWithTheApplicationNameAndTheOsUser) {
    StoreRig rig;
    TF_OrbLogin form(rig.apl, rig.prompter);
    // The caption is the application's name.
    EXPECT_EQ(form.Caption, "Vantora BC14");
    // The login field starts as the operating system's user name and the password field starts
    // empty.
    EXPECT_EQ(form.EdLogin, sys::userName());
    EXPECT_TRUE(form.EdPassword.isEmpty());
    // ModalResult stays BtnNone until a button closes the form.
    EXPECT_EQ(form.ModalResult, ui::BtnNone);
}

TEST(LoginForm, ZalogujWarnsAboutTheFirstEmptyFieldAndKeepsTheFormOpen) {
    using C = TF_OrbLogin::Control;
    const struct {
        QString login, password;
        QString warning;  // empty: the form closes with OK
        C focus;
    } cases[] = {
        {"", "secret", kLoginMissing, C::Login},
        {"", "", kLoginMissing, C::Login},
        {"jan", "", kPasswordMissing, C::Password},
        {" ", " ", "", C::Password},  // blanks are typed text
        {"jan", "secret", "", C::Password},
    };
    // Each case gets a new store and form, so the prompter log holds only this case's warning.
    for (const auto& c : cases) {
        SCOPED_TRACE(("login '" + c.login + "' password '" + c.password + "'").toStdString());
        StoreRig rig;
        TF_OrbLogin form(rig.apl, rig.prompter);
        form.EdLogin = c.login;
        form.EdPassword = c.password;
        // Start away from where a warning must put the focus.
        form.ActiveControl = c.focus == C::Login ? C::Password : C::Login;
        // Kept so the test can show that a successful close leaves the focus where it was.
        const C before = form.ActiveControl;

        // Returns whether the form closed. The login is checked before the password, so with both
        // empty only the login warning appears and the focus moves to the login field. Blank text
        // counts as typed, so " " with " " closes the form with OK.
        const bool closed = form.BtZalogujClick();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(form.ModalResult, ui::BtnOk);
            EXPECT_TRUE(rig.prompter.shown.isEmpty());
            EXPECT_EQ(form.ActiveControl, before);
        } else {
            EXPECT_FALSE(closed);
            EXPECT_EQ(form.ModalResult, ui::BtnNone);
            ASSERT_EQ(rig.prompter.shown.size(), 1);
            EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Warning);
            EXPECT_EQ(rig.prompter.shown[0].caption, "Uwaga");
            EXPECT_EQ(rig.prompter.shown[0].text, c.warning);
            EXPECT_EQ(form.ActiveControl, c.focus);
        }
        // The typed text is left untouched after a warning and after a close.
        EXPECT_EQ(form.EdLogin, c.login);
        EXPECT_EQ(form.EdPassword, c.password);
    }
}

TEST(LoginForm, ShowModalRunsUntilTheUserLogsInOrGivesUp) {
    StoreRig rig;
    TF_OrbLogin form(rig.apl, rig.prompter);
    Typist typist;
    form.Interact = typist.hook();

    // The first showing lacks the login and the second lacks the password, so the third succeeds
    // after two warnings.
    typist.start({{"", "secret"}, {"jan", ""}, {"jan", "secret"}});
    EXPECT_EQ(form.ShowModal(), ui::BtnOk);
    EXPECT_EQ(typist.shown(), 3);
    ASSERT_EQ(rig.prompter.shown.size(), 2);
    EXPECT_EQ(rig.prompter.shown[0].text, kLoginMissing);
    EXPECT_EQ(rig.prompter.shown[1].text, kPasswordMissing);
    // Each showing found what the previous one left.
    EXPECT_EQ(typist.found[1], qMakePair(QString(""), QString("secret")));
    EXPECT_EQ(typist.found[2], qMakePair(QString("jan"), QString("")));

    // Shown again after closing: the fields stay, the user gives up.
    typist.start({});
    // An empty list makes the typist give up at once. It found the last pair still in the fields,
    // and ShowModal returns Cancel.
    EXPECT_EQ(form.ShowModal(), ui::BtnCancel);
    EXPECT_EQ(typist.found, (QList<QPair<QString, QString>>{{"jan", "secret"}}));

    // Without an Interact hook the form is not shown at all: ShowModal returns Cancel and no
    // warning is added.
    form.Interact = nullptr;
    EXPECT_EQ(form.ShowModal(), ui::BtnCancel);
    EXPECT_EQ(rig.prompter.shown.size(), 2);
}

// --- the user's values from the settings -------------------------------------------

TEST(UserValues, NameCompanyAndReportValuesComeFromTheSettings) {
    // UserName joins first and last name with one space, and an unset part counts as empty, so
    // with neither set it is a single space.
    const struct {
        QVariant first, last;
        QString name;
    } cases[] = {
        {{}, {}, " "},
        {"Jan", {}, "Jan "},
        {{}, "Kowalski", " Kowalski"},
        {"Jan", "Kowalski", "Jan Kowalski"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        StoreRig rig;
        // The keys here differ in letter case ("UserFName", "USERLNAME"), and the user's values
        // are still found.
        rig.apl.SetValue("UserFName", c.first);
        rig.apl.SetValue("USERLNAME", c.last);
        TOrbAplMainUser user(rig.prompter);
        user.OrbMain = &rig.apl;
        EXPECT_EQ(user.UserName(), c.name);
        EXPECT_EQ(user.ReportValue("username"), QVariant(c.name));
    }

    StoreRig rig;
    TOrbAplMainUser user(rig.prompter);
    user.OrbMain = &rig.apl;
    // Stored under an all-lower-case key and read back through a mixed-case report name.
    rig.apl.SetValue("usercompanyname", "ORB Sp. z o.o.");
    EXPECT_EQ(user.UserCompany(), "ORB Sp. z o.o.");
    EXPECT_EQ(user.ReportValue("UserCompanyName"), QVariant("ORB Sp. z o.o."));
    // Nobody logged in: no ID, level 0, authorised as far as the level tells.
    EXPECT_FALSE(user.UserID().isValid());
    EXPECT_FALSE(user.ReportValue("USERID").isValid());
    // Only a negative level, the -1 left by refused logins, makes IsAuth false.
    EXPECT_EQ(user.UserLevel(), 0);
    EXPECT_TRUE(user.IsAuth());
    // USERLEVEL is not a report value even once set, and an empty name gives no value either.
    rig.apl.SetValue("UserLevel", 90);
    EXPECT_FALSE(user.ReportValue("USERLEVEL").isValid());
    EXPECT_FALSE(user.ReportValue("").isValid());
}

// --- login against DS_USERS ----------------------------------------------------------

TEST_F(UsersTest, LoginAndPasswordIgnoreLetterCase) {
    // The typed login is stored lower-cased, including a Polish capital letter. The typed password
    // is lower-cased before hashing, so "SeCrEt" matches the hash of "secret". Every case adds
    // another row to the same table and logs in with the same user object.
    const struct {
        QString stored, typedLogin, typedPassword, login;
    } cases[] = {
        {"jan.kowalski", "JAN.KOWALSKI", "SECRET", "jan.kowalski"},
        {"ewa", "Ewa", "Secret", "ewa"},
        {"Zenon", "zenon", "secret", "zenon"},
        {"łucja", "ŁUCJA", "SeCrEt", "łucja"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typedLogin.toStdString());
        const QString id = addUser(c.stored);
        typist_.start({{c.typedLogin, c.typedPassword}});
        // One showing and no warning, so the first attempt succeeds.
        EXPECT_TRUE(user_.Authorize());
        EXPECT_EQ(typist_.shown(), 1);
        EXPECT_EQ(user_.Login, c.login);
        EXPECT_EQ(user_.Password, PasswordHash("secret"));
        EXPECT_EQ(user_.UserID(), QVariant(id));
    }
    EXPECT_TRUE(rig_.prompter.shown.isEmpty());
}

TEST_F(UsersTest, LoginCopiesTheUsersRowIntoTheSettings) {
    // A row with most profile columns set; logging in copies these values over the settings.
    const QString id = addUser("jan", {{"USERFNAME", "Jan"},
                                       {"USERLNAME", "Kowalski"},
                                       {"USERCOMPANYNAME", "ORB"},
                                       {"USERLEVEL", 90},
                                       {"USEREMAILADRESS", "jan@orb.pl"},
                                       {"USEREMAILPORTSMTP", 587},
                                       {"USERCANEXPORT", false}});
    // What the profile in the registry held; the row has no phone.
    apl().SetValue("UserPhone", "600100200");
    // Set before login and replaced by the row's first name, as UserName shows afterwards.
    apl().SetValue("UserFName", "Janek");

    typist_.start({{"jan", "secret"}});
    ASSERT_TRUE(user_.Authorize());
    EXPECT_TRUE(user_.IsAuth());
    EXPECT_EQ(user_.UserID(), QVariant(id));
    EXPECT_EQ(user_.UserLevel(), 90);
    EXPECT_EQ(user_.UserName(), "Jan Kowalski");
    EXPECT_EQ(user_.UserCompany(), "ORB");
    EXPECT_EQ(apl().GetStr("UserEMailAdress"), "jan@orb.pl");
    EXPECT_EQ(apl().GetInt("UserEMailPortSMTP"), 587);
    EXPECT_EQ(apl().GetValue("UserCanExport"), QVariant(false));
    // Not given in the row, yet it reads as true after login.
    EXPECT_TRUE(apl().GetBool("UserCanPrint"));
    // The stored hash is copied into the settings as well.
    EXPECT_EQ(apl().GetStr("UserPasswd"), PasswordHash("secret"));
    EXPECT_EQ(apl().GetStr("UserPhone"), "600100200");
    // The row has no UserSN, so the setting stays unassigned.
    EXPECT_FALSE(apl().GetValue("UserSN").isValid());

    EXPECT_EQ(user_.ReportValue("UserName"), QVariant("Jan Kowalski"));
    EXPECT_EQ(user_.ReportValue("USERCOMPANYNAME"), QVariant("ORB"));
    EXPECT_EQ(user_.ReportValue("userid"), QVariant(id));
    // The data set is closed once the login finishes.
    EXPECT_FALSE(users().Active());
}

TEST_F(UsersTest, UserWithoutLevelLogsInAtLevelZero) {
    // An explicit null level leaves UserLevel unassigned in the settings, and UserLevel() reads
    // that as 0, which counts as authorised.
    addUser("jan", {{"USERLEVEL", QVariant()}});
    typist_.start({{"jan", "secret"}});
    EXPECT_TRUE(user_.Authorize());
    EXPECT_FALSE(apl().GetValue("UserLevel").isValid());
    EXPECT_EQ(user_.UserLevel(), 0);
    EXPECT_TRUE(user_.IsAuth());
}

TEST_F(UsersTest, ThreeRefusedAttemptsEndTheLoginWithTheFailedLoginValues) {
    addUser("jan");
    addUser("ewa", {{"ISACTIVE", false}});
    // The stored hash is lower-cased here. Letter case is ignored for the typed password but not
    // for the stored hash, so this user is refused.
    addUser("olek", {{"USERPASSWD", PasswordHash("secret").toLower()}});
    // A null ISACTIVE is refused just like false.
    addUser("nowy", {{"ISACTIVE", QVariant()}});
    const struct {
        const char* why;
        QString login, password;
    } cases[] = {
        {"no such login", "janek", "secret"},
        {"wrong password", "jan", "sekret"},
        {"inactive user", "ewa", "secret"},
        {"stored hash in other letter case", "olek", "secret"},
        {"activity not set", "nowy", "secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Leftovers that the failed login must replace.
        apl().SetValue("UserLevel", 20);
        apl().SetValue("ID", "{stale}");
        apl().SetValue("GUID", "{stale}");
        apl().SetValue("UserNameCO", "Jan Kowalski");
        // A fourth, right attempt is never offered.
        typist_.start({{c.login, c.password}, {c.login, c.password}, {c.login, c.password},
                       {"jan", "secret"}});

        // Three refusals end the login. They leave level -1, ID 0, an empty-string GUID rather
        // than an unassigned one, the "Brak autoryzacji" name and a closed data set. A refusal
        // itself shows no warning.
        EXPECT_FALSE(user_.Authorize());
        EXPECT_EQ(typist_.shown(), 3);
        EXPECT_FALSE(user_.IsAuth());
        EXPECT_EQ(user_.UserLevel(), -1);
        EXPECT_EQ(user_.UserID(), QVariant(0));
        EXPECT_EQ(apl().GetValue("GUID"), QVariant(QString("")));
        EXPECT_EQ(apl().GetStr("UserNameCO"), "Brak autoryzacji");
        EXPECT_FALSE(users().Active());
    }
    EXPECT_TRUE(rig_.prompter.shown.isEmpty());
}

// After a refusal the form comes back with what was typed, not with a reset.
TEST_F(UsersTest, RefusedAttemptShowsTheFormAgainAsItWas) {
    addUser("jan");
    typist_.start({{"jan", "bad"}, {"JAN", "worse"}, {"jan", "SECRET"}});
    EXPECT_TRUE(user_.Authorize());
    ASSERT_EQ(typist_.shown(), 3);
    EXPECT_EQ(typist_.found[1], qMakePair(QString("jan"), QString("bad")));
    EXPECT_EQ(typist_.found[2], qMakePair(QString("JAN"), QString("worse")));
    // A row added without a level logs in at 20 here, while an explicit null level gives 0 in
    // UserWithoutLevelLogsInAtLevelZero.
    EXPECT_EQ(user_.UserLevel(), 20);
    EXPECT_TRUE(rig_.prompter.shown.isEmpty());
}

TEST_F(UsersTest, CancelEndsTheLogin) {
    addUser("jan");
    countOpens();

    // At the first attempt: nothing is checked and nothing stored.
    typist_.start({});
    EXPECT_FALSE(user_.Authorize());
    EXPECT_EQ(typist_.shown(), 1);
    EXPECT_EQ(opens_, 0);
    EXPECT_TRUE(user_.Login.isEmpty());
    EXPECT_TRUE(user_.Password.isEmpty());
    EXPECT_FALSE(user_.UserID().isValid());
    EXPECT_FALSE(apl().GetValue("UserLevel").isValid());

    // After a refused attempt the refusal stands.
    typist_.start({{"jan", "bad"}});
    // One wrong pair, then giving up, makes two showings and one opening, and the -1 level from
    // the refusal remains.
    EXPECT_FALSE(user_.Authorize());
    EXPECT_EQ(typist_.shown(), 2);
    EXPECT_EQ(opens_, 1);
    EXPECT_EQ(user_.UserLevel(), -1);
}

TEST_F(UsersTest, DeploymentWithoutLoginShowsNoForm) {
    addUser("jan");
    countOpens();
    // The integer 1 counts as set, just as a registry DWORD would.
    apl().SetValue("DbNoAuth", 1);  // as a DWORD from the registry
    typist_.start({{"jan", "secret"}});

    EXPECT_TRUE(user_.UserNoAuth());
    // When no login is configured, Authorize succeeds at once: no form, no opening, nothing
    // stored.
    EXPECT_TRUE(user_.Authorize());
    EXPECT_EQ(typist_.shown(), 0);
    EXPECT_EQ(opens_, 0);
    EXPECT_FALSE(user_.UserID().isValid());
    EXPECT_FALSE(apl().GetValue("UserLevel").isValid());
}

TEST_F(UsersTest, CheckLoginNeedsADatabaseAndLogin) {
    addUser("jan");
    countOpens();
    // The check runs only when DbLevel is positive and DbNoAuth is not set. An unset level, 0 or
    // -1 skips it, as does level 3 with DbNoAuth 1. Level 1 with DbNoAuth 0, or level 3 with
    // DbNoAuth unset, checks.
    const struct {
        QVariant level, noAuth;
        bool checked;
    } cases[] = {
        {{}, {}, false}, {0, {}, false}, {-1, 0, false}, {3, 1, false}, {1, 0, true}, {3, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(("DbLevel " + c.level.toString() + " DbNoAuth " + c.noAuth.toString())
                         .toStdString());
        // A separate store over the fixture's registry, and user_ is pointed at it for this case.
        TOrbAplMain store(rig_.registry);
        store.SetValue("DbLevel", c.level);
        store.SetValue("DbNoAuth", c.noAuth);
        user_.OrbMain = &store;
        user_.Login = "nobody";
        user_.Password = PasswordHash("secret");
        const int before = opens_;

        // When the check is skipped CheckLogin returns true. When it runs, "nobody" is refused,
        // CheckLogin returns false and that store's UserLevel becomes -1.
        EXPECT_EQ(user_.CheckLogin(), !c.checked);
        EXPECT_EQ(opens_ - before, c.checked ? 1 : 0);
        EXPECT_EQ(store.GetValue("UserLevel"), c.checked ? QVariant(-1) : QVariant());
    }
}

TEST_F(UsersTest, DataSetIsClosedAfterEveryCheck) {
    addUser("jan");
    user_.Login = "jan";

    // Also when someone else had it open.
    for (const QString password : {"secret", "bad"}) {
        users().Open();
        user_.Password = PasswordHash(password);
        EXPECT_EQ(user_.CheckLogin(), password == "secret");
        EXPECT_FALSE(users().Active());
    }

    // A DS_USERS read without the columns the check needs fails after opening.
    data::SqlDataSet narrow(fresh_.connectionName(), "Q_DsUsers");
    narrow.SetSelectSql("SELECT ID, USERLOGIN FROM DS_USERS");
    user_.DataSet = &narrow;
    EXPECT_THROW(user_.CheckLogin(), data::DataError);
    // Closed again even though CheckLogin threw.
    EXPECT_FALSE(narrow.Active());

    // Through the login the error ends it at the first attempt.
    typist_.start({{"jan", "secret"}, {"jan", "secret"}});
    EXPECT_THROW(user_.Authorize(), data::DataError);
    // The error left Authorize after one showing, without trying the second pair.
    EXPECT_EQ(typist_.shown(), 1);
    EXPECT_FALSE(narrow.Active());
}
