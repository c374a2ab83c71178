// The user administration windows over a real configuration database, the
// password store step of the session, and the database configuration dialog.

#include "forms/FormsTestRig.h"
#include "db/ConfigQueries.h"
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplPasswd.h"
#include "admin/EdDsSysUser.h"
#include "admin/EdDsSysUserReg.h"
#include "admin/EdDsSysUsers.h"
#include "admin/EdHaslo.h"
#include "admin/EdKonfigDB.h"
#include "admin/LiDsSysUsers.h"
#include "framework/ui/UserDataChanged.h"
#include "inventory/DataSession.h"
#include "support/TestDatabases.h"
#include "widgets/GridView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantora;
using test::DbTarget;
using State = data::DataSet::State;

namespace {

// Fixed 16-byte keys that every fixture installs through SetCredentialKeys, so values enciphered
// in set-up can be deciphered by the code under test.
const QByteArray kEmailKey(16, '\x11');
const QByteArray kDbKey(16, '\x22');

// Counts the user-data-changed notices a window receives.
class NoticeCounter : public QWidget {
public:
    // Goes up by one for each notice. Tests compare it after a save and again after a cancel.
    int notices = 0;

protected:
    bool event(QEvent* e) override {
        // Only the user-data-changed event type is counted and consumed; every other event goes on
        // to QWidget as usual.
        if (e->type() == TUserDataChangedEvent::EventType()) {
            ++notices;
            return true;
        }
        return QWidget::event(e);
    }
};

// Works a user editor: shows it, lets work fill it, presses "Zapisz" when
// work returns true; reports whether the window stayed open.
struct EditorRun {
    // True when the editor was still visible after Zapisz, which is how a refused save shows.
    bool stayedOpen = false;
    // The data set's state read right after Zapisz, for example Insert when a new record was
    // refused.
    State stateAfterSave = State::Inactive;
};

// Queues the scripted answer for the next form the prompter runs. run is captured by reference, so
// it must outlive that form's run.
void AnswerEditor(ui::ScriptedPrompter& prompter, EditorRun& run,
                  std::function<bool(TFEd_DsSysUserBase&)> work) {
    prompter.answerForm([&run, work](QDialog& form) {
        auto& editor = dynamic_cast<TFEd_DsSysUserBase&>(form);
        editor.show();
        // work returning false stands for a cancel: Porzuć is clicked and the form's result is
        // returned without any save.
        if (!work(editor)) {
            editor.BtPorzuc()->click();
            return editor.result();
        }
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
        // Both values are read before anything closes the window, so they show the editor as the
        // save left it.
        run.stayedOpen = editor.isVisible();
        run.stateAfterSave = editor.DataSource()->state();
        const int result = editor.result();
        // A refused save leaves the editor open. Porzuć closes it, and Rejected is answered so the
        // caller sees no saved record.
        if (editor.isVisible()) editor.BtPorzuc()->click();
        return run.stayedOpen ? int(QDialog::Rejected) : result;
    });
}

// Joins every message text the prompter showed, one per line, for the failure output of an
// assertion.
QString Shown(const ui::ScriptedPrompter& prompter) {
    QStringList texts;
    for (const ui::Message& m : prompter.shown) texts << m.text;
    return texts.join('\n');
}

// ASSERT_NE only returns from this helper, not from the test. A control that is not a line edit
// fails the test, and typing is skipped.
void Type(QWidget* control, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_NE(edit, nullptr);
    // selectAll first, so the typed keys replace the field's text instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class UserForms : public ::testing::TestWithParam<DbTarget> {
protected:
    // Each database target gets a fresh database: the schema, the delivered content, then the
    // single user jan. jan is active, has level 20, may print but not export, and stores the hash
    // of "stare" and an enciphered mail password.
    void SetUp() override {
        // The keys are set before EncryptEmailPassword runs in the insert below, so jan's stored
        // mail password is enciphered under kEmailKey.
        SetCredentialKeys(kEmailKey, kDbKey);
        fresh = std::make_unique<test::FreshDatabase>(GetParam());
        VANTORA_REQUIRE_FRESH_DATABASE(*fresh);
        db::CreateSchema(fresh->database(), fresh->engine());
        db::LoadDeliveredContent(fresh->database());
        QSqlQuery q(fresh->database());
        q.prepare("INSERT INTO DS_USERS (ID, USERLOGIN, USERPASSWD, USERFNAME, USERLNAME, ISACTIVE, USERLEVEL, "
                  "USERCANPRINT, USERCANEXPORT, USEREMAILPASSWORD, USERPHONE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The values bind by position in the column order of the INSERT above.
        for (const QVariant& v : QVariantList{kJanId, "jan", PasswordHash("stare"), "Jan", "Kowalski", true, 20, true,
                                              false, EncryptEmailPassword("poczta1"), "111"})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        queries = std::make_unique<db::ConfigQueries>(fresh->connectionName(), fresh->engine());
        rig.apl.SetValue("DbLevel", 1);
    }
    void TearDown() override {
        // The queries are released before the keys are cleared and before the fresh database
        // member is destroyed with the fixture.
        queries.reset();
        ClearCredentialKeys();
    }

    data::SqlDataSet& Users() { return queries->Get("Q_DsUsers"); }

    // A row as a new connection reads it (empty without the row).
    QSqlRecord ReadBack(const QString& login) {
        // A unique connection name per call, so each read-back runs on a connection of its own
        // that is removed again below.
        const QString name = QString("readback-%1").arg(++readBacks);
        QSqlRecord record;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(fresh->database(), name);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            q.prepare("SELECT * FROM DS_USERS WHERE USERLOGIN = ?");
            q.addBindValue(login);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            if (q.next()) record = q.record();
            // A second row with the same login fails the test, so every read-back also checks that
            // the login is unique.
            EXPECT_FALSE(q.next()) << "two rows of " << login.toStdString();
        }
        QSqlDatabase::removeDatabase(name);
        return record;
    }
    int UserCount() {
        QSqlQuery q(fresh->database());
        EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM DS_USERS"));
        // The count is -1 when the query returns no row.
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The braced key text of jan's row, 38 characters long, the same length the first test expects
    // of a newly made key.
    static inline const QString kJanId = "{11111111-2222-3333-4444-555555555555}";
    test::FormsRig rig;
    std::unique_ptr<test::FreshDatabase> fresh;
    std::unique_ptr<db::ConfigQueries> queries;
    int readBacks = 0;
};

TEST_P(UserForms, ANewUserOfTheAdministratorIsInactiveNormalAndMayPrintAndExport) {
    EditorRun run;
    AnswerEditor(rig.prompter, run, [](TFEd_DsSysUserBase& ed) {
        // A dynamic_cast on a reference throws when the form is not the administrator's editor,
        // and the test fails.
        auto& editor = dynamic_cast<TFEd_DsSysUsers&>(ed);
        EXPECT_EQ(editor.windowTitle(), "Użytkownik programu");
        EXPECT_EQ(editor.CbLevel()->currentText(), "Normalny użytkownik");
        EXPECT_EQ(editor.CbLevel()->count(), 6);
        EXPECT_FALSE(qobject_cast<QCheckBox*>(editor.Control("ISACTIVE"))->isChecked());
        EXPECT_TRUE(qobject_cast<QCheckBox*>(editor.Control("USERCANPRINT"))->isChecked());
        EXPECT_TRUE(qobject_cast<QCheckBox*>(editor.Control("USERCANEXPORT"))->isChecked());
        Type(editor.Control("USERLOGIN"), "nowak");
        Type(editor.Control("USERLNAME"), "Nowak");
        return true;
    });
    // ModeNew with an empty key. The returned key is checked against the row read back from a
    // separate connection.
    const QVariant key = AdministerUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeNew, "ID", {});
    EXPECT_FALSE(run.stayedOpen) << Shown(rig.prompter).toStdString();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << "no password typed: no question";
    const QSqlRecord row = ReadBack("nowak");
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value("ID").toString().trimmed(), key.toString());
    EXPECT_EQ(key.toString().size(), 38);
    EXPECT_EQ(row.value("USERLNAME").toString(), "Nowak");
    EXPECT_FALSE(row.value("ISACTIVE").toBool());
    EXPECT_EQ(row.value("USERLEVEL").toInt(), 20);
    EXPECT_TRUE(row.value("USERCANPRINT").toBool());
    EXPECT_TRUE(row.value("USERCANEXPORT").toBool());
    EXPECT_TRUE(row.value("USERPASSWD").toString().isEmpty());
    // Activating and raising the level afterwards is the administrator's choice.
    AnswerEditor(rig.prompter, run, [](TFEd_DsSysUserBase& ed) {
        auto& editor = dynamic_cast<TFEd_DsSysUsers&>(ed);
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor.Control("USERLOGIN"))->text(), "nowak");
        qobject_cast<QCheckBox*>(editor.Control("ISACTIVE"))->click();
        // Qt emits activated only on user interaction, so after choosing the item with data 100
        // the signal is emitted by hand for the editor to see the choice.
        editor.CbLevel()->setCurrentIndex(editor.CbLevel()->findData(100));
        emit editor.CbLevel()->activated(editor.CbLevel()->currentIndex());
        return true;
    });
    // The same key reopens the new row in edit mode, and the changes land in the existing row.
    AdministerUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeEdit, "ID", key);
    const QSqlRecord edited = ReadBack("nowak");
    EXPECT_TRUE(edited.value("ISACTIVE").toBool());
    EXPECT_EQ(edited.value("USERLEVEL").toInt(), 100);
}

