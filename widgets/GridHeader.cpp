/*
 * A horizontal header whose sections can be moved and clicked. It can wrap captions over several
 * lines, marks sort columns with triangles that are numbered when several columns sort, and can
 * carry a filter row of line edits under the captions. Its height is the caption height plus the
 * filter height; SetWrap and Relayout recompute it, move the editors and emit heightChanged. A
 * press on the middle of a caption that is dragged above the header, while group drag is on,
 * cancels the built-in column move and is reported through the captionDrag signals instead.
 */
#include "widgets/GridHeader.h"

#include "widgets/GridModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

namespace vantora::widgets {

namespace {

// Pixels at each edge of a caption that are left to the resize handle; presses there never start a
// caption drag.
constexpr int kHandle = 4;
constexpr int kTextMargin = 4;
constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

// A filter cell keeps Enter to itself: the line edit lets it go on to the
// rows, where it would act on the current row.
class FilterEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        QLineEdit::keyPressEvent(e);
        // Accepting only after the base call lets the line edit handle Enter first, including its
        // editingFinished.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
    }
};

}  // namespace

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextElideMode(Qt::ElideRight);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// ---- filter row

void GridHeader::BuildFilterEditors() {
    // Editors are built only for a GridModel, one for each model column, and are indexed by
    // logical column.
    const auto* grid = qobject_cast<const GridModel*>(model());
    if (!grid) return;
    for (int c = 0; c < int(grid->Columns().size()); ++c) {
        // Editors are placed on the viewport, which uses the same coordinates as
        // sectionViewportPosition.
        auto* edit = new FilterEdit(viewport());
        edit->setFrame(false);
        edit->setClearButtonEnabled(false);
        edit->setObjectName(QStringLiteral("filter_") + grid->Columns()[c].field);
        if (grid->IsNumeric(c)) edit->setAlignment(Qt::AlignRight);
        // textEdited fires only on user input, so SetFilterEditorText never emits filterEdited.
        connect(edit, &QLineEdit::textEdited, this, [this, c] { emit filterEdited(c); });
        // Enter, Tab or a click elsewhere: the cell's text is the filter, so an
        // emptied cell filters nothing.
        connect(edit, &QLineEdit::editingFinished, this, [this, c] { emit filterCommitted(c); });
        filterEdits_.push_back(edit);
    }
    PlaceFilterEditors();
}

void GridHeader::PlaceFilterEditors() {
    const int fh = FilterHeight();
    // The filter row takes the bottom fh pixels of the header.
    const int top = height() - fh;
    for (int c = 0; c < int(filterEdits_.size()); ++c) {
        QLineEdit* e = filterEdits_[size_t(c)];
        // An editor hides when the filter row is off (height 0) or when its section is hidden.
        const bool show = fh > 0 && !isSectionHidden(c);
        // The one-pixel inset leaves uncovered the lines that paintSection draws along the filter
        // cell's edges.
        if (show) e->setGeometry(sectionViewportPosition(c) + 1, top + 1, sectionSize(c) - 2, fh - 2);
        e->setVisible(show);
    }
}

// column must have an editor, so BuildFilterEditors must already have run.
QString GridHeader::FilterEditorText(int column) const { return filterEdits_[size_t(column)]->text(); }

void GridHeader::SetFilterEditorText(int column, const QString& text) {
    filterEdits_[size_t(column)]->setText(text);
}

// The height is one text line plus 10 pixels, so a 16-pixel line gives 26.
int GridHeader::FilterHeight() const { return filterRow_ ? fontMetrics().height() + 10 : 0; }

void GridHeader::SetFilterRow(bool on) {
    filterRow_ = on;
    // Only the size hint is invalidated here; the editors move the next time PlaceFilterEditors
    // runs.
    updateGeometry();
}

// ---- captions

int GridHeader::CaptionHeight() const {
    // The result adds the extra height of the tallest wrapped caption to the one-line height. For
    // example, a base of 24, a font line of 16 and a three-line caption of 48 give 24 + 48 - 16 =
    // 56.
    const int line = QHeaderView::sizeHint().height();
    if (!wrap_ || !model()) return line;
    int lines = fontMetrics().height();
    for (int c = 0; c < count(); ++c) {
        // A column being hidden is resized to nothing first.
        if (isSectionHidden(c) || sectionSize(c) <= 0) continue;
        // The box is the section width less both margins, at least 1, and tall enough that the
        // bounding rectangle is never clipped.
        const QRect box(0, 0, std::max(1, sectionSize(c) - 2 * kTextMargin), 1 << 16);
        const QString caption = model()->headerData(c, Qt::Horizontal).toString();
        lines = std::max(lines, fontMetrics().boundingRect(box, kWrapFlags, caption).height());
    }
    return line + lines - fontMetrics().height();
}

void GridHeader::SetWrap(bool on) {
    wrap_ = on;
    setTextElideMode(on ? Qt::ElideNone : Qt::ElideRight);
    Relayout();
}

void GridHeader::Relayout() {
    updateGeometry();
    emit heightChanged();
    PlaceFilterEditors();
    viewport()->update();
}

