#pragma once

#include "widgets/GridCells.h"
#include "widgets/GridGroups.h"
#include "widgets/GridRows.h"
#include "widgets/GridSummaries.h"

#include <QAbstractItemModel>

#include <vector>

namespace vantora::widgets {

// The rows of a data set as a grid view shows them, as an item model:
// filtered by the filter row and sorted (GridRows), grouped with group rows
// as parents of their data rows (GridGroups), summed for the footer
// (GridSummaries), with the record being inserted as the last row. The
// model keeps those in step with the data set and edits through it.
class GridModel : public QAbstractItemModel {
    Q_OBJECT

public:
    GridModel(data::DataSet* dataSet, QList<GridColumn> columns, QObject* parent = nullptr);
    ~GridModel() override;

    data::DataSet* dataSet() const { return cells_.dataSet(); }
    const QList<GridColumn>& Columns() const { return cells_.Columns(); }
    GridColumn& Column(int column) { return cells_.Column(column); }
    int FieldOf(int column) const { return cells_.FieldOf(column); }
    const data::FieldDef& FieldDefOf(int column) const { return cells_.FieldDefOf(column); }
    QString Caption(int column) const { return cells_.Caption(column); }
    bool IsLookup(int column) const { return cells_.IsLookup(column); }
    bool IsBoolean(int column) const { return cells_.IsBoolean(column); }
    bool IsNumeric(int column) const { return cells_.IsNumeric(column); }
    bool IsColour(int column) const { return cells_.IsColour(column); }

    // Filter row text per column; "" clears (the rules: GridRows::SetFilter).
    void SetFilter(int column, const QString& text);
    void ClearFilters();
    QString Filter(int column) const { return rows_.Filter(column); }
    bool Filtered() const { return rows_.Filtered(); }
    // The active filter in words, in the language of the application's
    // localizer, e.g. "Nazwa zawiera 'ab' i Ilość = 5".
    QString FilterDescription() const;

    void SetSort(const QList<SortKey>& keys);
    const QList<SortKey>& Sort() const { return sort_; }
    // Columns grouped by, outermost first.
    void SetGrouping(const QList<int>& columns);
    const QList<int>& Grouping() const { return grouping_; }

    // Summary of a column over the filtered rows; invalid for None or no rows.
    QVariant Summary(int column) const { return sums_.Value(column); }
    // Recomputes the summaries after a column's summary kind changed.
    void UpdateSummaries();
    QString SummaryText(int column) const { return sums_.Text(cells_, column); }

    // Row kinds of an index.
    bool IsGroup(const QModelIndex& index) const;
    bool IsNewRow(const QModelIndex& index) const;
    // Data set row of a data index; -1 for group and new rows.
    int SourceRow(const QModelIndex& index) const;
    QModelIndex IndexOfSourceRow(int row, int column = 0) const;
    QModelIndex NewRowIndex(int column = 0) const;
    // Rows after filter and sort, every group expanded, in the order shown.
    const std::vector<int>& ShownRows() const { return rows_.Shown(); }
    // A group's key path, stable across rebuilds, for remembering expansion.
    QString GroupPath(const QModelIndex& index) const;
    int GroupCount(const QModelIndex& index) const;

    // The text shown for a cell of a data set row (lookups and formats applied).
    QString CellText(int row, int column) const { return cells_.CellText(row, column); }
    QVariant CellValue(int row, int column) const { return cells_.CellValue(row, column); }
    // A few of the widest texts of a column among the shown rows, for best fit.
    QStringList WidestTexts(int column, int count = 6) const {
        return cells_.WidestTexts(column, rows_.Shown(), count);
    }
    // Key/text pairs of a lookup column's list, in the lookup's row order.
    QList<QPair<QVariant, QString>> LookupItems(int column) const { return cells_.LookupItems(column); }
    // The texts a lookup column shows, by the text of their key.
    const QHash<QString, QString>& LookupTexts(int column) const { return cells_.LookupTexts(column); }
    // Re-reads the lookup lists (after their tables changed).
    void ReloadLookups() { cells_.ReloadLookups(); }

    QString lastError() const { return lastError_; }
    // Off: cells are not editable and check boxes do not toggle.
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void summariesChanged();
    // A value, post or delete the data set refused, with its message.
    void editRefused(const QString& message);

private:
    using Node = GridGroups::Node;
    enum class Kind { None, Group, Data, New };

    Kind KindOf(const QModelIndex& index, const Node** node = nullptr, int* pos = nullptr) const;
    void Recompute();  // rows, groups, sums from scratch (inside a reset)
    void RebuildKeepingOrder(int removedRow, int insertedFirst, int insertedLast);
    void ResetAll();
    void OnStateChanged();
    void OnRowsInserted(int first, int last);
    void OnRowsRemoved(int first, int last);
    void OnRowValuesChanged(int row);

    GridCells cells_;
    GridRows rows_;
    GridGroups groups_;
    GridSummaries sums_;
    QList<SortKey> sort_;
    QList<int> grouping_;
    bool editable_ = true;
    bool pendingNew_ = false;
    QString lastError_;
};

}  // namespace vantora::widgets
