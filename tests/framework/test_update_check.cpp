// The update check against a loopback HTTP server: the pointer document,
// the version record, what is merged into the settings, the panel texts,
// errors, a server that never answers and an answer too large to hold.

#include "cli/Cli.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbThread_SprawdzaniaWersji.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <memory>

// gtest prints QString values through this overload, so failed comparisons show the text in
// quotes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vantora::test {
namespace {

using Check = TThread_SprawdzaniaWersji;
using Response = LoopbackHttpServer::Response;

// The running program's version: the number is compared with the record's HTTPSETPVER and the text
// appears in the no-update status.
const Check::OwnVersion kOwn{20110901, QStringLiteral("20.11.09.01")};

// finished tells a real checkFinished apart from the loop ending on the guard timer.
struct Outcome {
    QString started;
    QString status;
    bool update = false;
    bool finished = false;
};

// Runs one check to its end, serving the loopback server meanwhile.
Outcome RunCheck(TOrbAplMain& apl, std::unique_ptr<Check>* keep = nullptr) {
    Outcome outcome;
    // Constructing the check starts it, and its signals come from its own thread, so they reach
    // these lambdas only while loop.exec() runs.
    auto check = std::make_unique<Check>(apl, kOwn);
    QEventLoop loop;
    QObject::connect(check.get(), &Check::checkStarted, &loop,
                     [&](const QString& text) { outcome.started = text; });
    QObject::connect(check.get(), &Check::checkFinished, &loop,
                     [&](const QString& status, bool update) {
                         outcome.status = status;
                         outcome.update = update;
                         outcome.finished = true;
                         loop.quit();
                     });
    // A guard against a hang, not a measure of speed.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // After checkFinished the thread still has to return, and waiting up to 5 s makes sure it has
    // ended before the check is destroyed or inspected.
    EXPECT_TRUE(check->wait(5000));
    // keep lets the caller read StatusText and Problem after the run.
    if (keep) *keep = std::move(check);
    return outcome;
}

QByteArray Record(const QByteArray& version, const QByteArray& extra = {}) {
    return "[{\"HTTPSETPVER\":\"" + version + "\",\"WERSJA\":\"20.11.09.02\"" + extra + "}]";
}

TEST(UpdateCheck, PointerRecordAndWhatIsMerged) {
    const QString noInfo = QStringLiteral("Brak informacji o aktualizacji.");
    const QString offered = QStringLiteral("Pobierz aktualizację (20.11.09.02)");
    const QString current = QStringLiteral("Brak aktualizacji (20.11.09.01)");
    struct Case {
        const char* name;
        QByteArray pointer;     // {R} stands for the record's address
        QByteArray recordPath;  // where the server keeps the record
        Response record;
        QString status;
        bool update;
        QList<QPair<QString, QString>> merged;  // settings after the check
    };
    // A higher HTTPSETPVER offers an update. An equal, lower, missing or non-numeric one reports
    // no update. An empty, too short or unreachable record reports no information. Pairs are
    // merged into the settings with escaped slashes undone, and HTTPSetup is stored as HTTPSETUP.
    const QList<Case> cases = {
        {"newer, escaped slashes and extra pairs stored",
         "{R}\r\n",
         "/rec.json",
         {200,
          "  " +
              Record("20110902",
                     ",\"HTTPSetup\":\"http:\\/\\/files.example\\/setup\\/\",\"Extra\":\"a=b\"") +
              "\n"},
         offered,
         true,
         {{"HTTPSETUP", "http://files.example/setup/"},
          {"Extra", "a=b"},
          {"WERSJA", "20.11.09.02"},
          {"HTTPSETPVER", "20110902"}}},
        {"an HTML fragment after the address is cut off",
         "  {R}<br><a href=\"x\">x</a>",
         "/rec.json",
         {200, Record("20110902")},
         offered,
         true,
         {{"WERSJA", "20.11.09.02"}}},
        {"macros in the record's address, in small letters",
         "{R}",
         "/vantora/bc14-00.json",
         {200, Record("20110902")},
         offered,
         true,
         {}},
        {"equal version",
         "{R}",
         "/rec.json",
         {200, Record("20110901")},
         current,
         false,
         {{"HTTPSETPVER", "20110901"}}},
        {"older version", "{R}", "/rec.json", {200, Record("20110900")}, current, false, {}},
        {"version missing",
         "{R}",
         "/rec.json",
         {200, "[{\"WERSJA\":\"9\",\"HTTPHelp\":\"http:\\/\\/h\"}]"},
         current,
         false,
         {{"HTTPHelp", "http://h"}}},
        {"version not a number",
         "{R}",
         "/rec.json",
         {200, Record("2011090x")},
         current,
         false,
         {{"HTTPSETPVER", "2011090x"}}},
        {"last pair is the version",
         "{R}",
         "/rec.json",
         {200, "[{\"WERSJA\":\"20.11.09.02\",\"HTTPSETPVER\":\"20110902\"}]"},
         offered,
         true,
         {}},
        {"blanks after the commas: not split, nothing offered",
         "{R}",
         "/rec.json",
         {200, "[{\"HTTPSETPVER\":\"20110902\", \"WERSJA\":\"20.11.09.02\"}]"},
         current,
         false,
         {}},
        {"empty record", "{R}", "/rec.json", {200, ""}, noInfo, false, {}},
        {"record shorter than 3 characters", "{R}", "/rec.json", {200, "[]"}, noInfo, false, {}},
        {"record not found",
         "{R}",
         "/elsewhere.json",
         {200, Record("20110902")},
         noInfo,
         false,
         {{"WERSJA", ""}}},
        {"pointer starting with < is used whole",
         "<{R}",
         "/rec.json",
         {200, Record("20110902")},
         noInfo,
         false,
         {{"WERSJA", ""}}},
        {"pointer empty",
         "",
         "/rec.json",
         {200, Record("20110902")},
         noInfo,
         false,
         {{"WERSJA", ""}}},
        {"record address to a local file is not read",
         "file:///etc/hostname",
         "/rec.json",
         {200, Record("20110902")},
         noInfo,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        TOrbAplMain apl;
        const QString recordUrl =
            QString::fromUtf8(c.recordPath) == QStringLiteral("/vantora/bc14-00.json")
                ? server.Url(QStringLiteral("/$Name/$VER-00.JSON"))
                : server.Url(QStringLiteral("/rec.json"));
        QByteArray pointer = c.pointer;
        // {R} becomes the record's absolute address before the pointer document is served.
        pointer.replace("{R}", recordUrl.toUtf8());
        server.Serve("/pointer", {200, pointer});
        server.Serve(c.recordPath, c.record);
        // HTTPConfig holds the pointer document's address, the first request of every check.
        apl.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/pointer")));

        std::unique_ptr<Check> check;
        const Outcome out = RunCheck(apl, &check);
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.started, QStringLiteral("Trwa wyszukiwanie aktualizacji"));
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.update, c.update);
        // The kept check's StatusText must match the status sent with checkFinished.
        EXPECT_EQ(check->StatusText(), c.status);
        for (const auto& [name, value] : c.merged)
            EXPECT_EQ(apl.GetStr(name), value) << name.toStdString();
        // Only the first case merges HTTPSETUP, and GetSetupUrl must then return that address.
        if (c.merged.value(0).first == QStringLiteral("HTTPSETUP"))
            EXPECT_EQ(apl.GetSetupUrl(), QStringLiteral("http://files.example/setup/"));
        // Cases that reached a version comparison made exactly two requests, pointer then record,
        // each with the check's UserAgent; every other case must have recorded a problem text.
        if (c.update || c.status == current) {
            ASSERT_EQ(server.Requests().size(), 2);
            EXPECT_EQ(server.Requests().at(1).path, c.recordPath);
            for (const auto& request : server.Requests())
                EXPECT_EQ(request.userAgent, Check::UserAgent);
        } else {
            EXPECT_FALSE(check->Problem().isEmpty());
        }
    }
}