// The password field in both editors: empty never asks, No keeps the hash,
// Yes stores PasswordHash; each editor explains what the new password means.
TEST_P(UserForms, APasswordIsStoredOnlyWhenTypedAndConfirmed) {
    const QString old = PasswordHash("stare");
    // The rows run in order against jan's one row, so each expectation builds on the ones before
    // it. The administrator's rows expect the hash of "nowe1" because the third row stored it.
    // Typed "Nowe1" is expected to store PasswordHash("nowe1"), so the letter case typed does not
    // reach the stored hash.
    const struct {
        bool administrator;
        const char* typed;
        ui::Button answer;
        QString stored;
    } cases[] = {
        {false, "", ui::BtnNone, old},
        {false, "Nowe1", ui::BtnNo, old},
        {false, "Nowe1", ui::BtnYes, PasswordHash("nowe1")},
        {true, "", ui::BtnNone, PasswordHash("nowe1")},
        {true, "Inne2", ui::BtnNo, PasswordHash("nowe1")},
        {true, "Inne2", ui::BtnYes, PasswordHash("inne2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.administrator ? "administrator " : "Moje dane ") + c.typed);
        rig.prompter.shown.clear();
        // Only rows that type a password queue an answer; the rows with an empty password expect
        // no question at all.
        if (c.answer != ui::BtnNone) rig.prompter.answer(c.answer);
        EditorRun run;
        AnswerEditor(rig.prompter, run, [&](TFEd_DsSysUserBase& editor) {
            EXPECT_TRUE(editor.EdPassword()->text().isEmpty());
            EXPECT_EQ(editor.EdPassword()->echoMode(), QLineEdit::Password);
            editor.EdPassword()->setText(c.typed);
            // The phone number differs per row (22 followed by the answer's value), so every row
            // proves that the record was saved, even when the password was kept.
            Type(editor.Control("USERPHONE"), QString("22%1").arg(c.answer));
            return true;
        });
        // The administrator's editor and the Moje dane editor are driven through the same scripted
        // form.
        const QVariant key =
            c.administrator ? AdministerUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeEdit, "ID", kJanId)
                            : EditUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeEdit, "ID", kJanId);
        EXPECT_EQ(key.toString(), kJanId);
        const QSqlRecord row = ReadBack("jan");
        EXPECT_EQ(row.value("USERPASSWD").toString(), c.stored);
        EXPECT_EQ(row.value("USERPHONE").toString(), QString("22%1").arg(c.answer)) << "the row was saved";
        // With nothing typed the row saves without a question, and nothing more is checked.
        if (QString(c.typed).isEmpty()) {
            EXPECT_TRUE(rig.prompter.shown.isEmpty());
            continue;
        }
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        const ui::Message& asked = rig.prompter.shown.first();
        EXPECT_EQ(asked.title, "Zmiana danych użytkownika - zmiana hasła");
        EXPECT_EQ(asked.text, "Wpisane zostało nowe hasło. Zapisać je do bazy ?");
        EXPECT_EQ(asked.buttons, ui::BtnYes | ui::BtnNo);
        EXPECT_EQ(asked.defaultButton, ui::BtnYes);
        // The two editors differ only in this detail text: the administrator's speaks of the
        // user's next login, the Moje dane one of the reader's own.
        EXPECT_EQ(asked.expandedText,
                  c.administrator ? "Jeżeli zapiszesz nowe hasło w bazie, będzie ono wymagane do kolejnego logowania "
                                    "użytkownika do programu."
                                  : "Jeżeli zapiszesz nowe hasło w bazie, będzie ono wymagane do kolejnego Twojego "
                                    "logowania do programu.");
    }
}

