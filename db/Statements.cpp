/*
 * Builds, for each engine, the named statement sets that data sets run against the configuration
 * tables: a select split into parts, a refresh, insert, update and delete, the parameters and the
 * result fields. Builder gathers select columns with their field descriptions, and from, join,
 * where and order parts. edits() derives the change statements from a table's schema, and done()
 * assembles the column list and the refresh. So from() must precede leftJoin(), and key() must
 * precede edits() when the key differs. build() makes a whole list per engine, and DataSets caches
 * the four lists on first use. A table or column missing from the schema throws std::logic_error.
 */
#include "db/Statements.h"

#include <array>
#include <stdexcept>

namespace vantora::db {

namespace {

// On SQLite, {"TRIM(x)", "'0000_0'"} gives "TRIM(x) || '0000_0'"; on MariaDB it gives
// "CONCAT(TRIM(x), '0000_0')".
QString concat(Engine engine, const QStringList& parts) {
    // MariaDB's || is OR unless the session sets PIPES_AS_CONCAT.
    if (engine == Engine::MariaDB)
        return QStringLiteral("CONCAT(%1)").arg(parts.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(" || "));
}

// The first seven characters of a layer name: the file a layer exports to.
QString layerPrefix(Engine engine, const QString& expression) {
    // On Firebird, for example, "SUBSTRING(DB_WAR.WARSTWA FROM 1 FOR 7)".
    switch (engine) {
        case Engine::Firebird: return QStringLiteral("SUBSTRING(%1 FROM 1 FOR 7)").arg(expression);
        case Engine::MariaDB: return QStringLiteral("SUBSTRING(%1, 1, 7)").arg(expression);
        case Engine::SQLite:
        case Engine::PostgreSQL: return QStringLiteral("SUBSTR(%1, 1, 7)").arg(expression);
    }
    return {};
}

const Table& table(const char* name) {
    const Table* t = FindTable(QString::fromLatin1(name));
    // Names in this file must exist in the schema; otherwise building the statement lists throws
    // on first use.
    if (!t) throw std::logic_error(std::string("no table ") + name);
    return *t;
}

// How the update and delete statements find their row.
enum class KeyParameter { Old, Current };

// Collects one data set. The select columns in columns_ and ds_.fields grow in step, so the field
// descriptions follow the select list's order.
class Builder {
public:
    explicit Builder(const QString& name) { ds_.name = name; }

    // A table column, as "QUALIFIER.COLUMN AS ALIAS".
    Builder& field(const char* tableName, const char* column, const char* alias = nullptr,
                   const char* qualifier = nullptr) {
        // The schema column supplies the type and size of the result field.
        const Column* c = table(tableName).FindColumn(QString::fromLatin1(column));
        if (!c) throw std::logic_error(std::string("no column ") + column);
        // The qualifier lets one table appear under an alias, such as WOJ and POW in communes.
        const QString q = QLatin1String(qualifier ? qualifier : tableName);
        // field("DB_BLOKIOPISY", "NAZWA", "BLOKNAZWA") gives "DB_BLOKIOPISY.NAZWA AS BLOKNAZWA", a
        // Text field of 255.
        return computed(q + u'.' + c->Name(), alias ? alias : column, c->type, c->size);
    }

    // Every column of a table under its own name.
    Builder& allFields(const char* tableName) {
        for (const Column& c : table(tableName).columns) field(tableName, c.name);
        return *this;
    }

    Builder& computed(const QString& sql, const char* alias, ColumnType type, int size) {
        columns_ << QStringLiteral("%1 AS %2").arg(sql, QLatin1String(alias));
        ds_.fields.append({QString::fromLatin1(alias), type, size});
        return *this;
    }

