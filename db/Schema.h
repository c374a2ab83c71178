#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace vantora::db {

// The database engines the configuration database can live in.
enum class Engine { Firebird, SQLite, PostgreSQL, MariaDB };

QString EngineName(Engine engine);

// Column kinds of the configuration tables. Code is a fixed five-character
// text that readers take without its trailing blanks; Guid is the 38-character
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" key text.
enum class ColumnType { Text, Code, Guid, Int, Int64, Bool, LongText };

inline constexpr int kCodeLength = 5;
inline constexpr int kGuidLength = 38;

struct Column {
    const char* name;
    ColumnType type;
    int size;  // characters for Text, Code and Guid; 0 otherwise
    bool required;
    bool key;

    QString Name() const { return QString::fromLatin1(name); }
};

struct Table {
    const char* name;
    std::span<const Column> columns;

    QString Name() const { return QString::fromLatin1(name); }
    const Column* FindColumn(QStringView columnName) const;  // ignoring case
    QStringList ColumnNames() const;
    QStringList KeyColumnNames() const;
};

// Every table of the configuration database, in creation order.
std::span<const Table> SchemaTables();
// The table of that name (ignoring case), or null.
const Table* FindTable(QStringView tableName);

// The column's type as the engine spells it in a CREATE TABLE.
QString ColumnTypeSql(const Column& column, Engine engine);
// One CREATE TABLE statement per table, in creation order.
QStringList CreateTableStatements(Engine engine);
QString CreateTableStatement(const Table& table, Engine engine);

}  // namespace vantora::db
