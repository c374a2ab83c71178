#pragma once

// A real `cadhost --headless` for the remote tests, in a running-object
// table of its own.

#include "platform/automation/AutoObject.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace vantora::test {

class HostProcess {
public:
    // Points VANTORA_ROT_DIR at a fresh folder for the object's lifetime.
    HostProcess();
    ~HostProcess();

    // Starts the host and waits until it has registered; false with the
    // host's own words in *error otherwise.
    bool Start(const QString& progId, const QStringList& files, QString* error);
    automation::ObjectPtr Attach() const;
    void Kill();
    qint64 pid() const { return process_.processId(); }
    // True when the host has ended (within the wait), however it ended.
    bool WaitForEnd(int msecs);
    QString progId() const { return progId_; }
    QString rotDir() const { return rot_.path(); }
    QString socketPath() const { return rot_.path() + "/" + progId_; }

private:
    QTemporaryDir rot_;
    QByteArray savedRot_;
    bool hadRot_ = false;
    QProcess process_;
    QString progId_;
};

// Runs cadhost with arguments to its end; returns the exit code (-1 when it
// did not finish) and what it printed.
int RunCadHost(const QStringList& arguments, QString* output = nullptr);

}  // namespace vantora::test
