/*
 * Picks one of three start-ups. If no window is wanted, it runs on a console application. If a
 * window is wanted but no display is named, it prints a note and runs the same way with
 * "--headless" added. Otherwise it runs a GUI application and passes Run a factory that shows a
 * HostWindow. Each path installs the termination handling right after its application object
 * exists.
 */
#include "cadhost/CadHost.h"
#include "cadhost/gui/HostWindow.h"
#include "platform/system/Signals.h"

#include <QApplication>

#include <cstdio>

namespace {

// True if any of the three variables is set, even if empty; nothing checks that a display actually
// answers.
bool haveDisplay() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    using namespace vantora;
    if (!cadhost::WantsWindow(arguments)) {
        QCoreApplication app(argc, argv);
        sys::QuitOnTermination();
        return cadhost::Run(arguments);
    }
    if (!haveDisplay()) {
        std::fputs("cadhost: no display; serving headless\n", stderr);
        QCoreApplication app(argc, argv);
        sys::QuitOnTermination();
        return cadhost::Run(arguments << QStringLiteral("--headless"));
    }
    QApplication app(argc, argv);
    sys::QuitOnTermination();
    return cadhost::Run(arguments, [](automation::LocalApplication& model, automation::AutomationServer& server,
                                      const cadhost::Options& options) {
        // The window gets the model, the server and the prog id; Run receives it as a plain
        // QObject pointer.
        auto window = std::make_unique<cadhost::HostWindow>(model, server, options.progId);
        window->show();
        return std::unique_ptr<QObject>(std::move(window));
    });
}
