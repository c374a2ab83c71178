/*
 * Runs a select over a named QtSql connection into the data set's rows and writes each posted or
 * deleted record back with its own statement. Execute turns every statement into positional form
 * and binds the values that a resolver gives for each name in order: SetParam values and the
 * restriction key for the select, and RecordParam's record values for the write statements.
 * ReadAll builds the field definitions from the result's columns, merged with predefined and
 * earlier definitions. It replaces the rows only after every row was read. InternalPost and
 * InternalEdit can re-read one row through refreshSql_ to pick up what the database holds.
 */
#include "platform/data/SqlDataSet.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vantora::data {

namespace {

// The name the restriction condition binds; ReadAll's resolver checks it before SetParam values,
// so while a restriction is set, a SetParam of this name is not used.
const QString kRestrictParam = QStringLiteral("RESTRICT_KEY");
const QString kOldPrefix = QStringLiteral("OLD_");

// UInt is mapped to LargeInt because its values can exceed the int range; any type not listed,
// dates included, becomes String.
FieldType TypeOfColumn(const QSqlField& column) {
    switch (column.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return FieldType::Integer;
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return FieldType::LargeInt;
        case QMetaType::Double:
        case QMetaType::Float:
            return FieldType::Float;
        case QMetaType::Bool:
            return FieldType::Boolean;
        case QMetaType::QByteArray:
            return FieldType::Memo;
        default:
            return FieldType::String;
    }
}

}  // namespace

SqlDataSet::SqlDataSet(const QString& connectionName, const QString& name, QObject* parent)
    : DataSet(name, parent), connectionName_(connectionName) {}

void SqlDataSet::SetSelectSql(const QString& sql) {
    parts_ = SplitSelect(sql);
}

void SqlDataSet::SetSelectParts(const SelectParts& parts) {
    parts_ = parts;
}

QString SqlDataSet::SelectSql() const {
    // Works on a copy, so parts_ keeps the select without the restriction, and a later
    // ClearRestriction needs no undo.
    SelectParts parts = parts_;
    if (HasRestriction()) {
        // An invalid and a null variant both count as null and give IS NULL, which has no
        // parameter to bind.
        const QString condition = restrictValue_.isValid() && !restrictValue_.isNull()
                                      ? restrictColumn_ + QStringLiteral(" = :") + kRestrictParam
                                      : restrictColumn_ + QStringLiteral(" IS NULL");
        // E.g. WHERE "a > 1 OR b = 2" with a restriction on T.ID gives "(a > 1 OR b = 2) AND T.ID
        // = :RESTRICT_KEY"; the parentheses keep the OR from escaping the restriction.
        parts.where =
            parts.where.isEmpty() || restrictReplacesWhere_
                ? condition
                : QStringLiteral("(") + parts.where + QStringLiteral(") AND ") + condition;
    }
    return JoinSelect(parts);
}

void SqlDataSet::SetParam(const QString& name, const QVariant& value) {
    // Keys are upper-cased, so "id" and "ID" are one entry and the later set replaces the earlier.
    params_.insert(name.toUpper(), value);
}

QVariant SqlDataSet::Param(const QString& name) const {
    return params_.value(name.toUpper());
}

void SqlDataSet::ClearParams() {
    params_.clear();
}

void SqlDataSet::AddField(const FieldDef& def) {
    DataSet::AddField(def);
    // Kept here as well so that ReadAll can give the column this definition when it redefines the
    // fields from the result.
    predefined_.append(def);
}

void SqlDataSet::SetRestriction(const QString& qualifiedColumn, const QVariant& value,
                                bool replaceWhere) {
    // The column goes into the statement text, so only a name is accepted.
    if (!IsQualifiedColumn(qualifiedColumn)) {
        throw DataError(Describe() +
                        QStringLiteral(": '%1' is not a column name").arg(qualifiedColumn));
    }
    // A compound select is kept whole in selectFrom, with no WHERE part the condition could join.
    if (parts_.compound) {
        throw DataError(Describe() + QStringLiteral(": a compound select cannot be restricted"));
    }
    restrictColumn_ = qualifiedColumn;
    restrictValue_ = value;
    restrictReplacesWhere_ = replaceWhere;
}

void SqlDataSet::ClearRestriction() {
    restrictColumn_.clear();
    restrictValue_ = QVariant();
    restrictReplacesWhere_ = false;
}

QSqlDatabase SqlDataSet::Database() const {
    // The false argument means no connection is opened here; the caller must have opened it, or
    // ConnectionClosed is thrown.
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isValid() || !db.isOpen()) {
        throw ConnectionClosed(Describe() +
                        QStringLiteral(": connection '%1' is not open").arg(connectionName_));
    }
    return db;
}

