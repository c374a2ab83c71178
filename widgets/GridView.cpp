/*
 * Builds a grid widget from a group-by box, a GridTable with its GridHeader, GridDelegate and
 * GridModel over a data set, a footer and a filter bar, and wires their signals together. The
 * view's current index and the data set's current row follow each other through OnCurrentChanged
 * and OnDataSetRow, and syncing_ stops each from reacting to the other's move. ownWidths_ holds
 * column widths without the first shown column's indent; FitWidths adds the indent back or treats
 * the widths as shares of the viewport. Open groups are remembered by group path in expanded_ and
 * reopened after each model reset.
 */
#include "widgets/GridView.h"

#include "widgets/GridDelegate.h"
#include "widgets/GridFilterBar.h"
#include "widgets/GridFooter.h"
#include "widgets/GridHeader.h"
#include "widgets/GridTexts.h"
#include "widgets/GroupByBox.h"
#include "widgets/Localizer.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantora::widgets {

using data::DataSet;

GridView::GridView(const QString& name, DataSet* dataSet, QList<GridColumn> columns, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    model_ = new GridModel(dataSet, std::move(columns), this);
    model_->SetEditable(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    groupBox_ = new GroupByBox(this);
    groupBox_->hide();
    layout->addWidget(groupBox_);

    table_ = new GridTable(this);
    header_ = new GridHeader;
    table_->setHeader(header_);
    table_->setModel(model_);
    header_->setStretchLastSection(false);
    header_->setSectionsClickable(true);  // setModel turned it off
    header_->setMinimumSectionSize(20);
    delegate_ = new GridDelegate(model_, header_, this);
    table_->setItemDelegate(delegate_);
    connect(delegate_, &GridDelegate::buttonClicked, this, [this](const QModelIndex& index, int button) {
        // The button works on its own row: that row becomes current first.
        if (table_->currentIndex() != index) table_->setCurrentIndex(index);
        // Checking again after setCurrentIndex means the signal goes out only when the row did
        // become current.
        if (table_->currentIndex() == index) emit cellButtonPressed(index.column(), button);
    });
    table_->setUniformRowHeights(false);
    table_->setWordWrap(true);
    table_->setAllColumnsShowFocus(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setRootIsDecorated(true);
    table_->setIndentation(14);
    table_->setExpandsOnDoubleClick(true);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by rows: the scroll bar counts rows, so no row heights are
    // needed beyond the shown page.
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(table_, 1);

    footer_ = new GridFooter(model_, header_, table_->viewport(), this);
    footer_->hide();
    layout->addWidget(footer_);

    filterBar_ = new GridFilterBar(this);
    layout->addWidget(filterBar_);

    for (int c = 0; c < ColumnCount(); ++c) {
        // A column to fit to its content starts at the default width.
        const int width = model_->Columns()[c].width;
        // A width of 0 or less takes the default GridColumn width, and anything under 20 is raised
        // to 20, so a width of 10 becomes 20.
        ownWidths_.push_back(std::max(20, width > 0 ? width : GridColumn().width));
        header_->resizeSection(c, ownWidths_.back());
        if (!model_->Columns()[c].visible) header_->hideSection(c);
    }
    header_->BuildFilterEditors();

    connect(header_, &QHeaderView::sectionResized, this, &GridView::OnSectionResized);
    // A click on a caption (not a drag or a resize) sorts; Shift adds the column.
    connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) {
        ClickSort(logical, (header_->PressModifiers() & Qt::ShiftModifier) != 0);
    });
    connect(header_, &GridHeader::filterEdited, this, [this](int c) {
        // Without immediate filtering, an edit applies only when filterCommitted arrives.
        if (filterImmediate_) ApplyFilterFrom(c);
    });
    connect(header_, &GridHeader::filterCommitted, this, &GridView::ApplyFilterFrom);
    connect(header_, &GridHeader::menuRequested, this, &GridView::ShowHeaderMenu);
    connect(header_, &GridHeader::heightChanged, table_, &GridTable::RelayoutHeader);
    // A caption dragged up out of the header goes to the group-by box.
    connect(header_, &GridHeader::captionDragStarted, groupBox_, [this](int column, const QPoint& pos) {
        groupBox_->BeginDrag(column, false, model_->Caption(column), pos);
    });
    connect(header_, &GridHeader::captionDragMoved, groupBox_, &GroupByBox::MoveDrag);
    connect(header_, &GridHeader::captionDragEnded, groupBox_, &GroupByBox::EndDrag);
    connect(groupBox_, &GroupByBox::groupingRequested, this, &GridView::SetGrouping);
    connect(footer_, &GridFooter::summaryChosen, this, [this](int column, SummaryKind kind) {
        SetSummary(column, kind, model_->Columns()[column].summaryFormat);
    });
    connect(header_, &QHeaderView::sectionMoved, this, [this] {
        FitWidths();  // the indent goes with the first shown column
        header_->PlaceFilterEditors();
        footer_->update();
    });
    // After the table has placed the header, which it does on the same signal.
    connect(header_, &QHeaderView::geometriesChanged, header_, &GridHeader::PlaceFilterEditors);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
        // A wrapped header's height depends on its captions, so caption changes lay it out again.
        if (header_->Wrap()) header_->Relayout();
    });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        header_->PlaceFilterEditors();
        footer_->update();
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridView::OnCurrentChanged);
    connect(model_, &GridModel::modelReset, this, &GridView::AfterReset);
    connect(filterBar_, &GridFilterBar::clearRequested, this, &GridView::ClearFilters);
    // The counts change with the filter and with the data set's rows.
    connect(model_, &GridModel::modelReset, this, &GridView::UpdateFilterBar);
    connect(model_, &GridModel::summariesChanged, this, &GridView::UpdateFilterBar);
    connect(dataSet, &DataSet::rowsInserted, this, &GridView::UpdateFilterBar);
    connect(dataSet, &DataSet::rowsRemoved, this, &GridView::UpdateFilterBar);
    connect(&Localizer::instance(), &Localizer::localeChanged, this, &GridView::UpdateFilterBar);
    // A snapshot of the open groups taken before the data set resets; ShowFromTop reads it.
    connect(dataSet, &DataSet::rowsAboutToBeReset, this, [this] { expandedBeforeReset_ = expanded_; });
    connect(model_, &GridModel::summariesChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &GridModel::editRefused, this, &GridView::editRefused);
    connect(dataSet, &DataSet::currentRowChanged, this, &GridView::OnDataSetRow);
    connect(dataSet, &DataSet::stateChanged, table_->viewport(), qOverload<>(&QWidget::update));
    connect(table_, &GridTable::keyPressedBeforeView, this, &GridView::OnKey);
    connect(table_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = model_->SourceRow(index);
        if (row >= 0) emit rowDoubleClicked(row);
    });
    connect(table_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        expanded_.insert(model_->GroupPath(i));
        // Group rows inside a group opened after the fill span the row too.
        SpanGroupRows(i);
    });
    connect(table_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { expanded_.remove(model_->GroupPath(i)); });
    // Watches viewport resizes; see eventFilter.
    table_->viewport()->installEventFilter(this);

    factory_ = Layout();
    // Columns designed with width 0 are sized to their content once the table is set up.
    for (int c = 0; c < ColumnCount(); ++c) {
        if (model_->Columns()[c].width == 0) FitToContent(c);
    }
    FitWidths();
    UpdateGroupBox();
    UpdateFilterBar();
    // Starts on the data set's current row when it has one.
    if (dataSet->Active() && dataSet->CurrentRow() >= 0) OnDataSetRow(dataSet->CurrentRow());
}

