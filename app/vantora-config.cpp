// The CAD configurator: puts Vantora's support folders into the search paths
// of the CAD program's current profile. With --configure it does so without
// a window, printing its messages.

#include "config/CadConfig.h"
#include "config/TFMain.h"
#include "framework/LocaleService.h"
#include "framework/ui/InterfaceLanguage.h"
#include "platform/registry/Registry.h"
#include "widgets/DialogTexts.h"
#include "widgets/GuiPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QStyle>

#include <cstdio>

namespace {

using namespace vantora;

// Adds the newline and flushes at once, so lines sent to stdout and stderr appear in the order
// they were printed.
void Print(FILE* to, const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
    std::fflush(to);
}

QString Usage() {
    return QStringLiteral(
        "usage: vantora-config [--configure x64|x86 [--database]]\n"
        "  without options   show the window\n"
        "  --configure x64   add Vantora's support folders to the profile of the 64-bit CAD "
        "program\n"
        "  --configure x86   the same for the 32-bit CAD program\n"
        "  --database        also write the database file name into Vantora's settings");
}

// Filled by Parse. An empty bitness means the window. database is accepted only together with a
// bitness, and help wins over everything else in main.
struct Options {
    QString bitness;  // empty: the window
    bool database = false;
    bool help = false;
};

// Walks the arguments left to right and stops at the first bad one. It sets *error and returns
// false, possibly leaving options half filled. A repeated --configure simply overrides the earlier
// one. Examples: "--database" alone fails the final check, and "--configure x32" fails with "not
// x32".
bool Parse(const QStringList& arguments, Options* options, QString* error) {
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--configure")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("--configure needs x64 or x86");
                return false;
            }
            // The pre-increment consumes the value, so the loop never sees "x64" as an unknown
            // argument.
            options->bitness = arguments[++i];
            if (options->bitness != QLatin1String("x64") &&
                options->bitness != QLatin1String("x86")) {
                *error =
                    QStringLiteral("--configure takes x64 or x86, not %1").arg(options->bitness);
                return false;
            }
        } else if (a == QLatin1String("--database")) {
            options->database = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options->help = true;
        } else {
            *error = QStringLiteral("unknown argument %1").arg(a);
            return false;
        }
    }
    if (options->database && options->bitness.isEmpty()) {
        *error = QStringLiteral("--database goes with --configure");
        return false;
    }
    return true;
}

// Unattended: the CAD command, then the database command when asked for.
int Configure(const Options& options) {
    CadConfig config;
    config.Start();
    // The language is read after Start; it picks which half of every BiText message below gets
    // printed.
    const bool english = config.IsEnglish();
    CadConfigResult result =
        options.bitness == QLatin1String("x64") ? config.RejestrujX64() : config.RejestrujX86();
    if (result.outcome == CadConfigResult::NothingToDo) {
        // The window would do nothing; a script must hear that nothing was done.
        if (config.CadTypeID == 0)
            result.message =
                BiText(QStringLiteral("Brak programu CAD: nie znaleziono pliku CadApl_*.lsp"),
                       QStringLiteral("No CAD program: no CadApl_*.lsp file was found"));
        else
            result.message = BiText(QStringLiteral("Brak konfiguracji dla programu ") +
                                        config.CadName + QLatin1Char(' ') + options.bitness,
                                    QStringLiteral("Nothing to configure for ") + config.CadName +
                                        QLatin1Char(' ') + options.bitness);
    } else if (result.outcome == CadConfigResult::NoProfile) {
        result.message = BiText(QStringLiteral("Brak profilu programu ") + config.CadName,
                                QStringLiteral("No profile of ") + config.CadName);
    }
    // Success goes to stdout and failure to stderr. A failed CAD step returns 1 before the
    // database step can run.
    Print(result.ok() ? stdout : stderr, result.message.Text(english));
    if (!result.ok()) return 1;
    if (options.database) {
        // Runs only when --database was given and the CAD step succeeded; its own failure also
        // gives exit code 1.
        const CadConfigResult db = config.DBConfig();
        Print(db.ok() ? stdout : stderr, db.message.Text(english));
        if (!db.ok()) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    Options options;
    QString error;
    // Exit codes: 2 for bad arguments, with the usage after the error; 0 for help; 1 for a failed
    // or thrown configuration.
    if (!Parse(arguments, &options, &error)) {
        Print(stderr, QStringLiteral("vantora-config: %1\n%2").arg(error, Usage()));
        return 2;
    }
    if (options.help) {
        Print(stdout, Usage());
        return 0;
    }
    // The console path needs no display. A RegistryError from Start or from registering becomes a
    // message and exit code 1 instead of ending the program.
    if (!options.bitness.isEmpty()) {
        QCoreApplication app(argc, argv);
        try {
            return Configure(options);
        } catch (const reg::RegistryError& e) {
            Print(stderr, QStringLiteral("vantora-config: %1").arg(QString::fromUtf8(e.what())));
            return 1;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantora-config"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantora Config"));
    widgets::GuiPrompter prompter;
    // The interface language is followed before any window exists. The connection keeps Qt's own
    // dialog texts in English or not as the locale changes later.
    FollowInterfaceLanguage();
    QObject::connect(&LocaleService::instance(), &LocaleService::localeChanged, &app,
                     [](int locale) { widgets::UseQtTranslations(locale == LocaleEnglish); });
    CadConfig config;
    // Here a registry failure is shown in a dialog, since there is no console to print to.
    try {
        config.Start();
    } catch (const reg::RegistryError& e) {
        prompter.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
        return 1;
    }
    TFMain window(config, prompter);
    prompter.setParent(&window);
    // Centres the window in the primary screen's available area; with no primary screen it keeps
    // its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                               screen->availableGeometry()));
    window.show();
    return QApplication::exec();
}
