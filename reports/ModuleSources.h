#pragma once

// The data module's data sets as report data sources: the configuration
// database's named data sets and the object tables, by the names a report
// definition uses.

#include "report/DataSource.h"
#include "report/ReportNode.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace vantora {

class TDane;

struct ModuleSources {
    std::vector<std::unique_ptr<report::ReportDataSource>> owned;
    // Names the report uses that the data module does not have.
    QStringList missing;

    std::vector<report::ReportDataSource*> Sources() const;
};

// Sources for every data set the report names (its Datasets items and the
// bands' DataSetName): a closed configuration data set is opened first.
// Password columns are never offered to a report.
ModuleSources SourcesFor(TDane& dane, const report::Document& document);

// Columns that hold secrets (the users' password hashes): never offered to a report.
bool IsSecretReportField(const QString& name);

}  // namespace vantora