GridView::~GridView() {
    // Children die after this object's members: they must not call back.
    table_->viewport()->removeEventFilter(this);
    // Each sender connected to this view in the constructor is disconnected from it, so no slot
    // runs on a view that is being torn down.
    for (QObject* sender : std::initializer_list<QObject*>{header_, table_, table_->horizontalScrollBar(),
                                                           table_->selectionModel(), model_, groupBox_, footer_,
                                                           filterBar_, &Localizer::instance()}) {
        sender->disconnect(this);
    }
    // The data set is disconnected only when the model still has one.
    if (model_->dataSet()) model_->dataSet()->disconnect(this);
}

int GridView::ColumnOfField(const QString& field) const {
    // Field names are compared ignoring case; the first match wins, and -1 means none.
    for (int c = 0; c < ColumnCount(); ++c) {
        if (model_->Columns()[c].field.compare(field, Qt::CaseInsensitive) == 0) return c;
    }
    return -1;
}

// ---- options

void GridView::SetFilterRowVisible(bool visible) {
    header_->SetFilterRow(visible);
    table_->updateGeometry();
    table_->doItemsLayout();
    header_->PlaceFilterEditors();
}
bool GridView::FilterRowVisible() const { return header_->FilterRow(); }
void GridView::SetFilterImmediate(bool immediate) { filterImmediate_ = immediate; }
void GridView::SetFooterVisible(bool visible) { footer_->setVisible(visible); }
bool GridView::FooterVisible() const { return !footer_->isHidden(); }
void GridView::SetGroupByBoxVisible(bool visible) {
    groupBox_->setVisible(visible);
    header_->SetGroupDragEnabled(visible);
}
bool GridView::GroupByBoxVisible() const { return !groupBox_->isHidden(); }

