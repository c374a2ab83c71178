#include "widgets/GridDelegate.h"

#include "widgets/ColorComboBox.h"
#include "widgets/GridModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace vantora::widgets {

using data::FieldType;

GridDelegate::GridDelegate(const GridModel* model, const QHeaderView* header, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), header_(header) {}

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
    if (model_->IsBoolean(index.column())) {
        opt.displayAlignment = Qt::AlignCenter;
        opt.decorationAlignment = Qt::AlignCenter;
    }
    QStyledItemDelegate::paint(painter, opt, index);
    // Grid lines from the palette, readable in both schemes.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics fm(option.font);
    const int line = fm.height() + 6;
    const QString text = index.data().toString();
    const int one = std::max(line, 22);
    if (!autoHeight_ || !Wraps(index)) return {fm.horizontalAdvance(text) + 2 * kCellPad, one};
    if (text.isEmpty()) return {2 * kCellPad, one};
    const int width = std::max(20, header_->sectionSize(index.column()) - 2 * kCellPad);
    // Most cells hold one short line: measured once, without wrapping.
    if (!text.contains(u'\n')) {
        const int advance = fm.horizontalAdvance(text);
        if (advance <= width) return {advance + 2 * kCellPad, one};
    }
    const QRect r = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    return {r.width() + 2 * kCellPad, std::max(r.height() + 6, std::max(line, 22))};
}

bool GridDelegate::Wraps(const QModelIndex& index) const {
    return !model_->IsGroup(index) && !model_->IsBoolean(index.column()) && !model_->IsNumeric(index.column());
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!Wraps(index)) option->features &= ~QStyleOptionViewItem::WrapText;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int column = index.column();
    if (model_->IsLookup(column)) {
        auto* combo = new QComboBox(parent);
        for (const auto& [key, text] : model_->LookupItems(column)) combo->addItem(text, key);
        return combo;
    }
    if (model_->IsBoolean(column)) return nullptr;  // toggled in place
    if (model_->IsColour(column)) return new ColorComboBox(parent);
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const data::FieldDef& def = model_->FieldDefOf(column);
    // Numbers are checked when the cell is left: text that is no number is
    // refused with the data set's message rather than swallowed while typing.
    if (def.size > 0 && !data::IsNumeric(def.type)) edit->setMaxLength(def.size);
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
        if (value.isValid() && value != index.data(Qt::EditRole)) model->setData(index, value);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentData());
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) return;
    const data::FieldDef& def = model_->FieldDefOf(index.column());
    const QString text = edit->text();
    if (data::IsNumeric(def.type)) {
        if (text.trimmed().isEmpty()) {
            model->setData(index, QVariant());
            return;
        }
        bool ok = false;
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
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

}  // namespace vantora::widgets
