#include "cli/Cli.h"
#include "dxf/Drawing.h"
#include "platform/system/Signals.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Reports are painted (fonts, pictures): those commands get a GUI
// application on the offscreen platform, so they work without a display.
bool PaintsReports(int argc, char** argv) {
    return argc > 1 && (std::strcmp(argv[1], "report") == 0 || std::strcmp(argv[1], "export-table") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (PaintsReports(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    vantora::sys::InstallTerminationHandlers();
    // A signal during a save takes its temporary file away too.
    vantora::dxf::SetTemporaryFileHooks(vantora::sys::RegisterTemporaryFile,
                                        vantora::sys::UnregisterTemporaryFile);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    vantora::cli::CliIo io{in, out, err};
    return vantora::cli::run(app->arguments().mid(1), io);
}
