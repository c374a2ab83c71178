#include "db/DatabaseCreator.h"
#include "framework/OrbAplPasswd.h"
#include "platform/registry/Registry.h"
#include "support/TestDatabases.h"
#include "support/TestSupport.h"

#include <QFileInfo>

namespace vantora::test {
namespace {

using CliRun = vantora::test::ProgramRun;

// Runs the real vantora-cli with the test's environment.
CliRun cli(const QStringList& args, const QByteArray& input = {}) {
    return vantora::test::runProgram(VANTORA_CLI_PATH, args, input);
}

const QString kReg = "\\software\\orbvantora\\vantora\\BC14";

TEST(CliDb, DefaultDeploymentRunsOnTheEmbeddedDatabase) {
    SandboxHome home;
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    CliRun r = cli({"db", "check"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Program Vantora BC14 nie został skonfigurowany do pracy z bazą danych"))
        << r.err.toStdString();

    r = cli({"db", "deploy-default"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString file = home.file(".local/share/orbvantora/vantora/BC14/DB/VANTORA2017.FDB");
    EXPECT_TRUE(QFileInfo::exists(file));
    reg::Registry registry;
    EXPECT_EQ(registry.value(reg::Hive::LocalMachine, kReg, "DbLevel")->number(), 1u);
    EXPECT_EQ(registry.value(reg::Hive::LocalMachine, kReg, "DbName")->text(), "VANTORA2017.FDB");

    // A second run keeps what is there.
    registry.setValue(reg::Hive::LocalMachine, kReg, reg::Value::string("DbName", "VANTORA2017.FDB"));
    r = cli({"db", "deploy-default"});
    EXPECT_TRUE(r.out.contains("database present")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("database settings present"));

    r = cli({"db", "check"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Baza lokalna\n"));
    EXPECT_TRUE(r.out.contains("DB_TERYTT\t4332\n"));
    EXPECT_TRUE(r.out.contains("DS_USERS\t0\n"));
}

TEST(CliDb, InitRefusesAnExistingDatabaseUnlessReplacing) {
    SandboxHome home;
    const QString file = home.file("config.db");
    CliRun r = cli({"db", "init", "--provider", "sqlite", "--file", file, "--content", "empty",
                    "--admin-login", "Admin"},
                   "Tajne hasło\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("DB_WAR\t0\n"));
    EXPECT_TRUE(r.out.contains("DS_USERS\t1\n"));

    r = cli({"db", "init", "--provider", "sqlite", "--file", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("already holds the configuration tables"));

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
    for (const QStringList& args : {QStringList{"db", "check"}, QStringList{"export-layers"}}) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Brak pliku bazy danych " + file)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file)) << args.join(' ').toStdString();
    }
}

// The program's own connection, set up from the settings, reaches a server.
class CliDbServerTest : public ::testing::TestWithParam<DbTarget> {};

TEST_P(CliDbServerTest, CheckConnectsThroughTheSettings) {
    SandboxHome home;
    FreshDatabase fresh(GetParam());
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    db::CreateSchema(fresh.database(), fresh.engine());
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    reg::Registry registry;
    LoadCredentialKeys(registry, kReg);

    const auto& s = fresh.settings();
    const int provider = s.engine == db::Engine::Firebird ? 1 : s.engine == db::Engine::MariaDB ? 3 : 6;
    QString server = s.host;
    if (s.port > 0) server += QStringLiteral(":%1").arg(s.port);
    QList<reg::Value> values{reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", provider),
                             reg::Value::string("DbSerwer", server), reg::Value::string("DbLogin", s.user),
                             reg::Value::string("DbPassword", EncryptDbPassword(s.password))};
    if (s.engine == db::Engine::Firebird) {
        const QFileInfo path(s.database);
        values << reg::Value::string("DbFolderNet", path.absolutePath() + "/")
               << reg::Value::string("DbName", path.fileName());
    } else {
        values << reg::Value::string("DbName", s.database);
    }
    registry.setValues(reg::Hive::CurrentUser, kReg, values);

    CliRun r = cli({"db", "check"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Baza na serwerze: " + server + "\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("DB_WAR\t0\n"));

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
