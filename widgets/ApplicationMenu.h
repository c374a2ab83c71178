#pragma once

// The ribbon's application menu: a popup with a column of commands (with
// separators and submenus), a side pane holding a titled list of recent
// files, and buttons along its foot. Items are bound to QActions and follow
// their visibility; a submenu whose actions are all hidden hides itself.

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QToolButton>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;

namespace vantora::widgets {

class CommandRegistry;

// One row of the menu: an action's picture and caption, or a submenu.
class MenuItemButton : public QToolButton {
    Q_OBJECT
public:
    enum class Kind { Item, Submenu, Recent, Footer };
    MenuItemButton(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override;
    // The menu's one highlighted row: under the mouse or the keyboard's.
    bool IsCurrent() const { return current_; }
    void SetCurrent(bool current);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Kind kind_;
    bool current_ = false;
};

class ApplicationMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxRecent = 16;

    explicit ApplicationMenu(CommandRegistry* commands = nullptr, QWidget* parent = nullptr);

    MenuItemButton* AddAction(QAction* action);
    MenuItemButton* AddAction(const QString& commandId);
    void AddSeparator();
    // A submenu row; fill the returned menu with actions and separators.
    QMenu* AddSubmenu(const QString& id, const QString& caption);
    QMenu* Submenu(const QString& id) const;
    MenuItemButton* SubmenuButton(const QString& id) const;
    void SetSubmenuCaption(const QString& id, const QString& caption);
    QToolButton* AddFooterAction(QAction* action);
    QToolButton* AddFooterAction(const QString& commandId);

    // The side pane.
    void SetRecentTitle(const QString& title);
    QString RecentTitle() const;
    void SetMaxRecent(int count);
    int MaxRecent() const { return maxRecent_; }
    void SetRecentFiles(const QStringList& files);
    // Puts a file at the head of the list (moving it when it is there).
    void AddRecentFile(const QString& file);
    QStringList RecentFiles() const { return recent_; }
    QList<MenuItemButton*> RecentButtons() const { return recentButtons_; }

    QList<MenuItemButton*> Items() const { return items_; }
    QList<QToolButton*> FooterButtons() const { return footer_; }
    MenuItemButton* Current() const { return current_; }
    // How long the mouse rests on a submenu row before it opens (the
    // style's delay unless set; 0 opens at once).
    void SetSubmenuDelay(int milliseconds);
    int SubmenuDelay() const;

    void Popup(const QPoint& globalPos);

signals:
    void recentFileClicked(const QString& file);
    void recentFilesChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        MenuItemButton* button = nullptr;  // null for a separator
        QFrame* rule = nullptr;
        QMenu* submenu = nullptr;
    };
    MenuItemButton* MakeItem(QAction* action);
    void RefreshRows();
    void RebuildRecent();
    void Step(int delta);
    QList<QAbstractButton*> FocusChain() const;
    void OpenSubmenu(MenuItemButton* button, QMenu* menu);
    void Track(MenuItemButton* button);
    void SetCurrent(MenuItemButton* button);
    void Hovered(MenuItemButton* button);
    void FollowCurrent();
    bool SubmenuOpenFor(const MenuItemButton* button) const;
    MenuItemButton* RowAt(const QPoint& globalPos) const;

    CommandRegistry* commands_;
    QVBoxLayout* itemsColumn_;
    QVBoxLayout* recentColumn_;
    QHBoxLayout* footerRow_;
    QLabel* recentTitle_;
    QList<Row> rows_;
    QList<MenuItemButton*> items_;
    QList<MenuItemButton*> recentButtons_;
    QList<QToolButton*> footer_;
    QStringList recent_;
    int maxRecent_ = kDefaultMaxRecent;
    MenuItemButton* current_ = nullptr;
    QTimer* submenuTimer_;
};

}  // namespace vantora::widgets
