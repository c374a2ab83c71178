#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/GridColumn.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <vector>

namespace vantora::data {
class MemTable;
}

namespace vantora::widgets {

using data::GridColumn;
using data::SummaryKind;

// Reads one column's cells: straight from the columns of a MemTable, from
// other data sets through RowValue.
struct CellReader {
    const data::DataSet* ds = nullptr;
    const data::MemTable* mem = nullptr;
    int field = 0;
    data::FieldType type = data::FieldType::String;

    bool IsNull(int row) const;
    double Number(int row) const;
    // A view into the table where it can; otherwise the text is made in scratch.
    QStringView Text(int row, QString& scratch) const;
    // Text gives views into the table itself, which stay valid while it is unchanged.
    bool TextInPlace() const;
};

// The designed columns of a grid bound to the fields of its data set, with
// the texts of its lookup columns: what every layer of the grid reads cells
// through. The data set may be destroyed first; then nothing is read.
class GridCells {
public:
    // Throws DataError when a column names no field of the data set.
    GridCells(data::DataSet* dataSet, QList<GridColumn> columns);

    data::DataSet* dataSet() const { return dataSet_; }
    bool Active() const { return dataSet_ && dataSet_->Active(); }
    int RecordCount() const { return dataSet_ ? dataSet_->RecordCount() : 0; }
    int ColumnCount() const { return int(columns_.size()); }
    const QList<GridColumn>& Columns() const { return columns_; }
    GridColumn& Column(int column) { return columns_[column]; }
    int FieldOf(int column) const { return fieldIndex_[size_t(column)]; }
    const data::FieldDef& FieldDefOf(int column) const;
    QString Caption(int column) const;
    bool IsLookup(int column) const { return columns_[column].lookup != nullptr; }
    bool IsBoolean(int column) const;
    bool IsNumeric(int column) const;
    bool IsColour(int column) const { return columns_[column].colour && !IsLookup(column); }
    CellReader ReaderOf(int column) const;

    // The text shown for a cell of a data set row (lookups and formats applied).
    QString CellText(int row, int column) const;
    QVariant CellValue(int row, int column) const;
    // The text a lookup column shows for a key; empty for none.
    QString LookupText(int column, const QVariant& key) const;
    // A lookup column's texts by the text of their key.
    const QHash<QString, QString>& LookupTexts(int column) const { return lookupText_[size_t(column)]; }
    // Key/text pairs of a lookup column's list, in the lookup's row order.
    QList<QPair<QVariant, QString>> LookupItems(int column) const;
    // Re-reads the lookup lists (after their tables changed).
    void ReloadLookups();
    // A few of the widest texts of a column among rows, for best fit.
    QStringList WidestTexts(int column, const std::vector<int>& rows, int count) const;

private:
    QPointer<data::DataSet> dataSet_;
    data::MemTable* mem_ = nullptr;
    QList<GridColumn> columns_;
    std::vector<int> fieldIndex_;
    std::vector<QHash<QString, QString>> lookupText_;  // per column: key text -> shown text
};

}  // namespace vantora::widgets