TEST(UpdateCheck, RedirectsAreFollowedAndErrorsMergeNothing) {
    LoopbackHttpServer server;
    // Both documents are reached through a redirect, the second with a relative Location, and the
    // record is still read and its extra pair merged.
    server.Serve("/old", {301, "", server.Url(QStringLiteral("/pointer")).toUtf8()});
    server.Serve("/pointer", {200, server.Url(QStringLiteral("/moved")).toUtf8()});
    server.Serve("/moved", {302, "", "/rec.json"});
    server.Serve("/rec.json", {200, Record("20110902", ",\"HTTPHelp\":\"http:\\/\\/help\"")});
    TOrbAplMain apl;
    apl.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/old")));
    Outcome out = RunCheck(apl);
    EXPECT_EQ(out.status, QStringLiteral("Pobierz aktualizację (20.11.09.02)"));
    EXPECT_EQ(apl.GetStr(QStringLiteral("HTTPHelp")), QStringLiteral("http://help"));

    // A pointer that is not found, then a record that fails: nothing more is merged.
    TOrbAplMain other;
    // A fresh settings object, so nothing merged into apl can show up here.
    other.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/nowhere")));
    out = RunCheck(other);
    EXPECT_EQ(out.status, QStringLiteral("Brak informacji o aktualizacji."));
    EXPECT_TRUE(other.GetStr(QStringLiteral("HTTPHelp")).isEmpty());
    server.Serve("/p500", {200, server.Url(QStringLiteral("/e500")).toUtf8()});
    // An answer with status 500 is ignored even though its body holds a valid newer record.
    server.Serve("/e500", {500, Record("20110902")});
    other.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/p500")));
    out = RunCheck(other);
    EXPECT_EQ(out.status, QStringLiteral("Brak informacji o aktualizacji."));
    EXPECT_TRUE(other.GetStr(QStringLiteral("WERSJA")).isEmpty());
}

