#pragma once

#include "platform/data/GridColumn.h"

#include <QWidget>

class QHeaderView;

namespace vantora::widgets {

class GridModel;

// The footer of a grid view: each column's summary under it, lined up with
// the header's sections over the rows' area. Its menu offers the summary
// kinds a column can take.
class GridFooter : public QWidget {
    Q_OBJECT

public:
    // rows: the area whose left edge the header's sections start at.
    GridFooter(const GridModel* model, const QHeaderView* header, const QWidget* rows, QWidget* parent);
    QSize sizeHint() const override;

signals:
    void summaryChosen(int column, data::SummaryKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int Origin() const;

    const GridModel* model_;
    const QHeaderView* header_;
    const QWidget* rows_;
};

}  // namespace vantora::widgets