void GridView::SetAutoWidth(bool autoWidth) {
    autoWidth_ = autoWidth;
    // Shared widths are fitted to the viewport, so the horizontal scroll bar is switched off.
    table_->setHorizontalScrollBarPolicy(autoWidth ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    FitWidths();
}

void GridView::SetCellAutoHeight(bool on) {
    autoHeight_ = on;
    delegate_->SetAutoHeight(on);
    // Rows that fit their text differ in height, so uniform row heights are turned off.
    table_->setUniformRowHeights(!on);
    table_->RelayoutRows();
}

void GridView::SetHeaderAutoHeight(bool on) {
    header_->SetWrap(on);
}
bool GridView::HeaderAutoHeight() const { return header_->Wrap(); }

void GridView::SetRowIndicatorVisible(bool visible) {
    table_->SetIndicatorVisible(visible);
    // The decoration column holds the indicator and is needed by group levels too; IndentWidth
    // counts it as one level.
    table_->setRootIsDecorated(visible || !model_->Grouping().isEmpty());
    FitWidths();
}

void GridView::SetRowSelect(bool rows) {
    table_->setSelectionBehavior(rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    table_->setAllColumnsShowFocus(rows);
}

void GridView::SetEditable(bool editable) {
    editable_ = editable;
    model_->SetEditable(editable);
    table_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    table_->setExpandsOnDoubleClick(true);
}

void GridView::SetAllowInsert(bool allow) { allowInsert_ = allow; }
void GridView::SetAllowDelete(bool allow) { allowDelete_ = allow; }

// ---- columns

void GridView::SetColumnVisible(int column, bool visible) {
    if (column < 0 || column >= ColumnCount()) return;
    // Not laid out while the header is between two layouts (a wrapped header
    // would keep room for the hidden column): FitWidths lays it out after.
    fitting_ = true;
    header_->setSectionHidden(column, !visible);
    fitting_ = false;
    FitWidths();
    header_->PlaceFilterEditors();
    footer_->update();
}

bool GridView::ColumnVisible(int column) const { return !header_->isSectionHidden(column); }

void GridView::MoveColumn(int column, int visualPosition) {
    if (column < 0 || column >= ColumnCount()) return;
    // The target visual position is clamped: with 5 columns, a position of 9 moves the column to
    // the end (4).
    header_->moveSection(header_->visualIndex(column), std::clamp(visualPosition, 0, ColumnCount() - 1));
}

int GridView::ColumnWidth(int column) const { return header_->sectionSize(column); }

void GridView::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount()) return;
    // Stored without the indent; in shared mode it is the column's share of the width.
    ownWidths_[size_t(column)] = std::max(20, width);
    if (autoWidth_) {
        FitWidths();
    } else {
        header_->resizeSection(column, ownWidths_[size_t(column)]);
    }
}

int GridView::IndentWidth() const {
    // Example: indentation 14, two grouped columns and a decorated root give 14 × 3 = 42 pixels.
    const int levels = int(model_->Grouping().size()) + (table_->rootIsDecorated() ? 1 : 0);
    return table_->indentation() * levels;
}

int GridView::FirstShownColumn() const {
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (!header_->isSectionHidden(c)) return c;
    }
    return -1;
}

