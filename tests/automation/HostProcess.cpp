/*
 * Runs a real cadhost for a test with its running-object table in a temporary folder: the
 * constructor points VANTORA_ROT_DIR there and the destructor kills the host and restores or
 * unsets the variable. Start launches the host headless and waits for its first output line to
 * begin with "ready ", after which Attach looks the object up by the stored ProgID. RunCadHost is
 * a separate one-shot run that returns the exit code.
 */
#include "HostProcess.h"

#include "platform/automation/Rot.h"

namespace vantora::test {

HostProcess::HostProcess()
    : savedRot_(qgetenv("VANTORA_ROT_DIR")), hadRot_(qEnvironmentVariableIsSet("VANTORA_ROT_DIR")) {
    // Set before Start so the started host inherits this folder.
    qputenv("VANTORA_ROT_DIR", rot_.path().toUtf8());
}

HostProcess::~HostProcess() {
    Kill();
    // Restores the earlier value, or removes the variable if there was none.
    if (hadRot_)
        qputenv("VANTORA_ROT_DIR", savedRot_);
    else
        qunsetenv("VANTORA_ROT_DIR");
}

bool HostProcess::Start(const QString& progId, const QStringList& files, QString* error) {
    progId_ = progId;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(CADHOST_PATH),
                   QStringList{"--headless", "--progid", progId} + files);
    if (!process_.waitForStarted(30000)) {
        *error = process_.errorString();
        return false;
    }
    // The host prints "ready <socket>" once it is registered.
    QByteArray out;
    // Output may arrive in pieces, so reads accumulate until a whole line is in.
    while (!out.contains('\n')) {
        if (!process_.waitForReadyRead(30000)) {
            *error = QString::fromUtf8(process_.readAllStandardError());
            return false;
        }
        out += process_.readAllStandardOutput();
    }
    if (!out.startsWith("ready ")) {
        *error = QString::fromUtf8(out + process_.readAllStandardError());
        return false;
    }
    return true;
}

automation::ObjectPtr HostProcess::Attach() const {
    return automation::Attach(progId_);
}

void HostProcess::Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(30000);
}

bool HostProcess::WaitForEnd(int msecs) {
    // An already ended host answers true without waiting.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(msecs);
}

int RunCadHost(const QStringList& arguments, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(CADHOST_PATH), arguments);
    // A run longer than 60 seconds is killed and reported as -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output) *output = QString::fromUtf8(p.readAll());
    // A crash also gives -1, whatever exit code it left.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace vantora::test
