#pragma once

#include "platform/data/MemTable.h"

#include <QList>
#include <QString>

#include <memory>

namespace vantora::data {

struct CatalogueColumn {
    QString table;
    QString column;

    bool operator==(const CatalogueColumn&) const = default;
};

// Every column of every user table of an open connection, upper-cased,
// tables by name and columns in table order. Throws DataError when the
// connection is not open.
QList<CatalogueColumn> ColumnCatalogue(const QString& connectionName);

// The same as an open MemTable named "MD_DsFieldsLabels" with the fields
// TABLE_NAME and COLUMN_NAME, where the program expects that metadata query.
std::unique_ptr<MemTable> ColumnCatalogueTable(const QString& connectionName);

}  // namespace vantora::data