    Builder& distinct() {
        distinct_ = true;
        return *this;
    }
    Builder& from(const QString& sql) {
        // Replaces the FROM text, while leftJoin appends to it; calling from() after the joins
        // would drop them.
        ds_.select.from = sql;
        return *this;
    }
    Builder& leftJoin(const char* tableName, const QString& condition) {
        ds_.select.from += QStringLiteral(" LEFT JOIN %1 ON %2").arg(QLatin1String(tableName), condition);
        return *this;
    }
    Builder& where(const QString& condition, const QStringList& parameters = {}) {
        // Replaces the condition and its parameter names, so a second call drops the first.
        ds_.select.where = condition;
        ds_.parameters = parameters;
        return *this;
    }
    Builder& orderBy(const QString& sql) {
        ds_.select.orderBy = sql;
        return *this;
    }
    Builder& key(const QString& expression) {
        // Takes effect in edits() only when called before it, since edits fills the key only while
        // it is empty. done() reads it for the refresh.
        ds_.keyExpression = expression;
        return *this;
    }
    Builder& refresh() {
        refresh_ = true;
        return *this;
    }

    // Insert, update and delete on the table, every column by its own name.
    Builder& edits(const char* tableName, KeyParameter keyParameter = KeyParameter::Old) {
        const Table& t = table(tableName);
        ds_.table = t.Name();
        ds_.keyColumns = t.KeyColumnNames();
        if (ds_.keyExpression.isEmpty())
            ds_.keyExpression = t.Name() + u'.' + ds_.keyColumns.first();

        QStringList names, values, sets, match;
        for (const Column& c : t.columns) {
            names << c.Name();
            values << u':' + c.Name();
            // With Current, key columns are left out of SET: the row is found and kept by the same
            // :KEY value, so the key cannot change.
            if (!(c.key && keyParameter == KeyParameter::Current))
                sets << QStringLiteral("%1 = :%1").arg(c.Name());
        }
        const QString prefix =
            keyParameter == KeyParameter::Old ? QStringLiteral("OLD_") : QString();
        // With Old, the condition reads "WARSTWA = :OLD_WARSTWA", so an update may change the key:
        // :WARSTWA is the new value and :OLD_WARSTWA the row's stored one.
        for (const QString& k : ds_.keyColumns) match << QStringLiteral("%1 = :%2%1").arg(k, prefix);
        const QString condition = match.join(QStringLiteral(" AND "));

        ds_.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(t.Name(), names.join(QStringLiteral(", ")),
                              values.join(QStringLiteral(", ")));
        // For DS_REPORTTEMPLATE with Current, this gives "UPDATE DS_REPORTTEMPLATE SET OPIS =
        // :OPIS, TYP = :TYP, TEMPLATE = :TEMPLATE, ISSYSTEM = :ISSYSTEM WHERE ID = :ID".
        ds_.update = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                         .arg(t.Name(), sets.join(QStringLiteral(", ")), condition);
        ds_.remove = QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.Name(), condition);
        return *this;
    }

