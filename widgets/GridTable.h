#pragma once

#include <QTreeView>

namespace vantora::widgets {

// The item view of a GridView: rows, group rows and the row indicator.
class GridTable : public QTreeView {
    Q_OBJECT
public:
    explicit GridTable(QWidget* parent = nullptr);
    void SetIndicatorVisible(bool visible);
    bool IndicatorVisible() const { return indicator_; }
    void RelayoutRows() { scheduleDelayedItemsLayout(); }
    // The header's height follows its size hint again.
    void RelayoutHeader() { updateGeometries(); }
    bool Editing() const { return state() == EditingState; }

signals:
    void keyPressedBeforeView(QKeyEvent* event);

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go along the row's shown columns, on to the next
    // row's first (or the previous row's last), as in a spreadsheet; the
    // tree would go down the column instead.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    bool indicator_ = true;
};

}  // namespace vantora::widgets
