/*
 * Drives the built vantora-cli against real databases and checks how its db commands and its
 * start-up treat each state a database can be in. These are: not configured, the embedded default,
 * a missing SQLite file, tables without the delivered content, content emptied after a finished
 * creation, and a failed creation. Settings are written straight into the sandboxed registry under
 * kReg before each run. The test opens its own connections through the db helpers to build or
 * inspect the database. Two parameterized suites repeat the creation and the server connection for
 * several database targets.
 */
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplPasswd.h"
#include "platform/registry/Registry.h"
#include "support/TestDatabases.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace vantora::test {
namespace {

using CliRun = vantora::test::ProgramRun;

// Runs the real vantora-cli with the test's environment.
CliRun cli(const QStringList& args, const QByteArray& input = {}) {
    return vantora::test::runProgram(VANTORA_CLI_PATH, args, input);
}

// The key under which every test here reads and writes the program's settings, in both the machine
// hive and the user hive.
const QString kReg = "\\software\\orbvantora\\vantora\\BC14";

TEST(CliDb, DefaultDeploymentRunsOnTheEmbeddedDatabase) {
    SandboxHome home;
    // deploy-init alone sets no database, so the check fails with code 1 and the not-configured
    // message.
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    CliRun r = cli({"db", "check"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Program Vantora BC14 nie został skonfigurowany do pracy z bazą danych"))
        << r.err.toStdString();

    // deploy-default makes the embedded database file under the sandbox's data folder and writes
    // DbLevel 1 and DbName into the machine hive.
    r = cli({"db", "deploy-default"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString file = home.file(".local/share/orbvantora/vantora/BC14/DB/VANTORA2017.FDB");
    EXPECT_TRUE(QFileInfo::exists(file));
    reg::Registry registry;
    EXPECT_EQ(registry.value(reg::Hive::LocalMachine, kReg, "DbLevel")->number(), 1u);
    EXPECT_EQ(registry.value(reg::Hive::LocalMachine, kReg, "DbName")->text(), "VANTORA2017.FDB");

    // A second run keeps what is there.
    registry.setValue(reg::Hive::LocalMachine, kReg, reg::Value::string("DbName", "VANTORA2017.FDB"));
    // The second run must report both the file and its settings as present instead of making them
    // again.
    r = cli({"db", "deploy-default"});
    EXPECT_TRUE(r.out.contains("database present")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("database settings present"));

    r = cli({"db", "check"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Baza lokalna\n"));
    // The check prints one tab-separated line per table with its row count.
    EXPECT_TRUE(r.out.contains("DB_TERYTT\t4332\n"));
    EXPECT_TRUE(r.out.contains("DS_USERS\t0\n"));
}

TEST(CliDb, InitRefusesAnExistingDatabaseUnlessReplacing) {
    SandboxHome home;
    const QString file = home.file("config.db");
    // The administrator's password comes on stdin. With --content empty, DB_WAR stays empty and
    // DS_USERS holds only the administrator.
    CliRun r = cli({"db", "init", "--provider", "sqlite", "--file", file, "--content", "empty",
                    "--admin-login", "Admin"},
                   "Tajne hasło\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("DB_WAR\t0\n"));
    EXPECT_TRUE(r.out.contains("DS_USERS\t1\n"));

    // Without --replace, a file that already has the configuration tables is refused with code 1.
    r = cli({"db", "init", "--provider", "sqlite", "--file", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already holds the configuration tables"));

    // With --replace and no --content, the delivered content is loaded: 75 rows in DB_WAR. No
    // --admin-login is given, so DS_USERS ends empty.
    r = cli({"db", "init", "--provider", "sqlite", "--file", file, "--replace"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("DB_WAR\t75\n"));
    EXPECT_TRUE(r.out.contains("DS_USERS\t0\n"));

    const struct {
        QStringList args;
    } usage[] = {
        {{"db", "init", "--provider", "oracle", "--file", file}},
        {{"db", "init", "--provider", "sqlite"}},
        {{"db", "init", "--provider", "postgresql", "--file", file}},
        {{"db", "init", "--provider", "sqlite", "--file", file, "--content", "some"}},
        {{"db", "frobnicate"}},
    };
    // Each argument set is a usage error, code 2: an unknown provider or subcommand, a missing
    // --file, a server provider given only a file, or an unknown content name.
    for (const auto& u : usage) EXPECT_EQ(cli(u.args).code, 2) << u.args.join(' ').toStdString();
    // The administrator's password is required and never taken from arguments.
    EXPECT_EQ(cli({"db", "init", "--provider", "sqlite", "--file", home.file("b.db"),
                   "--admin-login", "a"}).code, 2);
}

// Settings that name an SQLite file that is not there: the commands say so
// and leave no file behind.
TEST(CliDb, MissingSqliteFileIsRefusedAndNotMade) {
    SandboxHome home;
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    const QString file = home.file("config.db");
    reg::Registry registry;
    registry.setValues(reg::Hive::CurrentUser, kReg,
                       {reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", 5),
                        reg::Value::string("DbName", file), reg::Value::dword("DbNoAuth", 1)});
    // Both the check and a start-up command must fail with code 1 and name the missing path. They
    // must also not create the file, which an open that makes missing files would do.
    for (const QStringList& args : {QStringList{"db", "check"}, QStringList{"export-layers"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Brak pliku bazy danych " + file)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file)) << args.join(' ').toStdString();
    }
}

// A database with the tables but not the delivered content (its creation
// stopped halfway) is refused by the check and by the start-up.
TEST(CliDb, ADatabaseWithoutItsDeliveredContentIsRefused) {
    SandboxHome home;
    FreshDatabase fresh(DbTarget::SQLite);
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    // Only the tables are created, without the delivered content, as a creation that stopped
    // halfway leaves them.
    db::CreateSchema(fresh.database(), fresh.engine());
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    reg::Registry registry;
    registry.setValues(reg::Hive::CurrentUser, kReg,
                       {reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", 5),
                        reg::Value::string("DbName", fresh.settings().database), reg::Value::dword("DbNoAuth", 1)});
    CliRun r = cli({"db", "check"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Baza danych nie zawiera dostarczonej zawartości")) << r.err.toStdString();
    r = cli({"export-layers", "--folder", home.path(), "--locale", "1033"});
    EXPECT_EQ(r.code, 1);
    // The start-up message lists the empty catalogues DB_WAR and DB_BLOKIOPISY, and the start-up
    // then fails. With --locale 1033 the message is in English, while the check's message is in
    // Polish.
    EXPECT_TRUE(r.err.contains("The database has no delivered content (empty: DB_WAR, DB_BLOKIOPISY)"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("start-up failed")) << r.err.toStdString();

    // Loading the content into the same database makes both commands pass, so the refusal rests on
    // the missing content alone.
    db::LoadDeliveredContent(fresh.database());
    EXPECT_EQ(cli({"db", "check"}).code, 0);
    EXPECT_EQ(cli({"export-layers", "--folder", home.path()}).code, 0);
}

// A creation marked finished starts and checks out even when its catalogues
// were emptied since; one made before the mark starts on its content alone.
TEST(CliDb, AFinishedDatabaseStartsWithEmptyCatalogues) {
    // Each case gives whether content is delivered, whether the finished mark in DS_STANBAZY
    // stays, which tables are emptied afterwards, and whether the check and the start-up must
    // succeed.
    struct Case {
        const char* what;
        bool delivered;
        bool marked;
        QStringList emptied;
        bool starts;
    } cases[] = {
        {"finished, every layer deleted", true, true, {"DB_WAR"}, true},
        {"finished, layers and blocks deleted", true, true, {"DB_WAR", "DB_BLOKIOPISY"}, true},
        {"made before the mark, with its content", true, false, {}, true},
        {"made before the mark, layers deleted", true, false, {"DB_WAR"}, false},
        {"tables only", false, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SandboxHome home;
        FreshDatabase fresh(DbTarget::SQLite);
        VANTORA_REQUIRE_FRESH_DATABASE(fresh);
        db::InitializeDatabase(fresh.database(), fresh.engine(), false, c.delivered);
        QSqlQuery q(fresh.database());
        // Dropping DS_STANBAZY takes the finished mark away. The database then passes only while
        // its content is whole, so the case with DB_WAR emptied is refused.
        if (!c.marked) ASSERT_TRUE(q.exec("DROP TABLE DS_STANBAZY"));
        for (const QString& table : c.emptied) ASSERT_TRUE(q.exec("DELETE FROM " + table));
        ASSERT_EQ(cli({"deploy-init"}).code, 0);
        reg::Registry().setValues(reg::Hive::CurrentUser, kReg,
                                  {reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", 5),
                                   reg::Value::string("DbName", fresh.settings().database),
                                   reg::Value::dword("DbNoAuth", 1)});
        CliRun r = cli({"db", "check"});
        EXPECT_EQ(r.code, c.starts ? 0 : 1) << r.err.toStdString();
        EXPECT_EQ(r.err.contains("Baza danych nie zawiera dostarczonej zawartości"), !c.starts) << r.err.toStdString();
        const QString folder = home.file("dane");
        QDir().mkpath(folder);
        r = cli({"export-layers", "--folder", folder});
        EXPECT_EQ(r.code, c.starts ? 0 : 1) << r.err.toStdString();
        // With DB_WAR emptied, a started export has no layers to write, so it prints nothing and
        // leaves the folder with no files.
        if (c.starts && c.emptied.contains("DB_WAR")) {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
        }
    }
}

// A creation that fails before its end leaves no half-made database: none
// where there was none, and on the engines that can, the one it was to
// replace.
class CliDbInitTest : public ::testing::TestWithParam<DbTarget> {};

TEST_P(CliDbInitTest, AFailedInitLeavesNoHalfMadeDatabase) {
    SandboxHome home;
    FreshDatabase fresh(GetParam());
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    const auto& s = fresh.settings();
    // Settings without a host mean a file engine, so the command gets --file with a path in the
    // sandbox. A server engine gets server, port, database and login instead, with its password as
    // the first line of stdin.
    const bool fileEngine = s.host.isEmpty();
    const QString file = home.file(fresh.engine() == db::Engine::SQLite ? "new.db" : "NEW.FDB");
    QStringList args{"db", "init", "--provider",
                     fresh.engine() == db::Engine::Firebird ? "firebird"
                     : fresh.engine() == db::Engine::SQLite ? "sqlite"
                     : fresh.engine() == db::Engine::MariaDB ? "mysql"
                                                               : "postgresql"};
    QByteArray password;
    if (fileEngine) {
        args << "--file" << file;
    } else {
        args << "--server" << s.host << "--port" << QString::number(s.port) << "--database" << s.database
             << "--login" << s.user;
        password = s.password.toUtf8() + "\n";
    }
    // An administrator's login longer than its column fails the last step.
    const QStringList failing = args + QStringList{"--admin-login", QString(60, 'a')};

    db::ConnectionSettings target = s;
    if (fileEngine) target.database = file;
    // Each lambda opens its own connection named init-check and closes it before returning, so
    // later calls can reuse the name. layers returns -1 when the query fails, for instance when
    // DB_WAR does not exist.
    const auto schemaPresent = [&] {
        const QSqlDatabase check = db::OpenConnection(target, "init-check");
        const bool present = db::HasSchema(check);
        db::CloseConnection("init-check");
        return present;
    };
    const auto layers = [&] {
        qlonglong n = -1;
        {
            // The query lives in an inner scope so that it is destroyed before CloseConnection
            // removes the connection it uses.
            QSqlQuery q(db::OpenConnection(target, "init-check"));
            if (q.exec("SELECT COUNT(*) FROM DB_WAR") && q.next()) n = q.value(0).toLongLong();
        }
        db::CloseConnection("init-check");
        return n;
    };

    // stdin carries the server password, if there is one, then the administrator's password. With
    // no database before the run, a file engine must leave no file and a server must leave no
    // schema.
    CliRun r = cli(failing, password + "haslo\n");
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    if (fileEngine) {
        EXPECT_FALSE(QFileInfo::exists(file));  // made by the command, removed again
    } else {
        EXPECT_FALSE(schemaPresent());
    }

    r = cli(args, password);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A plain init succeeds and loads 75 layers, giving the failing replacement an existing
    // database to replace.
    EXPECT_EQ(layers(), 75);
    r = cli(failing + QStringList{"--replace"}, password + "haslo\n");
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    // On SQLite and PostgreSQL a failed --replace keeps the old database with its 75 rows. On the
    // other engines the old schema is gone afterwards.
    if (fresh.engine() == db::Engine::SQLite || fresh.engine() == db::Engine::PostgreSQL) {
        EXPECT_EQ(layers(), 75);  // the database as it was
    } else {
        EXPECT_FALSE(schemaPresent());
    }
    // The Firebird file made by the successful init is dropped through the db helper at the end.
    if (fileEngine && fresh.engine() == db::Engine::Firebird) db::DropFirebirdDatabase(target);
}

INSTANTIATE_TEST_SUITE_P(Engines, CliDbInitTest, ::testing::ValuesIn(AllDbTargets()),
                         [](const ::testing::TestParamInfo<DbTarget>& target) {
                             return DbTargetName(target.param);
                         });

// The program's own connection, set up from the settings, reaches a server.
class CliDbServerTest : public ::testing::TestWithParam<DbTarget> {};

TEST_P(CliDbServerTest, CheckConnectsThroughTheSettings) {
    SandboxHome home;
    FreshDatabase fresh(GetParam());
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    db::CreateSchema(fresh.database(), fresh.engine());
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    reg::Registry registry;
    // Loads the credential keys that deploy-init wrote under kReg into this process before
    // EncryptDbPassword stores the password in the form the program reads. ClearCredentialKeys
    // ends the test.
    LoadCredentialKeys(registry, kReg);

    const auto& s = fresh.settings();
    // Provider codes as this code maps them: 1 for Firebird, 3 for MariaDB, and 6 for the
    // remaining target, PostgreSQL.
    const int provider = s.engine == db::Engine::Firebird ? 1 : s.engine == db::Engine::MariaDB ? 3 : 6;
    QString server = s.host;
    // The server is the host, with :port added when a port is set. For example, host db with port
    // 5432 gives db:5432, which the check prints after "Baza na serwerze: ".
    if (s.port > 0) server += QStringLiteral(":%1").arg(s.port);
    QList<reg::Value> values{reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", provider),
                             reg::Value::string("DbSerwer", server), reg::Value::string("DbLogin", s.user),
                             reg::Value::string("DbPassword", EncryptDbPassword(s.password))};
    // For Firebird the path is split into folder and file name: /data/x.fdb gives DbFolderNet
    // /data/ and DbName x.fdb. The other engines take the database name whole.
    if (s.engine == db::Engine::Firebird) {
        const QFileInfo path(s.database);
        values << reg::Value::string("DbFolderNet", path.absolutePath() + "/")
               << reg::Value::string("DbName", path.fileName());
    } else {
        values << reg::Value::string("DbName", s.database);
    }
    registry.setValues(reg::Hive::CurrentUser, kReg, values);

    // The tables without the delivered content: a database whose creation
    // did not finish.
    CliRun r = cli({"db", "check"});
    // With only the tables, the check connects and prints its counts, then fails with code 1 and
    // names the empty catalogues.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.startsWith("Baza na serwerze: " + server + "\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("DB_WAR\t0\n"));
    EXPECT_TRUE(r.err.contains("Baza danych nie zawiera dostarczonej zawartości (puste: DB_WAR, DB_BLOKIOPISY)"))
        << r.err.toStdString();

    db::LoadDeliveredContent(fresh.database());
    r = cli({"db", "check"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Baza na serwerze: " + server + "\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("DB_WAR\t75\n"));

    // Marked finished, it still checks out once its catalogue is emptied.
    ASSERT_TRUE(QSqlQuery(fresh.database()).exec("DELETE FROM DB_WAR"));
    r = cli({"db", "check"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("DB_WAR\t0\n")) << r.out.toStdString();

    // A refused login is reported, not a crash.
    registry.setValue(reg::Hive::CurrentUser, kReg,
                      reg::Value::string("DbPassword", EncryptDbPassword("wrong password")));
    r = cli({"db", "check"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Cannot connect")) << r.err.toStdString();
    ClearCredentialKeys();
}

INSTANTIATE_TEST_SUITE_P(Servers, CliDbServerTest,
                         ::testing::Values(DbTarget::FirebirdServer, DbTarget::PostgreSQL,
                                           DbTarget::MariaDB),
                         [](const ::testing::TestParamInfo<DbTarget>& target) {
                             return DbTargetName(target.param);
                         });

}  // namespace
}  // namespace vantora::test