TEST_P(UserForms, TheMailPasswordIsEncipheredOnlyWhenItChanged) {
    const QString stored = EncryptEmailPassword("poczta1");
    // Another key from here on: enciphering the unchanged text again would
    // change the stored value.
    const auto edit = [&](const char* mailPassword) {
        EditorRun run;
        AnswerEditor(rig.prompter, run, [&](TFEd_DsSysUserBase& editor) {
            EXPECT_EQ(editor.EdEmailPassword()->text(), "poczta1");
            EXPECT_EQ(editor.EdEmailPassword()->echoMode(), QLineEdit::Password);
            // The key is swapped inside the form, after the edit has shown the text deciphered
            // with kEmailKey, so the save runs under the other key.
            SetCredentialKeys(QByteArray(16, '\x33'), kDbKey);
            editor.EdEmailPassword()->setText(mailPassword);
            Type(editor.Control("USEREMAILSERVERSMTP"), "smtp.example.org");
            return true;
        });
        EditUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeEdit, "ID", kJanId);
        EXPECT_FALSE(run.stayedOpen);
        // kEmailKey is restored after each edit, so the next form shows the stored text deciphered
        // and the read-backs compare against the original cipher.
        SetCredentialKeys(kEmailKey, kDbKey);
    };
    edit("poczta1");
    QSqlRecord row = ReadBack("jan");
    EXPECT_EQ(row.value("USEREMAILPASSWORD").toString(), stored);
    EXPECT_EQ(row.value("USEREMAILSERVERSMTP").toString(), "smtp.example.org");

    edit("Hasło-2");
    row = ReadBack("jan");
    const QString changed = row.value("USEREMAILPASSWORD").toString();
    EXPECT_NE(changed, "Hasło-2");
    // The changed password was enciphered under the swapped key, so it is deciphered under that
    // same key.
    SetCredentialKeys(QByteArray(16, '\x33'), kDbKey);
    EXPECT_EQ(DecryptEmailPassword(changed), "Hasło-2");
}

