/*
 * A singleton built on first use holds named texts: each has a default, registered from the
 * framework rows below, and may have per-locale translations read from the compiled-in INI
 * resource. Text() tries the locale's translation, then the default, then the name itself. BiText
 * asks the table only for a translation of its row and otherwise keeps its own Polish or English
 * text.
 */
#include "OrbStrings.h"

#include "platform/system/IniFile.h"

#include <QFile>

// Q_INIT_RESOURCE has to be called outside any namespace, so this file-level helper runs it before
// the constructor opens strings.ini.
static void initFrameworkResources() {
    Q_INIT_RESOURCE(framework);
}

namespace vantora {

namespace {
// Framework rows of the table with their default texts.
const struct {
    const char* name;
    const char* text;
} kFrameworkDefaults[] = {
    {"orbSEDSave", "Zapisz"},
    {"orbSEDCancel", "Porzuć"},
    {"orbSLIClose", "Zamknij"},
    {"orbSLISelect", "Wybierz"},
    {"orbSLIReport", "Drukuj"},
    {"orbSLIExport", "Eksport do pliku XLS"},
    {"orbSLiExpand", "Rozwiń"},
    {"orbSLiCollapse", "Zwiń"},
    {"orbSLiRefreshView", "Przywróć widok fabryczny"},
    {"orbSButtonCancel", "Cancel"},
    {"orbSButtonClose", "Close"},
    {"orbSButtonEnd", "Close"},
    {"orbSConfigurationCAD", "Configuration"},
    {"orbSFor", " for "},
    {"dxSBAR_DELETERECORD", "Do you want to delete the current record"},
    {"SMsgDlgConfirm", "Question"},
    {"SMsgDlgInformation", "Information"},
};
}  // namespace

ResourceStrings::ResourceStrings() {
    initFrameworkResources();
    for (const auto& row : kFrameworkDefaults)
        Register(QString::fromUtf8(row.name), QString::fromUtf8(row.text));
    QFile file(QStringLiteral(":/vantora/framework/strings.ini"));
    // Without the resource only the defaults above are in force.
    if (file.open(QIODevice::ReadOnly)) LoadTranslations(file.readAll());
}

ResourceStrings& ResourceStrings::instance() {
    // A function-local static, so it is built on the first call and only once.
    static ResourceStrings strings;
    return strings;
}

void ResourceStrings::Register(const QString& name, const QString& defaultText) {
    defaults_.insert(name, defaultText);
}

void ResourceStrings::LoadTranslations(const QByteArray& iniText) {
    const auto ini = sys::IniFile::parse(iniText, true);
    // Only sections 1045 and 1033 are read; other sections are ignored. insert() replaces an
    // existing key, so a later load wins over an earlier one.
    for (int locale : {LocalePolish, LocaleEnglish}) {
        const QString section = QString::number(locale);
        for (const QString& key : ini.keys(section))
            translations_[locale].insert(key, *ini.value(section, key));
    }
}

void ResourceStrings::SetLocale(int locale) {
    // Any locale other than 1033 becomes Polish; for example, 1031 gives 1045.
    locale_ = locale == LocaleEnglish ? LocaleEnglish : LocalePolish;
}

QString ResourceStrings::Text(const QString& name, int locale) const {
    const auto table = translations_.constFind(locale);
    if (table != translations_.constEnd()) {
        const auto text = table->constFind(name);
        if (text != table->constEnd()) return *text;
    }
    // Example: with no translation, "orbSLIClose" gives its default, and an unregistered "xyz"
    // gives "xyz".
    return defaults_.value(name, name);
}

QString orbStr(const QString& name) {
    return ResourceStrings::instance().Text(name);
}

// Unlike Text(), defaults are ignored: the result is empty unless the translation resource has
// this row for that locale.
std::optional<QString> ResourceStrings::Translation(const QString& name, int locale) const {
    const auto table = translations_.constFind(locale);
    if (table == translations_.constEnd()) return std::nullopt;
    const auto text = table->constFind(name);
    if (text == table->constEnd()) return std::nullopt;
    return *text;
}

BiText::BiText(const char* name, const char* polish, const char* english)
    : name_(QString::fromUtf8(name)), polish_(QString::fromUtf8(polish)), english_(QString::fromUtf8(english)) {}

BiText::BiText(const QString& polish, const QString& english) : polish_(polish), english_(english) {}

QString BiText::Text() const {
    return Text(ResourceStrings::instance().Locale());
}

QString BiText::Text(int locale) const {
    const bool english = locale == LocaleEnglish;
    // Pairs without a name, such as those made at run time or with nullptr, never consult the
    // table.
    if (!name_.isEmpty())
        if (auto text = ResourceStrings::instance().Translation(name_, english ? LocaleEnglish : LocalePolish))
            return *text;
    return english ? english_ : polish_;
}

}  // namespace vantora
