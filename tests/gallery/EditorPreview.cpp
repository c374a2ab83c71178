// vantora-editor-preview: one object editor, or the commune list, over a data
// module with the demo drawing read in this process, for looking at them
// and for screenshots. The database is a fresh SQLite file with the
// delivered content in a temporary home.
//
//   vantora-editor-preview (--kind CODE [--row N] | --communes) [--lang pl|en] [--scheme light|black]

#include "cadhost/model/LocalModel.h"
#include "cadlink/OrbCadConst.h"
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/LocaleService.h"
#include "inventory/MDane.h"
#include "inventory/ui/editors/EdUtt.h"
#include "inventory/ui/editors/LwBdTeryt.h"
#include "widgets/ColorScheme.h"
#include "widgets/DialogTexts.h"
#include "widgets/GridView.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Localizer.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

using namespace vantora;

// Builds the settings, a fresh database with delivered content and a data module, then loads the
// demo drawing through an in-process model. Only after that does it show the chosen window and run
// the event loop. The exit code is 2 for bad usage, 1 when no database can be made, and otherwise
// whatever app.exec returns.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantora-editor-preview"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("The kind's code."), QStringLiteral("code"));
    // Without --row the first record (0) is edited.
    const QCommandLineOption row(QStringLiteral("row"), QStringLiteral("The row edited."), QStringLiteral("n"),
                                 QStringLiteral("0"));
    const QCommandLineOption communes(QStringLiteral("communes"), QStringLiteral("The commune list."));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("pl or en."), QStringLiteral("lang"),
                                  QStringLiteral("pl"));
    const QCommandLineOption scheme(QStringLiteral("scheme"), QStringLiteral("light or black."),
                                    QStringLiteral("scheme"), QStringLiteral("light"));
    parser.addOptions({kind, row, communes, lang, scheme});
    // process() handles --help and unknown options itself and exits the program.
    parser.process(app);
    QTextStream err(stderr);
    const inventory::ObjectKind* shownKind = inventory::FindKind(parser.value(kind));
    // When both options are given, the kind wins (see the branch below). An unknown code together
    // with --communes falls through to the commune list.
    if (!shownKind && !parser.isSet(communes)) {
        err << "give --kind CODE or --communes\n";
        return 2;
    }
    // The scheme is applied only when the name resolves; otherwise the default colors stay.
    if (const auto s = widgets::ColorSchemeFromName(parser.value(scheme))) widgets::ApplyColorScheme(*s);
    // Only the exact value "en" gives English; "EN" or any other text gives Polish.
    const bool english = parser.value(lang) == QLatin1String("en");
    const int locale = english ? LocaleEnglish : LocalePolish;
    LocaleService::instance().SetLocale(locale);
    widgets::Localizer::instance().SetLocale(locale);
    widgets::UseQtTranslations(english);

    // Declared before everything that uses the temporary home, so it outlives the settings,
    // database and window built after it.
    test::SandboxHome home;
    auto registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl(registry);
    // The program file is set before Initialize, which runs next.
    apl.SetProgramFile(home.file(QStringLiteral("bin/vantora")));
    apl.Initialize();
    apl.SetValue(QStringLiteral("Locale"), locale);
    test::FreshDatabase database(test::DbTarget::SQLite);
    if (!database.ok()) {
        // Exit code 1 keeps a database failure apart from the usage error's 2.
        err << "no database: " << database.error() << database.missingComponent() << '\n';
        return 1;
    }
    // Schema first, then the delivered content that fills it.
    db::CreateSchema(database.database(), database.engine());
    db::LoadDeliveredContent(database.database());
    widgets::GuiPrompter prompter;
    // The same number 10025 appears in the CADID argument below.
    registry->setValue(reg::Hive::ClassesRoot, CadProgID(10025) + QStringLiteral("\\CLSID"),
                       reg::Value::string(QString(), QStringLiteral("{1}")));
    TDane dane(apl, &prompter, registry);
    dane.OrbCad20141().Arguments = {QStringLiteral("CADID=10025")};
    // UseDatabase comes first; the label, block-table, layer and object-table steps below run
    // against this fresh connection.
    dane.UseDatabase(database.connectionName(), database.engine());
    dane.ApplyDataLabels();
    dane.LoadBlockTableMap();
    dane.LoadLayerLookups();
    dane.OrbCad20141().InitializeCad();
    dane.OpenObjectTables();
    auto local = QSharedPointer<automation::LocalApplication>::create(cadapi::Family::BricsCad, true);
    local->OpenDocument(QStringLiteral(VANTORA_DEMO_DRAWING));
    // The hook ignores the name it is given and always returns the local application, which it
    // keeps alive through the captured shared pointer. LoadDrawing therefore reads the drawing
    // opened just above.
    dane.OrbCad20141().RunningObject = [local](const QString&) -> automation::ObjectPtr { return local; };
    dane.LoadDrawing();

    std::unique_ptr<QDialog> window;
    if (shownKind) {
        data::MemTable& table = dane.Objects().Table(*shownKind);
        // The row is clamped into the table: with 10 records, --row 999 becomes 9 and --row -3
        // becomes 0; text that is not a number converts to 0.
        table.MoveTo(qBound(0, parser.value(row).toInt(), table.RecordCount() - 1));
        std::unique_ptr<TFEdUtt> editor = CreateObjectEditor(dane, *shownKind, prompter, nullptr);
        // OrbMain is set before OpenEditor so the editor has the settings when it opens.
        editor->OrbMain = &apl;
        editor->OpenEditor(2, QVariant(), QStringLiteral("HANDLE"));
        // Moving into the unique_ptr<QDialog> needs TFEdUtt to derive from QDialog; both branches
        // end in the same owner.
        window = std::move(editor);
    } else {
        auto list = std::make_unique<TFLw_BdTeryt>(dane, prompter);
        list->OrbMain = &apl;
        window = std::move(list);
    }
    window->show();
    const int code = app.exec();
    // The window is destroyed while dane, the database and the application it was built over still
    // exist.
    window.reset();
    return code;
}
