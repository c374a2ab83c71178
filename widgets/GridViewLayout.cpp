// The layouts of a grid view: what it keeps of its columns, sorting,
// grouping, filter and footer, and the design it was made with.

#include "widgets/GridView.h"

#include "widgets/GridHeader.h"
#include "widgets/GridFooter.h"

#include <algorithm>

namespace vantora::widgets {

// Walks the header's visual positions and maps each to a logical column, so the saved order is the
// order on screen. Widths come from ownWidths_, which is indexed by the logical column.
GridLayout GridView::Layout() const {
    GridLayout l;
    for (int v = 0; v < header_->count(); ++v) {
        const int c = header_->logicalIndex(v);
        const GridColumn& col = model_->Columns()[c];
        l.columns << GridLayout::Column{col.field, ownWidths_[size_t(c)], !header_->isSectionHidden(c),
                                        col.summary, col.summaryFormat};
    }
    // Sort keys and grouping are kept as field names, not column indexes, so ApplyLayout can match
    // them by ColumnOfField.
    for (const SortKey& k : model_->Sort()) l.sort << GridLayout::Sort{model_->Columns()[k.column].field, k.order};
    for (int g : model_->Grouping()) l.grouping << model_->Columns()[g].field;
    for (int c = 0; c < ColumnCount(); ++c) {
        // Only non-empty filters are kept, keyed by field.
        if (!model_->Filter(c).isEmpty()) l.filter.insert(model_->Columns()[c].field, model_->Filter(c));
    }
    l.footer = FooterVisible();
    l.groupByBox = GroupByBoxVisible();
    l.autoWidth = autoWidth_;
    return l;
}

void GridView::ApplyLayout(const GridLayout& layout) {
    int position = 0;
    for (const GridLayout::Column& c : layout.columns) {
        const int column = ColumnOfField(c.field);
        // A field with no column is skipped without taking a position, so the remaining columns
        // still fill positions 0, 1, 2 and so on.
        if (column < 0) continue;
        // The listed columns move to the front in the layout's order, and unlisted columns end up
        // after them; min keeps the target a valid position.
        header_->moveSection(header_->visualIndex(column), std::min(position++, ColumnCount() - 1));
        // A saved width is never applied below 20 px.
        ownWidths_[size_t(column)] = std::max(20, c.width);
        header_->setSectionHidden(column, !c.visible);
        model_->Column(column).summary = c.summary;
        model_->Column(column).summaryFormat = c.summaryFormat;
    }
    QList<SortKey> sort;
    for (const GridLayout::Sort& s : layout.sort) {
        const int column = ColumnOfField(s.field);
        if (column >= 0) sort << SortKey{column, s.order};
    }
    QList<int> grouping;
    for (const QString& g : layout.grouping) {
        const int column = ColumnOfField(g);
        if (column >= 0) grouping << column;
    }
    // Every column is set, and those without an entry get an empty string, which clears their
    // filter.
    for (int c = 0; c < ColumnCount(); ++c) {
        const QString text = layout.filter.value(model_->Columns()[c].field);
        header_->SetFilterEditorText(c, text);
        model_->SetFilter(c, text);
    }
    model_->SetSort(sort);
    SetGrouping(grouping);
    // Summaries are recomputed after the columns' summary kinds and the filters have been set.
    model_->UpdateSummaries();
    SetFooterVisible(layout.footer);
    SetGroupByBoxVisible(layout.groupByBox);
    SetAutoWidth(layout.autoWidth);
    // The filter editors are placed again after the column moves and width changes.
    header_->PlaceFilterEditors();
    header_->viewport()->update();
    footer_->update();
}

void GridView::RestoreFactoryLayout() {
    GridLayout l = factory_;
    // So the factory design replaces columns, sorting and grouping but keeps the current filter.
    l.filter = Layout().filter;  // the filter is the user's, not part of the design
    ApplyLayout(l);
}

bool GridView::SaveLayout(const QString& iniPath, const QString& windowName) const {
    // The key joins the window name and this view's object name, so grids in one window need
    // different object names.
    return SaveGridLayout(iniPath, windowName + u'_' + objectName(), Layout());
}

bool GridView::RestoreLayout(const QString& iniPath, const QString& windowName) {
    const auto layout = LoadGridLayout(iniPath, windowName + u'_' + objectName());
    // Nothing loaded leaves the current layout as it is.
    if (!layout) return false;
    ApplyLayout(*layout);
    return true;
}

}  // namespace vantora::widgets
