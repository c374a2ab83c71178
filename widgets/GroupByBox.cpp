/*
 * Keeps the strip of grouped-column chips and runs every drag into or out of it. SetGrouping
 * rebuilds one GroupChip per grouped column in the chips_ layout. A drag starts with BeginDrag, is
 * followed with MoveDrag and ends with EndDrag; a chip makes these calls itself, and the header
 * can make them for a dragged caption. The box only emits groupingRequested with the new column
 * list; the view is expected to call SetGrouping back. grouping_, drag_, the floating ghost_ label
 * and the dropMark_ bar hold the state shared between these calls.
 */
#include "widgets/GroupByBox.h"

#include "widgets/GridTexts.h"
#include "widgets/Localizer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

namespace vantora::widgets {

namespace {

// A chip of the box: a click ungroups; dragged, it moves among the chips or,
// let go outside the box, ungroups.
class GroupChip : public QToolButton {
public:
    // The caption is kept apart from the button text, which adds a cross, so a drag's ghost shows
    // only the caption.
    GroupChip(GroupByBox* box, int column, const QString& caption)
        : QToolButton(box), box_(box), column_(column), caption_(caption) {
        setText(caption + QStringLiteral("  ✕"));
    }

protected:
    // The press point is the origin for the drag threshold checked on moves.
    void mousePressEvent(QMouseEvent* e) override {
        pressPos_ = e->position().toPoint();
        QToolButton::mousePressEvent(e);
    }
    // Once dragging, every move goes only to the box, and the button's own move handling is
    // skipped.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) {
            box_->MoveDrag(e->globalPosition().toPoint());
            return;
        }
        // Dragging starts when the Manhattan distance from the press reaches the platform's drag
        // distance; with a distance of 10, a press at (5,5) and a move to (12,8) give 7+3=10 and
        // start a drag.
        if ((e->buttons() & Qt::LeftButton) &&
            (e->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            // The release during a drag never reaches QToolButton, so a drag does not also count
            // as the click that would ungroup.
            setDown(false);
            box_->BeginDrag(column_, true, caption_, e->globalPosition().toPoint());
            return;
        }
        QToolButton::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_) {
            QToolButton::mouseReleaseEvent(e);
            return;
        }
        // Cleared before EndDrag, which may emit groupingRequested and so rebuild the chips,
        // queueing this one for deletion.
        dragging_ = false;
        box_->EndDrag(e->globalPosition().toPoint());
    }

private:
    GroupByBox* box_;
    int column_;
    QString caption_;
    QPoint pressPos_;
    bool dragging_ = false;
};

}  // namespace

GroupByBox::GroupByBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("groupByBox"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
    // The chips layout comes first, then the hint and a stretch, so the chips and the hint sit at
    // the left.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    chips_ = new QHBoxLayout;
    chips_->setSpacing(4);
    layout->addLayout(chips_);
    hint_ = new QLabel(this);
    hint_->setForegroundRole(QPalette::BrightText);
    layout->addWidget(hint_);
    layout->addStretch();
    // As high with chips as with the hint, so the rows do not jump.
    setMinimumHeight(QToolButton().sizeHint().height() + 8);
    // Sets the hint for the empty starting grouping and keeps it in step with later locale
    // changes.
    Retranslate();
    connect(&Localizer::instance(), &Localizer::localeChanged, this, &GroupByBox::Retranslate);
}

void GroupByBox::SetGrouping(const QList<int>& columns, const QStringList& fields, const QStringList& captions) {
    // Stored before the chips are rebuilt, because each chip's click handler and Retranslate read
    // grouping_.
    grouping_ = columns;
    while (QLayoutItem* item = chips_->takeAt(0)) {
        // Later: the chip may be the one whose click or drag got us here.
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        // captions.value and fields.value give an empty string when those lists are shorter than
        // columns.
        auto* chip = new GroupChip(this, c, captions.value(i));
        chip->setObjectName(QStringLiteral("group_") + fields.value(i));
        chip->setAutoRaise(false);
        // The handler reads grouping_ when clicked, not when made, so it removes the column from
        // the grouping in force at that moment.
        connect(chip, &QToolButton::clicked, this, [this, c] {
            QList<int> g = grouping_;
            g.removeAll(c);
            emit groupingRequested(g);
        });
        chips_->addWidget(chip);
        chip->show();
    }
    // Gives the new chips their tool tips and shows or hides the hint for the new grouping.
    Retranslate();
}

