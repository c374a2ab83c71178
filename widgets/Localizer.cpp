/*
 * Holds the current locale, a pluggable text lookup, and a list of registered objects with their
 * retranslate callbacks. SetLocale and Announce run the callbacks, and each entry's destroyed
 * connection removes it once its object dies.
 */
#include "Localizer.h"

namespace vantora::widgets {

Localizer::Localizer(QObject* parent) : QObject(parent) {}

Localizer& Localizer::instance() {
    static Localizer localizer;
    return localizer;
}

QString Localizer::Text(const QString& textId) const {
    if (!lookup_) return textId;
    const QString text = lookup_(textId, locale_);
    // Only a null result falls back to the id, so a lookup may return a deliberately empty text.
    return text.isNull() ? textId : text;
}

void Localizer::SetLocale(int locale) {
    if (locale == locale_) return;
    locale_ = locale;
    Announce();
    emit localeChanged(locale);
}

void Localizer::Announce() {
    // Copy first: a callback may register or unregister windows.
    const QList<Entry> entries = entries_;
    for (const Entry& entry : entries)
        if (entry.window && IsRegistered(entry.window)) entry.retranslate();
}

void Localizer::Register(QObject* window, std::function<void()> retranslate) {
    if (!window) return;
    for (Entry& entry : entries_)
        if (entry.window == window) {
            entry.retranslate = std::move(retranslate);
            return;
        }
    // The destroyed connection is kept so Unregister can cut it.
    Entry entry{window, std::move(retranslate), {}};
    entry.destroyed = connect(window, &QObject::destroyed, this, [this, window] { Unregister(window); });
    entries_.append(std::move(entry));
}

void Localizer::Unregister(QObject* window) {
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].window == window || entries_[i].window.isNull()) {
            disconnect(entries_[i].destroyed);
            entries_.removeAt(i--);
        }
}

bool Localizer::IsRegistered(QObject* window) const {
    for (const Entry& entry : entries_)
        if (entry.window == window && window) return true;
    return false;
}

int Localizer::RegisteredCount() const {
    int count = 0;
    // Counts only entries whose object is still alive.
    for (const Entry& entry : entries_)
        if (entry.window) ++count;
    return count;
}

}  // namespace vantora::widgets
