#pragma once

#include "db/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantora::db {

// One column of a read statement's result, typed after the table column it
// comes from (Code stays a fixed five-character text, and so on).
//
// Engines report result names differently: Firebird upper-cases unquoted
// names, PostgreSQL lower-cases them, MariaDB and SQLite give them as written.
// The names here are the ones to look for ignoring case; every engine returns
// them in one case or the other.
struct ResultColumn {
    QString name;
    ColumnType type;
    int size;  // characters for textual columns, 0 otherwise
};

// A read statement kept in parts so that a caller can narrow it to one row.
// Each part is the text after its keyword; where and orderBy may be empty.
struct SelectParts {
    QString columns;
    QString from;
    QString where;
    QString orderBy;

    // The whole statement; a non-empty restriction is ANDed to the condition.
    QString Sql(const QString& restriction = {}) const;
};

// The statements of one data set, in one engine's SQL. Parameters are named
// ":NAME"; the edit statements take every column of the table by its name and
// the row's former key as ":OLD_<key>" (DS_REPORTTEMPLATE: by ":ID").
struct DataSetStatements {
    QString name;               // "Q_DBWAR", "Q_DsUsers", ...
    QString table;              // the table edits go to; empty when read-only
    QStringList keyColumns;     // its key columns
    QString keyExpression;      // the key as the read statement qualifies it
    QStringList parameters;     // the read statement's own parameters, if any
    QList<ResultColumn> fields;
    SelectParts select;
    QString refresh;            // re-read of one row by the key's own name
    QString insert;
    QString update;
    QString remove;

    bool ReadOnly() const { return table.isEmpty(); }
    const ResultColumn* FindField(QStringView fieldName) const;  // ignoring case
};

// Every data set's statements for the engine.
const QList<DataSetStatements>& DataSets(Engine engine);
// The data set of that name (ignoring case), or null.
const DataSetStatements* FindDataSet(Engine engine, QStringView name);

}  // namespace vantora::db