// A refused save keeps what was typed in the window and writes nothing.
TEST_P(UserForms, ARefusedSaveShowsWhyAndKeepsTheRecord) {
    // A mail password of 16 characters takes 56 in its stored form, more
    // than the column's 50: cut, it could never be read back.
    const struct {
        const char* field;
        QString value;
        QString message;
    } cases[] = {
        {"USERLOGIN", "JAN", "Login JAN ma już inny użytkownik."},
        {"USEREMAILPASSWORD", QString(16, 'p'), "Hasło poczty jest za długie: może mieć najwyżej 15 znaków."},
    };
    // Counted once, before both cases, since neither case may add a row.
    const int before = UserCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        rig.prompter.shown.clear();
        EditorRun run;
        QString kept;
        rig.prompter.answerForm([&](QDialog& form) {
            auto& editor = dynamic_cast<TFEd_DsSysUsers&>(form);
            editor.show();
            // Login "kolejny" is typed first, so only the field under test can refuse the save.
            // The USERLOGIN case then overwrites it with "JAN", which clashes with jan, so the
            // login check ignores letter case.
            Type(editor.Control("USERLOGIN"), "kolejny");
            // When no control is bound under the column's name, as for the mail password, the
            // editor's own mail password edit is used.
            QLineEdit* edit = editor.Control(c.field) ? qobject_cast<QLineEdit*>(editor.Control(c.field))
                                                      : editor.EdEmailPassword();
            edit->setText(c.value);
            // setText does not emit textEdited, so the signal is emitted by hand for the editor to
            // treat the value as typed by the user.
            emit edit->textEdited(c.value);
            QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
            run.stayedOpen = editor.isVisible();
            run.stateAfterSave = editor.DataSource()->state();
            kept = edit->text();
            editor.BtPorzuc()->click();
            return editor.result();
        });
        // A refused save ends with Porzuć, so AdministerUser returns an invalid key.
        EXPECT_FALSE(AdministerUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeNew, "ID", {}).isValid());
        EXPECT_TRUE(run.stayedOpen);
        // The data set is still in Insert after the refusal, and what was typed stays for another
        // try.
        EXPECT_EQ(run.stateAfterSave, State::Insert);
        EXPECT_EQ(kept, c.value);
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        EXPECT_EQ(rig.prompter.shown[0].text, c.message);
        EXPECT_EQ(UserCount(), before);
    }
}

TEST_P(UserForms, MojeDaneShowsTheNamesReadOnlyAndTellsTheMainWindow) {
    NoticeCounter main;
    EditorRun run;
    AnswerEditor(rig.prompter, run, [](TFEd_DsSysUserBase& editor) {
        EXPECT_EQ(editor.windowTitle(), "Moje dane");
        for (const char* field : {"USERLNAME", "USERFNAME", "USERCOMPANYNAME", "USERLOGIN"})
            EXPECT_TRUE(qobject_cast<QLineEdit*>(editor.Control(field))->isReadOnly()) << field;
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor.Control("USERLNAME"))->text(), "Kowalski");
        // Neither the level nor the active flag has a control in this window, so users cannot
        // change them for themselves.
        EXPECT_EQ(editor.Control("USERLEVEL"), nullptr);
        EXPECT_EQ(editor.Control("ISACTIVE"), nullptr);
        Type(editor.Control("USERPHONEMOBILE"), "600");
        return true;
    });
    // &main is the window told about the change: one saved edit makes exactly one notice.
    EditUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeEdit, "ID", kJanId, &main);
    EXPECT_EQ(main.notices, 1);
    EXPECT_EQ(ReadBack("jan").value("USERPHONEMOBILE").toString(), "600");
    // Cancel tells nobody; a user whose row is gone gets no new row.
    AnswerEditor(rig.prompter, run, [](TFEd_DsSysUserBase&) { return false; });
    EXPECT_FALSE(EditUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeEdit, "ID", kJanId, &main).isValid());
    EXPECT_EQ(main.notices, 1);
    const int before = UserCount();
    // The scripted form count is kept, so an unchanged formsRun below proves that no editor opened
    // for the missing row.
    const int forms = rig.prompter.formsRun;
    EXPECT_FALSE(EditUser(Users(), rig.apl, rig.prompter, TFOrbEd::ModeEdit, "ID",
                          "{99999999-2222-3333-4444-555555555555}", &main)
                     .isValid());
    EXPECT_EQ(rig.prompter.formsRun, forms);
    EXPECT_EQ(UserCount(), before);
}

