/*
 * Wraps the data module's data sets as report sources that hide password columns. SourcesFor
 * gathers the data set names a report refers to, first from its Datasets items and then from any
 * DataSetName property anywhere in the node tree, keeping the first spelling of each name
 * case-insensitively. Each name is looked up among the configuration data sets, then among the
 * object tables. Names found in neither are collected in missing.
 */
#include "reports/ModuleSources.h"

#include "db/ConfigQueries.h"
#include "inventory/MDane.h"
#include "platform/data/MemTable.h"
#include "report/ReportModel.h"

#include <QSet>

namespace vantora {

namespace {

// A data set's rows without its secret columns.
class ModuleSource : public report::ReportDataSource {
public:
    // columns_ maps each exposed field to its column in the wrapped source. Example: fields ID,
    // LOGIN, PASSWORD, NAME give fields_ ID, LOGIN, NAME and columns_ 0, 1, 3.
    ModuleSource(const QString& name, data::DataSet& dataSet) : rows_(report::DataSetSource(name, dataSet)) {
        const QStringList all = rows_->FieldNames();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (IsSecretReportField(all[i])) continue;
            fields_ << all[i];
            columns_ << int(i);
        }
    }
    QString Name() const override { return rows_->Name(); }
    QStringList FieldNames() const override { return fields_; }
    int RowCount() const override { return rows_->RowCount(); }
    QVariant Value(int row, int field) const override { return rows_->Value(row, columns_.value(field)); }
    QString DisplayText(int row, int field) const override { return rows_->DisplayText(row, columns_.value(field)); }

private:
    std::unique_ptr<report::ReportDataSource> rows_;
    QStringList fields_;
    QList<int> columns_;
};

void CollectBandSets(const report::Node& node, QStringList& names) {
    const QString name = node.Prop(QStringLiteral("DataSetName"));
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) names << name;
    for (const auto& child : node.Children()) CollectBandSets(*child, names);
}

}  // namespace

bool IsSecretReportField(const QString& name) {
    return name.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0;
}

std::vector<report::ReportDataSource*> ModuleSources::Sources() const {
    std::vector<report::ReportDataSource*> out;
    // The pointers are borrowed from owned and stay valid only while this ModuleSources lives.
    for (const auto& s : owned) out.push_back(s.get());
    return out;
}

ModuleSources SourcesFor(TDane& dane, const report::Document& document) {
    ModuleSources result;
    if (!document.root) return result;
    QStringList names;
    for (const report::ReportDataset& d : report::DatasetsOf(*document.root))
        if (!d.name.isEmpty() && !names.contains(d.name, Qt::CaseInsensitive)) names << d.name;
    CollectBandSets(*document.root, names);
    for (const QString& name : names) {
        data::DataSet* set = dane.Queries() ? dane.Queries()->Find(name) : nullptr;
        // A configuration data set that exists but is closed is opened so its rows can be read.
        if (set && !set->Active()) set->Open();
        if (!set) set = dane.ObjectTable(name);
        if (!set) {
            result.missing << name;
            continue;
        }
        result.owned.push_back(std::make_unique<ModuleSource>(name, *set));
    }
    return result;
}

}  // namespace vantora