void GridView::FitWidths() {
    // Wrapped captions take their height from the widths once they are all set.
    const auto relayout = qScopeGuard([this] {
        if (header_->Wrap()) header_->Relayout();
    });
    // The row indicator and the group levels indent the first shown column;
    // it gets that room on top of its own width, so its values keep theirs.
    const int first = FirstShownColumn();
    const int indent = IndentWidth();
    if (first >= 0) table_->setTreePosition(first);  // the tree's column, by default the designed first
    if (!autoWidth_) {
        fitting_ = true;
        for (int c = 0; c < ColumnCount(); ++c) {
            // Each column gets its own width, and the first shown column the indent on top;
            // fitting_ keeps OnSectionResized from taking these as user resizes.
            header_->resizeSection(c, ownWidths_[size_t(c)] + (c == first ? indent : 0));
        }
        fitting_ = false;
        return;
    }
    const int avail = table_->viewport()->width() - indent;
    // While the viewport has no room yet, the widths are left as they are.
    if (avail <= 0) return;
    double total = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!header_->isSectionHidden(c)) total += ownWidths_[size_t(c)];
    }
    // With every column hidden there is nothing to share.
    if (total <= 0) return;
    fitting_ = true;
    int used = 0, lastVisible = -1;
    for (int v = 0; v < ColumnCount(); ++v) {
        const int c = header_->logicalIndex(v);
        if (header_->isSectionHidden(c)) continue;
        // Each shown column gets avail × own / total, at least 20: own widths of 100 and 200 in
        // 600 pixels give 200 and 400.
        const int w = std::max(20, int(ownWidths_[size_t(c)] * avail / total));
        header_->resizeSection(c, w + (c == first ? indent : 0));
        used += w;
        lastVisible = c;
    }
    // The last column takes the rounding, so the columns fill the width exactly.
    if (lastVisible >= 0 && used != avail) {
        // Only the content part is adjusted; the indent is taken off before and put back after.
        // Three columns of 100 in 500 pixels get 166 each, used is 498, and the last one grows to
        // 168.
        const int extra = lastVisible == first ? indent : 0;
        header_->resizeSection(lastVisible,
                               std::max(20, header_->sectionSize(lastVisible) - extra + avail - used) + extra);
    }
    fitting_ = false;
}

void GridView::OnSectionResized(int logical, int oldSize, int newSize) {
    // A wrapped header lays itself out again on the user's resizes; during fitting, FitWidths'
    // guard does it once at the end.
    if (header_->Wrap() && !fitting_) header_->Relayout();
    // Hiding and showing a column resize it from or to nothing: not the user's widths.
    if (!fitting_ && oldSize > 0 && newSize > 0) {
        const int first = FirstShownColumn();
        // The shown width minus the first column's indent, at least 20.
        const auto own = [&](int c, int shown) { return std::max(20, shown - (c == first ? IndentWidth() : 0)); };
        newSize = own(logical, newSize);
        if (autoWidth_) {
            // The user's resize becomes the column's share; the others keep theirs.
            for (int c = 0; c < ColumnCount(); ++c) {
                // Shares are taken from the widths as shown now, so the next fit reproduces every
                // column except the one resized.
                if (!header_->isSectionHidden(c)) ownWidths_[size_t(c)] = own(c, header_->sectionSize(c));
            }
            ownWidths_[size_t(logical)] = newSize;
            // Refitting waits for the event loop, so it runs after the header's resize handling
            // has returned.
            QTimer::singleShot(0, this, [this] { FitWidths(); });
        } else {
            ownWidths_[size_t(logical)] = newSize;
        }
    }
    header_->PlaceFilterEditors();
    footer_->update();
    // When cells fit their text, row heights depend on column widths.
    if (autoHeight_) table_->RelayoutRows();
}

void GridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitWidths();
    header_->PlaceFilterEditors();
}

// ---- filter row

void GridView::ApplyFilterFrom(int column) {
    // The current data set row is read before the filter changes the shown rows, then made current
    // again if it still passes. If it does not, GoTo gets an invalid index and nothing moves.
    const int row = CurrentSourceRow();
    model_->SetFilter(column, header_->FilterEditorText(column));
    if (row >= 0) GoTo(model_->IndexOfSourceRow(row, std::max(0, table_->currentIndex().column())));
}

void GridView::SetFilterText(int column, const QString& text) {
    if (column < 0 || column >= ColumnCount()) return;
    header_->SetFilterEditorText(column, text);
    ApplyFilterFrom(column);
}

QString GridView::FilterText(int column) const { return model_->Filter(column); }

void GridView::ClearFilters() {
    const int row = CurrentSourceRow();
    for (int c = 0; c < ColumnCount(); ++c) header_->SetFilterEditorText(c, {});
    model_->ClearFilters();
    if (row >= 0) GoTo(model_->IndexOfSourceRow(row, std::max(0, table_->currentIndex().column())));
}

QString GridView::FilterStatus() const { return filterBar_->Text(); }

void GridView::UpdateFilterBar() {
    const DataSet* ds = dataSet();
    // A closed or missing data set counts as no rows.
    const int total = ds && ds->Active() ? ds->RecordCount() : 0;
    filterBar_->Show(model_->Filtered(), int(model_->ShownRows().size()), total, model_->FilterDescription());
}

// ---- sorting, grouping, summaries

void GridView::SetSort(const QList<SortKey>& keys) {
    model_->SetSort(keys);
    // Repaints the header so its captions show the new sort.
    header_->viewport()->update();
}

