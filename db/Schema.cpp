/*
 * Describes the configuration database's tables as constant column arrays and turns them into each
 * engine's SQL. Small constexpr helpers set a column's required and key flags, and kTables puts
 * the tables in creation order for SchemaTables and FindTable. CreateTableStatement writes the
 * columns, a primary key over the key columns and the unique keys that the engine keeps as
 * constraints. The keys that keyIsIndex picks come only from CreateIndexStatements, so a table is
 * complete only with both. Column types, SQLite's checks and the collations differ per engine.
 */
#include "db/Schema.h"

#include <array>

namespace vantora::db {

namespace {

using T = ColumnType;

// A key column is both required and key. A table's primary key is every column made with key(), in
// declaration order.
constexpr Column key(const char* name, ColumnType type, int size = 0) {
    return {name, type, size, true, true};
}
// NOT NULL without being part of the primary key.
constexpr Column required(const char* name, ColumnType type, int size = 0) {
    return {name, type, size, true, false};
}
// The helpers below all make nullable, non-key columns. Code and Guid take their fixed widths, and
// plain() leaves the size at 0 for the non-textual types.
constexpr Column text(const char* name, int size) {
    return {name, T::Text, size, false, false};
}
constexpr Column code(const char* name) {
    return {name, T::Code, kCodeLength, false, false};
}
constexpr Column guid(const char* name) {
    return {name, T::Guid, kGuidLength, false, false};
}
constexpr Column plain(const char* name, ColumnType type) {
    return {name, type, 0, false, false};
}

// The six Code columns hold IDCH codes of the dictionary tables. KOLORWIN, MAPLINETYPEID and
// BLOKOPISID are matched to DS_WARMAPKOLOR, DS_WARMAPLINETYPE and DB_BLOKIOPISY by the joins of
// the statements. No foreign keys are declared.
constexpr std::array kWar = {
    key("WARSTWA", T::Text, 255),
    text("NAZWA", 255),
    code("WARGRUPAID"),
    code("WARTYPID"),
    code("WARELEMENTSIECIID"),
    code("WARPOLOZENIEID"),
    code("WARSTANID"),
    code("WARELEMENTRYSUNKUID"),
    text("DODATEK", 120),
    plain("KOLORWIN", T::Int64),
    guid("MAPLINETYPEID"),
    guid("BLOKOPISID"),
    text("UWAGI", 2000),
};

constexpr std::array kBlokiOpisy = {
    key("ID", T::Guid, kGuidLength),
    required("NAZWA", T::Text, 255),
    text("OPIS", 255),
    text("OPISEN", 255),
    text("ATRYBUTDLUGOSCI", 255),
    text("ATRYBUTKEY", 255),
    text("TABELADANYCH", 255),
};

// The six layer dictionaries share one shape.
constexpr std::array kDictionary = {
    key("IDCH", T::Code, kCodeLength),
    text("NAZWA", 255),
    text("NAZWAEN", 255),
};

// One row per Windows colour value, each mapped to a required KOLORACAD.
constexpr std::array kMapKolor = {
    key("KOLORWIN", T::Int64),
    required("KOLORACAD", T::Int64),
};

constexpr std::array kMapLineType = {
    key("ID", T::Guid, kGuidLength),
    text("NAZWA", 255),
    text("NAZWAEN", 255),
    text("NAZWA_A", 120),
};

// Provinces, counties and communes in one table; only communes have TYP_ID.
constexpr std::array kTeryt = {
    key("ID", T::Text, 10),
    text("NAZWA", 50),
    text("NAZWADOD", 50),
    text("WOJEWODZTWO_IDT", 4),
    text("POWIAT_IDT", 4),
    plain("TYP_ID", T::Int),
};

constexpr std::array kUsers = {
    key("ID", T::Guid, kGuidLength),
    text("USERLNAME", 50),
    text("USERFNAME", 50),
    plain("ISACTIVE", T::Bool),
    text("USEREMAILADRESS", 50),
    text("USEREMAILLOGIN", 50),
    text("USEREMAILPASSWORD", 50),
    text("USEREMAILSERVERSMTP", 255),
    plain("USEREMAILPORTSMTP", T::Int),
    text("USERPHONE", 15),
    text("USERPHONEMOBILE", 15),
    text("USERLOGIN", 50),
    text("USERPASSWD", 50),
    text("USERSN", 120),
    plain("USERLEVEL", T::Int),
    plain("USERCANPRINT", T::Bool),
    plain("USERCANEXPORT", T::Bool),
    text("USERLIVEID", 120),
    text("USERGOOGLEID", 120),
    text("USERFBID", 120),
    text("USERTWITTERID", 120),
    text("USERCOMPANYNAME", 255),
};

constexpr std::array kHints = {
    key("ID", T::Guid, kGuidLength),
    text("FORM", 120),
    text("COMPONENT", 120),
    text("COMMAND", 120),
    text("HINT", 255),
    text("TIP", 4000),
    text("COMMANDHELP", 4000),
    plain("LOCALE", T::Int),
};

// One hint per form, component and locale: programs that register the
// same hint at once leave one row.
constexpr std::array kHintsKeyColumns = {"FORM", "COMPONENT", "LOCALE"};
// The true sets ignoringCase, so the key is compared without regard to letter case where the
// engine allows.
constexpr std::array kHintsKeys = {UniqueKey{"UQ_DS_HINTS", kHintsKeyColumns, true}};

constexpr std::array kFieldsLabels = {
    key("FIELD", T::Text, 50),
    text("LABEL", 255),
    text("LABELEN", 255),
    plain("ISTRANSLATE", T::Bool),
};

// TEMPLATE is the only LongText column: a text BLOB on Firebird, LONGTEXT on MariaDB and TEXT
// elsewhere.
constexpr std::array kReportTemplate = {
    key("ID", T::Guid, kGuidLength),
    text("OPIS", 255),
    plain("TYP", T::Int),
    plain("TEMPLATE", T::LongText),
    plain("ISSYSTEM", T::Bool),
};

// Facts about the database itself, one row each (the mark of a finished
// creation among them).
constexpr std::array kDbState = {
    key("KLUCZ", T::Text, 40),
    text("WARTOSC", 255),
};

// Creation order, which SchemaTables and CreateTableStatements keep. The six dictionaries share
// one column span, and DS_HINTS is the only table with a unique key. Every table has at least one
// key column, which the PRIMARY KEY clause needs.
const std::array kTables = {
    Table{"DB_WAR", kWar},
    Table{"DB_BLOKIOPISY", kBlokiOpisy},
    Table{"DS_WARGRUPA", kDictionary},
    Table{"DS_WARTYP", kDictionary},
    Table{"DS_WARELEMENTSIECI", kDictionary},
    Table{"DS_WARPOLOZENIE", kDictionary},
    Table{"DS_WARSTAN", kDictionary},
    Table{"DS_WARELEMENTRYSUNKU", kDictionary},
    Table{"DS_WARMAPKOLOR", kMapKolor},
    Table{"DS_WARMAPLINETYPE", kMapLineType},
    Table{"DB_TERYTT", kTeryt},
    Table{"DS_USERS", kUsers},
    Table{"DS_HINTS", kHints, kHintsKeys},
    Table{"DS_FIELDSLABELS", kFieldsLabels},
    Table{"DS_REPORTTEMPLATE", kReportTemplate},
    Table{"DS_STANBAZY", kDbState},
};

// The types that carry a character size. Only these get a length check and NOCASE.
bool isTextual(ColumnType type) {
    return type == T::Text || type == T::Code || type == T::Guid;
}

// SQLite keeps whatever it is given; the checks hold it to the widths and
// truth values the other engines enforce by type.
QString sqliteCheck(const Column& c) {
    const QString name = c.Name();
    // For example, WARSTWA gives " CHECK (length(WARSTWA) <= 255)". A NULL makes a CHECK unknown,
    // which SQL lets pass, so nullable columns stay nullable.
    if (isTextual(c.type))
        return QStringLiteral(" CHECK (length(%1) <= %2)").arg(name).arg(c.size);
    if (c.type == T::Bool) return QStringLiteral(" CHECK (%1 IN (0, 1))").arg(name);
    // The bounds of a signed 32-bit integer, since an SQLite INTEGER holds 64 bits. Int64 and
    // LongText get no check.
    if (c.type == T::Int)
        return QStringLiteral(" CHECK (%1 BETWEEN -2147483648 AND 2147483647)").arg(name);
    return {};
}

bool isTextColumn(const Table& table, const char* name) {
    // A name that is not in the table counts as non-text.
    const Column* c = table.FindColumn(QString::fromLatin1(name));
    return c && isTextual(c->type);
}

// Whether a unique key is an index of its own rather than a constraint of
// the CREATE TABLE: on PostgreSQL to compare upper-cased text; on Firebird
// always, since its constraint holds rows null in some of the key's columns
// to the key too, while an index on one computed value (null when any column
// is) leaves them free as the other engines do.
bool keyIsIndex(const UniqueKey& key, Engine engine) {
    // For DS_HINTS (ignoringCase true), Firebird and PostgreSQL get an index, while SQLite and
    // MariaDB get a UNIQUE constraint.
    return engine == Engine::Firebird || (engine == Engine::PostgreSQL && key.ignoringCase);
}

}  // namespace

QString EngineName(Engine engine) {
    switch (engine) {
        case Engine::Firebird: return QStringLiteral("Firebird");
        case Engine::SQLite: return QStringLiteral("SQLite");
        case Engine::PostgreSQL: return QStringLiteral("PostgreSQL");
        case Engine::MariaDB: return QStringLiteral("MariaDB");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

const Column* Table::FindColumn(QStringView columnName) const {
    // A linear search ignoring case that returns the first match, or null.
    for (const Column& c : columns)
        if (columnName.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QStringList Table::ColumnNames() const {
    QStringList names;
    for (const Column& c : columns) names << c.Name();
    return names;
}

QStringList Table::KeyColumnNames() const {
    QStringList names;
    // Declaration order, so a composite key keeps the order of its columns.
    for (const Column& c : columns)
        if (c.key) names << c.Name();
    return names;
}

std::span<const Table> SchemaTables() {
    return kTables;
}

const Table* FindTable(QStringView tableName) {
    for (const Table& t : kTables)
        if (tableName.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

QString ColumnTypeSql(const Column& column, Engine engine) {
    // Used only by the textual types; it is 0 for the others.
    const int n = column.size;
    switch (column.type) {
        case T::Text:
        case T::Guid:
            if (engine == Engine::Firebird)
                return QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(n);
            return QStringLiteral("VARCHAR(%1)").arg(n);
        case T::Code:
            if (engine == Engine::Firebird)
                return QStringLiteral("CHAR(%1) CHARACTER SET UTF8").arg(n);
            // Blank-padded comparison as in the engines with a real CHAR type.
            if (engine == Engine::SQLite) return QStringLiteral("CHAR(%1) COLLATE RTRIM").arg(n);
            return QStringLiteral("CHAR(%1)").arg(n);
        case T::Int:
            return QStringLiteral("INTEGER");
        case T::Int64:
            return QStringLiteral("BIGINT");
        case T::Bool:
            // MariaDB has no real BOOLEAN type; TINYINT(1) is its usual spelling.
            return engine == Engine::MariaDB ? QStringLiteral("TINYINT(1)")
                                             : QStringLiteral("BOOLEAN");
        case T::LongText:
            // Every engine returns here, so the empty result below is reached only for values
            // outside the enums.
            switch (engine) {
                case Engine::Firebird: return QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET UTF8");
                case Engine::MariaDB: return QStringLiteral("LONGTEXT");
                case Engine::SQLite:
                case Engine::PostgreSQL: return QStringLiteral("TEXT");
            }
    }
    return {};
}

QString CreateTableStatement(const Table& table, Engine engine) {
    QStringList lines;
    for (const Column& c : table.columns) {
        // On SQLite, for example, "  FORM VARCHAR(120) CHECK (length(FORM) <= 120)".
        QString line = QStringLiteral("  %1 %2").arg(c.Name(), ColumnTypeSql(c, engine));
        // SQLite lets most PRIMARY KEY columns hold NULL unless NOT NULL is written, so key
        // columns get it as well.
        if (c.required || c.key) line += QStringLiteral(" NOT NULL");
        if (engine == Engine::SQLite) line += sqliteCheck(c);
        lines << line;
    }
    // Named PK_<table>, for example "CONSTRAINT PK_DS_HINTS PRIMARY KEY (ID)".
    lines << QStringLiteral("  CONSTRAINT PK_%1 PRIMARY KEY (%2)")
                 .arg(table.Name(), table.KeyColumnNames().join(QStringLiteral(", ")));
    for (const UniqueKey& key : table.uniqueKeys) {
        // These keys come from CreateIndexStatements instead, so no key is made twice.
        if (keyIsIndex(key, engine)) continue;
        QStringList columns;
        for (const char* name : key.columns) {
            QString column = QString::fromLatin1(name);
            // On SQLite DS_HINTS gives "UNIQUE (FORM COLLATE NOCASE, COMPONENT COLLATE NOCASE,
            // LOCALE)": LOCALE is an Int and stays plain.
            if (engine == Engine::SQLite && key.ignoringCase && isTextColumn(table, name))
                column += QStringLiteral(" COLLATE NOCASE");
            columns << column;
        }
        lines << QStringLiteral("  CONSTRAINT %1 UNIQUE (%2)").arg(key.Name(), columns.join(QStringLiteral(", ")));
    }
    QString sql = QStringLiteral("CREATE TABLE %1 (\n%2\n)")
                      .arg(table.Name(), lines.join(QStringLiteral(",\n")));
    // Not a _bin collation: the driver hands columns of those out as bytes.
    // The DYNAMIC row format keeps a 255-character utf8mb4 key within the
    // index length limit.
    if (engine == Engine::MariaDB)
        sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci "
                              "ROW_FORMAT=DYNAMIC");
    return sql;
}

QStringList CreateIndexStatements(const Table& table, Engine engine) {
    QStringList statements;
    for (const UniqueKey& key : table.uniqueKeys) {
        // Exactly the keys that CreateTableStatement skipped.
        if (!keyIsIndex(key, engine)) continue;
        QStringList parts;
        for (const char* name : key.columns) {
            const QString column = QString::fromLatin1(name);
            // Firebird casts numbers so that they can be joined to the text. Twenty characters fit
            // any 64-bit integer, for example "-9223372036854775808".
            if (!isTextColumn(table, name))
                parts << (engine == Engine::Firebird ? QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(column) : column);
            else
                parts << (key.ignoringCase ? QStringLiteral("UPPER(%1)").arg(column) : column);
        }
        // For example, "CREATE UNIQUE INDEX UQ_DS_HINTS ON DS_HINTS (UPPER(FORM),
        // UPPER(COMPONENT), LOCALE)".
        if (engine == Engine::PostgreSQL) {
            statements << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                              .arg(key.Name(), table.Name(), parts.join(QStringLiteral(", ")));
            continue;
        }
        // Firebird: every value after its length, so that no two keys make
        // the same text.
        QStringList encoded;
        // FORM "ab", COMPONENT "c" and LOCALE 1 give "2:AB1:C1:1". Joining with a NULL makes the
        // whole value NULL.
        for (const QString& part : parts) encoded << QStringLiteral("CHAR_LENGTH(%1) || ':' || %1").arg(part);
        statements << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 COMPUTED BY (%3)")
                          .arg(key.Name(), table.Name(), encoded.join(QStringLiteral(" || ")));
    }
    return statements;
}

QStringList CreateTableStatements(Engine engine) {
    QStringList statements;
    // Only the tables: the indexes for Firebird and PostgreSQL come from CreateIndexStatements per
    // table.
    for (const Table& t : kTables) statements << CreateTableStatement(t, engine);
    return statements;
}

}  // namespace vantora::db
