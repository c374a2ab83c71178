#pragma once

#include "db/Schema.h"
#include "platform/data/SqlDataSet.h"

#include <QHash>
#include <QString>

#include <memory>

namespace vantora::db {

// The named data sets of the configuration database (Q_DBWAR, Q_DsUsers, ...)
// over one connection, each with its statements, typed fields and the
// new-row defaults of its table. The data module owns one set.
class ConfigQueries {
public:
    ConfigQueries(const QString& connectionName, Engine engine);
    ~ConfigQueries();

    // The data set of that name (case ignored); throws for an unknown name.
    data::SqlDataSet& Get(const QString& name) const;
    data::SqlDataSet* Find(const QString& name) const;
    QStringList Names() const;

private:
    QHash<QString, std::shared_ptr<data::SqlDataSet>> sets_;  // by upper-cased name
    QStringList names_;
};

// The data-set field for a result column of the configuration database.
data::FieldDef FieldDefFor(const QString& name, ColumnType type, int size);

}  // namespace vantora::db