void GridView::ClickSort(int column, bool add) {
    QList<SortKey> keys = model_->Sort();
    auto it = std::find_if(keys.begin(), keys.end(), [&](const SortKey& k) { return k.column == column; });
    if (add) {
        if (it != keys.end()) {
            // With Shift, a column already sorted flips its order in place, and any other column
            // is appended ascending.
            it->order = it->order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        } else {
            keys << SortKey{column, Qt::AscendingOrder};
        }
    } else {
        // A plain click sorts by this column alone. It is ascending unless the column is already
        // the only key and ascending, so repeated clicks go asc, desc, asc.
        const Qt::SortOrder order = (it != keys.end() && keys.size() == 1 && it->order == Qt::AscendingOrder)
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        keys = {SortKey{column, order}};
    }
    const int row = CurrentSourceRow();
    SetSort(keys);
    if (row >= 0) GoTo(model_->IndexOfSourceRow(row, std::max(0, table_->currentIndex().column())));
}

void GridView::SetGrouping(const QList<int>& columns) {
    model_->SetGrouping(columns);
    table_->setRootIsDecorated(table_->IndicatorVisible() || !model_->Grouping().isEmpty());
    UpdateGroupBox();
    FitWidths();
    header_->PlaceFilterEditors();
}

void GridView::SetSummary(int column, SummaryKind kind, const QString& format) {
    if (column < 0 || column >= ColumnCount()) return;
    // The column definition changes in the model, then every summary is recomputed.
    model_->Column(column).summary = kind;
    model_->Column(column).summaryFormat = format;
    model_->UpdateSummaries();
}

void GridView::UpdateGroupBox() {
    QStringList fields, captions;
    for (int c : model_->Grouping()) {
        fields << model_->Columns()[c].field;
        captions << model_->Caption(c);
    }
    groupBox_->SetGrouping(model_->Grouping(), fields, captions);
}

void GridView::SpanGroupRows(const QModelIndex& parent) {
    // Data rows follow no groups.
    for (int r = 0, n = model_->rowCount(parent); r < n && model_->IsGroup(model_->index(r, 0, parent)); ++r)
        table_->setFirstColumnSpanned(r, parent, true);
}

void GridView::ReopenGroups() {
    // Group rows span the row; groups the user opened stay open (opening
    // one spans the group rows inside it).
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        const int n = model_->rowCount(parent);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            if (!model_->IsGroup(i)) return;  // data rows follow no groups
            if (expanded_.contains(model_->GroupPath(i))) {
                table_->expand(i);
                walk(i);
            }
        }
    };
    if (!model_->Grouping().isEmpty()) {
        // Each expand call emits expanded, whose slot records paths; expanded_ is restored from
        // this copy afterwards.
        const QSet<QString> keep = expanded_;
        SpanGroupRows(QModelIndex());
        walk(QModelIndex());
        expanded_ = keep;
    }
}

void GridView::AfterReset() {
    ReopenGroups();
    const DataSet* ds = dataSet();
    // After ShowFromTop found no rows, the first row to appear becomes current, and this wins over
    // following the data set's row.
    if (topPending_) {
        if (!model_->ShownRows().empty()) {
            topPending_ = false;
            GoFirst();
        }
    } else if (ds && ds->Active() && ds->CurrentRow() >= 0) {
        OnDataSetRow(ds->CurrentRow());
    }
    header_->viewport()->update();
}

void GridView::ExpandAll() {
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            // Every group path at every level is recorded, so ReopenGroups keeps these groups open
            // after a reset.
            if (!model_->IsGroup(i)) return;
            expanded_.insert(model_->GroupPath(i));
            walk(i);
        }
    };
    walk(QModelIndex());
    table_->expandAll();
}

void GridView::CollapseAll() {
    // Forgetting every path stops later resets from reopening these groups.
    expanded_.clear();
    table_->collapseAll();
}

// ---- best fit

void GridView::BestFit(int column) {
    if (column < 0 || column >= ColumnCount()) return;
    // A fitted width is a fixed width, so shared widths are turned off first.
    if (autoWidth_) SetAutoWidth(false);
    FitToContent(column);
}

void GridView::BestFitAll() {
    if (autoWidth_) SetAutoWidth(false);
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!header_->isSectionHidden(c)) FitToContent(c);
    }
    FitWidths();
}

