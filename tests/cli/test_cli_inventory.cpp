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
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // Longer than the field: refused, never cut.
        {{"edit", "--drawing", drawing, "--save", "--handle", "A1", "--set", "INFDOD=" + QString(300, 'x')}},
    };
    for (const auto& u : usage) {
        const ProgramRun r = cli(u.args);
        EXPECT_EQ(r.code, 2) << u.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("QString")) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(drawing), original);
    EXPECT_FALSE(QFileInfo::exists(drawing + ".bak"));
    const ProgramRun tooLong =
        cli({"edit", "--drawing", drawing, "--save", "--handle", "A1", "--set", "INFDOD=" + QString(251, 'x')});
    EXPECT_TRUE(tooLong.err.contains("INFDOD") && tooLong.err.contains("251") && tooLong.err.contains("250"))
        << tooLong.err.toStdString();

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

// The tables an import printed with rows, as the files it writes.
QStringList TablesWithRows(const QString& printed) {
    QStringList files;
    for (const QString& line : printed.split('\n', Qt::SkipEmptyParts))
        if (!line.endsWith("\t0") || line.startsWith("VT_XdataTeryt\t")) files << line.section('\t', 0, 0) + ".csv";
    files.sort();
    return files;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved_); }

private:
    mode_t saved_;
};

