#pragma once

#include <QString>
#include <QStringList>

namespace vantora::data {

// A statement with its ":NAME" parameters turned into positional "?" marks,
// which every Qt driver binds the same way, and the names in order of use (a
// name used twice appears twice). Quoted text, quoted names, comments and
// "::" casts are left alone.
struct PositionalSql {
    QString text;
    QStringList params;
};
PositionalSql ToPositional(const QString& sql);

// A select kept in parts so that a condition can be added to its WHERE.
// where, groupBy and orderBy are without their keywords; groupBy carries any
// HAVING, orderBy anything after ORDER BY (a LIMIT there stays last). A LIMIT
// without ORDER BY is not told apart from the WHERE. A select with a top-level UNION, INTERSECT or EXCEPT stays whole in
// selectFrom and is marked compound.
struct SelectParts {
    QString selectFrom;
    QString where;
    QString groupBy;
    QString orderBy;
    bool compound = false;
};
SelectParts SplitSelect(const QString& sql);
QString JoinSelect(const SelectParts& parts);

// True for a column name that may be put into statement text: dotted parts,
// each a plain identifier or a double-quoted or bracketed name.
bool IsQualifiedColumn(const QString& text);

}  // namespace vantora::data
