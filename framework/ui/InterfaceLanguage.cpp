/*
 * Connects the localizer to the locale service once per process, and says which language messages
 * built in code use.
 */
#include "InterfaceLanguage.h"

#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "widgets/Localizer.h"

namespace vantora {

void FollowInterfaceLanguage() {
    static bool following = false;
    // The static flag makes repeat calls return at once, so the lookup and the connection are
    // installed a single time.
    if (following) return;
    following = true;
    widgets::Localizer& localizer = widgets::Localizer::instance();
    localizer.SetLookup([](const QString& id, int locale) { return ResourceStrings::instance().Text(id, locale); });
    LocaleService& service = LocaleService::instance();
    QObject::connect(&service, &LocaleService::localeChanged, &localizer, &widgets::Localizer::SetLocale);
    // The connection covers later changes; this call applies the language already in effect.
    localizer.SetLocale(service.Locale());
}

bool MessagesEnglish(const TOrbAplMain* settings) {
    // Settings, when given, take precedence over the localizer's locale.
    if (settings) return settings->IsEnglish();
    return widgets::Localizer::instance().Locale() == LocaleEnglish;
}

}  // namespace vantora
