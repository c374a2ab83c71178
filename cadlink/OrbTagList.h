#pragma once

#include <QString>
#include <QStringList>

namespace vantora {

// NAME=value lines handed to the CAD link's event handlers: names are kept
// upper-cased, looked up without regard to case, and an empty value is no
// line at all.
class TOrbTagList {
public:
    void SetValue(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    bool IsEmpty() const { return lines_.isEmpty(); }
    int Count() const { return int(lines_.size()); }
    const QStringList& Lines() const { return lines_; }

private:
    qsizetype IndexOf(const QString& name) const;
    QStringList lines_;
};

}  // namespace vantora
