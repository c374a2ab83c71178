#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace vantora::widgets {

// The group-by box above a grid: a chip per grouped column, outermost
// first, or a hint when nothing is grouped. A click on a chip ungroups its
// column; a caption dragged from the header, or a chip, dropped on the box
// joins the grouping there; a chip let go outside the box ungroups. The box
// only asks for a grouping; the view applies it.
class GroupByBox : public QWidget {
    Q_OBJECT

public:
    // The dragged caption floats over the parent.
    explicit GroupByBox(QWidget* parent);

    // The grouped columns with their fields (the chips' names) and captions.
    void SetGrouping(const QList<int>& columns, const QStringList& fields, const QStringList& captions);
    // Re-reads the hint and tool tips in the localizer's language; done on
    // every change of the locale.
    void Retranslate();

    void BeginDrag(int column, bool fromChip, const QString& caption, const QPoint& globalPos);
    void MoveDrag(const QPoint& globalPos);
    void EndDrag(const QPoint& globalPos);
    // Where in the grouping a drop at globalPos puts a column; -1 off the box.
    int DropPosition(const QPoint& globalPos) const;

signals:
    void groupingRequested(const QList<int>& columns);

private:
    struct Drag {
        int column = -1;
        bool fromChip = false;
    };

    QList<int> grouping_;
    QLabel* hint_;
    QHBoxLayout* chips_;
    Drag drag_;
    QLabel* ghost_ = nullptr;
    QWidget* dropMark_ = nullptr;
};

}  // namespace vantora::widgets
