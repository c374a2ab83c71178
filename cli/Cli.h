#pragma once

#include <QStringList>
#include <QTextStream>

namespace vantora::cli {

// Streams of one run of the command-line tool; tests pass string streams.
struct CliIo {
    QTextStream& in;
    QTextStream& out;
    QTextStream& err;
};

// Reads a secret from standard input: the whole input without its final line break.
QString readSecret(CliIo& io);

// Runs "vantora-cli <args>" and returns the exit code.
int run(const QStringList& args, CliIo& io);

// The sub-commands; args start after the command word.
int runSettings(const QStringList& args, CliIo& io);
int runReg(const QStringList& args, CliIo& io);
int runCadDetect(const QStringList& args, CliIo& io);
int runCipher(const QStringList& args, CliIo& io);
int runPasswordHash(const QStringList& args, CliIo& io);
int runFileVersion(const QStringList& args, CliIo& io);
// "update check": 0, or 10 when a newer version is offered.
int runUpdate(const QStringList& args, CliIo& io);
int runDeployInit(const QStringList& args, CliIo& io);
int runDb(const QStringList& args, CliIo& io);
// The inventory commands (import, write-back, ...); -1 for another command.
int runInventory(const QString& command, const QStringList& args, CliIo& io);
// The report commands (report, export-table); -1 for another command.
int runReports(const QString& command, const QStringList& args, CliIo& io);

}  // namespace vantora::cli
