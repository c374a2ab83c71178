// The main program: the data module's start-up, the login window when the
// database asks for one, then the main window until it closes.

#include "MainWindows.h"

#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/ui/InterfaceLanguage.h"
#include "framework/ui/OrbLogin.h"
#include "inventory/MDane.h"
#include "inventory/ui/Main.h"
#include "platform/data/MemTable.h"
#include "platform/system/Signals.h"
#include "widgets/DialogTexts.h"
#include "widgets/GuiPrompter.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSaveFile>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // SIGTERM and Ctrl+C close the window as "Koniec" does (the database
    // client's own handlers are replaced when it loads).
    vantora::sys::QuitOnTermination();
    QApplication::setApplicationName(QStringLiteral("vantora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantora 2015"));
    QApplication::setDesktopFileName(QStringLiteral("vantora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vantora")));

    using namespace vantora;
    widgets::GuiPrompter prompter;
    // Every window, the login's first, speaks the locale service's language;
    // Qt's own texts follow it too from the moment the settings give it.
    FollowInterfaceLanguage();
    QObject::connect(&LocaleService::instance(), &LocaleService::localeChanged, &app,
                     [](int locale) { widgets::UseQtTranslations(locale == LocaleEnglish); });
    widgets::UseQtTranslations(LocaleService::instance().IsEnglish());

    TOrbAplMain apl;
    TDane dane(apl, &prompter);
    StartOptions options;
    options.prompter = &prompter;
    options.arguments = QApplication::arguments().mid(1);
    options.login = LoginWindowInteract(prompter);
    const bool started = dane.Start(options);
    // A signal during a start-up question ended only that question's loop.
    if (const int signal = sys::TerminationRequested()) return 128 + signal;
    if (!started) return 1;

    TF_Main main(dane, prompter, MainWindows(dane, prompter));
    prompter.setParent(&main);
    // Tests that drive the real program read what an import gave from a file.
    const QString resultFile = qEnvironmentVariable("VANTORA_TEST_RESULT_FILE");
    if (!resultFile.isEmpty())
        QObject::connect(&main, &TF_Main::drawingRead, &main, [&main, &dane, resultFile] {
            QSaveFile out(resultFile);
            if (!out.open(QIODevice::WriteOnly)) return;
            QByteArray text = "title\t" + main.windowTitle().toUtf8() + '\n';
            for (data::MemTable* table : dane.ObjectTables())
                text += table->Name().toUtf8() + '\t' + QByteArray::number(table->RecordCount()) + '\n';
            out.write(text);
            out.commit();
        });
    main.show();
    const int code = QApplication::exec();
    // After a termination signal the window is still open: it writes its store.
    main.close();
    return code;
}
