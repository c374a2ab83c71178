/*
 * Paints and edits the cells of a grid view backed by GridModel. Group rows get a bold band. Other
 * cells may carry a strip of small buttons at their right edge, and ButtonRect alone decides where
 * each button sits, so painting, hit testing, tooltips and clicks all agree. With auto height on,
 * size hints measure wrapped text against the header's current column width. Editors are chosen by
 * column kind, and setModelData turns their text back into values, leaving the checking of numbers
 * to the data set.
 */
#include "widgets/GridDelegate.h"

#include "widgets/ColorComboBox.h"
#include "widgets/GridModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace vantora::widgets {

using data::FieldType;

GridDelegate::GridDelegate(const GridModel* model, const QHeaderView* header, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), header_(header) {}

// Fills the whole row with the Button colour, or with Highlight when selected, and draws the text
// 4 pixels in from each side. A Mid-coloured line underneath separates the groups; save/restore
// keeps the font and pen changes local.
void GridDelegate::PaintGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
    QFont f = option.font;
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
    painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    painter->setPen(pal.color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (model_->IsGroup(index)) {
        PaintGroupRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    // Boolean columns centre both their check mark and their text.
    if (model_->IsBoolean(index.column())) {
        opt.displayAlignment = Qt::AlignCenter;
        opt.decorationAlignment = Qt::AlignCenter;
    }
    const int buttons = ButtonCount(index);
    // The text area is narrowed by the button strip so the default painting stops before the
    // buttons. With two buttons the text loses 2 * kButtonWidth pixels on the right.
    if (buttons > 0) opt.rect.setRight(opt.rect.right() - buttons * kButtonWidth);
    QStyledItemDelegate::paint(painter, opt, index);
    if (buttons > 0) {
        // The buttons' strip takes the cell's background first.
        QStyleOptionViewItem strip = option;
        // The strip begins one pixel right of the narrowed rect, where the text area ended. It is
        // drawn as a plain item panel with no text, so selection and hover colours carry on under
        // the buttons.
        strip.rect.setLeft(opt.rect.right() + 1);
        strip.text.clear();
        strip.features &= ~QStyleOptionViewItem::HasDisplay;
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &strip, painter, option.widget);
        PaintButtons(painter, option, index);
    }
    // Grid lines from the palette, readable in both schemes.
    painter->save();
    // Drawn last, over the button strip too. Only the right and bottom edges are drawn, so two
    // neighbouring cells share one line.
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics fm(option.font);
    const int line = fm.height() + 6;
    // No row is shorter than 22 pixels or than the font height plus 6.
    const int one = std::max(line, 22);
    const int buttons = ButtonCount(index) * kButtonWidth;
    if (!model_->IsGroup(index) && model_->Columns().value(index.column()).largeObject)
        return {fm.horizontalAdvance(QStringLiteral("(MEMO)")) + 2 * kCellPad + buttons, one};
    const QString text = index.data().toString();
    // Without auto height, or for a cell that does not wrap, the hint is one line of the full
    // text.
    if (!autoHeight_ || !Wraps(index)) return {fm.horizontalAdvance(text) + 2 * kCellPad, one};
    if (text.isEmpty()) return {2 * kCellPad, one};
    // The wrap width is the column's current width less padding, at least 20 pixels, so narrowing
    // a column makes its rows taller.
    const int width = std::max(20, header_->sectionSize(index.column()) - 2 * kCellPad);
    // Most cells hold one short line: measured once, without wrapping.
    if (!text.contains(u'\n')) {
        const int advance = fm.horizontalAdvance(text);
        if (advance <= width) return {advance + 2 * kCellPad, one};
    }
    // The text is measured in a box 100000 pixels high so the height is never clipped. Text that
    // wraps to three lines gives about three line heights plus 6 pixels.
    const QRect r = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    return {r.width() + 2 * kCellPad, std::max(r.height() + 6, std::max(line, 22))};
}

