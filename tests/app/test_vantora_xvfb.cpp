// The real `vantora` on a virtual X screen beside a real cadhost: Ctrl+D
// pressed by xdotool reads the demo drawing, and the program's test result
// file tells what the window then showed. And the program's status when a
// termination request comes during its start-up.

#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include "../automation/HostProcess.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

namespace vantora::test {
namespace {

// Runs a program to its end and gives what it printed (empty on failure).
QString Output(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A private X server for one test.
class VirtualScreen {
public:
    bool Start() {
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000)) return false;
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000)) number += server_.readAllStandardOutput();
        display_ = ":" + QString::fromLatin1(number.trimmed());
        return number.contains('\n');
    }
    ~VirtualScreen() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    QString Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

TEST(VantoraProgram, CtrlDReadsTheDrawingOfTheRunningCadProgram) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("Xvfb and xdotool (Debian packages xvfb, xdotool)");
    }
    SandboxHome home;
    ASSERT_EQ(runProgram(VANTORA_CLI_PATH, {"deploy-init"}).code, 0);
    ASSERT_EQ(runProgram(VANTORA_CLI_PATH, {"db", "deploy-default"}).code, 0);
    ASSERT_EQ(RunCadHost({"--register"}), 0);
    const QString drawing = home.file("vantora-demo.dxf");
    ASSERT_TRUE(QFile::copy(VANTORA_DEMO_DRAWING, drawing));
    HostProcess host;
    QString error;
    ASSERT_TRUE(host.Start("BricscadApp.AcadApplication.25.0", {drawing}, &error)) << error.toStdString();

    VirtualScreen screen;
    ASSERT_TRUE(screen.Start()) << "Xvfb did not start";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", screen.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    const QString result = home.file("result.txt");
    env.insert("VANTORA_TEST_RESULT_FILE", result);

    QProcess vantora;
    vantora.setProcessEnvironment(env);
    vantora.start(VANTORA_PATH, {"CADID=10025"});
    ASSERT_TRUE(vantora.waitForStarted(10000));

    // The main window appears with its caption.
    QString window;
    for (QDeadlineTimer deadline(60000); window.isEmpty() && !deadline.hasExpired(); QThread::msleep(200)) {
        ASSERT_EQ(vantora.state(), QProcess::Running) << vantora.readAllStandardError().toStdString();
        window = Output("xdotool", {"search", "--onlyvisible", "--name", "OrbVantora"}, env).section('\n', 0, 0);
    }
    ASSERT_FALSE(window.isEmpty()) << "no main window";
    Output("xdotool", {"windowfocus", "--sync", window}, env);
    Output("xdotool", {"key", "--clearmodifiers", "ctrl+d"}, env);

    QByteArray text;
    for (QDeadlineTimer deadline(60000); text.isEmpty() && !deadline.hasExpired(); QThread::msleep(200)) {
        QFile file(result);
        if (file.open(QIODevice::ReadOnly)) text = file.readAll();
    }
    ASSERT_FALSE(text.isEmpty()) << "the import did not finish";
    EXPECT_TRUE(text.startsWith("title\tvantora-demo - OrbVantora Vantora\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("VT_utt_kmx_kbop\t")) << text.toStdString();
    EXPECT_FALSE(text.contains("\t0\n")) << "the demo has every kind: " << text.toStdString();

    // The window's title shows the drawing too (the desktop adds the application's name).
    EXPECT_TRUE(Output("xdotool", {"getwindowname", window}, env).startsWith("vantora-demo - OrbVantora Vantora"));
    // SIGTERM (a session that ends) closes the window as "Koniec" would: its
    // property store keeps the drawing read; the status is the usual 143.
    vantora.terminate();
    const bool ended = vantora.waitForFinished(10000);
    if (!ended) vantora.kill();
    ASSERT_TRUE(ended) << "SIGTERM did not end the program";
    EXPECT_EQ(vantora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vantora.exitCode(), 143);
    QString store;
    QDirIterator files(home.path(), {"F_Main.ini"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (files.hasNext()) store = files.next();
    ASSERT_FALSE(store.isEmpty()) << "no property store";
    EXPECT_EQ(QSettings(store, QSettings::IniFormat).value("F_Main/Recent").toStringList(), QStringList{drawing});
}

// SIGTERM while the start-up tells that another program holds the database
// ends the program with 143, as it does later on.
TEST(VantoraProgram, TerminationDuringTheStartUpsQuestionEndsWith143) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    SandboxHome home;
    const QString file = home.file("config.db");
    reg::Registry().setValues(reg::Hive::CurrentUser, "\\software\\orbvantora\\vantora\\BC14",
                              {reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", 5),
                               reg::Value::string("DbName", file), reg::Value::dword("DbNoAuth", 1)});
    db::ConnectionSettings settings;
    settings.engine = db::Engine::SQLite;
    settings.database = file;
    const QSqlDatabase held = db::OpenConnection(settings, "held-by-the-test");
    db::CreateSchema(held, db::Engine::SQLite);
    db::LoadDeliveredContent(held);
    QSqlQuery lock(held);
    ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess vantora;
    vantora.setProcessEnvironment(env);
    vantora.start(VANTORA_PATH, {"CADID=10025"});
    ASSERT_TRUE(vantora.waitForStarted(10000));
    // Whether the signal comes while the database is waited for or while
    // its message is up, the status is the same.
    EXPECT_FALSE(vantora.waitForFinished(8000)) << vantora.readAllStandardError().toStdString();
    vantora.terminate();
    const bool ended = vantora.waitForFinished(30000);
    if (!ended) vantora.kill();
    ASSERT_TRUE(ended) << "SIGTERM did not end the program";
    EXPECT_EQ(vantora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vantora.exitCode(), 143) << vantora.readAllStandardError().toStdString();
    lock.exec("ROLLBACK");
}

}  // namespace
}  // namespace vantora::test
