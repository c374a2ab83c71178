// Ctrl+C and SIGTERM end the CAD host as a normal exit would: its socket is
// gone from the running-object table and the status is 130 or 143.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QStringList Sockets(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(HostSignals, TerminationClosesTheServer) {
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        QTemporaryDir rot;
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VANTORA_ROT_DIR", rot.path());
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(CADHOST_PATH), {"--headless", "--progid", "BricscadApp.AcadApplication.25.0"});
        ASSERT_TRUE(host.waitForReadyRead(30000)) << host.readAllStandardError().toStdString();
        ASSERT_TRUE(host.readAllStandardOutput().startsWith("ready "));
        EXPECT_EQ(Sockets(rot.path()).size(), 1);
        ::kill(pid_t(host.processId()), signal);
        ASSERT_TRUE(host.waitForFinished(10000)) << signal;
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(host.exitCode(), status);
        EXPECT_EQ(Sockets(rot.path()), QStringList()) << signal;
    }
}