TEST_P(UserForms, TheListShowsItsColumnsAndEditsThroughTheAdministratorsEditor) {
    // This list answer queues two more editor answers from inside itself. NavEdit and NavInsert
    // use them in that order, so formsRun counts three forms in all.
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFLi_DsSysUsers&>(form);
        list.show();
        EXPECT_EQ(list.windowTitle(), "Użytkownicy programu");
        widgets::GridView* view = list.GridDBTableViewMain();
        const QStringList shown = {"USERLOGIN", "USERLNAME", "USERFNAME", "ISACTIVE", "USERCOMPANYNAME"};
        // Every field of the query has a column in the grid, and exactly the five listed fields
        // are visible.
        for (int i = 0; i < Users().FieldCount(); ++i) {
            const QString field = Users().Fields(i)->name();
            const int column = view->ColumnOfField(field);
            EXPECT_GE(column, 0) << field.toStdString();
            if (column >= 0) EXPECT_EQ(view->ColumnVisible(column), shown.contains(field)) << field.toStdString();
        }
        // Locate makes jan the current row, so NavEdit opens his record.
        EXPECT_TRUE(Users().Locate("USERLOGIN", "jan"));
        rig.prompter.answerForm([](QDialog& editor) {
            auto& ed = dynamic_cast<TFEd_DsSysUsers&>(editor);
            EXPECT_EQ(qobject_cast<QLineEdit*>(ed.Control("USERLOGIN"))->text(), "jan");
            return int(QDialog::Rejected);
        });
        list.Action(TFOrbList::NavEdit)->trigger();
        rig.prompter.answerForm([](QDialog& editor) {
            auto& ed = dynamic_cast<TFEd_DsSysUsers&>(editor);
            EXPECT_TRUE(qobject_cast<QLineEdit*>(ed.Control("USERLOGIN"))->text().isEmpty());
            EXPECT_EQ(ed.DataSource()->state(), State::Insert);
            return int(QDialog::Rejected);
        });
        list.Action(TFOrbList::NavInsert)->trigger();
        list.close();
        return int(QDialog::Rejected);
    });
    ShowUserList(Users(), rig.apl, nullptr, rig.prompter);
    EXPECT_EQ(rig.prompter.formsRun, 3);
    // The language is set on the rig before the window is built, and the English caption follows.
    rig.SetLanguage(LocaleEnglish);
    TFLi_DsSysUsers english(Users(), rig.apl, rig.prompter);
    EXPECT_EQ(english.windowTitle(), "Program users");
}

// "Zmiana hasła": the hash goes into the logged-in user's row, and the next
// login finds it.
TEST_P(UserForms, ThePasswordStoreStepServesTheNextLogin) {
    inventory::DataSession session(rig.apl, rig.prompter);
    session.UseDatabase(fresh->connectionName(), fresh->engine());
    TOrbAplMainUser& user = session.User();
    user.OrbMain = &rig.apl;
    user.DataSet = &session.Query("Q_DsUsers");
    // Without a logged-in user the store fails.
    EXPECT_FALSE(session.StoreUserPassword(PasswordHash("nowe"))) << "nobody logged in";
    user.Login = "jan";
    user.Password = PasswordHash("stare");
    ASSERT_TRUE(user.CheckLogin());
    // Values not in PasswordHash's form are refused: "abc" and the lowercased hash both fail, and
    // the row keeps the old hash.
    EXPECT_FALSE(session.StoreUserPassword("abc"));
    EXPECT_FALSE(session.StoreUserPassword(PasswordHash("nowe").toLower()));
    EXPECT_EQ(ReadBack("jan").value("USERPASSWD").toString(), PasswordHash("stare"));
    EXPECT_TRUE(session.StoreUserPassword(PasswordHash("nowe")));
    EXPECT_EQ(ReadBack("jan").value("USERPASSWD").toString(), PasswordHash("nowe"));

    TOrbAplMainUser next(rig.prompter);
    next.OrbMain = &rig.apl;
    next.DataSet = &session.Query("Q_DsUsers");
    next.Login = "jan";
    // The hash of "NOWE" passes against the stored hash of "nowe", so the letter case of the
    // password does not decide the login.
    next.Password = PasswordHash("NOWE");
    EXPECT_TRUE(next.CheckLogin());
}