bool GridDelegate::Wraps(const QModelIndex& index) const {
    // Only plain text cells wrap; group rows, booleans, numbers and large objects stay on one
    // line.
    return !model_->IsGroup(index) && !model_->IsBoolean(index.column()) && !model_->IsNumeric(index.column()) &&
           !model_->Columns().value(index.column()).largeObject;
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Clearing WrapText keeps the non-wrapping cells to one line even when the view has wrapping
    // on.
    if (!Wraps(index)) option->features &= ~QStyleOptionViewItem::WrapText;
    // A large text shows only that it is there, as a memo field's marker does.
    if (!model_->IsGroup(index) && model_->Columns().value(index.column()).largeObject)
        option->text = index.data(Qt::EditRole).toString().isEmpty() ? QString() : QStringLiteral("(MEMO)");
}

int GridDelegate::ButtonCount(const QModelIndex& index) const {
    if (!index.isValid() || model_->IsGroup(index)) return 0;
    // Columns().value gives a default column for an out-of-range index, so such an index, like a
    // group row or an invalid index, counts 0 buttons.
    return int(model_->Columns().value(index.column()).buttons.size());
}

QRect GridDelegate::ButtonRect(const QRect& cell, const QModelIndex& index, int button) const {
    const int count = ButtonCount(index);
    if (button < 0 || button >= count) return {};
    // Buttons are packed against the cell's right edge, the last one flush with it. With 3
    // buttons, button 0 starts 3 * kButtonWidth left of the edge and button 2 starts one
    // kButtonWidth left of it. The insets keep each bevel off the grid lines.
    const int left = cell.right() + 1 - (count - button) * kButtonWidth;
    return QRect(left, cell.top(), kButtonWidth, cell.height()).adjusted(1, 1, -1, -2);
}

int GridDelegate::ButtonAt(const QRect& cell, const QModelIndex& index, const QPoint& pos) const {
    for (int b = 0; b < ButtonCount(index); ++b)
        if (ButtonRect(cell, index, b).contains(pos)) return b;
    return -1;
}