void SqlDataSet::Execute(QSqlQuery& query, const QString& sql, const Resolver& resolve) const {
    // Names become "?" marks and are bound in order of use, so a name used twice is resolved and
    // bound twice.
    const PositionalSql statement = ToPositional(sql);
    if (!query.prepare(statement.text)) {
        throw DataError(Describe() + QStringLiteral(": ") + query.lastError().text(),
                        query.lastError().nativeErrorCode());
    }
    for (const QString& name : statement.params) query.addBindValue(resolve(name));
    if (!query.exec())
        throw DataError(Describe() + QStringLiteral(": ") + query.lastError().text(),
                        query.lastError().nativeErrorCode());
}

QVariant SqlDataSet::FromDatabase(const FieldDef& def, const QVariant& value) const {
    if (def.type == FieldType::FixedChar && !value.isNull()) {
        // CHAR columns come padded from most engines; the code is the text without them.
        QString text = value.toString();
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ') --end;
        text.truncate(end);
        // An all-space value truncates to empty text, which is passed on as empty rather than
        // null.
        return NormalizeValue(def, text.isNull() ? QStringLiteral("") : text);
    }
    return NormalizeValue(def, value);
}

QVariant SqlDataSet::Bindable(int column, const QVariant& value) const {
    // A typed null, for drivers that want to know what they bind.
    return value.isValid() ? value : QVariant(MetaTypeOf(Fields(column)->type()));
}

QVariant SqlDataSet::RecordParam(const QString& name, const Record& values,
                                 const Record* old) const {
    // A field's own name is tried first, so a field literally named OLD_X wins over the prefix
    // rule.
    const int column = FieldIndex(name);
    if (column >= 0) return Bindable(column, values[column]);
    if (name.startsWith(kOldPrefix, Qt::CaseInsensitive)) {
        const int oldColumn = FieldIndex(name.mid(kOldPrefix.size()));
        // E.g. ":OLD_ID" binds the old row's ID; with no old record (an insert) it binds a typed
        // null.
        if (oldColumn >= 0) return Bindable(oldColumn, old ? (*old)[oldColumn] : QVariant());
    }
    return Param(name);
}

void SqlDataSet::ReadAll() {
    QSqlQuery query(Database());
    // Forward-only because each row is read once in order.
    query.setForwardOnly(true);
    Execute(query, SelectSql(), [this](const QString& name) {
        if (HasRestriction() && name.compare(kRestrictParam, Qt::CaseInsensitive) == 0) {
            return restrictValue_;
        }
        return Param(name);
    });

    const QSqlRecord columns = query.record();
    QHash<QString, FieldDef> predefined;
    // Keyed by upper-cased name; take removes each match, so what is left are predefined columns
    // missing from the result.
    for (const FieldDef& def : predefined_) predefined.insert(def.name.toUpper(), def);
    QList<FieldDef> defs;
    QHash<QString, int> used;
    for (int c = 0; c < columns.count(); ++c) {
        const QSqlField column = columns.field(c);
        QString name = column.name();
        // Joins can repeat a name; later ones get a suffix as Delphi gives them.
        for (int n = 1; used.contains(name.toUpper()); ++n) {
            name = column.name() + QStringLiteral("_%1").arg(n);
        }
        used.insert(name.toUpper(), c);
        FieldDef def;
        if (predefined.contains(name.toUpper())) {
            def = predefined.take(name.toUpper());
        } else {
            def.name = name;
            def.type = TypeOfColumn(column);
            // A size is set only for String columns whose driver reports a positive length.
            if (def.type == FieldType::String && column.length() > 0) def.size = column.length();
        }
        // A column read before keeps what the program set on its field since
        // (the field labels, for one), predefined or not.
        if (const Field* known = FindField(name)) {
            def.displayLabel = known->def().displayLabel;
            def.displayFormat = known->def().displayFormat;
            def.alignment = known->def().alignment;
            def.required = known->def().required;
            def.readOnly = known->def().readOnly;
        }
        defs.append(def);
    }
    // Only the first leftover is named in the message.
    if (!predefined.isEmpty()) {
        throw DataError(Describe() +
                        QStringLiteral(": field '%1' is not in the result of the select")
                            .arg(predefined.begin()->name));
    }

    // Rows are collected locally, so a failure at any point leaves the previous fields and rows in
    // place.
    std::vector<Row> rows;
    while (query.next()) {
        Record values;
        values.reserve(defs.size());
        for (int c = 0; c < defs.size(); ++c) values.append(FromDatabase(defs[c], query.value(c)));
        rows.push_back(Row{std::move(values), NextRowId()});
    }
    // next() returning false can mean either the end or an error; lastError tells the two apart.
    if (query.lastError().isValid()) {
        throw DataError(Describe() + QStringLiteral(": ") + query.lastError().text(),
                        query.lastError().nativeErrorCode());
    }
    DefineFields(defs);
    Rows() = std::move(rows);
}