void GridView::FitToContent(int column) {
    const QFontMetrics fm(table_->font());
    const QFontMetrics hfm(header_->font());
    // Starts from the caption's width plus cell padding on both sides and 24 more pixels.
    int w = hfm.horizontalAdvance(model_->Caption(column)) + 2 * GridDelegate::kCellPad + 24;  // room for the sort mark
    if (model_->IsBoolean(column)) w = std::max(w, 30);
    for (const QString& text : model_->WidestTexts(column)) {
        int line = 0;
        // A multi-line text counts by its widest line: for the lines "ab" and "cdef", only "cdef"
        // is measured.
        for (const QStringView l : QStringView(text).tokenize(u'\n')) line = std::max(line, fm.horizontalAdvance(l.toString()));
        w = std::max(w, line + 2 * GridDelegate::kCellPad + 2);
    }
    ownWidths_[size_t(column)] = w;
    fitting_ = true;
    // fitting_ stops the resize from being read as the user's, and the first shown column gets the
    // indent on top.
    header_->resizeSection(column, w + (column == FirstShownColumn() ? IndentWidth() : 0));
    fitting_ = false;
}

// ---- header menu

void GridView::ShowHeaderMenu(int column, const QPoint& globalPos) {
    // Built on each request; the column entries appear only when a column was clicked (column >=
    // 0).
    QMenu menu(this);
    if (column >= 0) {
        menu.addAction(GridText("Sortuj rosnąco", "Sort ascending"), this,
                       [this, column] { SetSort({SortKey{column, Qt::AscendingOrder}}); });
        menu.addAction(GridText("Sortuj malejąco", "Sort descending"), this,
                       [this, column] { SetSort({SortKey{column, Qt::DescendingOrder}}); });
        menu.addAction(GridText("Wyczyść sortowanie", "Clear sorting"), this, [this] { SetSort({}); })
            ->setEnabled(!model_->Sort().isEmpty());
        menu.addSeparator();
        const bool grouped = model_->Grouping().contains(column);
        menu.addAction(grouped ? GridText("Nie grupuj według tej kolumny", "Ungroup by this column")
                               : GridText("Grupuj według tej kolumny", "Group by this column"),
                       this, [this, column, grouped] {
                           QList<int> g = model_->Grouping();
                           if (grouped) {
                               g.removeAll(column);
                           } else {
                               g << column;
                           }
                           SetGrouping(g);
                       });
    }
    QAction* box = menu.addAction(GridText("Panel grupowania", "Group by box"), this,
                                  [this](bool on) { SetGroupByBoxVisible(on); });
    box->setCheckable(true);
    box->setChecked(GroupByBoxVisible());
    // The expand and collapse entries appear only while the grid is grouped.
    if (!model_->Grouping().isEmpty()) {
        menu.addAction(GridText("Rozwiń wszystko", "Expand all"), this, &GridView::ExpandAll);
        menu.addAction(GridText("Zwiń wszystko", "Collapse all"), this, &GridView::CollapseAll);
    }
    menu.addSeparator();
    QMenu* chooser = menu.addMenu(GridText("Wybór kolumn", "Column chooser"));
    for (int c = 0; c < ColumnCount(); ++c) {
        QAction* a = chooser->addAction(model_->Caption(c), this, [this, c](bool on) { SetColumnVisible(c, on); });
        a->setCheckable(true);
        a->setChecked(ColumnVisible(c));
    }
    QAction* foot = menu.addAction(GridText("Stopka", "Footer"), this, [this](bool on) { SetFooterVisible(on); });
    foot->setCheckable(true);
    foot->setChecked(FooterVisible());
    QAction* share = menu.addAction(GridText("Dopasuj szerokość kolumn do siatki", "Columns share the grid width"),
                                    this, [this](bool on) { SetAutoWidth(on); });
    share->setCheckable(true);
    share->setChecked(autoWidth_);
    menu.addSeparator();
    if (column >= 0) {
        menu.addAction(GridText("Najlepsze dopasowanie", "Best fit"), this, [this, column] { BestFit(column); });
    }
    menu.addAction(GridText("Najlepsze dopasowanie (wszystkie kolumny)", "Best fit (all columns)"), this,
                   &GridView::BestFitAll);
    menu.exec(globalPos);
}

// ---- current row, keys, navigation

int GridView::CurrentSourceRow() const { return model_->SourceRow(table_->currentIndex()); }

