#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace vantora {

constexpr int LocalePolish = 1045;
constexpr int LocaleEnglish = 1033;

// The localized string table ("Custom Resource Strings"): named texts with a
// default that the translation resource overrides per locale (sections 1045
// and 1033 of an INI text compiled into the program). Its locale is the
// locale service's; windows hear of a change from that service.
class ResourceStrings {
public:
    static ResourceStrings& instance();

    // Registers names with their default texts; later registrations of a name
    // replace the default.
    void Register(const QString& name, const QString& defaultText);
    // Adds translations from INI text (merging over earlier ones).
    void LoadTranslations(const QByteArray& iniText);

    // The locale in force; the locale service sets it.
    int Locale() const { return locale_; }

    // The text of a name in the current locale, or in the given one; an
    // unregistered name gives the name itself.
    QString Text(const QString& name) const { return Text(name, locale_); }
    QString Text(const QString& name, int locale) const;
    bool Contains(const QString& name) const { return defaults_.contains(name); }
    // The translation resource's text of a name in one locale, if it has one.
    std::optional<QString> Translation(const QString& name, int locale) const;

private:
    friend class LocaleService;
    ResourceStrings();
    // 1033 English, anything else Polish.
    void SetLocale(int locale);
    QHash<QString, QString> defaults_;
    QHash<int, QHash<QString, QString>> translations_;
    int locale_ = LocalePolish;
};

// Shorthand for ResourceStrings::instance().Text(name).
QString orbStr(const QString& name);

// A text every user sees in both languages: a name in the string table with
// its Polish and English texts. The translation resource may override either;
// otherwise the pair given here is the text. Cheap to copy, safe as a static.
class BiText {
public:
    BiText() = default;
    // name: the string-table row; without one the pair alone decides.
    BiText(const char* name, const char* polish, const char* english);
    // A pair made at run time (texts with arguments filled in).
    BiText(const QString& polish, const QString& english);

    // In the table's current locale, or in the given one.
    QString Text() const;
    QString Text(int locale) const;
    QString Text(bool english) const { return Text(english ? LocaleEnglish : LocalePolish); }
    QString Polish() const { return polish_; }
    QString English() const { return english_; }
    const QString& Name() const { return name_; }

    // Both texts, as the table gives them, with the same %1.. arguments
    // filled in; the result is a pair of its own.
    template <typename... Args>
    BiText arg(const Args&... args) const {
        return BiText(Text(LocalePolish).arg(args...), Text(LocaleEnglish).arg(args...), QString());
    }
    BiText operator+(const QString& tail) const {
        return BiText(Text(LocalePolish) + tail, Text(LocaleEnglish) + tail, QString());
    }
    BiText operator+(const BiText& tail) const {
        return BiText(Text(LocalePolish) + tail.Text(LocalePolish), Text(LocaleEnglish) + tail.Text(LocaleEnglish),
                      QString());
    }

private:
    BiText(QString polish, QString english, QString name)
        : name_(std::move(name)), polish_(std::move(polish)), english_(std::move(english)) {}
    QString name_, polish_, english_;
};

}  // namespace vantora
