// The update download against a small HTTP server on loopback.
#include "framework/OrbAplMain.h"
#include "framework/OrbAplMainAktualizacja.h"
#include "framework/OrbStrings.h"
#include "framework/ui/OrbAplMainAktualizacjaPobierz.h"
#include "support/DownloadHttpServer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// Keeps what the download showed.
struct Shown {
    // Every (received, total) pair reported, in call order. The first test checks the first pair,
    // the last pair and one carrying the full size with nothing received yet.
    QList<QPair<qint64, qint64>> progress;
    // Each status text shown; the tests only check that there was at least one.
    QStringList statuses;
    // Raised in the view's constructor, so it counts the views the download created: one on a
    // normal run, zero when it stops before fetching.
    int views = 0;
};

// Stands in for the download's view and writes each call into a Shown it only refers to, so that
// Shown must outlive every view made from it.
class RecordingView : public UpdateDownloadView {
public:
    explicit RecordingView(Shown& shown) : shown_(shown) { ++shown_.views; }
    void DownloadProgress(qint64 received, qint64 total) override { shown_.progress.append({received, total}); }
    void DownloadStatus(const QString& text) override { shown_.statuses.append(text); }

private:
    Shown& shown_;
};

// Builds a fixed 300000-byte body from a 32-bit linear congruential sequence seeded with 12345,
// keeping the top byte of each state. Every call yields the same bytes, so the digest Rig stores
// matches what the server sends.
QByteArray Installer() {
    QByteArray body;
    body.reserve(300000);
    quint32 x = 12345;
    for (int i = 0; i < 300000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the multiplication never overflows into
        // undefined behaviour.
        x = x * 1103515245u + 12345u;
        body.append(char(x >> 24));
    }
    return body;
}

// QByteArray::toHex yields lower-case hex. Rig stores the upper-cased form, so a successful
// download shows the digest is compared without regard to letter case.
QString Sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Failure messages begin with this text and may carry a detail after it, so the failure checks use
// startsWith and contains rather than equality.
const QString kPolishError = QString::fromUtf8("Nastąpił błąd podczas pobierania aktualizacji programu");
const QString kPolishQuestion =
    QString::fromUtf8("Aktualizacja została pobrana, zainstalować ją (wymaga zamkniecia programu) ?");
// The only path the server answers, in lower case while Rig's address says "Pliki/". The tests
// expect the file name to be the program file's name lower-cased, followed by "_setup" and the
// configured extension.
const QString kSetupPath = QStringLiteral("/pliki/vantora_setup.deb");

// One download wired to a sandboxed home, a loopback server, a scripted prompter, and hooks that
// record views and opened URLs. Members are built in declaration order, so home exists before apl,
// and body is ready by the time the constructor body runs.
struct Rig {
    test::SandboxHome home;
    // Each Rig has a registry of its own, so settings never carry over from one test to the next.
    TOrbAplMain apl{std::make_shared<reg::Registry>()};
    test::DownloadHttpServer server;
    ui::ScriptedPrompter prompter;
    TOrbMainAktualizacje download;
    Shown shown;
    QList<QUrl> opened;
    // The value the OpenUrl hook returns. Setting it false makes the system appear unable to open
    // what was downloaded.
    bool openWorks = true;
    const QByteArray body = Installer();

