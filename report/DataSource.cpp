/*
 * Finds a field by name for any report source and wraps an open DataSet as one. The field names
 * are taken once, when the source is made. Row counts, values and display texts are read from the
 * data set on each call.
 */
#include "report/DataSource.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QPointer>

namespace vantora::report {

int ReportDataSource::FieldIndex(const QString& field) const {
    const QStringList fields = FieldNames();
    // The first name that matches case-insensitively wins, e.g. "Name" before "NAME".
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

namespace {

class DataSetRows : public ReportDataSource {
public:
    DataSetRows(QString name, data::DataSet& dataSet) : name_(std::move(name)), dataSet_(&dataSet) {
        // The field list is a snapshot; fields the data set gains later are not seen.
        fields_ = dataSet.FieldNames();
    }
    QString Name() const override { return name_; }
    QStringList FieldNames() const override { return fields_; }
    // The QPointer turns null when the data set is destroyed; the source then has no rows and
    // gives empty values.
    int RowCount() const override { return dataSet_ ? dataSet_->RecordCount() : 0; }
    QVariant Value(int row, int field) const override { return dataSet_ ? dataSet_->RowValue(row, field) : QVariant(); }
    QString DisplayText(int row, int field) const override {
        // The display text uses the field definition at the same index, so field indexes are the
        // data set's own.
        return dataSet_ ? data::DisplayText(dataSet_->Fields(field)->def(), Value(row, field)) : QString();
    }

private:
    QString name_;
    QPointer<data::DataSet> dataSet_;
    QStringList fields_;
};

}  // namespace

std::unique_ptr<ReportDataSource> DataSetSource(const QString& name, data::DataSet& dataSet) {
    return std::make_unique<DataSetRows>(name, dataSet);
}

}  // namespace vantora::report