// Every UserForms test runs once per engine, named by DbTargetName.
INSTANTIATE_TEST_SUITE_P(Targets, UserForms, ::testing::Values(DbTarget::FirebirdEmbedded, DbTarget::PostgreSQL),
                         [](const auto& info) { return test::DbTargetName(info.param); });

// --- without a database --------------------------------------------------------------

class AdminForms : public ::testing::Test {
protected:
    void SetUp() override { SetCredentialKeys(kEmailKey, kDbKey); }
    void TearDown() override {
        ClearCredentialKeys();
        // DriverAvailable is a static hook that a test may replace. It is put back to Qt's real
        // driver check so later tests see the real drivers.
        TFEd_KonfigDB::DriverAvailable = [](const QString& d) { return QSqlDatabase::isDriverAvailable(d); };
    }
    test::FormsRig rig;
};

TEST_F(AdminForms, WithoutLoginsTheProfileFormWritesTheRegistryProfile) {
    // With DbNoAuth set, ShowUserProfile is tested writing the profile kept in the registry.
    rig.apl.SetValue("DbNoAuth", true);
    rig.apl.SetValue("UserLName", "Kowalska");
    rig.apl.SetValue("UserEMailPassword", EncryptEmailPassword("sekret"));
    rig.apl.SetValue("UserEMailPortSMTP", 25);
    NoticeCounter main;
    rig.prompter.answerForm([](QDialog& form) {
        auto& profile = dynamic_cast<TFEd_DsSysUserReg&>(form);
        profile.show();
        EXPECT_EQ(profile.windowTitle(), "Dane użytkownika programu");
        EXPECT_EQ(profile.Edit("UserLName")->text(), "Kowalska");
        EXPECT_EQ(profile.Edit("UserEMailPassword")->text(), "sekret");
        EXPECT_EQ(profile.Edit("UserEMailPassword")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(profile.EdPort()->value(), 25);
        profile.Edit("UserFName")->setText("Anna");
        profile.Edit("UserEMailPassword")->setText("nowe-sekret");
        profile.EdPort()->setValue(587);
        profile.BtZapisz()->click();
        return profile.result();
    });
    EXPECT_TRUE(ShowUserProfile(rig.apl, rig.prompter, &main));
    EXPECT_EQ(main.notices, 1);
    // What the next start reads.
    TOrbAplMain next(rig.registry);
    next.SetProgramFile(rig.home.file("bin/vantora"));
    next.Initialize();
    EXPECT_EQ(next.GetStr("UserFName"), "Anna");
    EXPECT_EQ(next.GetStr("UserLName"), "Kowalska");
    EXPECT_EQ(next.GetInt("UserEMailPortSMTP"), 587);
    // The mail password is stored enciphered, and it deciphers under the key still set.
    EXPECT_NE(next.GetStr("UserEMailPassword"), "nowe-sekret");
    EXPECT_EQ(DecryptEmailPassword(next.GetStr("UserEMailPassword")), "nowe-sekret");

    // "Porzuć" changes nothing.
    rig.prompter.answerForm([](QDialog& form) {
        auto& profile = dynamic_cast<TFEd_DsSysUserReg&>(form);
        profile.Edit("UserFName")->setText("Ewa");
        profile.BtPorzuc()->click();
        return profile.result();
    });
    // Porzuć makes ShowUserProfile return false, leaves the stored name alone and sends no further
    // notice.
    EXPECT_FALSE(ShowUserProfile(rig.apl, rig.prompter, &main));
    EXPECT_EQ(rig.apl.GetStr("UserFName"), "Anna");
    EXPECT_EQ(main.notices, 1);
}

TEST_F(AdminForms, MismatchedNewPasswordsAreTypedAgain) {
    rig.prompter.answerForm([&](QDialog& form) {
        auto& haslo = dynamic_cast<TFEd_Haslo&>(form);
        haslo.show();
        EXPECT_EQ(haslo.windowTitle(), "Zmiana hasła");
        EXPECT_EQ(haslo.EdHaslo()->toolTip(), "Wprowadź nowe hasło");
        EXPECT_EQ(haslo.EdHaslo2()->toolTip(), "Wprowadź ponownie nowe hasło");
        haslo.EdHaslo()->setText("jeden");
        haslo.EdHaslo2()->setText("dwa");
        // Mismatched entries keep the dialog open, clear both fields and put the focus on the
        // first one.
        haslo.BtZapisz()->click();
        EXPECT_TRUE(haslo.isVisible());
        EXPECT_TRUE(haslo.EdHaslo()->text().isEmpty());
        EXPECT_TRUE(haslo.EdHaslo2()->text().isEmpty());
        EXPECT_EQ(haslo.focusWidget(), haslo.EdHaslo());
        haslo.EdHaslo()->setText("Trzy");
        haslo.EdHaslo2()->setText("Trzy");
        haslo.BtZapisz()->click();
        return haslo.result();
    });
    // The result equals PasswordHash("trzy") although "Trzy" was typed; the single message is the
    // mismatch notice.
    EXPECT_EQ(AskNewPassword(rig.prompter), PasswordHash("trzy"));
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].title, "Zmiana hasła");
    EXPECT_EQ(rig.prompter.shown[0].text, "Wpisane hasła różnią się od siebie");
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Information);
    EXPECT_EQ(rig.prompter.shown[0].buttons, ui::BtnOk);

    rig.prompter.answerForm([](QDialog& form) {
        auto& haslo = dynamic_cast<TFEd_Haslo&>(form);
        haslo.EdHaslo()->setText("x");
        haslo.EdHaslo2()->setText("x");
        haslo.BtPorzuc()->click();
        return haslo.result();
    });
    // Porzuć gives an empty result even after matching entries.
    EXPECT_TRUE(AskNewPassword(rig.prompter).isEmpty());
}

