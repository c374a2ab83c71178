/*
 * Paints a summary box under each visible column that has a summary kind, and offers a context
 * menu for choosing a column's kind. Each box sits under its header section: the header's viewport
 * position is shifted by Origin, the distance from the footer's left edge to the rows area, so
 * boxes follow scrolling and moved columns. A choice is only emitted as summaryChosen, and the
 * footer reads the kind back from the model's columns on its next paint.
 */
#include "widgets/GridFooter.h"

#include "widgets/GridModel.h"
#include "widgets/GridTexts.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>

namespace vantora::widgets {

GridFooter::GridFooter(const GridModel* model, const QHeaderView* header, const QWidget* rows, QWidget* parent)
    : QWidget(parent), model_(model), header_(header), rows_(rows) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const { return {100, fontMetrics().height() + 10}; }

// Gives the left edge of the rows widget, in the parent's coordinates, minus the footer's own x.
// For example, rows at x 30 in a footer at x 0 give 30, so a section at viewport position 0 starts
// 30 pixels into the footer.
int GridFooter::Origin() const { return rows_->mapTo(parentWidget(), QPoint(0, 0)).x() - x(); }

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    const int origin = Origin();
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (header_->isSectionHidden(logical)) continue;
        const QRect cell(origin + header_->sectionViewportPosition(logical), 3, header_->sectionSize(logical),
                         height() - 6);
        // Sections scrolled wholly outside the footer are skipped before the model is asked for
        // any text.
        if (cell.right() < 0 || cell.left() > width()) continue;
        if (model_->Columns()[logical].summary == SummaryKind::None) continue;
        const QString text = model_->SummaryText(logical);
        const QRect box = cell.adjusted(2, 0, -2, 0);
        p.setPen(palette().color(QPalette::Mid));
        p.setBrush(palette().color(QPalette::Base));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Text));
        // ElideLeft keeps the right-hand end of the right-aligned value when the box is too narrow
        // for it.
        p.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                   fontMetrics().elidedText(text, Qt::ElideLeft, box.width() - 8));
    }
}

void GridFooter::contextMenuEvent(QContextMenuEvent* e) {
    // The click's x is moved into header viewport coordinates first. A click past the last section
    // gives -1, and then no menu opens.
    const int logical = header_->logicalIndexAt(e->pos().x() - Origin());
    if (logical < 0) return;
    QMenu menu(this);
    const bool numeric = model_->IsNumeric(logical);
    for (SummaryKind k : {SummaryKind::None, SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max,
                          SummaryKind::Count, SummaryKind::Average}) {
        // Non-numeric columns offer only None and Count.
        if (!numeric && k != SummaryKind::None && k != SummaryKind::Count) continue;
        QAction* a = menu.addAction(SummaryCaption(k));
        a->setCheckable(true);
        a->setChecked(model_->Columns()[logical].summary == k);
        connect(a, &QAction::triggered, this, [this, logical, k] { emit summaryChosen(logical, k); });
    }
    menu.exec(e->globalPos());
}

}  // namespace vantora::widgets
