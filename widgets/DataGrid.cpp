/*
 * Builds a tabbed grid of levels: a tab bar above a stacked widget, where a level's tab index and
 * page index are the same number. AddLevel appends to both and to wanted_, the caller's per-tab
 * visibility. UpdateTabs works out which tabs show from wanted_ and, while empty levels are
 * hidden, from each level's record count. Each level's data set signals re-run that count, but
 * only while hideEmpty_ is on. A tab change moves the stack to the same page and emits
 * activeLevelChanged.
 */
#include "widgets/DataGrid.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace vantora::widgets {

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    stack_ = new QStackedWidget(this);
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);
    // The tab bar's current index is the active level. It reports -1 when no tab is current, and
    // that is ignored so the stack keeps its page.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int level) {
        if (level < 0) return;
        stack_->setCurrentIndex(level);
        emit activeLevelChanged(level);
    });
}

int DataGrid::AddLevel(const QString& caption, GridView* view) {
    // addWidget returns the new page's index. It matches the tab index because pages and tabs are
    // only ever appended together.
    const int level = stack_->addWidget(view);
    tabs_->addTab(caption);
    wanted_ << true;
    data::DataSet* ds = view->dataSet();
    // Row changes only matter while empty levels are hidden, so each handler checks the flag
    // before recounting.
    connect(ds, &data::DataSet::rowsReset, this, [this] { if (hideEmpty_) UpdateTabs(); });
    connect(ds, &data::DataSet::rowsInserted, this, [this] { if (hideEmpty_) UpdateTabs(); });
    connect(ds, &data::DataSet::rowsRemoved, this, [this] { if (hideEmpty_) UpdateTabs(); });
    connect(ds, &data::DataSet::stateChanged, this, [this] { if (hideEmpty_) UpdateTabs(); });
    UpdateTabs();
    return level;
}

int DataGrid::LevelCount() const { return stack_->count(); }
GridView* DataGrid::View(int level) const { return qobject_cast<GridView*>(stack_->widget(level)); }
QString DataGrid::LevelCaption(int level) const { return tabs_->tabText(level); }
void DataGrid::SetLevelCaption(int level, const QString& caption) { tabs_->setTabText(level, caption); }

void DataGrid::SetLevelTabVisible(int level, bool visible) {
    // Out-of-range levels are ignored, which keeps wanted_ the same length as the tab list.
    if (level < 0 || level >= wanted_.size()) return;
    wanted_[level] = visible;
    UpdateTabs();
}

bool DataGrid::LevelTabVisible(int level) const { return tabs_->isTabVisible(level); }

void DataGrid::SetHideEmptyLevels(bool hide) {
    hideEmpty_ = hide;
    UpdateTabs();
}

void DataGrid::SetTabsVisible(bool visible) { tabs_->setVisible(visible); }

// A tab shows when the caller wants it and, with hideEmpty_, its data set exists and has at least
// one record. For example, three wanted levels holding 3, 0 and 5 rows show tabs 0 and 2.
void DataGrid::UpdateTabs() {
    for (int level = 0; level < LevelCount(); ++level) {
        bool show = wanted_[level];
        if (hideEmpty_) {
            const data::DataSet* ds = View(level)->dataSet();
            show = show && ds && ds->RecordCount() > 0;
        }
        tabs_->setTabVisible(level, show);
    }
    // If the current tab has just been hidden, the first visible tab becomes current. If no tab is
    // visible, the current index is left as it was.
    const int current = tabs_->currentIndex();
    if (current >= 0 && !tabs_->isTabVisible(current)) {
        for (int level = 0; level < LevelCount(); ++level) {
            if (tabs_->isTabVisible(level)) {
                tabs_->setCurrentIndex(level);
                break;
            }
        }
    }
}

int DataGrid::ActiveLevel() const { return tabs_->currentIndex(); }

void DataGrid::SetActiveLevel(int level) {
    // Hidden or out-of-range levels are refused silently, so the active level stays on a tab that
    // shows.
    if (level >= 0 && level < LevelCount() && tabs_->isTabVisible(level)) tabs_->setCurrentIndex(level);
}

GridView* DataGrid::ActiveView() const { return View(ActiveLevel()); }

}  // namespace vantora::widgets
