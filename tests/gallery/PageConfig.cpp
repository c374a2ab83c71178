// The CAD configurator's window for ZwCAD 2019, over hives in a temporary
// folder so that its buttons touch nothing of the user's.

#include "GalleryPage.h"

#include "config/CadConfig.h"
#include "config/TFMain.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "platform/registry/Registry.h"
#include "widgets/GuiPrompter.h"

#include <QTemporaryDir>

namespace vantora::gallery {

namespace {

struct ConfigPageData {
    QTemporaryDir hives;
    std::unique_ptr<CadConfig> config;
    widgets::GuiPrompter prompter;
};

QWidget* ConfigPage(GalleryContext& context) {
    auto* data = new ConfigPageData;
    data->config = std::make_unique<CadConfig>(
        std::make_shared<reg::Registry>(reg::HiveFiles::inFolder(data->hives.path())));
    // The settings' language is the interface language, as after Start.
    data->config->Apl().SetLocale(context.english ? LocaleEnglish : LocalePolish);
    data->config->CadTypeID = 30019;
    data->config->CadName = QStringLiteral("ZwCAD 2019");
    data->config->CadRegistryKey32 = data->config->CadRegistryKey64 =
        QStringLiteral("Software\\ZWSOFT\\ZWCAD\\2019");
    auto* form = new TFMain(*data->config, data->prompter);
    data->prompter.setParent(form);
    QObject::connect(form, &QObject::destroyed, [data] { delete data; });
    return form;
}

}  // namespace

VANTORA_GALLERY_PAGE("config", ConfigPage);

}  // namespace vantora::gallery