void GridDelegate::PaintButtons(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QList<data::CellButton>& buttons = model_->Columns().value(index.column()).buttons;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    painter->save();
    for (int b = 0; b < int(buttons.size()); ++b) {
        QStyleOptionButton button;
        button.rect = ButtonRect(option.rect, index, b);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.palette = option.palette;
        style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, option.widget);
        // Glyphs drawn in the button text's colour, so they follow the colour scheme.
        const QRectF r = QRectF(button.rect).adjusted(4, 4, -4, -4);
        const QColor ink = option.palette.color(QPalette::ButtonText);
        painter->setRenderHint(QPainter::Antialiasing, true);
        switch (buttons[b].glyph) {
            case data::CellButton::Glyph::Ellipsis: {
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                // Three dots 4 pixels apart, centred across the button and sitting 2.5 pixels
                // above the bottom of the glyph area.
                const double y = r.bottom() - 2.5;
                for (int i = 0; i < 3; ++i)
                    painter->drawEllipse(QPointF(r.center().x() + (i - 1) * 4.0, y), 1.3, 1.3);
                break;
            }
            case data::CellButton::Glyph::Document: {
                // A page with a folded corner and three lines of text.
                const double w = std::min(r.width(), 10.0), h = std::min(r.height(), 12.0);
                const QRectF page(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
                const double fold = 3;
                QPolygonF outline;
                outline << page.topLeft() << QPointF(page.right() - fold, page.top())
                        << QPointF(page.right(), page.top() + fold) << page.bottomRight() << page.bottomLeft();
                painter->setPen(QPen(ink, 1));
                painter->setBrush(option.palette.color(QPalette::Base));
                painter->drawPolygon(outline);
                for (int i = 1; i <= 3; ++i) {
                    // The lines sit at 1/4.5, 2/4.5 and 3/4.5 of the page height plus one pixel.
                    // For h = 12 that is about 3.7, 6.3 and 9 pixels below the top.
                    const double y = page.top() + i * h / 4.5 + 1;
                    painter->drawLine(QPointF(page.left() + 2, y), QPointF(page.right() - 2, y));
                }
                break;
            }
        }
    }
    painter->restore();
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    const auto type = event->type();
    // Mouse events that land on a button are handled here, so they do not reach the base class,
    // which could start editing or toggle the cell.
    if (ButtonCount(index) > 0 &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int button = ButtonAt(option.rect, index, mouse->position().toPoint());
        if (button >= 0 && mouse->button() == Qt::LeftButton) {
            // The press only makes the cell current; the release presses the button.
            if (type == QEvent::MouseButtonRelease) emit buttonClicked(index, button);
            // A left press on a button returns false so the view still makes the cell current. The
            // release emits buttonClicked and is consumed, and so is a double click.
            return type != QEvent::MouseButtonPress;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event && event->type() == QEvent::ToolTip) {
        const int button = ButtonAt(option.rect, index, event->pos());
        if (button >= 0) {
            // The tooltip is the button's hint; anywhere else in the cell the usual item tooltip
            // shows.
            QToolTip::showText(event->globalPos(), model_->Columns().value(index.column()).buttons[button].hint, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int column = index.column();
    if (model_->IsLookup(column)) {
        auto* combo = new QComboBox(parent);
        // The combo lists the lookup's texts in its row order, with each key stored as item data.
        for (const auto& [key, text] : model_->LookupItems(column)) combo->addItem(text, key);
        return combo;
    }
    // Booleans and large objects get no editor, so the view does not open one for them.
    if (model_->IsBoolean(column)) return nullptr;  // toggled in place
    if (model_->Columns().value(column).largeObject) return nullptr;  // worked through its buttons
    if (model_->IsColour(column)) return new ColorComboBox(parent);
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const data::FieldDef& def = model_->FieldDefOf(column);
    // Numbers are checked when the cell is left: text that is no number is
    // refused with the data set's message rather than swallowed while typing.
    if (def.size > 0 && !data::IsNumeric(def.type)) edit->setMaxLength(def.size);
    // The editor takes the field's alignment, so a number is typed on the side where it is shown.
    edit->setAlignment(data::EffectiveAlignment(def));
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant v = index.data(Qt::EditRole);
    if (auto* colour = qobject_cast<ColorComboBox*>(editor)) {
        colour->setColorValue(v);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The key's text is matched against the item data first. If that finds nothing, every
        // item's data is compared by its text, and the last matching item becomes current.
        combo->setCurrentIndex(combo->findData(v.isValid() ? QVariant(data::TextOf(v)) : QVariant()));
        if (combo->currentIndex() < 0) {
            for (int i = 0; i < combo->count(); ++i) {
                if (data::TextOf(combo->itemData(i)) == data::TextOf(v)) combo->setCurrentIndex(i);
            }
        }
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const data::FieldDef& def = model_->FieldDefOf(index.column());
        if (data::IsNumeric(def.type) && v.isValid()) {
            QString t = data::ValueText(def.type, v);
            // The dot in the number text is replaced by the locale's decimal separator, so 12.5
            // appears as 12,5 under a locale that writes decimals with a comma.
            t.replace(u'.', QLocale().decimalPoint());
            edit->setText(t);
        } else {
            edit->setText(data::TextOf(v));
        }
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* colour = qobject_cast<ColorComboBox*>(editor)) {
        const QVariant value = colour->colorValue();
        // The value is written only when it is valid and differs from the current one, so leaving
        // the colour unchanged makes no setData call.
        if (value.isValid() && value != index.data(Qt::EditRole)) model->setData(index, value);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // currentData is the chosen item's key; with no item chosen it is an invalid QVariant.
        model->setData(index, combo->currentData());
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) return;
    const data::FieldDef& def = model_->FieldDefOf(index.column());
    const QString text = edit->text();
    if (data::IsNumeric(def.type)) {
        // An empty or blank number cell writes null.
        if (text.trimmed().isEmpty()) {
            model->setData(index, QVariant());
            return;
        }
        bool ok = false;
        // The text is parsed in the user's locale first, then as the C locale reads it, so a
        // number typed with a dot still parses where the locale's separator is a comma.
        double d = QLocale().toDouble(text, &ok);
        if (!ok) d = QLocale::c().toDouble(text, &ok);
        // The data set refuses what is no number, in its own words.
        model->setData(index, ok ? QVariant(d) : QVariant(text));
        return;
    }
    if (text.isEmpty() && !index.data(Qt::EditRole).isValid()) return;  // null stays null
    model->setData(index, text);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
    // The editor covers the cell except its last pixel column and row, where the grid lines are
    // drawn.
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

}  // namespace vantora::widgets
