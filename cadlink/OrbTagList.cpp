#include "OrbTagList.h"

#include <unordered_map>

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

std::vector<int> FirstOfSameName(const QStringList& names, qint64* comparisons) {
    struct Hash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    struct Equal {
        qint64* count;
        bool operator()(const QString& a, const QString& b) const {
            if (count) ++*count;
            return a == b;
        }
    };
    // Simple case folding maps one code unit to one, as the case-insensitive
    // compare does: equal folded texts are the names it takes for the same.
    std::unordered_map<QString, int, Hash, Equal> first(size_t(names.size()), Hash{}, Equal{comparisons});
    std::vector<int> same(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        same[size_t(i)] = first.try_emplace(names[i].toCaseFolded(), int(i)).first->second;
    return same;
}

QStringList TOrbTagList::Lines() const {
    QStringList lines;
    lines.reserve(items_.size());
    for (const auto& [name, value] : items_) lines << name + QLatin1Char('=') + value;
    return lines;
}

}  // namespace vantora
