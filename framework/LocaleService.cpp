/*
 * Holds the interface language for the whole process: SetLocale normalizes the code, rebuilds the
 * number locale, makes it the default QLocale, passes the code to the string table and signals
 * only when the code changed.
 */
#include "LocaleService.h"

namespace vantora {

LocaleService::LocaleService() {
    SetLocale(LocalePolish);
}

LocaleService& LocaleService::instance() {
    static LocaleService service;
    return service;
}

void LocaleService::SetLocale(int locale) {
    const int normalized = Normalize(locale);
    const bool changed = normalized != locale_;
    locale_ = normalized;
    numbers_ = normalized == LocaleEnglish ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : QLocale(QLocale::Polish, QLocale::Poland);
    numbers_.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    // Field display texts and every other QLocale() follow the service, even
    // when something set another default meanwhile.
    QLocale::setDefault(numbers_);
    ResourceStrings::instance().SetLocale(normalized);
    if (changed) emit localeChanged(normalized);
}

QString LocaleService::NumberText(double value) const {
    // Gives up to 15 significant digits in C-locale form, so the only separator to swap is '.';
    // e.g. 2.5 becomes "2,5" under Polish.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), DecimalSeparator());
    return text;
}


}  // namespace vantora
