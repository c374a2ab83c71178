/*
 * A tree view that paints the grid's row indicator in each data row's indentation slot, lets the
 * owning widget see key presses before the view does, and moves Tab along a row. It reads group,
 * new-row and data set state from a GridModel; with any other model the indicator is not drawn.
 */
#include "widgets/GridTable.h"

#include "widgets/GridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

namespace vantora::widgets {

using data::DataSet;

GridTable::GridTable(QWidget* parent) : QTreeView(parent) {}

void GridTable::SetIndicatorVisible(bool visible) {
    indicator_ = visible;
    viewport()->update();
}

void GridTable::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    QTreeView::drawBranches(painter, rect, index);
    auto* m = qobject_cast<const GridModel*>(model());
    // Group rows, and views without a GridModel, keep the plain branch drawing.
    if (!indicator_ || !m || m->IsGroup(index)) return;
    const QRect slot(rect.left(), rect.top(), indentation(), rect.height());
    painter->save();
    painter->fillRect(slot, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(slot.topRight(), slot.bottomRight());
    painter->drawLine(slot.bottomLeft(), slot.bottomRight());
    // Compared by row and parent only, since the current cell may sit in any column of the row.
    const bool current = currentIndex().isValid() && currentIndex().row() == index.row() &&
                         currentIndex().parent() == index.parent();
    painter->setPen(palette().color(QPalette::ButtonText));
    const DataSet* ds = m->dataSet();
    // The new row shows its mark whether current or not. While editing, the current row shows a
    // pencil; otherwise a small filled triangle marks it.
    if (m->IsNewRow(index)) {
        painter->drawText(slot, Qt::AlignCenter, QStringLiteral("*"));
    } else if (current && ds && ds->state() == DataSet::State::Edit) {
        painter->drawText(slot, Qt::AlignCenter, QStringLiteral("✎"));
    } else if (current) {
        const QPoint c = slot.center();
        QPolygon tri;
        tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 3, c.y()) << QPoint(c.x() - 2, c.y() + 4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(tri);
    }
    painter->restore();
}

void GridTable::keyPressEvent(QKeyEvent* event) {
    // The event is ignored before the signal, so a connected slot claims the key by accepting it.
    // An unclaimed key is accepted again and goes on to the tree view.
    event->ignore();
    emit keyPressedBeforeView(event);
    if (event->isAccepted()) return;
    event->accept();
    QTreeView::keyPressEvent(event);
}

QModelIndex GridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    if ((action != MoveNext && action != MovePrevious) || !current.isValid())
        return QTreeView::moveCursor(action, modifiers);
    const bool forward = action == MoveNext;
    QList<int> columns;
    // Shown columns in visual order, so Tab follows the columns as they are arranged on screen.
    for (int v = 0; v < header()->count(); ++v) {
        const int c = header()->logicalIndex(v);
        if (!header()->isSectionHidden(c)) columns << c;
    }
    const int at = columns.indexOf(current.column());
    if (at >= 0) {
        const int next = at + (forward ? 1 : -1);
        if (next >= 0 && next < columns.size()) return current.siblingAtColumn(columns.at(next));
    }
    // Past the row's end: the neighbouring row; a group row has one cell.
    const QModelIndex row = QTreeView::moveCursor(forward ? MoveDown : MoveUp, modifiers);
    // On the first or last row, MoveDown or MoveUp gives back the same row, so the cursor stays
    // where it is.
    if (!row.isValid() || (row.row() == current.row() && row.parent() == current.parent()) || columns.isEmpty())
        return current;
    auto* m = qobject_cast<const GridModel*>(model());
    if (m && m->IsGroup(row)) return row.siblingAtColumn(0);
    return row.siblingAtColumn(forward ? columns.first() : columns.last());
}

}  // namespace vantora::widgets
