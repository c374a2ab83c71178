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
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The place of a column's cell button in a cell; empty when it has none.
    QRect ButtonRect(const QRect& cell, const QModelIndex& index, int button) const;
    // Width of one cell button.
    static constexpr int kButtonWidth = 20;

    // Room left and right of a cell's text.
    static constexpr int kCellPad = 6;

signals:
    // A cell button was clicked (button: its place in the column's list).
    void buttonClicked(const QModelIndex& index, int button);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Text wraps to grow the row; numbers, check boxes and group rows stay on one line.
    bool Wraps(const QModelIndex& index) const;
    void PaintGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintButtons(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int ButtonCount(const QModelIndex& index) const;
    int ButtonAt(const QRect& cell, const QModelIndex& index, const QPoint& pos) const;

    const GridModel* model_;
    const QHeaderView* header_;
    bool autoHeight_ = true;
};

}  // namespace vantora::widgets
