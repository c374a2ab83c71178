#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace vantora {

// NAME=value lines handed to the CAD link's event handlers: names are kept
// upper-cased, looked up without regard to case, and an empty value is no
// line at all.
class TOrbTagList {
public:
    void SetValue(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    bool IsEmpty() const { return items_.isEmpty(); }
    int Count() const { return int(items_.size()); }
    // The i-th line's name and value, in the order the lines were added.
    const QString& Name(int i) const { return items_[i].first; }
    const QString& ValueAt(int i) const { return items_[i].second; }
    // For a reader that applied the rules above itself: appends a line
    // without looking for its name (upper case, not yet in the list; the
    // value not empty).
    void AppendDistinct(const QString& upperName, const QString& value) { items_.append({upperName, value}); }
    void Reserve(int n) { items_.reserve(n); }
    // A name as the list keeps it.
    static QString UpperName(const QString& name);
    // The lines as NAME=value texts.
    QStringList Lines() const;

private:
    qsizetype IndexOf(const QString& name) const;
    // Kept apart so that a lookup builds no text; a block has a handful of tags.
    QList<QPair<QString, QString>> items_;
};

// For each of names, the index of the first of them equal to it without
// regard to case. Through a hash of the case-folded names, so a chunk of many
// distinct tags costs no more than its length; comparisons, when given,
// counts the texts compared.
std::vector<int> FirstOfSameName(const QStringList& names, qint64* comparisons = nullptr);

}  // namespace vantora