void SqlDataSet::InternalOpen() {
    ReadAll();
}

void SqlDataSet::InternalClose() {
    Rows().clear();
}

int SqlDataSet::InternalRefresh() {
    // Key values are captured before ReadAll, because it replaces the rows they come from.
    const int current = CurrentRow();
    QStringList keyNames;
    QVariantList keyValues;
    if (current >= 0) {
        for (const QString& name : keyFields_) {
            keyNames.append(name);
            keyValues.append(RowValue(current, FieldByName(name)->index()));
        }
    }
    ReadAll();
    // Without key fields, or with no current row, the old index is kept even if the rows moved.
    if (keyNames.isEmpty()) return current;
    QList<int> columns;
    Record values;
    for (int k = 0; k < keyNames.size(); ++k) {
        const Field* f = FindField(keyNames[k]);
        // A key field missing from the new result keeps the old index.
        if (!f) return current;
        columns.append(f->index());
        values.append(keyValues[k]);
    }
    const int row = FindRow(columns, values, false);
    // If no row with the same key values is found, the old index is returned.
    return row >= 0 ? row : current;
}

void SqlDataSet::InternalPost(Record& values, const Record* old) {
    // old is non-null only for an update; an insert has no values from before.
    const QString& sql = old ? updateSql_ : insertSql_;
    // An empty statement throws before the database is touched.
    if (sql.trimmed().isEmpty()) {
        throw DataError(Describe() + (old ? QStringLiteral(" has no update statement")
                                          : QStringLiteral(" has no insert statement")));
    }
    QSqlQuery query(Database());
    Execute(query, sql, [&](const QString& name) { return RecordParam(name, values, old); });
    // Zero affected rows on an update is taken to mean the row no longer matches the old values.
    if (old && query.numRowsAffected() == 0) {
        throw DataError(Describe() + QStringLiteral(": the row to update was not found; it was "
                                                    "changed or deleted elsewhere"));
    }
    const RefreshFlag wanted = old ? RefreshAfterUpdate : RefreshAfterInsert;
    // The re-read needs all three: the switch on, the flag for this kind of post, and a statement.
    if (refreshRowEnabled_ && refreshFlags_.testFlag(wanted) && !refreshSql_.trimmed().isEmpty()) {
        ReReadRow(values);
    }
}

void SqlDataSet::ReReadRow(Record& values) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    Execute(query, refreshSql_,
            [&](const QString& name) { return RecordParam(name, values, &values); });
    // No row found leaves values as posted.
    if (!query.next()) return;
    const QSqlRecord columns = query.record();
    for (int c = 0; c < columns.count(); ++c) {
        const int column = FieldIndex(columns.fieldName(c));
        // Result columns with no field of the same name are ignored.
        if (column >= 0) values[column] = FromDatabase(Fields(column)->def(), query.value(c));
    }
}

// Another user may have changed the row since it was read: edit what the
// database holds now.
void SqlDataSet::InternalEdit(int row) {
    // Both the RefreshBeforeEdit flag and the enabled switch must be set, and a statement must
    // exist, or the row is edited as it was read.
    if (!(refreshFlags_ & RefreshBeforeEdit) || !refreshRowEnabled_ || refreshSql_.trimmed().isEmpty())
        return;
    ReReadRow(Rows()[size_t(row)].values);
    // Tells views that the row's values changed under them.
    emit rowValuesChanged(row);
}

void SqlDataSet::InternalDelete(int row) {
    if (deleteSql_.trimmed().isEmpty())
        throw DataError(Describe() + QStringLiteral(" has no delete statement"));
    // The row's current values fill both the new and the old parameters of the delete.
    const Record& values = Rows()[size_t(row)].values;
    QSqlQuery query(Database());
    Execute(query, deleteSql_,
            [&](const QString& name) { return RecordParam(name, values, &values); });
    if (query.numRowsAffected() == 0) {
        throw DataError(Describe() + QStringLiteral(": the row to delete was not found; it was "
                                                    "changed or deleted elsewhere"));
    }
}

}  // namespace vantora::data
