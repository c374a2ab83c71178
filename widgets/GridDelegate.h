#pragma once

#include <QStyledItemDelegate>

class QHeaderView;

namespace vantora::widgets {

class GridModel;

// The cells of a grid view: group rows drawn across the row, text that
// wraps to grow its row, check boxes centred, grid lines, and an editor per
// field type (a list for lookups, validated text for numbers).
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // header: the view's header, whose section widths the wrapped text fills.
    GridDelegate(const GridModel* model, const QHeaderView* header, QObject* parent = nullptr);

    // On: rows grow to fit their text.
    void SetAutoHeight(bool on) { autoHeight_ = on; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Room left and right of a cell's text.
    static constexpr int kCellPad = 6;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Text wraps to grow the row; numbers, check boxes and group rows stay on one line.
    bool Wraps(const QModelIndex& index) const;
    void PaintGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    const GridModel* model_;
    const QHeaderView* header_;
    bool autoHeight_ = true;
};

}  // namespace vantora::widgets
