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

// Columns whose values no two rows may share; where the engine can, also
// not in another case of letters (on MariaDB the tables' collation already
// compares so).
struct UniqueKey {
    const char* name;
    std::span<const char* const> columns;
    bool ignoringCase;

    QString Name() const { return QString::fromLatin1(name); }
};

struct Table {
    const char* name;
    std::span<const Column> columns;
    std::span<const UniqueKey> uniqueKeys = {};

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
// What a table needs besides its CREATE TABLE: the unique keys an engine
// keeps as indexes of their own (PostgreSQL's keys ignoring case, Firebird's).
QStringList CreateIndexStatements(const Table& table, Engine engine);

}  // namespace vantora::db
