// The update download's progress form part-way through a download.
#include "GalleryPage.h"

#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "framework/ui/OrbAplMainAktualizacjaPobierz.h"

namespace vantora::gallery {

namespace {

QWidget* UpdateDownloadPage(GalleryContext& context) {
    TOrbAplMain settings;
    settings.SetValue(QStringLiteral("Locale"), context.english ? LocaleEnglish : LocalePolish);
    auto* form = new TF_AplMainAktualizacjaPobierz(&settings);
    form->DownloadStatus(context.english ? QStringLiteral("Downloading vantora_setup.deb")
                                         : QStringLiteral("Pobieranie vantora_setup.deb"));
    // 18350080 is 40 percent of 45875200 (17.5 and 43.75 times 1048576).
    form->DownloadProgress(18350080, 45875200);
    // adjustSize resizes the form to its contents, so main skips its 1200 by 800 default.
    form->adjustSize();
    return form;
}

}  // namespace

VANTORA_GALLERY_PAGE("update-download", UpdateDownloadPage);

}  // namespace vantora::gallery
