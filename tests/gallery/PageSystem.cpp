// The program's own windows over a data module on a fresh SQLite database
// with the delivered content: the hint list and editor, the field-label
// list and the layer export window. Shown without a modal loop, for looking.
#include "GalleryPage.h"

#include "db/ConfigQueries.h"
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"
#include "inventory/ui/system/EdDsHint.h"
#include "inventory/ui/system/LeDsFieldsLabels.h"
#include "inventory/ui/system/LiDsHint.h"
#include "inventory/ui/system/WyEksport.h"
#include "support/TestDatabases.h"
#include "widgets/DialogTexts.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Localizer.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>

namespace vantora::gallery {

namespace {

// A data module over the delivered content; one per page, gone with it.
struct Demo {
    explicit Demo(bool english) {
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
            dane.ApplyDataLabels();
        }
    }
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    test::FreshDatabase database{test::DbTarget::SQLite};
    widgets::GuiPrompter prompter;
    TDane dane{apl, &prompter, registry};
};

template <typename Window>
Window* Keep(Window* window, Demo* demo) {
    QObject::connect(window, &QObject::destroyed, [demo] { delete demo; });
    return window;
}

QWidget* HintList(GalleryContext& context) {
    auto* demo = new Demo(context.english);
    auto* list = Keep(new TFLi_DsHint(demo->dane, demo->prompter), demo);
    list->OrbMain = &demo->apl;
    return list;
}

QWidget* HintEditor(GalleryContext& context) {
    auto* demo = new Demo(context.english);
    auto* editor = Keep(new TFEd_DsHint(demo->dane, demo->prompter), demo);
    editor->OrbMain = &demo->apl;
    if (db::ConfigQueries* queries = demo->dane.Queries()) {
        // The editor on the list's current row, as the hint list opens it.
        data::SqlDataSet& hints = queries->Get(QStringLiteral("Q_DsHints"));
        hints.Open();
        hints.First();
    }
    editor->OpenEditor(TFOrbEd::ModeEdit, {}, QStringLiteral("ID"));
    return editor;
}

QWidget* Labels(GalleryContext& context) {
    auto* demo = new Demo(context.english);
    auto* list = Keep(new TFLe_DsFieldsLabels(demo->dane, demo->prompter), demo);
    list->OrbMain = &demo->apl;
    return list;
}

QWidget* Export(GalleryContext& context) {
    auto* demo = new Demo(context.english);
    auto* window = Keep(new TFWy_Eksport(demo->dane, demo->prompter), demo);
    // Half way through a run, as the user sees it.
    window->LabelPlik()->setText(QStringLiteral("UTT-KMX.DAT"));
    window->PbDane()->setMaximum(12);
    window->PbDane()->setValue(7);
    window->PbPlik()->setMaximum(9);
    window->PbPlik()->setValue(4);
    return window;
}

}  // namespace

VANTORA_GALLERY_PAGE("system-hints", HintList);
VANTORA_GALLERY_PAGE("system-hint-editor", HintEditor);
VANTORA_GALLERY_PAGE("system-labels", Labels);
VANTORA_GALLERY_PAGE("system-export", Export);

}  // namespace vantora::gallery