QSize GridHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(CaptionHeight() + FilterHeight());
    return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    QRect top = rect;
    // The caption part leaves out the filter strip at the bottom.
    top.setHeight(rect.height() - FilterHeight());
    painter->save();
    if (wrap_) {
        // The style draws the section without its text, the caption comes wrapped.
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = top;
        opt.section = logical;
        // Clearing the text stops the style from drawing a one-line caption under the wrapped one.
        opt.text.clear();
        // The style puts back a clip region it found empty as an empty
        // clip, which would hide the caption.
        painter->save();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(top.adjusted(kTextMargin, 0, -kTextMargin, 0), kWrapFlags,
                          model()->headerData(logical, Qt::Horizontal).toString());
    } else {
        QHeaderView::paintSection(painter, top, logical);
    }
    painter->restore();
    // The mark is drawn after the restore, on top of the caption.
    PaintSortMark(painter, top, logical);
    if (FilterHeight() > 0) {
        const QRect bottom(rect.left(), top.bottom() + 1, rect.width(), FilterHeight());
        painter->fillRect(bottom, palette().color(QPalette::Base));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(bottom.bottomLeft(), bottom.bottomRight());
        // Only the bottom and right edges are drawn; the neighbouring cell's right edge closes the
        // left side.
        painter->drawLine(bottom.topRight(), bottom.bottomRight());
    }
}

void GridHeader::PaintSortMark(QPainter* painter, const QRect& top, int logical) const {
    const auto* grid = qobject_cast<const GridModel*>(model());
    if (!grid) return;
    const QList<SortKey>& sort = grid->Sort();
    for (int i = 0; i < sort.size(); ++i) {
        if (sort[i].column != logical) continue;
        // A small triangle at the right, numbered when several columns sort.
        const int h = 5;
        // The triangle's centre sits 9 pixels left of the caption's right edge. With h at 5 the
        // triangle is 10 pixels wide, and an ascending sort points it up.
        const QPoint c(top.right() - 9, top.center().y());
        QPolygon tri;
        if (sort[i].order == Qt::AscendingOrder) {
            tri << QPoint(c.x() - h, c.y() + h / 2) << QPoint(c.x() + h, c.y() + h / 2)
                << QPoint(c.x(), c.y() - h / 2 - 1);
        } else {
            tri << QPoint(c.x() - h, c.y() - h / 2) << QPoint(c.x() + h, c.y() - h / 2)
                << QPoint(c.x(), c.y() + h / 2 + 1);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(tri);
        if (sort.size() > 1) {
            QFont f = font();
            f.setPointSizeF(f.pointSizeF() * 0.75);
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::ButtonText));
            // The key's 1-based rank is drawn in a 12-pixel box that ends 10 pixels left of the
            // centre, so it clears the triangle's left corner.
            painter->drawText(QRect(c.x() - 22, top.top(), 12, top.height()), Qt::AlignRight | Qt::AlignVCenter,
                              QString::number(i + 1));
        }
        painter->restore();
    }
}

// ---- mouse

void GridHeader::mousePressEvent(QMouseEvent* e) {
    pressModifiers_ = e->modifiers();
    pressPos_ = e->position().toPoint();
    pressed_ = -1;
    // Only left presses in the caption part, not in the filter row, can start a caption drag.
    if (e->button() == Qt::LeftButton && pressPos_.y() < CaptionHeight()) {
        // Not on a resize handle at either edge of the caption.
        const int logical = logicalIndexAt(pressPos_);
        const int x = pressPos_.x() - sectionViewportPosition(logical);
        // For a section 100 pixels wide, x must fall between 5 and 95.
        if (logical >= 0 && x > kHandle && x < sectionSize(logical) - kHandle) pressed_ = logical;
    }
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // Once dragging, moves only report the global position; the base header never sees them.
    if (dragging_) {
        emit captionDragMoved(e->globalPosition().toPoint());
        return;
    }
    // Leaving the header upwards with a caption, towards the group-by
    // box, drags it there instead of moving the column.
    if (pressed_ >= 0 && (e->buttons() & Qt::LeftButton) && pos.y() < 0 && groupDrag_ &&
        (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        // The base header's pending press is ended first, so it does not also move the section.
        CancelPress();
        dragging_ = true;
        emit captionDragStarted(pressed_, e->globalPosition().toPoint());
        return;
    }
    QHeaderView::mouseMoveEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e) {
    if (dragging_) {
        dragging_ = false;
        pressed_ = -1;
        // The base header is skipped because its press was already ended in CancelPress.
        emit captionDragEnded(e->globalPosition().toPoint());
        return;
    }
    pressed_ = -1;
    QHeaderView::mouseReleaseEvent(e);
}

// A click outside every section passes -1 through as the column.
void GridHeader::contextMenuEvent(QContextMenuEvent* e) { emit menuRequested(logicalIndexAt(e->pos()), e->globalPos()); }

void GridHeader::CancelPress() {
    // A move with the button held, back to the press point, and then a release there lets the base
    // header finish any section move with the column in its starting place.
    QMouseEvent move(QEvent::MouseMove, QPointF(pressPos_), mapToGlobal(QPointF(pressPos_)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QHeaderView::mouseMoveEvent(&move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pressPos_), mapToGlobal(QPointF(pressPos_)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Signals are blocked during the synthetic release, so the base header's release signals, such
    // as a section click, never reach listeners.
    const bool blocked = blockSignals(true);
    QHeaderView::mouseReleaseEvent(&release);
    blockSignals(blocked);
}

}  // namespace vantora::widgets
