#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/GridColumn.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantora::data {
class MemTable;
}

namespace vantora::widgets {

using data::GridColumn;
using data::SummaryKind;

struct SortKey {
    int column = 0;  // index into the view's columns
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const SortKey&) const = default;
};

// The rows of a data set as a grid view shows them: filtered by the filter
// row, sorted, grouped (group rows as parents of their data rows), with the
// record being inserted as the last row. Filter, sort, grouping and footer
// summaries read MemTable columns directly; other data sets through
// RowValue. The data set itself is never filtered or reordered.
class GridModel : public QAbstractItemModel {
    Q_OBJECT

public:
    GridModel(data::DataSet* dataSet, QList<GridColumn> columns, QObject* parent = nullptr);
    ~GridModel() override;

    data::DataSet* dataSet() const { return dataSet_; }
    const QList<GridColumn>& Columns() const { return columns_; }
    GridColumn& Column(int column) { return columns_[column]; }
    int FieldOf(int column) const { return fieldIndex_[size_t(column)]; }
    const data::FieldDef& FieldDefOf(int column) const;
    QString Caption(int column) const;
    bool IsLookup(int column) const { return columns_[column].lookup != nullptr; }
    bool IsBoolean(int column) const;
    bool IsNumeric(int column) const;

    // Filter row text per column; "" clears. Text columns match text that
    // contains it, ignoring case; numbers compare by value ("5", ">5",
    // "<=2,5", "<>0"); booleans take yes/no words. Unparsable number text
    // matches nothing.
    void SetFilter(int column, const QString& text);
    void ClearFilters();
    QString Filter(int column) const { return filters_.value(column); }
    bool Filtered() const;
    // The active filter in words, e.g. "Nazwa zawiera 'ab' i Ilość = 5".
    QString FilterDescription(bool english = false) const;

    void SetSort(const QList<SortKey>& keys);
    const QList<SortKey>& Sort() const { return sort_; }
    // Columns grouped by, outermost first.
    void SetGrouping(const QList<int>& columns);
    const QList<int>& Grouping() const { return grouping_; }

    // Summary of a column over the filtered rows; invalid for None or no rows.
    QVariant Summary(int column) const;
    // Recomputes the summaries after a column's summary kind changed.
    void UpdateSummaries();
    QString SummaryText(int column) const;

    // Row kinds of an index.
    bool IsGroup(const QModelIndex& index) const;
    bool IsNewRow(const QModelIndex& index) const;
    // Data set row of a data index; -1 for group and new rows.
    int SourceRow(const QModelIndex& index) const;
    QModelIndex IndexOfSourceRow(int row, int column = 0) const;
    QModelIndex NewRowIndex(int column = 0) const;
    // Rows after filter and sort, every group expanded, in the order shown.
    const std::vector<int>& ShownRows() const { return rows_; }
    // A group's key path, stable across rebuilds, for remembering expansion.
    QString GroupPath(const QModelIndex& index) const;
    int GroupCount(const QModelIndex& index) const;

    // The text shown for a cell of a data set row (lookups and formats applied).
    QString CellText(int row, int column) const;
    QVariant CellValue(int row, int column) const;
    // A few of the widest texts of a column among the shown rows, for best fit.
    QStringList WidestTexts(int column, int count = 6) const;
    // Key/text pairs of a lookup column's list, in the lookup's row order.
    QList<QPair<QVariant, QString>> LookupItems(int column) const;
    // Re-reads the lookup lists (after their tables changed).
    void ReloadLookups();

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
    struct Node;
    struct Reader;
    struct Matcher;
    enum class Kind { None, Group, Data, New };

    Kind KindOf(const QModelIndex& index, const Node** node = nullptr, int* pos = nullptr) const;
    const Node* LeafOfPos(int pos) const;
    void Recompute();          // filter, sort, group, sums from scratch (inside a reset)
    void RebuildKeepingOrder(int removedRow, int insertedFirst, int insertedLast);
    void Refilter();
    bool Passes(int row) const;
    Reader ReaderOf(int column) const;
    void IndexPositions();
    void SortRows();
    void BuildGroups();
    void ComputeSummaries();
    std::vector<double> Ranks(int column, const std::vector<int>& rows) const;
    QString LookupText(int column, const QVariant& key) const;
    QString TextKey(int column, int row) const;
    void ResetAll();
    void OnStateChanged();
    void OnRowsInserted(int first, int last);
    void OnRowsRemoved(int first, int last);
    void OnRowValuesChanged(int row);

    QPointer<data::DataSet> dataSet_;
    data::MemTable* mem_ = nullptr;
    QList<GridColumn> columns_;
    std::vector<int> fieldIndex_;
    std::vector<QHash<QString, QString>> lookupText_;  // per column: key text -> shown text
    QHash<int, QString> filters_;
    QList<SortKey> sort_;
    QList<int> grouping_;
    std::vector<int> rows_;
    std::vector<int> posOf_;  // data set row -> position in rows_, -1 when filtered out
    std::vector<Matcher> matchers_;
    bool editable_ = true;
    std::unique_ptr<Node> root_;
    std::vector<const Node*> leaves_;  // leaf groups in row order
    std::vector<QVariant> sums_;
    bool pendingNew_ = false;
    bool upToDate_ = false;  // rows_ are exactly the rows passing the filter, in order
    QString lastError_;
};

}  // namespace vantora::widgets