void GridView::GoTo(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Ancestor groups are opened first, because a row inside a closed group has no place on
    // screen.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) table_->expand(p);
    // Scroll before selecting: selecting a row outside the shown ones makes
    // QTreeView add up the heights of every row between the top and it,
    // which is slow when rows grow to fit their text. Scrolling by rows
    // measures only the page around the row.
    QScrollBar* bar = table_->verticalScrollBar();
    const int top = bar->value();
    table_->scrollTo(index, QAbstractItemView::EnsureVisible);
    // The row is centered only when EnsureVisible had to scroll; a row already on the page stays
    // where it is.
    if (bar->value() != top) table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    table_->setCurrentIndex(index);
}

void GridView::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    table_->viewport()->update();
    // A move this view made to follow the data set is not sent back to it.
    if (syncing_) return;
    DataSet* ds = dataSet();
    if (!ds || !ds->Active()) return;
    const bool rowChanged = current.row() != previous.row() || current.parent() != previous.parent();
    // Moving within a row, or onto the new-row line, leaves the data set where it is.
    if (!rowChanged || model_->IsNewRow(current)) return;
    const int target = model_->SourceRow(current);
    const int column = std::max(0, current.column());
    try {
        // Leaving the new row while inserting posts it first.
        if (model_->IsNewRow(previous) && ds->state() == DataSet::State::Insert) ds->Post();
        if (target >= 0) ds->MoveTo(target);  // posts a pending edit
    } catch (const std::exception& e) {
        // The record stays in editing; so does the row.
        const QString message = QString::fromStdString(e.what());
        // Going back waits for the event loop, outside the current-change signal. It returns to
        // the new row while still inserting, and otherwise to the data set's current row.
        QTimer::singleShot(0, this, [this, column] {
            const QModelIndex back = dataSet()->state() == DataSet::State::Insert
                                         ? model_->NewRowIndex(column)
                                         : model_->IndexOfSourceRow(dataSet()->CurrentRow(), column);
            syncing_ = true;
            GoTo(back);
            syncing_ = false;
        });
        emit editRefused(message);
        return;
    }
    // Posting may have rebuilt the rows; stand on the target again.
    if (target >= 0) {
        const QModelIndex again = model_->IndexOfSourceRow(target, column);
        // With syncing_ set, the move made here does not come back through this handler.
        if (again.isValid() && again != table_->currentIndex()) {
            syncing_ = true;
            GoTo(again);
            syncing_ = false;
        }
    }
}

void GridView::OnDataSetRow(int row) {
    if (syncing_ || row < 0) return;
    topPending_ = false;  // the data set was moved on purpose
    // Already on that row: nothing to move.
    if (CurrentSourceRow() == row) return;
    const QModelIndex i = model_->IndexOfSourceRow(row, std::max(0, table_->currentIndex().column()));
    // A row the filter hides has no index, so the view stays where it is.
    if (!i.isValid()) return;
    syncing_ = true;
    GoTo(i);
    syncing_ = false;
}

QModelIndex GridView::ShownIndex(int step, const QModelIndex& from) const {
    // Walks data rows in the shown order, over groups whether open or not.
    const std::vector<int>& rows = model_->ShownRows();
    if (rows.empty()) return {};
    const int column = std::max(0, table_->currentIndex().column());
    // INT_MIN and INT_MAX ask for the first and last shown rows.
    if (step == INT_MIN) return model_->IndexOfSourceRow(rows.front(), column);
    if (step == INT_MAX) return model_->IndexOfSourceRow(rows.back(), column);
    const int src = model_->SourceRow(from);
    auto it = std::find(rows.begin(), rows.end(), src);
    // From a group row, the new row or no row at all, the first shown row is taken.
    if (it == rows.end()) return model_->IndexOfSourceRow(rows.front(), column);
    // The step is clamped to the ends: at position 4 of 5 rows, a step of 1 stays at 4.
    const long at = std::clamp(long(it - rows.begin()) + step, 0L, long(rows.size()) - 1);
    return model_->IndexOfSourceRow(rows[size_t(at)], column);
}

void GridView::PressCellButton(int column, int button) {
    // Columns out of range, and buttons beyond the column's button list, are ignored.
    if (column < 0 || column >= ColumnCount() || button < 0 || button >= int(model_->Columns()[column].buttons.size()))
        return;
    emit cellButtonPressed(column, button);
}

int GridView::CurrentRow() const {
    const QModelIndex current = table_->currentIndex();
    const int row = model_->SourceRow(current);
    if (row < 0) return -1;
    // A row inside a collapsed group is not on screen, so it counts as no current row.
    for (QModelIndex p = current.parent(); p.isValid(); p = p.parent()) {
        if (!table_->isExpanded(p)) return -1;
    }
    return row;
}

