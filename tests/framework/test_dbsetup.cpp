/*
 * Tests the database setup path. TOrbAplMainDBUniDAC::SetupConnection reads the Db* settings from
 * a TOrbAplMain that shares a reg::Registry, fills a dbconn::UniConnection from them, and reports
 * problems through a scripted prompter whose shown messages the tests inspect. Other tests
 * exercise UniConnection on its own (missing drivers, SQLite foreign keys, the embedded Firebird
 * owner and its lock folder), the lock-or-busy error classifier across engines, and TOrbAplDB's
 * registry load and save. Each test builds its own rig or registry. The process-wide credential
 * keys and environment variables are set inside a test and cleared or restored before it ends.
 */
#include "framework/OrbAplDB.h"
#include "framework/OrbAplMainDBUniDAC.h"
#include "framework/OrbAplPasswd.h"
#include "platform/dbconn/DbErrors.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantora;
using reg::Hive;
using reg::Value;

namespace {

// The same key fills both credential key slots in every test here, so a password stored through
// EncryptDbPassword or TOrbAplDB::Save comes back as plain text in SetupConnection and Load.
const QByteArray kDbKey = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
// Current-user key where the tests look for the stored Db* values, both for TOrbAplMain settings
// and for TOrbAplDB.
const QString kReg = "\\software\\orbvantora\\vantora\\BC14";

// Members are built in declaration order. The sandbox home and the registry exist before apl is
// constructed, and home is destroyed last. setup receives its collaborators only in the
// constructor body, after apl.Initialize().
struct DbSetupRig {
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    dbconn::UniConnection connection{"setup-test"};
    ui::ScriptedPrompter prompter;
    TOrbAplMainDBUniDAC setup;

    // The keys are installed before apl is initialized, and the destructor clears them so that no
    // later test inherits them.
    DbSetupRig() {
        SetCredentialKeys(kDbKey, kDbKey);
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        // SetupConnection works through these three raw pointers, and the rig owns their targets,
        // so setup must not be used after the rig is gone.
        setup.Connection = &connection;
        setup.OrbMain = &apl;
        setup.Prompter = &prompter;
    }
    ~DbSetupRig() { ClearCredentialKeys(); }
};

}  // namespace