    Rig() {
        apl.SetProgramFile(home.file("bin/Vantora"));
        // Ends up in the User-Agent header, which the first test checks.
        apl.SetValue("OSComputerName", "BIURO-7");
        apl.SetValue("IDDownloads", home.file("Pobrane"));
        // Mixed case: the address is asked for in small letters.
        apl.SetValue("HTTPSetup", server.base() + "Pliki/");
        apl.SetValue("HTTPSETUPEXT", ".deb");
        apl.SetValue("HTTPSETUPSHA256", Sha256Hex(body).toUpper());
        // The third field is the announced size: -2 announces none, and the interrupted case
        // announces the full size while sending half. With -1 the download still learns the body's
        // size, as the first test's progress shows.
        server.answers.insert(kSetupPath, {200, body, -1});
        download.orbAplMain = &apl;
        // The download makes its view through this factory, so each view it creates is a
        // RecordingView writing into shown.
        download.CreateView = [this] { return std::make_unique<RecordingView>(shown); };
        // Takes the place of handing a URL to the system. It records the URL and returns
        // openWorks, so nothing is launched during tests.
        download.OpenUrl = [this](const QUrl& url) {
            opened.append(url);
            return openWorks;
        };
    }
    // The folder the download writes into, as the application works it out. Tests that need it to
    // exist beforehand create it themselves.
    QString Folder() const { return apl.GetDownloadFolder(true, true); }
    QString Target() const { return QDir(Folder()).filePath("vantora_setup.deb"); }
    // Hidden entries are listed too, so a leftover temporary dot-file would still show up.
    QStringList FolderEntries() const { return QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

// A missing or unreadable file yields an empty array, which never equals the body or "old
// installer".
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(UpdateDownload, VerifiedInstallerIsOpenedThroughTheSystemAfterYes) {
    Rig rig;
    rig.prompter.answer(ui::BtnYes);
    // LastError is printed only when the expectation fails, to show why.
    EXPECT_TRUE(rig.download.Execute(rig.prompter)) << rig.download.LastError().toStdString();

    // Asked in small letters, with the machine's name in the user agent.
    EXPECT_EQ(rig.server.paths, QStringList{kSetupPath});
    // The trailing space is part of the expected header.
    EXPECT_EQ(rig.server.userAgents.value(0), QByteArray("Mozilla/5.0 (compatible; BIURO-7) "));
    EXPECT_EQ(ReadAll(rig.Target()), rig.body);
    EXPECT_EQ(rig.FolderEntries(), QStringList{"vantora_setup.deb"});  // no temporary file left
    ASSERT_EQ(rig.opened.size(), 1);
    EXPECT_EQ(rig.opened[0], QUrl::fromLocalFile(rig.Target()));

    // A successful run shows only the confirmation question and no further message.
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Confirmation);
    EXPECT_EQ(rig.prompter.shown[0].text, kPolishQuestion);
    EXPECT_EQ(rig.prompter.shown[0].buttons, ui::BtnYes | ui::BtnNo);

    // Progress starts unknown, learns the size and ends full.
    EXPECT_EQ(rig.shown.views, 1);
    ASSERT_GE(rig.shown.progress.size(), 2);
    // A total of 0 is what the download reports before the size is known.
    EXPECT_EQ(rig.shown.progress.first(), (QPair<qint64, qint64>{0, 0}));
    EXPECT_TRUE(rig.shown.progress.contains(QPair<qint64, qint64>{0, rig.body.size()}));
    EXPECT_EQ(rig.shown.progress.last(), (QPair<qint64, qint64>{rig.body.size(), rig.body.size()}));
    EXPECT_FALSE(rig.shown.statuses.isEmpty());
}

// A server that announces no size: the body runs to the end of the connection.
TEST(UpdateDownload, BodyWithoutAnnouncedSizeIsTakenWhole) {
    Rig rig;
    rig.server.answers[kSetupPath] = {200, rig.body, -2};
    rig.prompter.answer(ui::BtnYes);
    EXPECT_TRUE(rig.download.Execute(rig.prompter)) << rig.download.LastError().toStdString();
    EXPECT_EQ(ReadAll(rig.Target()), rig.body);
    EXPECT_EQ(rig.opened.size(), 1);
}

TEST(UpdateDownload, NoOpensTheFolderAndKeepsTheProgramRunning) {
    Rig rig;
    rig.prompter.answer(ui::BtnNo);
    // Answering No makes Execute return false and open the folder instead of the installer. The
    // downloaded file stays in place.
    EXPECT_FALSE(rig.download.Execute(rig.prompter));
    EXPECT_EQ(rig.opened, QList<QUrl>{QUrl::fromLocalFile(rig.Folder())});
    EXPECT_EQ(ReadAll(rig.Target()), rig.body);
}

TEST(UpdateDownload, InstallerTheSystemCannotOpenDoesNotEndTheProgram) {
    Rig rig;
    // After Yes the open fails, so Execute returns false and an error follows the question, two
    // messages in all.
    rig.openWorks = false;
    rig.prompter.answer(ui::BtnYes);
    EXPECT_FALSE(rig.download.Execute(rig.prompter));
    ASSERT_EQ(rig.prompter.shown.size(), 2);
    EXPECT_EQ(rig.prompter.shown[1].type, ui::MsgType::Error);
}

TEST(UpdateDownload, WithoutSetupAddressWarnsAndAsksNothing) {
    Rig rig;
    // With no setup address the download warns and stops before making a view or asking the
    // server.
    rig.apl.SetValue("HTTPSetup", "");
    EXPECT_FALSE(rig.download.Execute(rig.prompter));
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(rig.prompter.shown[0].text, QString::fromUtf8("Brak informacji o dostępnej aktualizacji"));
    EXPECT_EQ(rig.shown.views, 0);
    EXPECT_TRUE(rig.server.paths.isEmpty());
}

// Every failure: the download error, no file at the target (an old one is
// removed too), nothing left in the folder, nothing opened.
struct FailureCase {
    // Also used as the generated test name, so each must be a unique identifier.
    const char* name;
    std::function<void(Rig&)> arrange;
    // Compared with whether server.paths stayed empty. A missing or malformed digest is refused
    // before the request, while a wrong one is found only after fetching.
    bool requested;  // whether the server is asked at all
    // An empty detail checks nothing, since every string contains the empty string; NotFound and
    // InterruptedTransfer rely on this.
    const char* detail;  // part of the shown detail
    // MissingDigest and DigestNotHex leave this false: they stop before any request, yet the stale
    // file must still be gone afterwards.
    bool refusedEarly = false;  // refused before the folder is touched: the old file stays
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UpdateDownloadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(UpdateDownloadFailure, ShowsTheErrorAndLeavesNoFile) {
    const FailureCase& c = GetParam();
    Rig rig;
    // A stale installer is put at the target before arranging, so each case shows whether the
    // download removes an old file.
    QDir().mkpath(rig.Folder());
    {
        QFile stale(rig.Target());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old installer");
    }
    c.arrange(rig);
    EXPECT_FALSE(rig.download.Execute(rig.prompter));

    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Error);
    EXPECT_TRUE(rig.prompter.shown[0].text.startsWith(kPolishError)) << rig.prompter.shown[0].text.toStdString();
    EXPECT_TRUE(rig.prompter.shown[0].text.contains(QString::fromUtf8(c.detail)))
        << rig.prompter.shown[0].text.toStdString();
    EXPECT_TRUE(rig.opened.isEmpty());
    EXPECT_EQ(rig.server.paths.isEmpty(), !c.requested);
    // Early refusals leave the folder untouched, so the old content must remain and the emptiness
    // check below does not apply.
    if (c.refusedEarly) {
        EXPECT_EQ(ReadAll(rig.Target()), QByteArray("old installer"));
        return;
    }
    // Neither the target nor a temporary file remains.
    EXPECT_TRUE(rig.FolderEntries().isEmpty()) << rig.FolderEntries().join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateDownloadFailure,
    testing::Values(
        FailureCase{"WrongDigest",
                    [](Rig& r) { r.apl.SetValue("HTTPSETUPSHA256", Sha256Hex("something else")); }, true,
                    "SHA-256"},
        FailureCase{"MissingDigest", [](Rig& r) { r.apl.SetValue("HTTPSETUPSHA256", ""); }, false, "SHA-256"},
        FailureCase{"DigestNotHex", [](Rig& r) { r.apl.SetValue("HTTPSETUPSHA256", "zz" + Sha256Hex("x").mid(2)); },
                    false, "SHA-256"},
        FailureCase{"NotFound", [](Rig& r) { r.server.answers.clear(); }, true, ""},
        FailureCase{"InterruptedTransfer",
                    [](Rig& r) {
                        // Announces all 300000 bytes but sends only the first 150000, so the
                        // connection ends short of the announced size.
                        r.server.answers[kSetupPath] = {200, r.body.left(r.body.size() / 2), r.body.size()};
                    },
                    true, ""},
        FailureCase{"ExtensionLeavingTheFolder", [](Rig& r) { r.apl.SetValue("HTTPSETUPEXT", "/../../x"); }, false,
                    "/../../x", true},
        FailureCase{"AddressNotHttp", [](Rig& r) { r.apl.SetValue("HTTPSetup", "file:///etc/"); }, false,
                    "file:///etc/", true}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// Folders that cannot take the file: the download error names the place and
// nothing is fetched.
TEST(UpdateDownload, FolderThatCannotBeWrittenIsReported) {
    {
        // A plain file named "plik" makes any folder beneath it impossible to create. The
        // documents setting points there too, and the message names the downloads path.
        Rig rig;  // the downloads folder lies under a plain file
        QFile blocker(rig.home.file("plik"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        rig.apl.SetValue("IDDownloads", rig.home.file("plik/Pobrane"));
        rig.apl.SetValue("IDDocuments", rig.home.file("plik/Dokumenty"));
        EXPECT_FALSE(rig.download.Execute(rig.prompter));
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        EXPECT_TRUE(rig.prompter.shown[0].text.startsWith(kPolishError));
        EXPECT_TRUE(rig.prompter.shown[0].text.contains(rig.home.file("plik/Pobrane")));
        EXPECT_TRUE(rig.server.paths.isEmpty());
        EXPECT_TRUE(rig.opened.isEmpty());
    }
    {
        Rig rig;  // a folder stands where the file goes
        // mkpath at the target path makes a directory where the file should go. The download
        // reports it, fetches nothing and leaves the directory in place.
        ASSERT_TRUE(QDir().mkpath(rig.Target()));
        EXPECT_FALSE(rig.download.Execute(rig.prompter));
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        EXPECT_TRUE(rig.prompter.shown[0].text.contains(rig.Target()));
        EXPECT_TRUE(rig.server.paths.isEmpty());
        EXPECT_TRUE(QFileInfo(rig.Target()).isDir());
    }
}

TEST(UpdateDownload, MessagesInEnglish) {
    Rig rig;
    // The English locale changes the message text. The wrong digest forces a failure after
    // fetching, and with no stale file here the target must simply not exist.
    rig.apl.SetValue("Locale", LocaleEnglish);
    rig.apl.SetValue("HTTPSETUPSHA256", Sha256Hex("something else"));
    EXPECT_FALSE(rig.download.Execute(rig.prompter));
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_TRUE(rig.prompter.shown[0].text.startsWith("An error occurred while downloading update"));
    EXPECT_FALSE(QFileInfo::exists(rig.Target()));
}

// The form: shown while the download runs and released afterwards; its bar
// waits at 0 of 100 until the size is known.
TEST(UpdateDownloadForm, ShowsProgressAndIsReleased) {
    Rig rig;
    // Makes the download use the real form as its view instead of a RecordingView.
    TF_AplMainAktualizacjaPobierz::UseFor(rig.download, nullptr);
    int formsWhileOpening = -1;
    // Counts the forms still alive when the installer is opened, so 0 shows the form was released
    // before that.
    rig.download.OpenUrl = [&](const QUrl&) {
        formsWhileOpening = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TF_AplMainAktualizacjaPobierz*>(w)) ++formsWhileOpening;
        return true;
    };
    rig.prompter.answer(ui::BtnYes);
    EXPECT_TRUE(rig.download.Execute(rig.prompter));
    EXPECT_EQ(formsWhileOpening, 0);

    TF_AplMainAktualizacjaPobierz form(&rig.apl);
    EXPECT_EQ(form.windowTitle(), "Aktualizacja programu");
    EXPECT_EQ(form.Caption()->text(), QString::fromUtf8("Postęp pobierania:"));
    EXPECT_EQ(form.Progress()->maximum(), 100);
    // A total of 0 means the size is unknown, so the bar keeps its maximum of 100 at value 0.
    form.DownloadProgress(0, 0);
    EXPECT_EQ(form.Progress()->maximum(), 100);
    EXPECT_EQ(form.Progress()->value(), 0);
    // A total that fits in int is used directly: 250 of 1000.
    form.DownloadProgress(250, 1000);
    EXPECT_EQ(form.Progress()->maximum(), 1000);
    EXPECT_EQ(form.Progress()->value(), 250);
    // Beyond the bar's int range the proportion holds.
    const qint64 big = qint64(6) << 31;
    form.DownloadProgress(big / 2, big);
    EXPECT_NEAR(double(form.Progress()->value()) / form.Progress()->maximum(), 0.5, 1e-6);

    // The locale is read when a form is built, so the next form gets the English texts.
    rig.apl.SetValue("Locale", LocaleEnglish);
    TF_AplMainAktualizacjaPobierz english(&rig.apl);
    EXPECT_EQ(english.windowTitle(), "Update");
    EXPECT_EQ(english.Caption()->text(), "Download progress:");
}

}  // namespace
