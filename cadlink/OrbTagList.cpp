#include "OrbTagList.h"

namespace vantora {

// The name in upper case, without a copy when it is upper case already (the
// link's tags are).
QString TOrbTagList::UpperName(const QString& name) {
    for (const QChar c : name)
        if (c != c.toUpper()) return name.toUpper();
    return name;
}

qsizetype TOrbTagList::IndexOf(const QString& name) const {
    // Names equal without regard to case have the same length (one-to-one
    // case folding); the length check spares most comparisons.
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i].first.size() == name.size() && items_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TOrbTagList::SetValue(const QString& name, const QString& value) {
    const qsizetype at = IndexOf(name);
    if (value.isEmpty()) {
        if (at >= 0) items_.removeAt(at);
        return;
    }
    if (at >= 0)
        items_[at].second = value;
    else
        items_.append({UpperName(name), value});
}

QString TOrbTagList::Value(const QString& name) const {
    const qsizetype at = IndexOf(name);
    return at < 0 ? QString() : items_[at].second;
}

QStringList TOrbTagList::Lines() const {
    QStringList lines;
    lines.reserve(items_.size());
    for (const auto& [name, value] : items_) lines << name + QLatin1Char('=') + value;
    return lines;
}

}  // namespace vantora
