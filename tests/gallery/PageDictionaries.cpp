// The layer list, the layer editor and two dictionary lists over a data
// module on a fresh SQLite database with the delivered content. They are
// modal windows; here they show without a modal loop, for looking.
#include "GalleryPage.h"

#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/LocaleService.h"
#include "inventory/MDane.h"
#include "inventory/ui/dictionaries/DbWar.h"
#include "inventory/ui/dictionaries/DictionaryLists.h"
#include "support/TestDatabases.h"
#include "widgets/DialogTexts.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Localizer.h"

#include <QTextStream>

namespace vantora::gallery {

namespace {

// The data module the pages share, made on first use and kept to the end.
struct DemoModule {
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    widgets::GuiPrompter prompter;
    std::unique_ptr<test::FreshDatabase> database;
    std::unique_ptr<TDane> dane;
};

TDane* Demo(const GalleryContext& context) {
    static DemoModule* demo = nullptr;
    const int locale = context.english ? LocaleEnglish : LocalePolish;
    LocaleService::instance().SetLocale(locale);
    widgets::Localizer::instance().SetLocale(locale);
    widgets::UseQtTranslations(context.english);
    if (!demo) {
        demo = new DemoModule;
        demo->apl.SetProgramFile(demo->home.file(QStringLiteral("bin/vantora")));
        demo->apl.Initialize();
        demo->database = std::make_unique<test::FreshDatabase>(test::DbTarget::SQLite);
        if (!demo->database->ok()) {
            QTextStream(stderr) << "no database: " << demo->database->error() << '\n';
            return nullptr;
        }
        db::CreateSchema(demo->database->database(), demo->database->engine());
        db::LoadDeliveredContent(demo->database->database());
        demo->dane = std::make_unique<TDane>(demo->apl, &demo->prompter, demo->registry);
        demo->dane->UseDatabase(demo->database->connectionName(), demo->database->engine());
        // An administrator logged in, as the login leaves it: every control editable.
        demo->dane->User().OrbMain = &demo->apl;
        demo->apl.SetValue(QStringLiteral("UserLevel"), 100);
    }
    demo->apl.SetValue(QStringLiteral("Locale"), locale);
    demo->dane->ApplyDataLabels();
    return demo->dane.get();
}

template <typename List>
QWidget* ListPage(GalleryContext& context) {
    TDane* dane = Demo(context);
    if (!dane) return new QWidget;
    auto* prompter = new widgets::GuiPrompter;
    auto* list = new List(*dane, *prompter);
    QObject::connect(list, &QObject::destroyed, [prompter] { delete prompter; });
    list->OrbMain = &dane->OrbAplMain();
    return list;
}

QWidget* LayerEditorPage(GalleryContext& context) {
    TDane* dane = Demo(context);
    if (!dane) return new QWidget;
    auto& layers = dane->Queries()->Get(QStringLiteral("Q_DBWAR"));
    layers.Open();
    layers.Locate(QStringLiteral("WARSTWA"), QStringLiteral("UTT-KMR-KBZP-B"));
    auto* prompter = new widgets::GuiPrompter;
    auto* editor = new TFEd_DbWar(*dane, *prompter);
    QObject::connect(editor, &QObject::destroyed, [prompter] { delete prompter; });
    editor->OpenEditor(TFOrbEd::ModeEdit, {}, QStringLiteral("WARSTWA"));
    return editor;
}

}  // namespace

VANTORA_GALLERY_PAGE("dictionaries-layers", ListPage<TFLi_DbWar>);
VANTORA_GALLERY_PAGE("dictionaries-layer-editor", LayerEditorPage);
VANTORA_GALLERY_PAGE("dictionaries-states", ListPage<TFLe_DsWarStan>);
VANTORA_GALLERY_PAGE("dictionaries-colours", ListPage<TFLe_DsWarMapKolor>);
VANTORA_GALLERY_PAGE("dictionaries-blocks", ListPage<TFLe_DbBlokOpisowy>);

}  // namespace vantora::gallery