TEST(UpdateCheck, EnglishTexts) {
    LoopbackHttpServer server;
    server.Serve("/pointer", {200, server.Url(QStringLiteral("/rec.json")).toUtf8()});
    server.Serve("/rec.json", {200, Record("20110902")});
    TOrbAplMain apl;
    // With English set, both the started text and the status come out in English; the shared
    // locale service is set back to Polish at the end.
    apl.SetLocale(LocaleEnglish);
    apl.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/pointer")));
    Outcome out = RunCheck(apl);
    EXPECT_EQ(out.started, QStringLiteral("Searching for update"));
    EXPECT_EQ(out.status, QStringLiteral("Download the update (20.11.09.02)"));
    server.Serve("/rec.json", {200, Record("20110901")});
    out = RunCheck(apl);
    EXPECT_EQ(out.status, QStringLiteral("No updates (20.11.09.01)"));
    apl.SetValue(QStringLiteral("HTTPConfig"), QString());
    // A pointer address of a single blank also gives the no-information status.
    apl.SetValue(QStringLiteral("HTTPConfig"), QStringLiteral(" "));
    out = RunCheck(apl);
    EXPECT_EQ(out.status, QStringLiteral("No update information."));
    LocaleService::instance().SetLocale(LocalePolish);
}

// The stop interrupts a request the server never answers; the owner's wait ends.
TEST(UpdateCheck, StopInterruptsAServerThatNeverAnswers) {
    // In each stage one request is held open without an answer; expected counts the requests that
    // arrive before the hang, 1 when the pointer hangs and 2 when the record does.
    for (const char* stage : {"pointer", "record"}) {
        SCOPED_TRACE(stage);
        LoopbackHttpServer server;
        // The pointer is served normally first, then replaced by the hanging answer for the
        // pointer stage.
        server.Serve("/pointer", {200, server.Url(QStringLiteral("/rec.json")).toUtf8()});
        if (QByteArray(stage) == "pointer")
            server.Serve("/pointer", Response{200, {}, {}, true});
        else
            server.Serve("/rec.json", Response{200, {}, {}, true});
        TOrbAplMain apl;
        apl.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/pointer")));
        const int expected = QByteArray(stage) == "pointer" ? 1 : 2;
        Check check(apl, kOwn);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == expected; }, 30000));
        // Stop must interrupt the pending request, so the thread ends within 5 s and the status
        // falls back to no information.
        check.Stop();
        EXPECT_TRUE(check.wait(5000));
        EXPECT_TRUE(check.isFinished());
        EXPECT_EQ(check.StatusText(), QStringLiteral("Brak informacji o aktualizacji."));
    }
    // Destroying the owner while the request hangs stops and waits too.
    LoopbackHttpServer server;
    server.Serve("/pointer", Response{200, {}, {}, true});
    TOrbAplMain apl;
    apl.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/pointer")));
    auto check = std::make_unique<Check>(apl, kOwn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 1; }, 30000));
    // No assertion follows: the test only finishes if the reset ends the thread.
    check.reset();
}