    DataSetStatements done() {
        ds_.select.columns = (distinct_ ? QStringLiteral("DISTINCT ") : QString()) +
                             columns_.join(QStringLiteral(", "));
        if (refresh_) {
            // The text after the last dot: "DB_WAR.WARSTWA" gives "WARSTWA", so the refresh adds
            // "DB_WAR.WARSTWA = :WARSTWA" to any where condition.
            const QString keyName = ds_.keyExpression.section(u'.', -1);
            ds_.refresh = ds_.select.Sql(QStringLiteral("%1 = :%2").arg(ds_.keyExpression, keyName));
        }
        return ds_;
    }

private:
    DataSetStatements ds_;
    QStringList columns_;
    bool distinct_ = false;
    bool refresh_ = false;
};

// A left join of a layer to a table by one of its columns: a missing partner
// leaves the looked-up fields empty and keeps the layer.
QString matches(const char* partner, const char* partnerKey, const char* layerColumn) {
    // matches("DS_WARTYP", "IDCH", "WARTYPID") gives "DS_WARTYP.IDCH = DB_WAR.WARTYPID".
    return QStringLiteral("%1.%2 = DB_WAR.%3")
        .arg(QLatin1String(partner), QLatin1String(partnerKey), QLatin1String(layerColumn));
}

struct Dictionary {
    const char* dataSet;
    const char* table;
    const char* layerColumn;  // the DB_WAR column holding its code
    const char* name;         // the result names of NAZWA and NAZWAEN
    const char* nameEn;
};

// One entry per dictionary table. Every dictionary has NAZWA and NAZWAEN, so the layer select
// takes them under these distinct result names.
constexpr std::array kDictionaries = {
    Dictionary{"Q_DSWARGRUPA", "DS_WARGRUPA", "WARGRUPAID", "WARGRUPA", "WARGRUPAEN"},
    Dictionary{"Q_DSWARTYP", "DS_WARTYP", "WARTYPID", "WARTYP", "WARTYPEN"},
    Dictionary{"Q_DSWARELEMENTSIECI", "DS_WARELEMENTSIECI", "WARELEMENTSIECIID",
               "WARELEMENTSIECI", "WARELEMENTSIECIEN"},
    Dictionary{"Q_DSWARPOLOZENIE", "DS_WARPOLOZENIE", "WARPOLOZENIEID", "WARPOLOZENIE",
               "WARPOLOZENIEEN"},
    Dictionary{"Q_DSWARSTAN", "DS_WARSTAN", "WARSTANID", "WARSTAN", "WARSTANEN"},
    Dictionary{"Q_DSWARELEMENTRYSUNKU", "DS_WARELEMENTRYSUNKU", "WARELEMENTRYSUNKUID",
               "WARELEMENTRYSUNKU", "WARELEMENTRYSUNKUEN"},
};

// The three partners the export statements read with a layer.
void joinExportPartners(Builder& b) {
    b.leftJoin("DB_BLOKIOPISY", matches("DB_BLOKIOPISY", "ID", "BLOKOPISID"))
        .leftJoin("DS_WARMAPLINETYPE", matches("DS_WARMAPLINETYPE", "ID", "MAPLINETYPEID"))
        .leftJoin("DS_WARMAPKOLOR", matches("DS_WARMAPKOLOR", "KOLORWIN", "KOLORWIN"));
}

// The looked-up names are only read: edits() writes DB_WAR's columns alone, and the refresh finds
// a layer by DB_WAR.WARSTWA.
DataSetStatements layers() {
    Builder b(QStringLiteral("Q_DBWAR"));
    b.allFields("DB_WAR")
        .field("DB_BLOKIOPISY", "NAZWA", "BLOKNAZWA")
        .field("DS_WARMAPLINETYPE", "NAZWA", "LINETYPE")
        .field("DS_WARMAPLINETYPE", "NAZWA_A", "LINETYPEA")
        .field("DS_WARMAPKOLOR", "KOLORACAD");
    for (const Dictionary& d : kDictionaries)
        b.field(d.table, "NAZWA", d.name).field(d.table, "NAZWAEN", d.nameEn);
    b.from(QStringLiteral("DB_WAR"));
    joinExportPartners(b);
    // The joins come after from(), which would otherwise overwrite them. The select columns were
    // only text, so their order against the joins does not matter.
    for (const Dictionary& d : kDictionaries)
        b.leftJoin(d.table, matches(d.table, "IDCH", d.layerColumn));
    return b.refresh().edits("DB_WAR").done();
}

DataSetStatements dictionary(const Dictionary& d) {
    Builder b{QLatin1String(d.dataSet)};
    return b.allFields(d.table)
        .from(QLatin1String(d.table))
        .orderBy(QLatin1String(d.table) + QStringLiteral(".NAZWA"))
        .edits(d.table)
        .done();
}

DataSetStatements simpleTable(const char* dataSet, const char* tableName,
                              const QString& orderBy = {}) {
    Builder b{QLatin1String(dataSet)};
    // An empty orderBy leaves out ORDER BY, since SelectParts::Sql skips it.
    return b.allFields(tableName).from(QLatin1String(tableName)).orderBy(orderBy).edits(tableName).done();
}

// Communes with the names of their province and county, which live in the
// same table under the keys "WW0000_0" and "WWPP00_0".
DataSetStatements communes(Engine engine) {
    Builder b(QStringLiteral("Q_DBTERYTT"));
    // TRIM strips blanks around the codes before they are joined. Province "02" and county "01"
    // look up WOJ.ID "020000_0" and POW.ID "020100_0".
    const QString province = QStringLiteral("TRIM(DB_TERYTT.WOJEWODZTWO_IDT)");
    const QString county = QStringLiteral("TRIM(DB_TERYTT.POWIAT_IDT)");
    b.field("DB_TERYTT", "ID")
        .field("DB_TERYTT", "NAZWA", "GMINA")
        .field("DB_TERYTT", "NAZWADOD", "RODZAJ")
        .field("DB_TERYTT", "NAZWA", "WOJEWODZTWO", "WOJ")
        .field("DB_TERYTT", "NAZWA", "POWIAT", "POW")
        .from(QStringLiteral("DB_TERYTT"))
        .leftJoin("DB_TERYTT WOJ",
                  QStringLiteral("WOJ.ID = ") + concat(engine, {province, QStringLiteral("'0000_0'")}))
        .leftJoin("DB_TERYTT POW",
                  QStringLiteral("POW.ID = ") +
                      concat(engine, {province, county, QStringLiteral("'00_0'")}))
        .where(QStringLiteral("DB_TERYTT.TYP_ID IS NOT NULL"))
        .key(QStringLiteral("DB_TERYTT.ID"));
    return b.done();
}

QList<DataSetStatements> exports(Engine engine) {
    const QString prefix = layerPrefix(engine, QStringLiteral("DB_WAR.WARSTWA"));
    // Both queries of one file bind :plik to the seven-character prefix.
    const QString ofFile = prefix + QStringLiteral(" = :plik");
    QList<DataSetStatements> list;

    Builder files(QStringLiteral("Q_EXPORTFILES"));
    // One row per export file, sorted by its alias plik.
    list << files.distinct()
                .computed(prefix, "plik", ColumnType::Text, 7)
                .from(QStringLiteral("DB_WAR"))
                .orderBy(QStringLiteral("plik"))
                .done();

    Builder fileCount(QStringLiteral("Q_EXPORTFILESCOUNT"));
    // The number of export files; this set has no key and no edits.
    list << fileCount
                .computed(QStringLiteral("COUNT(DISTINCT %1)").arg(prefix), "ilosc",
                          ColumnType::Int64, 0)
                .from(QStringLiteral("DB_WAR"))
                .done();

    Builder layers(QStringLiteral("Q_EXPORTLAYERS"));
    layers.field("DB_WAR", "WARSTWA")
        .field("DB_WAR", "NAZWA")
        .computed(prefix, "plik", ColumnType::Text, 7)
        .field("DB_WAR", "KOLORWIN")
        .field("DB_WAR", "MAPLINETYPEID")
        .field("DB_WAR", "BLOKOPISID")
        .field("DB_WAR", "UWAGI")
        .field("DB_BLOKIOPISY", "NAZWA", "blokopisowy")
        .field("DS_WARMAPLINETYPE", "NAZWA_A", "linetype")
        // A layer without a colour mapping exports in colour 7 (white/black).
        .computed(QStringLiteral("COALESCE(DS_WARMAPKOLOR.KOLORACAD, 7)"), "kolorcad",
                  ColumnType::Int64, 0)
        .from(QStringLiteral("DB_WAR"));
    joinExportPartners(layers);
    // Each layer of the file named by :plik, listed as the set's one parameter.
    list << layers.where(ofFile, {QStringLiteral("plik")}).key(QStringLiteral("DB_WAR.WARSTWA")).done();

    Builder layerCount(QStringLiteral("Q_EXPORTLAYERSCOUNT"));
    // The count of layers matching the same :plik condition.
    list << layerCount.computed(QStringLiteral("COUNT(*)"), "ilosc", ColumnType::Int64, 0)
                .from(QStringLiteral("DB_WAR"))
                .where(ofFile, {QStringLiteral("plik")})
                .done();
    return list;
}

QList<DataSetStatements> build(Engine engine) {
    QList<DataSetStatements> list;
    // The list order decides which set FindDataSet returns first for a name.
    list << layers();
    list << simpleTable("Q_DBBLOKIOPISY", "DB_BLOKIOPISY");
    for (const Dictionary& d : kDictionaries) list << dictionary(d);
    list << simpleTable("Q_DSWARMAPKOLOR", "DS_WARMAPKOLOR");
    list << simpleTable("Q_DSWARMAPLINETYPE", "DS_WARMAPLINETYPE",
                        QStringLiteral("DS_WARMAPLINETYPE.NAZWA"));
    list << communes(engine);
    list << simpleTable("Q_DsUsers", "DS_USERS");

    Builder hints(QStringLiteral("Q_DsHints"));
    // Only the hints of one :LOCALE. Edits find the row by :OLD_ID.
    list << hints.allFields("DS_HINTS")
                .from(QStringLiteral("DS_HINTS"))
                .where(QStringLiteral("DS_HINTS.LOCALE = :LOCALE"), {QStringLiteral("LOCALE")})
                .edits("DS_HINTS")
                .done();

    Builder labels(QStringLiteral("Q_DsFieldsLabels"));
    // The refresh reads a label by DS_FIELDSLABELS.FIELD = :FIELD.
    list << labels.allFields("DS_FIELDSLABELS")
                .from(QStringLiteral("DS_FIELDSLABELS"))
                .refresh()
                .edits("DS_FIELDSLABELS")
                .done();

    Builder templates(QStringLiteral("Q_DsReportTemplate"));
    list << templates.allFields("DS_REPORTTEMPLATE")
                .from(QStringLiteral("DS_REPORTTEMPLATE"))
                .edits("DS_REPORTTEMPLATE", KeyParameter::Current)
                .done();

    list << exports(engine);
    return list;
}

}  // namespace