// --- database configuration ------------------------------------------------------------

class KonfigDB : public AdminForms {
protected:
    // Every dialog of this fixture works on the application's own registry key.
    QString Key() const { return rig.apl.AplReg(); }
    std::unique_ptr<TFEd_KonfigDB> Open() {
        return std::make_unique<TFEd_KonfigDB>(Key(), rig.registry, rig.prompter, &rig.apl);
    }
    // Names match without regard to letter case, so the value is found whatever spelling of the
    // name it was stored under.
    std::optional<reg::Value> Stored(const QString& name) const {
        for (const reg::Value& v : rig.registry->values(reg::Hive::CurrentUser, Key()))
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) return v;
        return std::nullopt;
    }
    // Writes a full configuration through TOrbAplDB, so the dialog opens on values in the form the
    // application itself saves.
    void Store(int level, int provider) {
        TOrbAplDB db(rig.registry);
        db.AplReg = Key();
        db.DbLevel = level;
        db.DbPRoviderTyp = provider;
        db.DbName = "VANTORA2017.FDB";
        db.DbSerwer = "serwer";
        db.DbLogin = "SYSDBA";
        db.DbPasswd = "tajne";
        db.DbSerwerPort = 3050;
        db.DbIsPooling = true;
        db.Save();
    }
};

TEST_F(KonfigDB, SavesWhatWasEnteredWithThePasswordEnciphered) {
    Store(3, 1);
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Konfiguracja  ustawień bazy danych");
    EXPECT_EQ(dialog->RgTypBazy()->checkedId(), 3);
    EXPECT_EQ(dialog->RgProvider()->checkedId(), 1);
    EXPECT_EQ(dialog->EdDbFileName()->text(), "VANTORA2017.FDB");
    EXPECT_EQ(dialog->EdDbLogin()->text(), "SYSDBA");
    EXPECT_EQ(dialog->EdDbPassword()->text(), "tajne");
    EXPECT_EQ(dialog->EdDbPassword()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog->CBISPoling()->isChecked());
    EXPECT_EQ(dialog->EdDbPort()->value(), 3050);

    // Switches to provider 6, changes the file name and password, and ticks CbIsUsnable, which
    // lands in the registry as DbIsUnstableNetwork 1.
    dialog->RgProvider()->button(6)->click();
    dialog->EdDbFileName()->setText("vantora");
    dialog->EdDbPassword()->setText("nowe hasło");
    dialog->CbIsUsnable()->click();
    dialog->BtZapisz()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].text, "Zmiana konfiguracji będzie widoczna po ponownym uruchomieniu programu");
    EXPECT_EQ(Stored("DbProviderType")->number(), 6u);
    EXPECT_EQ(Stored("DbName")->text(), "vantora");
    EXPECT_EQ(Stored("DbIsUnstableNetwork")->number(), 1u);
    const QString password = Stored("DbPassword")->text();
    EXPECT_NE(password, "nowe hasło");
    EXPECT_FALSE(password.isEmpty());
    EXPECT_EQ(DecryptDbPassword(password), "nowe hasło");
    // The next opening shows it all again.
    EXPECT_EQ(Open()->EdDbPassword()->text(), "nowe hasło");
    EXPECT_EQ(Open()->RgProvider()->checkedId(), 6);
}

