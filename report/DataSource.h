#pragma once

// The rows a report band runs over. A data module, a grid or a test hands the
// renderer its data through this, by the name the template uses
// (DataSetName / [Name."FIELD"]).

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace vantora::data {
class DataSet;
}

namespace vantora::report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual QString Name() const = 0;
    virtual QStringList FieldNames() const = 0;
    virtual int RowCount() const = 0;
    virtual QVariant Value(int row, int field) const = 0;
    // The text a person sees for the value (lookups, the field's own format).
    virtual QString DisplayText(int row, int field) const { return Value(row, field).toString(); }
    // A detail source narrows its rows to the master's current row; the default ignores it.
    virtual void MasterMoved(const ReportDataSource& master, int masterRow) {
        (void)master;
        (void)masterRow;
    }
    // Field index by name, case-insensitive; -1 when the source has no such field.
    int FieldIndex(const QString& field) const;
};

// A fixed table of rows: tests, the command line, small lists.
class TableDataSource : public ReportDataSource {
public:
    TableDataSource(QString name, QStringList fields) : name_(std::move(name)), fields_(std::move(fields)) {}
    void AddRow(QList<QVariant> row) { rows_.push_back(std::move(row)); }
    QString Name() const override { return name_; }
    QStringList FieldNames() const override { return fields_; }
    int RowCount() const override { return int(rows_.size()); }
    QVariant Value(int row, int field) const override { return rows_[size_t(row)].value(field); }

private:
    QString name_;
    QStringList fields_;
    std::vector<QList<QVariant>> rows_;
};

// The records of an open data set, in its order, read through its row values;
// display texts follow the fields' display formats.
std::unique_ptr<ReportDataSource> DataSetSource(const QString& name, data::DataSet& dataSet);

}  // namespace vantora::report
