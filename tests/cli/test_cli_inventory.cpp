// vantora-cli driving the data module: the default deployment (embedded
// Firebird without logins), a PostgreSQL server with logins, the start-up
// failures, and a running cadhost.

#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplPasswd.h"
#include "platform/registry/Registry.h"
#include "support/TestDatabases.h"
#include "support/TestSupport.h"

#include "../automation/HostProcess.h"
#include "../inventory/NetworkFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace vantora::test {
namespace {

const QString kReg = "\\software\\orbvantora\\vantora\\BC14";

ProgramRun cli(const QStringList& args, const QByteArray& input = {}) {
    return runProgram(VANTORA_CLI_PATH, args, input);
}

QString WriteNetwork(const SandboxHome& home, const QString& name = "net.dxf") {
    const QString path = home.file(name);
    writeFile(path, FixtureDxf(Network(), {"ACAD", "ORBCADTERYT"}));
    return path;
}

// The CSV row of a handle, split into its fields (no quoted commas expected).
QString CsvLine(const QString& folder, const QString& table, const QString& handle) {
    const QString text = QString::fromUtf8(readFile(QDir(folder).filePath(table + ".csv")));
    for (const QString& line : text.split("\r\n"))
        if (line.startsWith(handle + ",")) return line;
    return {};
}

class DefaultDeployment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(cli({"deploy-init"}).code, 0);
        const ProgramRun r = cli({"db", "deploy-default"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    SandboxHome home;
};

TEST_F(DefaultDeployment, ImportEditWriteBackAndCommuneOnADrawingFile) {
    const QString drawing = WriteNetwork(home);
    const QString out = home.file("out");
    ProgramRun r = cli({"import", "--drawing", drawing, "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("VT_utt_knx_stop\t2\nVT_utt_knx_kbop\t1\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("VT_utt_kmx_kbop\t2\n"));
    EXPECT_TRUE(r.out.endsWith("VT_XdataTeryt\t3\n"));
    // Tables without rows get no file; quoting as RFC 4180 wants it.
    EXPECT_FALSE(QFileInfo::exists(out + "/VT_utt_kxx_opis.csv"));
    const QString header = QString::fromUtf8(readFile(out + "/VT_utt_kmx_kbop.csv")).section("\r\n", 0, 0);
    EXPECT_EQ(header, "HANDLE,WARSTWA,WARPOLOZENIE,WARSTAN,WARTYP,OBSZAR,TYPKB,NRKAB,DL,INFDOD,DLE,DLK,DLZ,DLM,DLP,"
                      "DLS,DLW,POJ,SRZYL,REZERWA,GMINATERYT,GMINATERYTID");
    EXPECT_EQ(CsvLine(out, "VT_utt_kmx_kbop", "A1"),
              "A1,UTT-KMM-KBZI-L,Ziemne,Istniejący,Magistralny,Centrum,\"XzTKMXpw 25x4x0,5\",K1,100K+20Z,,,"
              "100,20,0,0,0,0,50,\"0,5\",,,");
    EXPECT_EQ(CsvLine(out, "VT_XdataTeryt", "A4"),
              "A4,020101_1,Bolesławiec (gmina miejska ) pow.bolesławiecki woj.DOLNOŚLĄSKIE");

    r = cli({"import", "--drawing", drawing, "--out", out, "--locale", "1033"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(CsvLine(out, "VT_utt_kmx_kbop", "A1").contains(",Underground,Existing,Trunk,"));
    EXPECT_TRUE(CsvLine(out, "VT_utt_kmx_kbop", "A1").endsWith(",50,0.5,,,"));

    // Edit one object: stored with its rule and written into its block.
    r = cli({"edit", "--drawing", drawing, "--save", "--handle", "A1", "--set", "OBSZAR=Nowe", "--set", "DL=7M"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("DLM=7\n")) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.file("net.dxf.bak")));
    EXPECT_EQ(cli({"edit", "--drawing", drawing, "--save", "--handle", "FFF", "--set", "DL=1"}).code, 1);
    EXPECT_EQ(cli({"edit", "--drawing", drawing, "--handle", "A1", "--set", "NIEMA=1"}).code, 2);
    EXPECT_EQ(cli({"edit", "--drawing", drawing, "--save", "--handle", "A1", "--set", "POJ=abc"}).code, 1);

    // Write-back by key, then a commune for a picked block.
    ASSERT_EQ(cli({"write-back", "--drawing", drawing, "--save"}).code, 0);
    r = cli({"assign-commune", "--drawing", drawing, "--save", "--id", "146501_1", "--handles", "A1,AA"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(cli({"import", "--drawing", drawing, "--out", out}).code, 0);
    const QString a1 = CsvLine(out, "VT_utt_kmx_kbop", "A1");
    EXPECT_TRUE(a1.contains(",Nowe,")) << a1.toStdString();
    EXPECT_TRUE(a1.endsWith(",Warszawa (gmina miejska, miasto stołeczne ) pow.Warszawa woj.MAZOWIECKIE,146501_1") ||
                a1.endsWith(",\"Warszawa (gmina miejska, miasto stołeczne ) pow.Warszawa woj.MAZOWIECKIE\",146501_1"))
        << a1.toStdString();
    EXPECT_TRUE(CsvLine(out, "VT_utt_kmx_kbop", "A2").contains(",7M,")) << "description block by key";

    const struct {
        QStringList args;
    } usage[] = {
        {{"import"}},
        {{"import", "--cad", "--drawing", drawing}},
        {{"write-back", "--cad", "--save"}},
        {{"import", "--drawing", drawing, "--locale", "1031"}},
        {{"assign-commune", "--drawing", drawing}},
        {{"labels", "frobnicate"}},
    };
    for (const auto& u : usage) EXPECT_EQ(cli(u.args).code, 2) << u.args.join(' ').toStdString();
    EXPECT_EQ(cli({"import", "--drawing", home.file("none.dxf")}).code, 1);
}

// Bad input is told as what it is, and a command that cannot do its work
// changes nothing and says so in its exit code.
TEST_F(DefaultDeployment, ErrorsNameTheirCauseAndChangeNothing) {
    const QString drawing = WriteNetwork(home);
    const QByteArray original = readFile(drawing);

    const struct {
        QStringList args;
    } usage[] = {
        {{"import", "--drawing", drawing, "--cadid", "-1"}},
        {{"import", "--drawing", drawing, "--cadid", "abc"}},
        {{"import", "--drawing", drawing, "--cadid", "77777"}},
        {{"import", "--drawing", drawing, "--out"}},
        {{"import", "--drawing"}},
        // A change that would be thrown away is refused.
        {{"edit", "--drawing", drawing, "--handle", "A1", "--set", "OBSZAR=x"}},
        {{"write-back", "--drawing", drawing}},
        {{"assign-commune", "--drawing", drawing, "--id", "146501_1"}},
        // Text that would end its value inside the file.
        {{"edit", "--drawing", drawing, "--save", "--handle", "A1", "--set",
          "INFDOD=x\n  0\nLINE\n  8\nEVIL"}},
        {{"edit", "--drawing", drawing, "--save", "--handle", "A1", "--set", "OBSZAR=ok", "--set",
          QString("INFDOD=a") + QChar(0x7F)}},
        {{"assign-commune", "--drawing", drawing, "--save", "--id", "1465\r01_1", "--handles", "A1"}},
    };
    for (const auto& u : usage) {
        const ProgramRun r = cli(u.args);
        EXPECT_EQ(r.code, 2) << u.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("QString")) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(drawing), original);
    EXPECT_FALSE(QFileInfo::exists(drawing + ".bak"));

    // A drawing that cannot be read: its own error, not the CAD program's.
    const QString damaged = home.file("damaged.dxf");
    writeFile(damaged, "  0\nSECTION\n  2\nENTITIES\nnot a group code\n");
    const QString folder = home.file("folder.dxf");
    QDir().mkpath(folder);
    for (const QString& bad : {damaged, folder}) {
        const ProgramRun r = cli({"import", "--drawing", bad, "--out", home.file("none")});
        EXPECT_EQ(r.code, 1) << bad.toStdString();
        EXPECT_FALSE(r.err.contains("powinien")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QFileInfo(bad).fileName())) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.file("none")));
    }
}

// Blocks sharing a handle: the drawing finds the first by it, so the row is
// the first one's, the import warns with the handles, and an edit by such a
// handle is refused rather than land on another block than the row shows.
TEST_F(DefaultDeployment, BlocksSharingAHandle) {
    QList<FixtureEntity> net = Network();
    net << Block("A1", "UTT-KMM-KBZI-L", "UTT_KABEL_MIEDZ", {{"NRKAB", "K2"}, {"OBSZAR", "Drugi"}})
        << Block("a6", "UTT-KMM-KBZI-L", "UTT_KABEL_MIEDZ", {{"NRKAB", "K3"}, {"OBSZAR", "Trzeci"}});
    const QString drawing = home.file("shared.dxf");
    writeFile(drawing, FixtureDxf(net, {"ACAD", "ORBCADTERYT"}));
    const QString out = home.file("out");
    ProgramRun r = cli({"import", "--drawing", drawing, "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: blocks share the handle(s) A1, A6")) << r.err.toStdString();
    EXPECT_TRUE(CsvLine(out, "VT_utt_kmx_kbop", "A1").contains(",Centrum,")) << CsvLine(out, "VT_utt_kmx_kbop", "A1").toStdString();
    EXPECT_TRUE(r.out.contains("VT_utt_kmx_kbop\t2\n")) << r.out.toStdString();

    const QByteArray before = readFile(drawing);
    for (const QString handle : {"A1", "a6"}) {
        r = cli({"edit", "--drawing", drawing, "--save", "--handle", handle, "--set", "OBSZAR=Nowe"});
        EXPECT_EQ(r.code, 1) << handle.toStdString();
        EXPECT_TRUE(r.err.contains("several blocks share the handle " + handle)) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(drawing), before);
    r = cli({"edit", "--drawing", drawing, "--save", "--handle", "AB", "--set", "NRKAB=O2"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

// Edits of one drawing file at the same time all land: each command has the
// file to itself from its read to its save.
TEST_F(DefaultDeployment, ParallelEditsOfOneDrawingAllLand) {
    const QString drawing = WriteNetwork(home);
    const struct {
        const char *handle, *table, *field;
    } edits[] = {{"A1", "VT_utt_kmx_kbop", "NRKAB"},      {"A2", "VT_utt_kmx_kbop", "NRKAB"},
                 {"A3", "VT_utt_knx_kbop", "OZNACZENIE"}, {"A4", "VT_utt_knx_stop", "NRSTUD"},
                 {"A5", "VT_utt_knx_stop", "NRSTUD"},     {"A6", "VT_utt_kox_zlop", "NRZL"},
                 {"AB", "VT_utt_kox_kbop", "NRKAB"}};
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const auto& e : edits) {
        auto run = std::make_unique<QProcess>();
        run->start(VANTORA_CLI_PATH, {"edit", "--drawing", drawing, "--save", "--handle", e.handle, "--set",
                                      QString("%1=P-%2").arg(e.field, e.handle)});
        runs.push_back(std::move(run));
    }
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(180000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    const QString out = home.file("out");
    ASSERT_EQ(cli({"import", "--drawing", drawing, "--out", out}).code, 0);
    for (const auto& e : edits)
        EXPECT_TRUE(CsvLine(out, e.table, e.handle).contains(QString(",P-%1,").arg(e.handle)) ||
                    CsvLine(out, e.table, e.handle).endsWith(QString(",P-%1").arg(e.handle)))
            << e.handle << ": " << CsvLine(out, e.table, e.handle).toStdString();
}

// The shipped demo drawing has objects of every kind, description blocks
// that write-back fills, and communes.
TEST_F(DefaultDeployment, DemoDrawing) {
    const QString drawing = home.file("demo.dxf");
    ASSERT_TRUE(QFile::copy(VANTORA_DEMO_DRAWING, drawing));
    ProgramRun r = cli({"import", "--drawing", drawing});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        EXPECT_FALSE(line.endsWith("\t0")) << line.toStdString();
    ASSERT_EQ(cli({"write-back", "--drawing", drawing, "--save"}).code, 0);
    const QString out = home.file("out");
    ASSERT_EQ(cli({"import", "--drawing", drawing, "--out", out}).code, 0);
    const QString cables = QString::fromUtf8(readFile(out + "/VT_utt_kmx_kbop.csv"));
    EXPECT_EQ(cables.count(",KM-001,200K+12Z,"), 2) << cables.toStdString();
}

TEST_F(DefaultDeployment, LayerFilesLabelsAndHints) {
    const QString folder = home.file("dane");
    QDir().mkpath(folder);
    ProgramRun r = cli({"export-layers", "--folder", folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(folder + "/UTT-KNX.DAT\n")) << r.out.toStdString();
    EXPECT_EQ(cli({"export-layers", "--folder", home.file("brak")}).code, 1);

    // Without logins the local user administers the database.
    r = cli({"labels", "sync"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({"hints", "register"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "hints added: 24\n");  // two of the 26 commands ship with hints
    EXPECT_EQ(cli({"hints", "register"}).out, "hints added: 0\n");

    // A level in the user's profile is the level, as in the main window.
    reg::Registry().setValues(reg::Hive::CurrentUser, kReg, {reg::Value::dword("UserLevel", 20)});
    r = cli({"labels", "sync"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("administrators")) << r.err.toStdString();
}

// Several programs work on the one embedded database at once: this process
// holds a connection to it while twelve imports run side by side.
TEST_F(DefaultDeployment, ProgramsShareTheEmbeddedDatabase) {
    const QString drawing = WriteNetwork(home);
    db::ConnectionSettings settings;
    settings.engine = db::Engine::Firebird;
    settings.database = home.file(".local/share/orbvantora/vantora/BC14/DB/VANTORA2017.FDB");
    const QString held = "held-by-the-test";
    {
        QSqlQuery q(db::OpenConnection(settings, held));
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM DB_WAR") && q.next());
        EXPECT_GT(q.value(0).toInt(), 0);
    }
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 12; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(VANTORA_CLI_PATH, {"import", "--drawing", drawing});
    }
    for (const auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(300000));
        const QString err = QString::fromUtf8(run->readAllStandardError());
        EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(run->readAllStandardOutput().contains("VT_utt_kmx_kbop\t2\n")) << err.toStdString();
    }
    {
        QSqlQuery q(QSqlDatabase::database(held, false));
        EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM DB_WAR") && q.next());
    }
    db::CloseConnection(held);
}

TEST_F(DefaultDeployment, ImportFromARunningCadHost) {
    HostProcess host;
    QString error;
    ASSERT_TRUE(host.Start("BricscadApp.AcadApplication.25.0", {WriteNetwork(home)}, &error)) << error.toStdString();
    ProgramRun r = cli({"import", "--cad", "--cadid", "10025"});
    EXPECT_TRUE(r.err.contains("Na komputerze nie wykryto wymaganej dla działania programu instalacji: Bricscad 25"))
        << r.err.toStdString();
    // Registered as an installation registers it.
    ASSERT_EQ(RunCadHost({"--register"}), 0);
    r = cli({"import", "--cad", "--cadid", "10025"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.contains("VT_utt_kox_zlop\t1\n")) << r.out.toStdString();
    r = cli({"assign-commune", "--cad", "--cadid", "10025", "--id", "020101_1", "--handles", "A6"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({"import", "--cad", "--cadid", "10025", "--out", home.file("out")});
    EXPECT_TRUE(r.out.contains("VT_XdataTeryt\t4\n")) << r.out.toStdString();

    host.Kill();
    r = cli({"import", "--cad", "--cadid", "10025"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Problem z połączeniem z programem Bricscad 25")) << r.err.toStdString();
}

// A CAD program that dies while the import walks its selection: the import
// fails and leaves no tables behind.
TEST_F(DefaultDeployment, ImportFailsWhenTheCadHostDiesMidSelection) {
    HostProcess host;
    QString error;
    ASSERT_TRUE(host.Start("BricscadApp.AcadApplication.25.0", {WriteNetwork(home)}, &error)) << error.toStdString();
    ASSERT_EQ(RunCadHost({"--register"}), 0);
    // The test host dies on the second request after the selection is
    // filled: the set's count is read, then the loop asks for its first item.
    host.Attach()->Call("TestDieAfterCalls", {2});
    const QString out = home.file("out");
    const ProgramRun r = cli({"import", "--cad", "--cadid", "10025", "--out", out});
    EXPECT_NE(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(host.WaitForEnd(30000));
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
        << QDir(out).entryList().join(' ').toStdString();
}

// Ctrl+C and SIGTERM end a command that waits for the user's pick, with the
// embedded database loaded.
TEST_F(DefaultDeployment, SignalsEndACommandWaitingForAPick) {
    HostProcess host;
    QString error;
    ASSERT_TRUE(host.Start("BricscadApp.AcadApplication.25.0", {WriteNetwork(home)}, &error)) << error.toStdString();
    ASSERT_EQ(RunCadHost({"--register"}), 0);
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        QProcess run;
        run.start(VANTORA_CLI_PATH, {"assign-commune", "--cad", "--cadid", "10025", "--id", "020101_1"});
        ASSERT_TRUE(run.waitForStarted());
        // Give it time to load the database and ask for the pick.
        run.waitForFinished(4000);
        ASSERT_EQ(run.state(), QProcess::Running) << run.readAllStandardError().toStdString();
        ::kill(pid_t(run.processId()), signal);
        ASSERT_TRUE(run.waitForFinished(10000)) << signal;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), status);
    }
}

TEST(CliStartUp, NoDatabaseAndAMissingFile) {
    SandboxHome home;
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    ProgramRun r = cli({"export-layers"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("nie został skonfigurowany do pracy z bazą danych")) << r.err.toStdString();

    // A database file that is gone: the error, the offer to restore the
    // defaults (declined unless asked for), and a failed start.
    ASSERT_EQ(cli({"db", "deploy-default"}).code, 0);
    QFile::remove(home.file(".local/share/orbvantora/vantora/BC14/DB/VANTORA2017.FDB"));
    r = cli({"export-layers"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Przywrócić ustawienia domyślne?")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("start-up failed"));
    EXPECT_FALSE(r.err.contains("Ustawienia domyślne przywrócone"));
    r = cli({"export-layers", "--restore-defaults"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Ustawienia domyślne przywrócone")) << r.err.toStdString();
}

// The settings of a PostgreSQL database with logins and its administrator.
void UsePostgreSql(const FreshDatabase& fresh) {
    db::CreateSchema(fresh.database(), fresh.engine());
    db::LoadDeliveredContent(fresh.database());
    db::AddAdministrator(fresh.database(), "Admin", "Tajne");
    ASSERT_EQ(cli({"deploy-init"}).code, 0);
    reg::Registry registry;
    LoadCredentialKeys(registry, kReg);
    const auto& s = fresh.settings();
    const QString server = s.port > 0 ? QStringLiteral("%1:%2").arg(s.host).arg(s.port) : s.host;
    registry.setValues(reg::Hive::CurrentUser, kReg,
                       {reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", 6),
                        reg::Value::string("DbSerwer", server), reg::Value::string("DbLogin", s.user),
                        reg::Value::string("DbPassword", EncryptDbPassword(s.password)),
                        reg::Value::string("DbName", s.database)});
    ClearCredentialKeys();
}

// Six programs register the hints at once on one database: one row per
// command and locale, each counted once.
TEST(CliStartUp, HintsRegisteredAtOnceAreKeptOnce) {
    SandboxHome home;
    FreshDatabase fresh(DbTarget::PostgreSQL);
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    UsePostgreSql(fresh);
    if (HasFatalFailure()) return;

    // The test holds the hints until all six wait to read them: then all six
    // find the same hints missing and add them at the same time.
    QSqlDatabase database = fresh.database();
    ASSERT_TRUE(database.transaction());
    ASSERT_TRUE(QSqlQuery(database).exec("LOCK TABLE DS_HINTS IN ACCESS EXCLUSIVE MODE"));
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 6; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(VANTORA_CLI_PATH, {"hints", "register", "--login", "admin"});
        runs.back()->write("tajne\n");
        runs.back()->waitForBytesWritten();
        runs.back()->closeWriteChannel();
    }
    {
        QSqlQuery waiting(db::OpenConnection(fresh.settings(), "watcher"));
        for (;;) {
            ASSERT_TRUE(waiting.exec("SELECT COUNT(*) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND wait_event_type = 'Lock'") &&
                        waiting.next());
            if (waiting.value(0).toInt() >= 6) break;
            if (std::any_of(runs.begin(), runs.end(),
                            [](const auto& run) { return run->state() == QProcess::NotRunning; }))
                break;  // one ended early; its result tells why
            runs.front()->waitForFinished(50);
        }
    }
    db::CloseConnection("watcher");
    ASSERT_TRUE(database.commit());
    int added = 0;
    for (const auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(300000));
        const QString err = QString::fromUtf8(run->readAllStandardError());
        EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
        const QString out = QString::fromUtf8(run->readAllStandardOutput());
        ASSERT_TRUE(out.startsWith("hints added: ")) << out.toStdString() << err.toStdString();
        added += out.mid(13).trimmed().toInt();
    }
    EXPECT_EQ(added, 24);  // two of the 26 commands ship with hints

    QSqlQuery q(fresh.database());
    ASSERT_TRUE(q.exec("SELECT FORM, COMPONENT, LOCALE, COUNT(*) FROM DS_HINTS "
                       "GROUP BY FORM, COMPONENT, LOCALE HAVING COUNT(*) > 1"));
    while (q.next())
        ADD_FAILURE() << q.value(0).toString().toStdString() << " " << q.value(1).toString().toStdString() << " "
                      << q.value(2).toInt() << ": " << q.value(3).toInt() << " rows";
    ASSERT_TRUE(q.exec("SELECT LOCALE, COUNT(*) FROM DS_HINTS GROUP BY LOCALE ORDER BY LOCALE"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1033);
    EXPECT_EQ(q.value(1).toInt(), 2);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1045);
    EXPECT_EQ(q.value(1).toInt(), 26);
    EXPECT_FALSE(q.next());
}

// A server with logins: the administrator made by `db init`.
TEST(CliStartUp, PostgreSqlWithLogins) {
    SandboxHome home;
    FreshDatabase fresh(DbTarget::PostgreSQL);
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    ASSERT_NO_FATAL_FAILURE(UsePostgreSql(fresh));
    reg::Registry registry;
    const QString drawing = WriteNetwork(home);

    ProgramRun r = cli({"import", "--drawing", drawing});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("--login")) << r.err.toStdString();
    // An empty password is not typed for ever.
    r = cli({"import", "--drawing", drawing, "--login", "admin"}, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("the password on stdin")) << r.err.toStdString();
    // Three refused attempts end the start.
    r = cli({"import", "--drawing", drawing, "--login", "admin"}, "wrong\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("start-up failed")) << r.err.toStdString();
    r = cli({"import", "--drawing", drawing, "--login", "ADMIN"}, "TAJNE\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("VT_utt_kmx_kbop\t2\n"));
    // Every command on the server.
    const struct {
        QStringList args;
    } commands[] = {
        {{"write-back", "--drawing", drawing, "--save"}},
        {{"edit", "--drawing", drawing, "--save", "--handle", "A3", "--set", "ILOTW=2"}},
        {{"assign-commune", "--drawing", drawing, "--save", "--id", "146501_1", "--handles", "A3"}},
        {{"export-layers", "--folder", home.path()}},
        {{"labels", "sync"}},
        {{"hints", "register"}},
    };
    for (const auto& c : commands) {
        r = cli(c.args + QStringList{"--login", "admin"}, "tajne\n");
        EXPECT_EQ(r.code, 0) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(home.file("UTT-KNX.DAT")));
    r = cli({"import", "--drawing", drawing, "--login", "admin", "--out", home.file("out")}, "tajne\n");
    const QString a3 = CsvLine(home.file("out"), "VT_utt_knx_kbop", "A3");
    EXPECT_TRUE(a3.contains(",\"250,5\",\"0,501\",") && a3.endsWith(",146501_1")) << a3.toStdString();

    // The server gone: a connection error and a failed start.
    registry.setValue(reg::Hive::CurrentUser, kReg,
                      reg::Value::string("DbSerwer", fresh.settings().host + ":1"));
    r = cli({"import", "--drawing", drawing, "--login", "admin"}, "tajne\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Błąd: ")) << r.err.toStdString();
}

}  // namespace
}  // namespace vantora::test
