#pragma once

// The windows' localizer: the one place that announces a change of the
// interface language. Windows (or any QObject) register a callback that
// re-reads their captions; a registered object that is destroyed is
// forgotten on its own. Texts come from an injected lookup, so this library
// knows nothing of where the string table lives.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace vantora::widgets {

// The locale identifiers the localizer speaks.
constexpr int kLocalePolish = 1045;
constexpr int kLocaleEnglish = 1033;

class Localizer : public QObject {
    Q_OBJECT
public:
    // text id and locale identifier (1045, 1033, ...) to the text.
    using TextLookup = std::function<QString(const QString& textId, int locale)>;

    explicit Localizer(QObject* parent = nullptr);
    // The application's localizer.
    static Localizer& instance();

    void SetLookup(TextLookup lookup) { lookup_ = std::move(lookup); }
    // The text of an id in the current locale; without a lookup, or when the
    // lookup gives nothing, the id itself.
    QString Text(const QString& textId) const;

    int Locale() const { return locale_; }
    // Puts the locale in force; when it differs from the one in force every
    // registered object re-reads its captions, in registration order.
    void SetLocale(int locale);
    // Re-reads all captions without a change (after new texts were loaded).
    void Announce();

    // Registering an object again replaces its callback, keeping its place.
    void Register(QObject* window, std::function<void()> retranslate);
    void Unregister(QObject* window);
    bool IsRegistered(QObject* window) const;
    int RegisteredCount() const;

signals:
    void localeChanged(int locale);

private:
    struct Entry {
        QPointer<QObject> window;
        std::function<void()> retranslate;
        QMetaObject::Connection destroyed;
    };
    QList<Entry> entries_;
    TextLookup lookup_;
    int locale_ = kLocalePolish;
};

}  // namespace vantora::widgets
