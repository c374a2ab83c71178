#pragma once

// The report of a grid as the user sees it, built at the moment it is
// printed: its visible columns in their order, their labels, the rows under
// the filter, and the filter in words.

#include "report/DataSource.h"
#include "report/ReportNode.h"

#include <QString>

namespace vantora::widgets {
class GridView;
}

namespace vantora {

// The rows of a grid view for a report: every row the view shows under its
// filter, in its order, groups expanded; values as stored, texts as shown.
class GridReportSource : public report::ReportDataSource {
public:
    explicit GridReportSource(widgets::GridView& view, QString name = QStringLiteral("frxDBGrid"));
    QString Name() const override { return name_; }
    QStringList FieldNames() const override { return fields_; }
    int RowCount() const override;
    QVariant Value(int row, int field) const override;
    QString DisplayText(int row, int field) const override;

private:
    widgets::GridView& view_;
    QString name_;
    QStringList fields_;
    QList<int> columns_;  // grid column of each field
};

// Replaces the report's content with one page that mirrors the view (paper,
// orientation, column widths, bands and texts as the grid report lays them
// out). A view without visible columns leaves the report as it was.
void BuildGridReport(widgets::GridView& view, report::Document& report, const report::ReportDataSource& source,
                     const QString& title, const QString& author, const QString& centre);

}  // namespace vantora
