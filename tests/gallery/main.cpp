// vantora-gallery: shows each widget and generic window on sample data, for
// looking at them and for screenshots.
//
//   vantora-gallery [--page NAME] [--scheme light|black] [--lang pl|en] [--rows N] [--list]

#include "GalleryPage.h"
#include "widgets/ColorScheme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTabWidget>
#include <QTextStream>

#include <cstdio>

using namespace vantora;

int main(int argc, char** argv) {
    // Listing needs no display.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--list") == 0) {
            QTextStream out(stdout);
            for (const QString& name : gallery::PageNames()) out << name << '\n';
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantora-gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Show only this page."),
                                  QStringLiteral("name"));
    const QCommandLineOption scheme(QStringLiteral("scheme"), QStringLiteral("light or black."),
                                    QStringLiteral("scheme"), QStringLiteral("light"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("pl or en."), QStringLiteral("lang"),
                                  QStringLiteral("pl"));
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Rows of the sample table."),
                                  QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the pages and exit."));
    parser.addOptions({page, scheme, lang, rows, list});
    // Exits the program on --help or on an unknown option.
    parser.process(app);

    QTextStream err(stderr);
    const auto colorScheme = widgets::ColorSchemeFromName(parser.value(scheme));
    // An unknown name yields an empty value; exit code 2 marks every bad argument.
    if (!colorScheme) {
        err << "unknown scheme: " << parser.value(scheme) << '\n';
        return 2;
    }
    widgets::ApplyColorScheme(*colorScheme);

    gallery::GalleryContext context;
    // Only "en" in any letter case means English, so "EN" is English and "de" falls back to
    // Polish.
    context.english = parser.value(lang).compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
    bool ok = false;
    // Text that is not a number fails toInt, negatives are rejected, and 0 is allowed.
    context.rows = parser.value(rows).toInt(&ok);
    if (!ok || context.rows < 0) {
        err << "bad row count: " << parser.value(rows) << '\n';
        return 2;
    }

    QWidget* shown = nullptr;
    if (parser.isSet(page)) {
        const gallery::PageFactory factory = gallery::PageByName(parser.value(page));
        // PageByName returns an empty factory for a name it does not know.
        if (!factory) {
            err << "unknown page: " << parser.value(page) << " (see --list)\n";
            return 2;
        }
        shown = factory(context);
        // A page with no title of its own takes its page name.
        if (shown->windowTitle().isEmpty()) shown->setWindowTitle(parser.value(page));
    } else {
        auto* tabs = new QTabWidget;
        tabs->setWindowTitle(QStringLiteral("vantora-gallery"));
        // Every page is built up front; addTab reparents each page to the tab widget, which then
        // owns it.
        for (const QString& name : gallery::PageNames()) tabs->addTab(gallery::PageByName(name)(context), name);
        shown = tabs;
    }
    // Closing the window deletes it and, with it, every page and the data each page ties to its
    // lifetime.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    // A page that is already visible keeps its own size and is not shown again.
    if (shown->isWindow() && !shown->isVisible()) {
        // A page that chose no size of its own gets room to show its data.
        if (!shown->testAttribute(Qt::WA_Resized)) shown->resize(1200, 800);
        shown->show();
    }
    return app.exec();
}