TEST(UpdateCheck, AHugeAnswerIsCutOff) {
    LoopbackHttpServer server;
    Response huge;
    // A streamed body of 100 MiB (100 × 1024 × 1024 = 104,857,600 bytes); the check gives up and
    // records a problem mentioning "larger".
    huge.streamed = 100LL * 1024 * 1024;
    server.Serve("/pointer", huge);
    TOrbAplMain apl;
    apl.SetValue(QStringLiteral("HTTPConfig"), server.Url(QStringLiteral("/pointer")));
    std::unique_ptr<Check> check;
    const Outcome out = RunCheck(apl, &check);
    EXPECT_EQ(out.status, QStringLiteral("Brak informacji o aktualizacji."));
    EXPECT_TRUE(check->Problem().contains(QStringLiteral("larger")))
        << check->Problem().toStdString();
}

TEST(UpdateCheck, CommandLine) {
    SandboxHome home;
    LoopbackHttpServer server;
    // The record versions come from the build's own number: own + 1 offers an update and own
    // offers none.
    const qint64 own = projectVersionNumber();
    server.Serve("/pointer", {200, server.Url(QStringLiteral("/rec.json")).toUtf8()});
    server.Serve("/rec.json", {200, "[{\"HTTPSETPVER\":\"" + QByteArray::number(own + 1) +
                                        "\",\"WERSJA\":\"next\"}]"});
    server.Serve("/same", {200, server.Url(QStringLiteral("/same.json")).toUtf8()});
    server.Serve("/same.json", {200, "[{\"HTTPSETPVER\":\"" + QByteArray::number(own) +
                                         "\",\"WERSJA\":\"this\"}]"});
    // run passes cli::run an empty input and hands back the exit code, with standard output copied
    // into out when asked; error output is dropped.
    const auto run = [](const QStringList& args, QString* out = nullptr) {
        QString in, o, e;
        QTextStream si(&in), so(&o), se(&e);
        cli::CliIo io{si, so, se};
        const int code = cli::run(args, io);
        if (out) *out = o;
        return code;
    };
    // reg set writes HTTPConfig under the X1 key, and update check --ver X1 reads it there.
    const QString key = QStringLiteral("HKCU\\software\\orbvantora\\vantora\\X1");
    const struct {
        const char* path;
        int code;
        QString text;
    } cases[] = {
        {"/pointer", 10, QStringLiteral("Pobierz aktualizację (next)\n")},
        {"/same", 0,
         QStringLiteral("Brak aktualizacji (") + projectVersionText() + QStringLiteral(")\n")},
        {"/missing", 0, QStringLiteral("Brak informacji o aktualizacji.\n")},
    };
    // An offered update exits with 10; no update and no information both exit with 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(
            run({QStringLiteral("reg"), QStringLiteral("set"), key, QStringLiteral("HTTPConfig"),
                 QStringLiteral("--sz"), server.Url(QString::fromLatin1(c.path))}),
            0);
        QString out;
        EXPECT_EQ(run({QStringLiteral("update"), QStringLiteral("check"), QStringLiteral("--ver"),
                       QStringLiteral("X1")},
                      &out),
                  c.code);
        EXPECT_EQ(out, c.text);
    }
    // update fetch ends with exit code 2, unlike the 0 or 10 that check returns above.
    EXPECT_EQ(run({QStringLiteral("update"), QStringLiteral("fetch")}), 2);
}

}  // namespace
}  // namespace vantora::test