// A second import into the same folder leaves its own tables only, whole;
// the files follow the umask.
TEST_F(DefaultDeployment, ImportReplacesTheOutputFolderWhole) {
    const QString demo = home.file("demo.dxf");
    ASSERT_TRUE(QFile::copy(VANTORA_DEMO_DRAWING, demo));
    const QString net = WriteNetwork(home);
    const QString out = home.file("out");
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        QDir(out).removeRecursively();
        UmaskScope umask(mask);
        ProgramRun r = cli({"import", "--drawing", demo, "--out", out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList demoTables = TablesWithRows(r.out);
        EXPECT_EQ(Entries(out), demoTables);
        EXPECT_EQ(ModeOf(out), 0777 & ~mask & ~022);
        for (const QString& file : Entries(out)) EXPECT_EQ(ModeOf(out + "/" + file), 0666 & ~mask) << file.toStdString();
        r = cli({"import", "--drawing", net, "--out", out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList netTables = TablesWithRows(r.out);
        ASSERT_LT(netTables.size(), demoTables.size());
        EXPECT_EQ(Entries(out), netTables);
        for (const QString& file : Entries(out)) EXPECT_EQ(ModeOf(out + "/" + file), 0666 & ~mask) << file.toStdString();
        // Nothing is left beside it.
        EXPECT_EQ(Entries(home.path()).filter(".out."), QStringList());
    }
    // A folder of the user's own under a folder others may add to (as /tmp).
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    ProgramRun r = cli({"import", "--drawing", net, "--out", shared.path() + "/tables"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ModeOf(shared.path() + "/tables"), 0700);
    EXPECT_EQ(Entries(shared.path() + "/tables"), TablesWithRows(r.out));
}

// SIGTERM at any moment of a second import leaves the first one whole and
// no new folder beside it.
TEST_F(DefaultDeployment, ATerminatedImportLeavesThePreviousOneWhole) {
    const QString demo = home.file("demo.dxf");
    ASSERT_TRUE(QFile::copy(VANTORA_DEMO_DRAWING, demo));
    const QString net = WriteNetwork(home);
    const QString out = home.file("out");
    ProgramRun r = cli({"import", "--drawing", demo, "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList demoTables = TablesWithRows(r.out);
    const QByteArray cables = readFile(out + "/VT_utt_kmx_kbop.csv");
    for (int delay = 200; delay <= 3000; delay += 200) {
        SCOPED_TRACE(delay);
        QProcess run;
        run.start(VANTORA_CLI_PATH, {"import", "--drawing", net, "--out", out});
        ASSERT_TRUE(run.waitForStarted());
        run.waitForFinished(delay);
        const bool ended = run.state() != QProcess::Running;
        if (!ended) {
            ::kill(pid_t(run.processId()), SIGTERM);
            ASSERT_TRUE(run.waitForFinished(30000));
        }
        const QStringList now = Entries(out);
        if (ended || run.exitCode() == 0) {
            EXPECT_EQ(run.exitCode(), 0);
            EXPECT_EQ(now, TablesWithRows(QString::fromUtf8(run.readAllStandardOutput())));
            break;  // the import ends before this delay: later ones change nothing
        }
        EXPECT_EQ(run.exitCode(), 143);
        EXPECT_EQ(now, demoTables);
        EXPECT_EQ(readFile(out + "/VT_utt_kmx_kbop.csv"), cables);
        EXPECT_EQ(Entries(home.path()).filter(".out."), QStringList());
    }
}

// Folders where others could plant links or files are refused with their
// cause before anything is written; so is a folder with files of others.
TEST_F(DefaultDeployment, ImportRefusesFoldersOthersMayChange) {
    const QString net = WriteNetwork(home);
    const struct {
        const char* name;
        mode_t mode;
        const char* file;  // put into it first
        const char* refusal;
    } cases[] = {
        {"open", 0777, nullptr, "other users may write to it (mode 0777)"},
        {"group", 0770, nullptr, "other users may write to it (mode 0770)"},
        {"mixed", 0755, "notes.txt", "it holds notes.txt"},
    };
    for (const auto& c : cases) {
        const QString folder = home.file(c.name);
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        if (c.file) writeFile(folder + "/" + c.file, "mine");
        const ProgramRun r = cli({"import", "--drawing", net, "--out", folder});
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(c.refusal) && r.err.contains(folder)) << r.err.toStdString();
        EXPECT_EQ(Entries(folder), c.file ? QStringList{c.file} : QStringList());
        EXPECT_EQ(ModeOf(folder), c.mode);
    }
    // A folder above it that others may write to.
    const QString open = home.file("open/inner");
    const ProgramRun r = cli({"import", "--drawing", net, "--out", open});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("other users may write to the folder")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(open));
}

// Runs a shell command as the user nobody; false when it failed.
bool AsNobody(const QString& command) {
    QProcess p;
    p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", command});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Another user makes the folder under /tmp and plants a link to a file of
// the victim at a table's name: the victim's file stays as it was.
TEST_F(DefaultDeployment, ImportIntoAFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0 || !::getpwnam("nobody")) GTEST_SKIP() << "acts as the user nobody, which needs root";
    const QString net = WriteNetwork(home);
    const QString victim = home.file("victim.txt");
    writeFile(victim, "the victim's own\n");
    const QString theirs = QString("/tmp/vantora-theirs-%1").arg(::getpid());
    const QString link = QString("/tmp/vantora-theirs-link-%1").arg(::getpid());
    QDir(theirs).removeRecursively();
    QFile::remove(link);
    const auto cleanUp = qScopeGuard([&] {
        QDir(theirs).removeRecursively();
        QFile::remove(link);
    });
    for (const char* mode : {"0755", "0777", "1777"}) {
        SCOPED_TRACE(mode);
        QDir(theirs).removeRecursively();
        ASSERT_TRUE(AsNobody(QString("mkdir %1 && chmod %2 %1 && ln -s %3 %1/VT_XdataTeryt.csv")
                                 .arg(theirs, mode, victim)));
        const ProgramRun r = cli({"import", "--drawing", net, "--out", theirs});
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains("belongs to the user nobody") && r.err.contains(theirs)) << r.err.toStdString();
        EXPECT_EQ(readFile(victim), "the victim's own\n");
        EXPECT_EQ(QFileInfo(theirs + "/VT_XdataTeryt.csv").symLinkTarget(), victim);
        EXPECT_EQ(Entries(theirs), QStringList{"VT_XdataTeryt.csv"});
    }
    // A link of theirs in the folder's place.
    const QString mine = home.file("mine");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(AsNobody(QString("ln -s %1 %2").arg(mine, link)));
    const ProgramRun r = cli({"import", "--drawing", net, "--out", link});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("symbolic link of the user nobody")) << r.err.toStdString();
    EXPECT_EQ(Entries(mine), QStringList());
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
    EXPECT_EQ(r.out, "hints added: 25\n");  // two of the 27 commands ship with hints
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

// A signal while the drawing is saved takes the temporary file away and
// leaves the drawing as it was; SIGHUP ends the command as SIGTERM does.
TEST_F(DefaultDeployment, SignalsDuringASaveLeaveNoTemporaryFile) {
    const QString drawing = home.file("big.dxf");
    QList<FixtureEntity> entities = Network();
    for (int i = 0; i < 500; ++i)
        entities << Block(QString::number(0x1000 + i, 16).toUpper(), "UTT-KNX-STZI-B", "UTT_STUDNIA",
                          {{"NRSTUD", QString("S%1").arg(i)}}, "020101_1");
    writeFile(drawing, FixtureDxf(entities, {"ACAD", "ORBCADTERYT"}));
    const QByteArray original = readFile(drawing);
    const QDir folder(home.path());
    const QStringList temporary{".big.dxf.vantora-tmp-*"};
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}, std::pair{SIGHUP, 129}}) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The save waits for the signal once its temporary file is written.
        env.insert("VANTORA_TEST_PAUSE_IN_SAVE", "1");
        run.setProcessEnvironment(env);
        run.start(VANTORA_CLI_PATH, {"edit", "--drawing", drawing, "--save", "--handle", "A1", "--set", "OBSZAR=Nowe"});
        ASSERT_TRUE(run.waitForStarted());
        while (folder.entryList(temporary, QDir::Files | QDir::Hidden).isEmpty() && run.state() == QProcess::Running)
            run.waitForFinished(50);
        ASSERT_EQ(run.state(), QProcess::Running) << run.readAllStandardError().toStdString();
        ::kill(pid_t(run.processId()), signal);
        ASSERT_TRUE(run.waitForFinished(30000)) << signal;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(run.exitCode(), status) << signal;
        EXPECT_EQ(folder.entryList(temporary, QDir::Files | QDir::Hidden), QStringList()) << signal;
        EXPECT_EQ(readFile(drawing), original) << signal;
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
    EXPECT_EQ(added, 25);  // two of the 27 commands ship with hints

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
    EXPECT_EQ(q.value(1).toInt(), 27);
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
