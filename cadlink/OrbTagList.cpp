#include "OrbTagList.h"

namespace vantora {

qsizetype TOrbTagList::IndexOf(const QString& name) const {
    const QString prefix = name.toUpper() + '=';
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

void TOrbTagList::SetValue(const QString& name, const QString& value) {
    const qsizetype at = IndexOf(name);
    if (value.isEmpty()) {
        if (at >= 0) lines_.removeAt(at);
        return;
    }
    const QString line = name.toUpper() + '=' + value;
    if (at >= 0)
        lines_[at] = line;
    else
        lines_.append(line);
}

QString TOrbTagList::Value(const QString& name) const {
    const qsizetype at = IndexOf(name);
    return at < 0 ? QString() : lines_[at].mid(name.size() + 1);
}

}  // namespace vantora