void GroupByBox::Retranslate() {
    for (int i = 0; i < chips_->count(); ++i) {
        if (QWidget* chip = chips_->itemAt(i)->widget())
            chip->setToolTip(GridText("Usuń grupowanie według tej kolumny", "Remove grouping by this column"));
    }
    hint_->setText(grouping_.isEmpty() ? GridText("Przeciągnij tutaj nagłówek kolumny, aby grupować według niej",
                                                  "Drag a column header here to group by that column")
                                       : QString());
    hint_->setVisible(grouping_.isEmpty());
}

// ---- dragging columns into and out of the box

int GroupByBox::DropPosition(const QPoint& globalPos) const {
    // Hidden or off the box gives -1, which callers treat as no drop target.
    if (isHidden()) return -1;
    const QPoint p = mapFromGlobal(globalPos);
    if (!rect().contains(p)) return -1;
    // Before the first chip whose middle lies right of the point.
    int at = 0;
    // The result counts the chips whose centres lie left of the point; with centres at x 40, 110
    // and 180 and the point at 120, it is 2, between the second and third chip.
    for (int i = 0; i < chips_->count(); ++i) {
        const QWidget* chip = chips_->itemAt(i)->widget();
        if (chip && chip->geometry().center().x() < p.x()) at = i + 1;
    }
    return at;
}

void GroupByBox::BeginDrag(int column, bool fromChip, const QString& caption, const QPoint& globalPos) {
    drag_ = {column, fromChip};
    // The ghost and the drop bar are made once and reused; the ghost lives on the parent so it can
    // float over the grid outside the box, and both let mouse events pass to what lies beneath
    // them.
    if (!ghost_) {
        ghost_ = new QLabel(parentWidget());
        ghost_->setAutoFillBackground(true);
        ghost_->setBackgroundRole(QPalette::Button);
        ghost_->setForegroundRole(QPalette::ButtonText);
        ghost_->setFrameShape(QFrame::Box);
        ghost_->setMargin(3);
        ghost_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dropMark_ = new QWidget(this);
        dropMark_->setAutoFillBackground(true);
        dropMark_->setBackgroundRole(QPalette::Highlight);
        dropMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    ghost_->setText(caption);
    ghost_->adjustSize();
    ghost_->show();
    ghost_->raise();
    MoveDrag(globalPos);
}

void GroupByBox::MoveDrag(const QPoint& globalPos) {
    // Moves without a drag in progress are ignored.
    if (drag_.column < 0 || !ghost_) return;
    // The ghost sits 8 px right and 4 px below the cursor.
    ghost_->move(ghost_->parentWidget()->mapFromGlobal(globalPos) + QPoint(8, 4));
    const int at = DropPosition(globalPos);
    dropMark_->setVisible(at >= 0);
    if (at < 0) return;
    // A bar where the column would join the grouping.
    int x = chips_->geometry().left();
    if (at > 0) {
        if (const QWidget* before = chips_->itemAt(at - 1)->widget()) x = before->geometry().right() + 2;
    }
    // A 3 px bar centred on x, inset 3 px from the box's top and bottom.
    dropMark_->setGeometry(x - 1, 3, 3, height() - 6);
    dropMark_->raise();
}

void GroupByBox::EndDrag(const QPoint& globalPos) {
    // drag_ is copied and reset first, so the drag state is cleared on every path out, including
    // the early returns.
    const Drag drag = drag_;
    drag_ = {};
    if (ghost_) {
        ghost_->hide();
        dropMark_->hide();
    }
    if (drag.column < 0) return;
    const int at = DropPosition(globalPos);
    QList<int> g = grouping_;
    if (at < 0) {
        // A chip let go outside the box ungroups; a caption let go elsewhere does nothing.
        if (drag.fromChip) {
            g.removeAll(drag.column);
            emit groupingRequested(g);
        }
        return;
    }
    // When the column is already grouped, it is taken out first, and a target past its old place
    // shifts left by one. With g=[3,5,7] and 3 dropped at position 2, from=0 and to becomes 1,
    // giving [5,3,7]. A column coming from the header has from=-1 and is simply inserted.
    int to = at;
    const int from = int(g.indexOf(drag.column));
    if (from >= 0) {
        g.removeAt(from);
        if (from < to) --to;
    }
    g.insert(std::clamp(to, 0, int(g.size())), drag.column);
    emit groupingRequested(g);
}

}  // namespace vantora::widgets