TEST_F(KonfigDB, TheAdvancedGroupIsForTheNetworkDatabaseOnly) {
    Store(1, 1);
    auto dialog = Open();
    // isVisibleTo checks visibility relative to the dialog without showing the window.
    EXPECT_FALSE(dialog->GbAdvanced()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->RowShown(dialog->EdDbFolderNet()));
    EXPECT_FALSE(dialog->RowShown(dialog->EdDbSerwer())) << "the embedded engine has no server";
    dialog->RgTypBazy()->button(3)->click();
    EXPECT_TRUE(dialog->GbAdvanced()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->RowShown(dialog->EdDbFolderNet()));
    EXPECT_TRUE(dialog->RowShown(dialog->EdDbSerwer()));
    // Provider 5 hides the folder and server rows even at level 3.
    dialog->RgProvider()->button(5)->click();
    EXPECT_FALSE(dialog->RowShown(dialog->EdDbFolderNet()));
    EXPECT_FALSE(dialog->RowShown(dialog->EdDbSerwer()));
    dialog->RgTypBazy()->button(2)->click();
    EXPECT_FALSE(dialog->GbAdvanced()->isVisibleTo(dialog.get()));
}

TEST_F(KonfigDB, WithoutAProviderNothingIsSavedAndTheDialogStaysOpen) {
    // A key without DbLevel: nothing chosen, the port not defaulted.
    auto dialog = Open();
    dialog->show();
    EXPECT_EQ(dialog->RgTypBazy()->checkedId(), -1);
    EXPECT_EQ(dialog->RgProvider()->checkedId(), -1);
    EXPECT_EQ(dialog->EdDbPort()->value(), 0);
    EXPECT_FALSE(dialog->GbAdvanced()->isVisible());
    dialog->RgTypBazy()->button(1)->click();
    dialog->BtZapisz()->click();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(rig.prompter.shown[0].text, "Nie wybrano providera bazy danych.");
    EXPECT_FALSE(Stored("DbLevel").has_value());
    // A provider the dialog does not offer (ODBC) selects none either.
    Store(3, 8);
    EXPECT_EQ(Open()->RgProvider()->checkedId(), -1);
}

TEST_F(KonfigDB, TheConnectionTestNamesTheMissingDriversPackage) {
    const struct {
        int provider;
        const char* package;
    } cases[] = {{6, "libqt6sql6-psql"}, {2, "libqt6sql6-odbc"}, {1, "libqt6sql6-ibase"}};
    // Every driver is reported missing, so each provider's test fails and its message names that
    // provider's package; TearDown restores the real check.
    TFEd_KonfigDB::DriverAvailable = [](const QString&) { return false; };
    for (const auto& c : cases) {
        Store(3, c.provider);
        rig.prompter.shown.clear();
        EXPECT_FALSE(Open()->TestConnection());
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        EXPECT_TRUE(rig.prompter.shown[0].text.contains(c.package)) << rig.prompter.shown[0].text.toStdString();
    }
}

TEST_F(KonfigDB, TheConnectionTestReachesARealServerAndReportsItsRefusal) {
    QString missing;
    const db::ConnectionSettings pg = test::ServerSettings(DbTarget::PostgreSQL, &missing);
    // When the server settings are incomplete, what is missing goes to VANTORA_REQUIRE_COMPONENT.
    if (!missing.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT(missing.toStdString());
    }
    const struct {
        QString password;
        bool works;
    } cases[] = {{pg.password, true}, {pg.password + "-zle", false}};
    for (const auto& c : cases) {
        rig.prompter.shown.clear();
        auto dialog = Open();
        dialog->RgTypBazy()->button(3)->click();
        dialog->RgProvider()->button(6)->click();
        // A port above zero goes into the server field as host:port; otherwise the host goes in
        // alone.
        dialog->EdDbSerwer()->setText(pg.port > 0 ? QString("%1:%2").arg(pg.host).arg(pg.port) : pg.host);
        dialog->EdDbFileName()->setText(pg.database);
        dialog->EdDbLogin()->setText(pg.user);
        dialog->EdDbPassword()->setText(c.password);
        EXPECT_EQ(dialog->TestConnection(), c.works);
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        const QString text = rig.prompter.shown[0].text;
        if (c.works) {
            EXPECT_EQ(text, "Połączenie z bazą danych działa.");
        } else {
            EXPECT_TRUE(text.startsWith("Nie udało się połączyć z bazą danych:\n")) << text.toStdString();
            EXPECT_TRUE(text.contains("password authentication failed")) << text.toStdString();
        }
        // A connection test, whether it works or not, writes nothing to the registry.
        EXPECT_FALSE(Stored("DbLevel").has_value()) << "a test saves nothing";
    }
}

TEST_F(KonfigDB, CaptionsInEnglish) {
    rig.SetLanguage(LocaleEnglish);
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Database settings configuration");
    EXPECT_EQ(dialog->BtTest()->text(), "Test connection");
    EXPECT_EQ(dialog->RgTypBazy()->button(3)->text(), "Network database");
    // The password and profile windows take the same language setting.
    TFEd_Haslo haslo(rig.prompter);
    EXPECT_EQ(haslo.windowTitle(), "Change password");
    TFEd_DsSysUserReg profile(rig.apl, rig.prompter);
    EXPECT_EQ(profile.windowTitle(), "Program user's data");
}

}  // namespace