void GridView::ShowFromTop() {
    if (!model_->Grouping().isEmpty()) {
        // Following the data set's current row through the reset opened its
        // group; only the groups open before count.
        const QSet<QString> open = expandedBeforeReset_;
        CollapseAll();
        // If no group was open before, every group opens.
        if (open.isEmpty()) {
            ExpandAll();
        } else {
            expanded_ = open;
            ReopenGroups();
        }
    }
    // Every row filtered out: the first row shown once the filter lets some
    // through becomes current, not the data set's (the last row read).
    topPending_ = model_->ShownRows().empty();
    GoFirst();
    table_->scrollToTop();
    table_->horizontalScrollBar()->setValue(0);
}

void GridView::GoFirst() { GoTo(ShownIndex(INT_MIN, {})); }
void GridView::GoLast() { GoTo(ShownIndex(INT_MAX, {})); }
void GridView::GoPrior() { GoTo(ShownIndex(-1, table_->currentIndex())); }
void GridView::GoNext() { GoTo(ShownIndex(1, table_->currentIndex())); }

bool GridView::DeleteCurrent() {
    DataSet* ds = dataSet();
    if (!ds || !ds->Active()) return false;
    const QModelIndex current = table_->currentIndex();
    // Cancelling drops the unposted new row; no confirmation is asked.
    if (model_->IsNewRow(current)) {
        ds->Cancel();
        return true;
    }
    const int row = model_->SourceRow(current);
    if (row < 0) return false;
    // confirmDelete is optional; when set, a false answer from it stops the delete.
    if (confirmDelete && !confirmDelete()) return false;
    try {
        // The data set moves to the row first, because Delete takes no row; a refusal from either
        // call goes to editRefused.
        ds->MoveTo(row);
        ds->Delete();
    } catch (const std::exception& e) {
        emit editRefused(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void GridView::OnKey(QKeyEvent* event) {
    DataSet* ds = dataSet();
    const QModelIndex current = table_->currentIndex();
    const int key = event->key();
    // In a read-only grid Enter reports the row; on a group row the event stays unaccepted and
    // goes on to the view.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !editable_) {
        const int row = model_->SourceRow(current);
        if (row >= 0) {
            emit enterPressed(row);
            event->accept();
        }
        return;
    }
    // Every key below works on the data set, so a closed one leaves them to the view.
    if (!ds || !ds->Active()) return;
    if (key == Qt::Key_Down && event->modifiers() == Qt::NoModifier && editable_ && allowInsert_) {
        if (model_->IsNewRow(current)) {
            event->accept();  // the new row is the last; posting it happens on leaving
            return;
        }
        const std::vector<int>& rows = model_->ShownRows();
        // An empty grid counts as being on the last row, so Down appends there too.
        const bool onLast = rows.empty() || model_->SourceRow(current) == rows.back();
        if (onLast) {
            event->accept();
            try {
                ds->Append();
            } catch (const std::exception& e) {
                emit editRefused(QString::fromStdString(e.what()));
                return;
            }
            // After Append the cursor moves to the new-row line, in the same column.
            GoTo(model_->NewRowIndex(std::max(0, current.column())));
        }
        return;
    }
    if (key == Qt::Key_Escape && editable_ &&
        (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert)) {
        const int column = std::max(0, current.column());
        const bool wasNew = ds->state() == DataSet::State::Insert;
        ds->Cancel();
        // A cancelled insert leaves no new row, so the cursor goes back to the data set's current
        // row.
        if (wasNew) GoTo(model_->IndexOfSourceRow(ds->CurrentRow(), column));
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && editable_ && allowDelete_) {
        event->accept();
        DeleteCurrent();
        return;
    }
    // Enter opens an editor only on a valid, editable, non-boolean cell while no editor is open;
    // on a group row it does nothing here.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editable_ && !model_->IsGroup(current)) {
        // Enter opens the cell's editor; committing an editor moves on.
        if (current.isValid() && !table_->Editing() && (model_->flags(current) & Qt::ItemIsEditable) &&
            !model_->IsBoolean(current.column())) {
            table_->edit(current);
            event->accept();
        }
    }
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    // Shared widths follow the rows' area, which the layout sizes after us.
    if (watched == table_->viewport() && event->type() == QEvent::Resize && autoWidth_) FitWidths();
    // Never consumes the event, so the viewport still handles it.
    return false;
}

// ---- as seen

QList<int> GridView::SeenColumns() const {
    // Shown columns in the order the header displays them.
    QList<int> out;
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (!header_->isSectionHidden(c)) out << c;
    }
    return out;
}

}  // namespace vantora::widgets