QString SelectParts::Sql(const QString& restriction) const {
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, from);
    QStringList conditions;
    if (!where.isEmpty()) conditions << where;
    if (!restriction.isEmpty()) conditions << restriction;
    // With both parts, for example "A" and "B", the result is "WHERE (A) AND (B)". The parentheses
    // keep an OR inside either part from spanning both.
    if (conditions.size() == 1)
        sql += QStringLiteral(" WHERE ") + conditions.first();
    else if (conditions.size() == 2)
        sql += QStringLiteral(" WHERE (%1) AND (%2)").arg(conditions[0], conditions[1]);
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

const ResultColumn* DataSetStatements::FindField(QStringView fieldName) const {
    // A linear search ignoring case that returns the first match, or null.
    for (const ResultColumn& f : fields)
        if (fieldName.compare(f.name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

const QList<DataSetStatements>& DataSets(Engine engine) {
    // Built once, on the first call; C++ makes this initialisation thread-safe. The array order
    // matches the Engine enumerators' values 0 to 3, which the cast below indexes, and the lists
    // live until the program ends.
    static const std::array<QList<DataSetStatements>, 4> all = {
        build(Engine::Firebird), build(Engine::SQLite), build(Engine::PostgreSQL),
        build(Engine::MariaDB)};
    return all[static_cast<int>(engine)];
}

const DataSetStatements* FindDataSet(Engine engine, QStringView name) {
    // Returns the first data set of that name, ignoring case, or null.
    for (const DataSetStatements& ds : DataSets(engine))
        if (name.compare(ds.name, Qt::CaseInsensitive) == 0) return &ds;
    return nullptr;
}

}  // namespace vantora::db
