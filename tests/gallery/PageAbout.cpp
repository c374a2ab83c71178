// The about box over sample settings.
#include "GalleryPage.h"

#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "framework/ui/OrbToolsAbout.h"

namespace vantora::gallery {

namespace {

// The form keeps only a raw pointer to the settings, so the lambda on destroyed deletes them with
// the form. The values are set before Fill so that Fill can show them, and adjustSize then fits
// the form to what was filled.
QWidget* AboutPage(GalleryContext& context) {
    auto* form = new TF_OrbToolsAbout;
    auto* settings = new TOrbAplMain;  // lives as long as the form
    QObject::connect(form, &QObject::destroyed, [settings] { delete settings; });
    settings->SetValue(QStringLiteral("Locale"), context.english ? LocaleEnglish : LocalePolish);
    settings->SetValue(QStringLiteral("HTTPMain"), QStringLiteral("www.example.pl"));
    settings->SetValue(QStringLiteral("HTTPMainEmail"), QStringLiteral("biuro@example.pl"));
    settings->SetValue(QStringLiteral("HTTPMainPhone"), QStringLiteral("+48 12 345 67 89"));
    settings->SetValue(QStringLiteral("HTTPMainAdress"), QStringLiteral("ul. Długa 1, 30-001 Kraków"));
    form->OrbMain = settings;
    form->Fill();
    form->adjustSize();
    return form;
}

}  // namespace

VANTORA_GALLERY_PAGE("about", AboutPage);

}  // namespace vantora::gallery
