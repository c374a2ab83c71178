// The report templates window over the delivered content.

#include "GalleryPage.h"

#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"
#include "reports/LeDsReportTemplate.h"
#include "reports/ReportOutputs.h"
#include "support/TestDatabases.h"
#include "widgets/DialogTexts.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Localizer.h"

#include <QDir>

namespace vantora::gallery {

namespace {

// A data module over a fresh database with the delivered templates; gone with the page.
struct TemplatesDemo {
    // Sets the locale in LocaleService, Localizer and the Qt translations before anything else is
    // built, points apl at a program file and a new Dane directory inside the sandbox home, and
    // loads the schema and delivered content only when the fresh database opened; otherwise dane
    // never gets a database.
    explicit TemplatesDemo(bool english) {
        const int locale = english ? LocaleEnglish : LocalePolish;
        LocaleService::instance().SetLocale(locale);
        widgets::Localizer::instance().SetLocale(locale);
        widgets::UseQtTranslations(english);
        apl.SetProgramFile(home.file(QStringLiteral("bin/vantora")));
        apl.Initialize();
        apl.SetValue(QStringLiteral("Locale"), locale);
        QDir().mkpath(home.file(QStringLiteral("Dane")));
        apl.SetValue(QStringLiteral("VantoraDane"), home.file(QStringLiteral("Dane")));
        if (database.ok()) {
            db::CreateSchema(database.database(), database.engine());
            db::LoadDeliveredContent(database.database());
            dane.UseDatabase(database.connectionName(), database.engine());
        }
    }
    // Members are built in this order before the constructor body runs, so apl, dane and reports
    // can bind to the members above them; moving one above what it uses would hand it an unbuilt
    // object.
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    test::FreshDatabase database{test::DbTarget::SQLite};
    widgets::GuiPrompter prompter;
    TDane dane{apl, &prompter, registry};
    // The lambda captures this, so report variables are answered by this demo's dane for as long
    // as the demo lives.
    ReportOutputs reports{apl, prompter, [this](const QString& name) { return dane.ReportVariableValue(name); }};
};

QWidget* Templates(GalleryContext& context) {
    // The demo lives on the heap and belongs to no widget; the connection below ties its lifetime
    // to the list.
    auto* demo = new TemplatesDemo(context.english);
    auto* list = new TFLe_DsReportTemplate(demo->dane, &demo->reports, demo->prompter);
    // The connection has no context object, so the demo is deleted whenever the list is destroyed,
    // including through the tab widget or WA_DeleteOnClose.
    QObject::connect(list, &QObject::destroyed, [demo] { delete demo; });
    list->OrbMain = &demo->apl;
    return list;
}

}  // namespace

VANTORA_GALLERY_PAGE("report-templates", Templates);

}  // namespace vantora::gallery
