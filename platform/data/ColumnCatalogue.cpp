/*
 * Lists the columns of every user table on a named Qt SQL connection, either as a list or as an
 * in-memory table. ColumnCatalogue does the work. ColumnCatalogueTable copies its result row by
 * row into a MemTable and leaves it open on its first row.
 */
#include "platform/data/ColumnCatalogue.h"

#include <QSqlDatabase>
#include <QSqlRecord>

#include <algorithm>

namespace vantora::data {

QList<CatalogueColumn> ColumnCatalogue(const QString& connectionName) {
    // The false keeps Qt from opening the connection here, so a closed connection is refused just
    // like an unknown name.
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid() || !db.isOpen()) {
        throw ConnectionClosed(
            QStringLiteral("column catalogue: connection '%1' is not open").arg(connectionName));
    }
    QStringList tables = db.tables(QSql::Tables);
    // SQLite lists its own bookkeeping tables among the user's.
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const QString& t) {
                                    return t.startsWith(QLatin1String("sqlite_"),
                                                        Qt::CaseInsensitive);
                                }),
                 tables.end());
    // Case-insensitive order, so "orders" sorts between "Customers" and "Products" rather than
    // after every upper-case name.
    std::sort(tables.begin(), tables.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QList<CatalogueColumn> out;
    for (const QString& table : tables) {
        const QSqlRecord record = db.record(table);
        for (int c = 0; c < record.count(); ++c) {
            out.append({table.toUpper(), record.fieldName(c).toUpper()});
        }
    }
    return out;
}

std::unique_ptr<MemTable> ColumnCatalogueTable(const QString& connectionName) {
    const QList<CatalogueColumn> columns = ColumnCatalogue(connectionName);
    auto table = std::make_unique<MemTable>(QStringLiteral("MD_DsFieldsLabels"));
    table->AddField({.name = QStringLiteral("TABLE_NAME"), .type = FieldType::String, .size = 128});
    table->AddField(
        {.name = QStringLiteral("COLUMN_NAME"), .type = FieldType::String, .size = 128});
    // Fields are added before Open, and each catalogue column becomes one row set between Append
    // and Post.
    table->Open();
    Field* tableName = table->Fields(0);
    Field* columnName = table->Fields(1);
    for (const CatalogueColumn& c : columns) {
        table->Append();
        tableName->setValue(c.table);
        columnName->setValue(c.column);
        table->Post();
    }
    // Left on the first row, or on none when the catalogue is empty.
    table->First();
    return table;
}

}  // namespace vantora::data
