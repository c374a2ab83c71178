/*
 * Test helpers that run SQL through Qt's SQL module and normalise results so rows from different
 * engines compare equal. Exec binds the named placeholders that Placeholders finds, taking values
 * from a map with upper-case keys. Rows and Read turn a result into maps keyed by upper-cased
 * field names, passing each value through Comparable according to the column type a data set
 * declares. SampleRow and NullOf supply values to insert. DbTest gives each parameterised test a
 * fresh database, optionally with the schema made.
 */
#include "DbTestData.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

#include <stdexcept>

namespace vantora::test {

using db::ColumnType;

QStringList Placeholders(const QString& sql) {
    // Compiled once. A name must start with a letter or underscore, so ":1" is not taken as a
    // placeholder.
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList names;
    for (const QRegularExpressionMatch& m : placeholder.globalMatch(sql))
        if (!names.contains(m.captured(1))) names << m.captured(1);
    return names;
}

QSqlQuery Exec(const QSqlDatabase& db, const QString& sql, const QVariantMap& values) {
    QSqlQuery query(db);
    // PostgreSQL's driver cannot prepare statements such as CREATE TABLE.
    if (Placeholders(sql).isEmpty()) {
        if (!query.exec(sql))
            throw std::runtime_error(("exec: " + query.lastError().text() + "\nin: " + sql).toStdString());
        return query;
    }
    if (!query.prepare(sql))
        throw std::runtime_error(("prepare: " + query.lastError().text() + "\nin: " + sql).toStdString());
    for (const QString& name : Placeholders(sql)) {
        // Keys are looked up upper-cased, so ":name" and ":NAME" both read "NAME". A missing key
        // throws before exec instead of running with an unbound value.
        const QString key = name.toUpper();
        if (!values.contains(key))
            throw std::runtime_error(("no value for :" + name + " in: " + sql).toStdString());
        query.bindValue(u':' + name, values.value(key));
    }
    if (!query.exec())
        throw std::runtime_error(("exec: " + query.lastError().text() + "\nin: " + sql).toStdString());
    return query;
}

QVariant Comparable(const QVariant& value, ColumnType type) {
    // A null of any type becomes an invalid QVariant, so nulls compare equal to {} whatever the
    // engine's type.
    if (value.isNull()) return {};
    // Text handed out as bytes, or numbers as text, stay as they are and so
    // fail the comparison: callers should not have to guess.
    const bool textual = value.typeId() == QMetaType::QString;
    const bool bytes = value.typeId() == QMetaType::QByteArray;
    switch (type) {
        case ColumnType::Int:
        case ColumnType::Int64:
            // E.g. an int 1045 and a qlonglong 1045 both become qlonglong 1045.
            return textual || bytes ? value : QVariant(value.toLongLong());
        case ColumnType::Bool:
            // SQLite and MariaDB give their truth values as numbers.
            return textual || bytes ? value : QVariant(value.toBool());
        case ColumnType::LongText:
            // Firebird's driver gives text blobs as their UTF-8 bytes.
            return bytes ? QString::fromUtf8(value.toByteArray()) : value;
        case ColumnType::Text:
        case ColumnType::Code:
        case ColumnType::Guid: {
            if (!textual) return value;
            // Only trailing blanks go, so a padded fixed-width "AB   " compares as "AB" while
            // leading blanks stay.
            QString text = value.toString();
            while (text.endsWith(u' ')) text.chop(1);
            return text;
        }
    }
    return value;
}

QList<QVariantMap> Rows(QSqlQuery& query, const QList<db::ResultColumn>& fields) {
    QList<QVariantMap> rows;
    const QSqlRecord record = query.record();
    while (query.next()) {
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i).toUpper();
            // Fields the data set does not declare are treated as Text. If names repeat, the last
            // match wins.
            ColumnType type = ColumnType::Text;
            for (const db::ResultColumn& f : fields)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0) type = f.type;
            row.insert(name, Comparable(query.value(i), type));
        }
        rows << row;
    }
    return rows;
}

QList<QVariantMap> Read(const QSqlDatabase& db, const db::DataSetStatements& ds,
                        const QVariantMap& values, const QString& restriction) {
    QSqlQuery query = Exec(db, ds.select.Sql(restriction), values);
    return Rows(query, ds.fields);
}

QVariant NullOf(ColumnType type) {
    switch (type) {
        // A null that keeps its metatype, so the driver still learns the column's type when it is
        // bound.
        case ColumnType::Int: return QVariant(QMetaType::fromType<int>());
        case ColumnType::Int64: return QVariant(QMetaType::fromType<qlonglong>());
        case ColumnType::Bool: return QVariant(QMetaType::fromType<bool>());
        default: return QVariant(QMetaType::fromType<QString>());
    }
}

QVariantMap SampleRow(const db::Table& table, int variant) {
    QVariantMap row;
    for (const db::Column& c : table.columns) {
        QVariant v;
        switch (c.type) {
            case ColumnType::Text:
                // Cut to the column's size so it fits. The variant number keeps the two rows
                // distinct.
                v = QStringLiteral("Zażółć %1 %2 gęślą jaźń").arg(c.Name()).arg(variant).left(c.size);
                break;
            case ColumnType::Code:
                v = variant == 1 ? QStringLiteral("AB") : QStringLiteral("CD123");
                break;
            case ColumnType::Guid:
                // The variant fills the last two hex digits, zero-padded; e.g. variant 1 ends in
                // "5A01".
                v = QStringLiteral("{0B6F2A11-3C4D-4E5F-8A9B-1C2D3E4F5A%1}").arg(variant, 2, 10, QChar(u'0'));
                break;
            case ColumnType::Int:
                // Variant 2 sits at the edge of the 32-bit range, and 1 << 40 needs more than 32
                // bits.
                v = variant == 1 ? 1045 : -2147483647;
                break;
            case ColumnType::Int64:
                v = variant == 1 ? qlonglong(8421504) : qlonglong(1) << 40;
                break;
            case ColumnType::Bool:
                // True for variant 1 and false for any other.
                v = variant == 1;
                break;
            case ColumnType::LongText:
                // Longer than any bounded text type, to prove it is not one.
                v = QString(40000, u'x') + QStringLiteral("ż%1").arg(variant);
                break;
        }
        row.insert(c.Name(), v);
    }
    return row;
}

void DbTest::SetUp() {
    fresh_ = std::make_unique<FreshDatabase>(GetParam());
    VANTORA_REQUIRE_FRESH_DATABASE(*fresh_);
    // withSchema is virtual, so a fixture that needs an empty database can return false.
    if (withSchema()) db::CreateSchema(db(), engine());
}

const db::DataSetStatements& DbTest::dataSet(const char* name) const {
    const db::DataSetStatements* ds = db::FindDataSet(engine(), QString::fromLatin1(name));
    // An unknown data set name is a mistake in the test itself, so it throws instead of failing
    // softly.
    if (!ds) throw std::logic_error(std::string("no data set ") + name);
    return *ds;
}

void DbTest::insert(const char* name, const QVariantMap& values) {
    Exec(db(), dataSet(name).insert, values);
}

// Names each instance after its database target.
std::string TargetParamName(const ::testing::TestParamInfo<DbTarget>& info) {
    return DbTargetName(info.param);
}

}  // namespace vantora::test
