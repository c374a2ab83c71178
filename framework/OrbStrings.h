#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <functional>

namespace vantora {

constexpr int LocalePolish = 1045;
constexpr int LocaleEnglish = 1033;

// The localized string table ("Custom Resource Strings"): named texts with a
// default that the translation resource overrides per locale (sections 1045
// and 1033 of an INI text compiled into the program). Windows re-read their
// captions through the listeners when the locale changes.
class ResourceStrings {
public:
    static ResourceStrings& instance();

    // Registers names with their default texts; later registrations of a name
    // replace the default.
    void Register(const QString& name, const QString& defaultText);
    // Adds translations from INI text (merging over earlier ones).
    void LoadTranslations(const QByteArray& iniText);

    int Locale() const { return locale_; }
    // Sets the locale (1033 English, anything else Polish) and tells the
    // listeners when it changed.
    void SetLocale(int locale);

    // The text of a name in the current locale, or in the given one; an
    // unregistered name gives the name itself.
    QString Text(const QString& name) const { return Text(name, locale_); }
    QString Text(const QString& name, int locale) const;
    bool Contains(const QString& name) const { return defaults_.contains(name); }

    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);

private:
    ResourceStrings();
    QHash<QString, QString> defaults_;
    QHash<int, QHash<QString, QString>> translations_;
    QMap<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    int locale_ = LocalePolish;
};

// Shorthand for ResourceStrings::instance().Text(name).
QString orbStr(const QString& name);

}  // namespace vantora
