#pragma once

#include "widgets/GridView.h"

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace vantora::widgets {

// A grid of levels shown as tabs on top, each level one GridView. Tabs can
// be hidden per level; the active level is always one whose tab shows.
class DataGrid : public QWidget {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);

    // Takes ownership of view; returns the level's index.
    int AddLevel(const QString& caption, GridView* view);
    int LevelCount() const;
    GridView* View(int level) const;
    QString LevelCaption(int level) const;
    void SetLevelCaption(int level, const QString& caption);

    void SetLevelTabVisible(int level, bool visible);
    bool LevelTabVisible(int level) const;
    // On: only levels whose data set has rows show a tab (updated as rows
    // come and go); off: every level set visible shows.
    void SetHideEmptyLevels(bool hide);
    bool HideEmptyLevels() const { return hideEmpty_; }
    // Hides the tab bar itself, for a grid of one level.
    void SetTabsVisible(bool visible);

    int ActiveLevel() const;
    void SetActiveLevel(int level);
    GridView* ActiveView() const;

signals:
    void activeLevelChanged(int level);

private:
    void UpdateTabs();

    QTabBar* tabs_;
    QStackedWidget* stack_;
    QList<bool> wanted_;  // tab visibility set by the caller
    bool hideEmpty_ = false;
};

}  // namespace vantora::widgets
