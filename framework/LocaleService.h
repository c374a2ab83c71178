#pragma once

// The one place that knows the interface language: the `Locale` setting,
// number text in both directions (NumberText out; the decimal separator the
// inventory reads with), display formats (the default QLocale that field
// display texts use) and the change signal that windows listen to.

#include "framework/OrbStrings.h"

#include <QLocale>
#include <QObject>


namespace vantora {

class TOrbAplMain;

// The name of the interface language in the settings.
inline const QString kLocaleSetting = QStringLiteral("Locale");

class LocaleService : public QObject {
    Q_OBJECT
public:
    static LocaleService& instance();

    int Locale() const { return locale_; }
    bool IsEnglish() const { return locale_ == LocaleEnglish; }
    // 1033 is English; anything else is Polish.
    static int Normalize(int locale) { return locale == LocaleEnglish ? LocaleEnglish : LocalePolish; }

    // Makes the locale the one in force: the default QLocale (numbers never
    // grouped, in either direction), the string table, then the listeners.
    void SetLocale(int locale);

    // The number locale in force.
    QLocale Numbers() const { return numbers_; }
    // ',' Polish, '.' English.
    QChar DecimalSeparator() const { return IsEnglish() ? QLatin1Char('.') : QLatin1Char(','); }
    // A number as the drawing and the files carry it: the shortest exact
    // form of up to 15 digits, with the locale's separator.
    QString NumberText(double value) const;

signals:
    void localeChanged(int locale);

private:
    LocaleService();
    int locale_ = 0;
    QLocale numbers_;
};

}  // namespace vantora