// With no DbLevel stored, SetupConnection returns false and shows exactly one warning. Without a
// Locale value the text is Polish, and setting Locale to 1033 makes the next call warn in English.
TEST(SetupConnection, NotConfigured) {
    DbSetupRig s;
    EXPECT_FALSE(s.setup.SetupConnection());
    ASSERT_EQ(s.prompter.shown.size(), 1);
    EXPECT_EQ(s.prompter.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(s.prompter.shown[0].text,
              "Program Vantora BC14 nie został skonfigurowany do pracy z bazą danych");
    s.apl.SetValue("Locale", 1033);
    s.setup.SetupConnection();
    EXPECT_EQ(s.prompter.shown[1].text,
              "Program Vantora BC14 has not been configured to work with the database");

    // A setup with no Connection, OrbMain or Prompter assigned also returns false.
    TOrbAplMainDBUniDAC unassigned;
    EXPECT_FALSE(unassigned.SetupConnection());
}

// Level 1 with provider type 1 resolves a bare DbName against the local app-data folder. The file
// is written first, because a missing file takes the error path tested next. Firebird maps to the
// InterBase provider with UTF-8, no login prompt and empty credentials.
TEST(SetupConnection, LocalFirebirdFile) {
    DbSetupRig s;
    s.apl.SetValue("DbLevel", 1);
    s.apl.SetValue("DbProviderType", 1);
    s.apl.SetValue("DbName", "VANTORA2017.FDB");
    // The expected path is IDLocalAppData, then the program's registry path with slashes, then DB/
    // and the name. No separator is added after IDLocalAppData, so that value must already end in
    // one.
    const QString expected = s.apl.GetStr("IDLocalAppData") + "orbvantora/vantora/BC14/DB/VANTORA2017.FDB";
    test::writeFile(expected, "x");
    ASSERT_TRUE(s.setup.SetupConnection());
    EXPECT_TRUE(s.prompter.shown.isEmpty());
    EXPECT_EQ(s.connection.ProviderName, "InterBase");
    EXPECT_EQ(s.connection.Database, expected);
    EXPECT_FALSE(s.connection.LoginPrompt);
    EXPECT_EQ(s.connection.SpecificOptions.value("Charset"), "UTF-8");
    EXPECT_EQ(s.connection.SpecificOptions.value("TrustedAuthentication"), "False");
    EXPECT_TRUE(s.connection.Username.isEmpty());
    EXPECT_TRUE(s.connection.Password.isEmpty());
}

// A missing local file still returns true, but it shows one error and drops DbLevel to 0 in memory
// only. The registry gets no DbLevel value, so the stored configuration is unchanged for the next
// start.
TEST(SetupConnection, MissingLocalFileDisablesTheDatabaseForThisRun) {
    const struct {
        int level, locale;
        QString caption, prefix;
    } cases[] = {
        {1, 1045, "Baza danych", "Brak pliku bazy danych w folderze "},
        {2, 1045, "Baza danych", "Brak pliku danych "},
        {1, 1033, "Database", "No database file in the folder "},
        {2, 1033, "Database", "No database file "},
    };
    for (const auto& c : cases) {
        DbSetupRig s;
        s.apl.SetValue("DbLevel", c.level);
        s.apl.SetValue("DbProviderType", 1);
        s.apl.SetValue("DbName", "MISSING.FDB");
        s.apl.SetValue("Locale", c.locale);
        EXPECT_TRUE(s.setup.SetupConnection());
        ASSERT_EQ(s.prompter.shown.size(), 1);
        EXPECT_EQ(s.prompter.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(s.prompter.shown[0].caption, c.caption);
        // The message is the case's prefix followed by the full resolved path. Levels 1 and 2 use
        // different prefixes in each language.
        EXPECT_EQ(s.prompter.shown[0].text, c.prefix + s.connection.Database);
        EXPECT_TRUE(s.connection.Database.endsWith("/DB/MISSING.FDB"));
        EXPECT_EQ(s.apl.GetInt("DbLevel"), 0);
        EXPECT_FALSE(s.registry->value(Hive::CurrentUser, kReg, "DbLevel").has_value());
    }
}

// An SQLite setting that names no file: said as for a missing Firebird file,
// and the connection refuses instead of making an empty database there.
TEST(SetupConnection, MissingSqliteFileIsReportedAndNotMade) {
    // Without the QSQLITE driver, the test stops at the component requirement check before
    // building a rig.
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    const struct {
        int locale;
        QString caption, prefix;
    } cases[] = {
        {1045, "Baza danych", "Brak pliku bazy danych "},
        {1033, "Database", "No database file "},
    };
    for (const auto& c : cases) {
        DbSetupRig s;
        // The path holds spaces, '#', '%', '?' and a non-ASCII letter, and it must reach both the
        // message and the SQLite open unchanged.
        const QString file = s.home.file("brak/konfiguracja #1 50%?ż.db");
        s.apl.SetValue("DbLevel", 3);
        s.apl.SetValue("DbProviderType", 5);
        s.apl.SetValue("DbName", file);
        s.apl.SetValue("Locale", c.locale);
        EXPECT_TRUE(s.setup.SetupConnection());
        ASSERT_EQ(s.prompter.shown.size(), 1);
        EXPECT_EQ(s.prompter.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(s.prompter.shown[0].caption, c.caption);
        EXPECT_EQ(s.prompter.shown[0].text, c.prefix + file);
        EXPECT_EQ(s.apl.GetInt("DbLevel"), 0);
        // Connect must throw and create neither the file nor its missing parent folder, since
        // opening SQLite normally creates an empty database.
        EXPECT_THROW(s.connection.Connect(), dbconn::ConnectionError);
        EXPECT_FALSE(s.connection.Connected());
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(s.home.file("brak")));

        // The file there, the same settings connect to it.
        QDir().mkpath(s.home.file("brak"));
        {
            // A separate connection makes the file with table T and is closed before the setup
            // connection opens the same file.
            dbconn::UniConnection maker("sqlite-maker");
            maker.ProviderName = "SQLite";
            maker.Database = file;
            maker.Connect();
            ASSERT_TRUE(QSqlQuery(maker.database()).exec("CREATE TABLE T (X INTEGER)"));
            maker.Disconnect();
        }
        s.prompter.shown.clear();
        // The failed run left DbLevel at 0 in memory, so it is set back to 3 before retrying.
        s.apl.SetValue("DbLevel", 3);
        EXPECT_TRUE(s.setup.SetupConnection());
        EXPECT_TRUE(s.prompter.shown.isEmpty());
        s.connection.Connect();
        EXPECT_TRUE(s.connection.Connected());
        {
            QSqlQuery q(s.connection.database());
            EXPECT_TRUE(q.exec("INSERT INTO T VALUES (1)"));
        }
        s.connection.Disconnect();
        // After both connections close, the folder holds only the database file itself.
        EXPECT_EQ(QDir(s.home.file("brak")).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    }
}

// At level 3 the database path is DbFolderNet plus DbName. A folder ending in '/' or '\\' is used
// as is, and one without gets a backslash, so "/srv/db" gives "/srv/db\\V.FDB". The stored
// password is encrypted and comes back decrypted, and DbWinAuth true turns TrustedAuthentication
// on.
TEST(SetupConnection, ServerFolderAndCredentials) {
    const struct {
        QString folder, expected;
    } cases[] = {
        {"/srv/db/", "/srv/db/V.FDB"},
        {"\\\\srv\\db\\", "\\\\srv\\db\\V.FDB"},
        {"/srv/db", "/srv/db\\V.FDB"},
    };
    for (const auto& c : cases) {
        DbSetupRig s;
        s.apl.SetValue("DbLevel", 3);
        s.apl.SetValue("DbProviderType", 1);
        s.apl.SetValue("DbName", "V.FDB");
        s.apl.SetValue("DbFolderNet", c.folder);
        s.apl.SetValue("DbSerwer", "db.example");
        s.apl.SetValue("DbLogin", "SYSDBA");
        s.apl.SetValue("DbPassword", EncryptDbPassword("tajne"));
        s.apl.SetValue("DbWinAuth", true);
        ASSERT_TRUE(s.setup.SetupConnection());
        EXPECT_EQ(s.connection.Database, c.expected);
        EXPECT_EQ(s.connection.Server, "db.example");
        EXPECT_EQ(s.connection.Username, "SYSDBA");
        EXPECT_EQ(s.connection.Password, "tajne");
        EXPECT_EQ(s.connection.SpecificOptions.value("TrustedAuthentication"), "True");
    }
}

// Provider types 2 to 9 each map to a provider name and one characteristic option, and type 9 gets
// an empty name. Level 3 takes DbName as given, and SpecificOptions is emptied before filling,
// which the Stale entry shows.
TEST(SetupConnection, ProvidersAndTheirOptions) {
    const struct {
        int type;
        QString provider, option, value;
    } cases[] = {
        {2, "SQL Server", "Authentication", "auServer"},
        {3, "MySQL", "Direct", "True"},
        {4, "Access", "UseUnicode", "True"},
        {5, "SQLite", "ForeignKeys", "True"},
        {6, "PostgreSQL", "ApplicationName", "Vantora"},
        {7, "Oracle", "Charset", "UTF-8"},
        {8, "ODBC", "UseUnicode", "True"},
        {9, "", "", ""},
    };
    for (const auto& c : cases) {
        DbSetupRig s;
        s.apl.SetValue("DbLevel", 3);
        s.apl.SetValue("DbProviderType", c.type);
        s.apl.SetValue("DbName", "vantora");
        s.connection.SpecificOptions["Stale"] = "x";  // must not survive the reset
        ASSERT_TRUE(s.setup.SetupConnection());
        EXPECT_EQ(s.connection.ProviderName, c.provider) << c.type;
        EXPECT_EQ(s.connection.Database, "vantora");
        EXPECT_FALSE(s.connection.SpecificOptions.contains("Stale"));
        // Type 9 has no option to check.
        if (!c.option.isEmpty()) {
            EXPECT_EQ(s.connection.SpecificOptions.value(c.option), c.value);
        }
    }
}

// With no provider name, Connect throws. For Oracle, whose Qt driver is not installed here, the
// error names QOCI so the missing driver can be identified.
TEST(UniConnection, ClearErrorsForProvidersWithoutDriver) {
    dbconn::UniConnection c("errors");
    EXPECT_THROW(c.Connect(), dbconn::ConnectionError);
    c.ProviderName = "Oracle";
    try {
        c.Connect();
        FAIL();
    } catch (const dbconn::ConnectionError& e) {
        EXPECT_NE(std::string(e.what()).find("QOCI"), std::string::npos);
    }
    // A failed Connect leaves the connection closed.
    EXPECT_FALSE(c.Connected());
}

TEST(UniConnection, OpensSqliteWithForeignKeys) {
    QTemporaryDir dir;
    dbconn::UniConnection c("sqlite-test");
    c.ProviderName = "SQLite";
    c.Database = dir.filePath("x.db");
    c.SpecificOptions["ForeignKeys"] = "True";
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    c.Connect();
    ASSERT_TRUE(c.Connected());
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("PRAGMA foreign_keys"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // The query is released before Disconnect so that no statement still holds the database when
    // it closes.
    q = QSqlQuery();
    c.Disconnect();
    EXPECT_FALSE(c.Connected());
}

// IsLockOrBusyError takes the message text and the engine's code, and either one alone can decide:
// -913 with no text and several texts with no code count. Lock conflicts, deadlocks, objects in
// use, too many clients and a server starting up count as lock or busy. Missing files, bad
// passwords and duplicate keys do not, even when they share -902 with a lock error.
TEST(DbErrors, LockAndBusyErrorsOfEveryEngineAreToldApart) {
    const struct {
        const char* text;
        const char* code;
        bool lockOrBusy;
    } cases[] = {
        // Firebird
        {"Cannot connect to the database /h/V.FDB: I/O error during \"lock\" operation for file "
         "\"/h/V.FDB\" - Database already opened with engine instance, incompatible with current "
         "Error opening database", "-902", true},
        {"Q_DsUsers: lock conflict on no wait transaction Unable to execute query", "-901", true},
        {"Q_DsUsers: deadlock - update conflicts with concurrent update", "", true},
        {"unsuccessful metadata update - object TABLE \"DS_HINTS\" is in use", "-607", true},
        {"", "-913", true},
        {"Cannot connect to the database /h/V.FDB: I/O error during \"open\" operation for file "
         "\"/h/V.FDB\" - Error while trying to open file - No such file or directory", "-902", false},
        {"Cannot connect to the database x: Your user name and password are not defined.", "-902", false},
        // SQLite
        {"Q_DsUsers: database is locked Unable to fetch row", "5", true},
        {"Q_DsUsers: database table is locked", "6", true},
        {"Q_DsUsers: file is not a database Unable to fetch row", "26", false},
        // PostgreSQL
        {"Q_DsHints: ERROR:  deadlock detected", "40P01", true},
        {"Q_DsHints: BŁĄD:  nie można uzyskać blokady", "55P03", true},
        {"canceling statement due to lock timeout", "", true},
        {"Cannot connect to the database v: FATAL:  sorry, too many clients already", "", true},
        {"Cannot connect to the database v: FATAL:  the database system is starting up", "", true},
        {"Cannot connect to the database v: FATAL:  password authentication failed for user \"v\"", "",
         false},
        {"Q_DsHints: ERROR:  duplicate key value violates unique constraint", "23505", false},
        // MariaDB
        {"Lock wait timeout exceeded; try restarting transaction QMYSQL: Unable to execute query", "1205", true},
        {"Deadlock found when trying to get lock; try restarting transaction", "1213", true},
        {"Cannot connect to the database v: Too many connections QMYSQL: Unable to connect", "1040", true},
        {"Cannot connect to the database v: Access denied for user 'v'@'localhost'", "1045", false},
    };
    // The text is decoded as UTF-8 so that the Polish PostgreSQL message keeps its letters, and
    // the code as Latin-1.
    for (const auto& c : cases)
        EXPECT_EQ(dbconn::IsLockOrBusyError(QString::fromUtf8(c.text), QString::fromLatin1(c.code)),
                  c.lockOrBusy)
            << c.text << " / " << c.code;
}

// TOrbAplDB reads and writes its fields under AplReg. Load reads nothing else while DbLevel is
// absent. Save stores the password encrypted, and at level 0 it writes only the level.
TEST(OrbAplDB, LoadAndSave) {
    test::SandboxHome home;
    SetCredentialKeys(kDbKey, kDbKey);
    auto registry = std::make_shared<reg::Registry>();

    TOrbAplDB empty(registry);
    empty.AplReg = kReg;
    empty.Load();  // no key: initial values
    EXPECT_EQ(empty.DbLevel, 0);
    EXPECT_EQ(empty.DbSerwerPort, 0);

    registry->setValues(Hive::CurrentUser, kReg, {Value::string("DbName", "OLD.FDB")});
    empty.Load();  // no DbLevel: nothing else, not even the port default
    EXPECT_EQ(empty.DbName, "");
    EXPECT_EQ(empty.DbSerwerPort, 0);

    TOrbAplDB db(registry);
    db.AplReg = kReg;
    db.DbLevel = 3;
    db.DbPRoviderTyp = 6;
    db.DbSerwer = "db.example";
    db.DbName = "vantora";
    db.DbLogin = "anna";
    db.DbPasswd = "zażółć";
    db.DbIsPooling = true;
    db.DbSerwerPort = 5432;
    db.Save();
    const auto stored = registry->value(Hive::CurrentUser, kReg, "DbPassword");
    ASSERT_TRUE(stored.has_value());
    // The stored text only has to differ from the plain password; the cipher text itself is not
    // checked.
    EXPECT_NE(stored->text(), "zażółć");
    // An empty DbConnectionStr is still written, and the pooling flag is stored under the name
    // DbIsPoolin as the number 1.
    EXPECT_EQ(registry->value(Hive::CurrentUser, kReg, "DbConnectionStr")->text(), "");
    EXPECT_EQ(registry->value(Hive::CurrentUser, kReg, "DbIsPoolin")->number(), 1u);

    TOrbAplDB back(registry);
    back.AplReg = kReg;
    back.Load();
    EXPECT_EQ(back.DbLevel, 3);
    EXPECT_EQ(back.DbPRoviderTyp, 6);
    EXPECT_EQ(back.DbSerwer, "db.example");
    EXPECT_EQ(back.DbPasswd, "zażółć");
    EXPECT_TRUE(back.DbIsPooling);
    // DbWinAuth was never set on db, so it loads as false.
    EXPECT_FALSE(back.DbWinAuth);
    EXPECT_EQ(back.DbSerwerPort, 5432);

    // Level 0 writes only the level and leaves the rest untouched.
    back.DbLevel = 0;
    back.DbName = "changed";
    back.Save();
    EXPECT_EQ(registry->value(Hive::CurrentUser, kReg, "DbLevel")->number(), 0u);
    EXPECT_EQ(registry->value(Hive::CurrentUser, kReg, "DbName")->text(), "vantora");

    // Missing port and provider take their defaults once a level is set.
    registry->deleteValue(Hive::CurrentUser, kReg, "DbSerwerPort");
    registry->deleteValue(Hive::CurrentUser, kReg, "DbProviderType");
    // The earlier level-0 Save stored DbLevel 0, so it is rewritten as 1 for the defaults to
    // apply.
    registry->setValue(Hive::CurrentUser, kReg, Value::dword("DbLevel", 1));
    TOrbAplDB defaults(registry);
    defaults.AplReg = kReg;
    defaults.Load();
    // With the values deleted, Load fills in port 3050 and provider type 1.
    EXPECT_EQ(defaults.DbSerwerPort, 3050);
    EXPECT_EQ(defaults.DbPRoviderTyp, 1);
    ClearCredentialKeys();
}

#include "db/DatabaseCreator.h"

// A database the installer made as SYSDBA stays usable by every local user:
// the embedded engine is asked as SYSDBA when no login is configured, not as
// the system user (who holds no rights on it).
TEST(UniConnection, EmbeddedFirebirdWithoutLoginActsAsTheOwner) {
    if (!QSqlDatabase::isDriverAvailable("QIBASE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QIBASE");
    }
    QTemporaryDir dir;
    db::ConnectionSettings settings;
    settings.engine = db::Engine::Firebird;
    settings.database = dir.filePath("owner.fdb");
    // CreateFirebirdDatabase makes the file. The connection is then given no user name, so only
    // the embedded default decides who it runs as.
    db::CreateFirebirdDatabase(settings);

    dbconn::UniConnection c("embedded-owner");
    c.ProviderName = "InterBase";
    c.Database = settings.database;
    c.Connect();
    // Both the user name on the Qt side and CURRENT_USER as the engine reports it must be SYSDBA.
    // The engine value is trimmed before comparing.
    EXPECT_EQ(c.database().userName(), "SYSDBA");
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("SELECT CURRENT_USER FROM RDB$DATABASE") && q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), "SYSDBA");
    // The query is released before Disconnect so that the connection closes with no open
    // statement.
    q = QSqlQuery();
    c.Disconnect();
}

// The embedded engine's lock folder under a shared temporary folder: one
// made first by someone else, or a link planted in its place, is refused
// and left as it was; a missing one is made for this user alone.
TEST(UniConnection, EmbeddedFirebirdLockFolderMustBeTheUsersOwn) {
    // Records each environment variable this test changes, including whether it was set at all, so
    // the end can restore it exactly.
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    Saved saved[] = {{"FIREBIRD_LOCK", qgetenv("FIREBIRD_LOCK"), qEnvironmentVariableIsSet("FIREBIRD_LOCK")},
                     {"FIREBIRD", qgetenv("FIREBIRD"), qEnvironmentVariableIsSet("FIREBIRD")},
                     {"VANTORA_FIREBIRD_DIR", qgetenv("VANTORA_FIREBIRD_DIR"),
                      qEnvironmentVariableIsSet("VANTORA_FIREBIRD_DIR")}};
    QTemporaryDir base;
    qunsetenv("FIREBIRD_LOCK");
    qunsetenv("FIREBIRD");
    // The folder name carries the real uid, and its parent comes from VANTORA_FIREBIRD_DIR.
    // FIREBIRD_LOCK and FIREBIRD are cleared so that PrepareFirebirdClient must pick and check the
    // folder itself.
    const QString folder = base.path() + QString("/vantora-firebird-%1").arg(::getuid());
    qputenv("VANTORA_FIREBIRD_DIR", QFile::encodeName(folder));
    const QByteArray native = QFile::encodeName(folder);
    // lstat looks at a link itself rather than its target, and only the permission bits are kept,
    // so results compare directly with 0777 or 0700.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    // Counts as refused only if PrepareFirebirdClient throws a message naming both the folder and
    // the reason, and FIREBIRD_LOCK is still unset afterwards. Returning without a throw counts as
    // not refused.
    const auto refused = [&](const char* reason) {
        try {
            dbconn::PrepareFirebirdClient();
        } catch (const dbconn::ConnectionError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(folder) && message.contains(reason)) << e.what();
            return !qEnvironmentVariableIsSet("FIREBIRD_LOCK");
        }
        return false;
    };

    // Open to all, with a link to another file planted inside.
    const QString victim = base.path() + "/victim";
    // A separate file with mode 0600, whose mode must be unchanged after each refused call.
    test::writeFile(victim, "x");
    ::chmod(QFile::encodeName(victim).constData(), 0600);
    ASSERT_EQ(::mkdir(native.constData(), 0777), 0);
    ::chmod(native.constData(), 0777);
    ASSERT_TRUE(QFile::link(victim, folder + "/fb_lock_file"));
    // A folder open to all is refused by its mode, and neither the folder nor the linked file is
    // altered.
    EXPECT_TRUE(refused("0777"));
    EXPECT_EQ(modeOf(folder), 0777u);
    EXPECT_EQ(modeOf(victim), 0600u);
    QDir(folder).removeRecursively();

    // A link in the folder's place.
    ASSERT_TRUE(QFile::link(victim, folder));
    // Here the folder path itself is a symbolic link to the file.
    EXPECT_TRUE(refused("symbolic link"));
    EXPECT_EQ(modeOf(victim), 0600u);
    QFile::remove(folder);

    // Another user's folder.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
        ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
        EXPECT_TRUE(refused("another user"));
        ::rmdir(native.constData());
    }

    // Missing: made with mode 0700 and used.
    dbconn::PrepareFirebirdClient();
    // With nothing at the path, the folder is created with mode 0700 and FIREBIRD_LOCK is pointed
    // at it in the native file-name encoding.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(qgetenv("FIREBIRD_LOCK"), native);

    // Put the environment back as it was, unsetting variables that were absent before.
    for (const Saved& s : saved) {
        if (s.set)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
}
