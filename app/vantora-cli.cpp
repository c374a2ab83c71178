#include "cli/Cli.h"
#include "dxf/Drawing.h"
#include "platform/system/Signals.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vantora::sys::InstallTerminationHandlers();
    // A signal during a save takes its temporary file away too.
    vantora::dxf::SetTemporaryFileHooks(vantora::sys::RegisterTemporaryFile,
                                        vantora::sys::UnregisterTemporaryFile);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    vantora::cli::CliIo io{in, out, err};
    return vantora::cli::run(app.arguments().mid(1), io);
}
