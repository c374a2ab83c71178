#pragma once

#include "widgets/GridLayout.h"
#include "widgets/GridModel.h"
#include "widgets/GridTable.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

namespace vantora::widgets {

class GridDelegate;
class GridFilterBar;
class GridFooter;
class GridHeader;
class GroupByBox;

// One table view of a data grid over a data set: filter row, sorting by
// header clicks (Shift adds a column), footer summaries, grouping with a
// group-by box, column chooser and best fit in the header menu, in-place
// editing, and layouts kept by window and view name.
class GridView : public QWidget {
    Q_OBJECT

public:
    // name: the view's name, part of the layout's name in the INI file.
    GridView(const QString& name, data::DataSet* dataSet, QList<GridColumn> columns,
             QWidget* parent = nullptr);
    ~GridView() override;

    GridModel* Model() const { return model_; }
    GridTable* Table() const { return table_; }
    data::DataSet* dataSet() const { return model_->dataSet(); }
    int ColumnCount() const { return int(model_->Columns().size()); }
    int ColumnOfField(const QString& field) const;  // -1 when no column shows it

    // Options (the defaults in brackets).
    void SetFilterRowVisible(bool visible);  // [true]
    bool FilterRowVisible() const;
    void SetFilterImmediate(bool immediate);  // [true]; false: applied on Enter
    void SetFooterVisible(bool visible);      // [false]
    bool FooterVisible() const;
    void SetGroupByBoxVisible(bool visible);  // [false]
    bool GroupByBoxVisible() const;
    void SetAutoWidth(bool autoWidth);  // [true] columns share the grid width
    bool AutoWidth() const { return autoWidth_; }
    void SetCellAutoHeight(bool on);  // [true] rows grow to fit their text
    void SetHeaderAutoHeight(bool on);  // [false] captions wrap and the header grows to fit them
    bool HeaderAutoHeight() const;
    void SetRowIndicatorVisible(bool visible);  // [true]
    void SetRowSelect(bool rows);               // [false] whole rows instead of cells
    void SetEditable(bool editable);            // [false]
    void SetAllowInsert(bool allow);            // [false] moving past the last row appends
    void SetAllowDelete(bool allow);            // [false] Ctrl+Del deletes
    // Asked before Ctrl+Del deletes; unset: deletes without asking.
    std::function<bool()> confirmDelete;

    // Columns, by index into the designed columns.
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const;
    void MoveColumn(int column, int visualPosition);
    int ColumnWidth(int column) const;  // as shown
    void SetColumnWidth(int column, int width);
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const;
    void ClearFilters();
    // "Filtr: 1 z 23 ..." under the rows while a filter holds rows back; empty when none does.
    QString FilterStatus() const;
    void SetSort(const QList<SortKey>& keys);
    // Header click: sorts by column (reversing it when it already leads);
    // add keeps the other sort columns (Shift).
    void ClickSort(int column, bool add);
    void SetGrouping(const QList<int>& columns);
    void SetSummary(int column, SummaryKind kind, const QString& format = {});
    // Fit columns to their texts; the columns stop sharing the grid's width
    // (it scrolls instead), or sharing would squeeze them again.
    void BestFit(int column);
    void BestFitAll();
    void ExpandAll();
    void CollapseAll();

    // The current data set row through the view, in the order shown.
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();
    bool DeleteCurrent();
    // The data set row of the current row the user sees; -1 when there is
    // none (filtered out, inside a closed group, a group row, no rows).
    int CurrentRow() const;
    // For rows read afresh: the first shown row becomes current and the rows
    // show from the top. Groups open before the data set's rows were reset
    // open again (every group when none was) with the first row's.
    void ShowFromTop();

    // The view as the user sees it.
    QList<int> SeenColumns() const;  // visible columns, shown order
    // Data set rows under filter and sort, every group expanded.
    const std::vector<int>& SeenRows() const { return model_->ShownRows(); }
    QString SeenText(int row, int column) const { return model_->CellText(row, column); }
    QVariant SeenValue(int row, int column) const { return model_->CellValue(row, column); }
    // In the localizer's language, like the grid's menus and group-by box.
    QString FilterDescription() const { return model_->FilterDescription(); }

    // Layouts.
    GridLayout Layout() const;
    void ApplyLayout(const GridLayout& layout);
    GridLayout FactoryLayout() const { return factory_; }
    void RestoreFactoryLayout();
    // Kept under windowName + "_" + the view's name.
    bool SaveLayout(const QString& iniPath, const QString& windowName) const;
    // False (nothing changed) when the file holds no sound layout for it.
    bool RestoreLayout(const QString& iniPath, const QString& windowName);

    // Presses a cell button of a column on the current row, as a click on it does.
    void PressCellButton(int column, int button);

    // Header, footer and group-by box menus, for tests and callers.
    void ShowHeaderMenu(int column, const QPoint& globalPos);

signals:
    void rowDoubleClicked(int row);
    void enterPressed(int row);
    void editRefused(const QString& message);
    // A cell button (GridColumn::buttons) was pressed on the current row.
    void cellButtonPressed(int column, int button);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilterFrom(int column);
    void UpdateFilterBar();
    void FitToContent(int column);
    void FitWidths();
    int IndentWidth() const;       // room the tree takes at the left of the first shown column
    int FirstShownColumn() const;  // -1 when none shows
    void OnSectionResized(int logical, int oldSize, int newSize);
    void OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void OnDataSetRow(int row);
    void AfterReset();
    void ReopenGroups();
    // The group rows directly under parent span the whole row.
    void SpanGroupRows(const QModelIndex& parent);
    void UpdateGroupBox();
    void OnKey(QKeyEvent* event);
    int CurrentSourceRow() const;
    void GoTo(const QModelIndex& index);
    QModelIndex ShownIndex(int step, const QModelIndex& from) const;

    GridModel* model_;
    GridTable* table_;
    GridHeader* header_;
    GridDelegate* delegate_;
    GridFooter* footer_;
    GridFilterBar* filterBar_;
    GroupByBox* groupBox_;
    std::vector<int> ownWidths_;
    GridLayout factory_;
    QSet<QString> expanded_;
    QSet<QString> expandedBeforeReset_;
    bool filterImmediate_ = true;
    bool autoWidth_ = true;
    bool autoHeight_ = true;
    bool allowInsert_ = false;
    bool allowDelete_ = false;
    bool editable_ = false;
    bool fitting_ = false;
    bool syncing_ = false;
    bool topPending_ = false;  // ShowFromTop found no row shown
};

}  // namespace vantora::widgets
