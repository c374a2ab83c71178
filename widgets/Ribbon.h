#pragma once

// The ribbon: a row with the application button, the quick-access bar, the
// tab captions and the help button, over the groups of the current tab.
// Every button is bound to a QAction (usually one of a CommandRegistry), so
// caption, icon, shortcut, enabled, checked and visible follow the action.
// A group whose buttons are all hidden hides itself, and so does a tab whose
// groups are all hidden; groups that never held anything stay as spacers.
//
// Keyboard: Alt (pressed and released alone) shows key tips over the tabs;
// Left/Right choose a tab, Down or Enter enter its commands, arrows move
// between them and Enter runs one; a key tip's letter jumps there directly;
// Esc steps back.

#include "widgets/ScreenTip.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTabBar;

namespace vantora::widgets {

class ApplicationMenu;
class CommandRegistry;
class Ribbon;
class RibbonTab;

// A ribbon button bound to an action; large ones show a 32-pixel picture
// with the caption (if any) below it, small ones a 16-pixel picture beside it.
class RibbonButton : public QToolButton {
    Q_OBJECT
public:
    enum class Size { Large, Small, QuickAccess };
    RibbonButton(QAction* action, Size size, bool showCaption, QWidget* parent = nullptr);
    QAction* action() const { return action_; }
    Size ButtonSize() const { return size_; }
    bool ShowsCaption() const { return showCaption_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void actionVisibilityChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool MouseOver() const;
    void Sync();
    QStringList CaptionLines() const;
    QAction* action_;
    Size size_;
    bool showCaption_;
    bool lastVisible_ = true;
};

class RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(Ribbon* ribbon, const QString& id, const QString& caption, QWidget* parent = nullptr);

    QString Id() const { return objectName(); }
    QString Caption() const;
    void SetCaption(const QString& caption);

    // Buttons for actions, or for commands of the ribbon's registry by id.
    RibbonButton* AddLarge(QAction* action, bool showCaption = true);
    RibbonButton* AddSmall(QAction* action);
    RibbonButton* AddLarge(const QString& commandId, bool showCaption = true);
    RibbonButton* AddSmall(const QString& commandId);
    QList<RibbonButton*> Buttons() const { return buttons_; }

    // Shown only to users of at least this level (see CommandRegistry).
    void SetMinimumLevel(int level);
    // Hidden by the window whatever it holds.
    void SetForcedHidden(bool hidden);
    // Whether the group belongs on screen: allowed, not forced away, and
    // either empty by design or holding a visible button.
    bool ShouldShow() const;

signals:
    void shownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class Ribbon;
    RibbonButton* Add(QAction* action, RibbonButton::Size size, bool showCaption);
    void Relayout();
    void Refresh();
    Ribbon* ribbon_;
    QList<RibbonButton*> buttons_;
    QGridLayout* grid_;
    QLabel* caption_;
    int minimumLevel_ = -1;
    bool forcedHidden_ = false;
};

class RibbonTab : public QWidget {
    Q_OBJECT
public:
    RibbonTab(Ribbon* ribbon, const QString& id, const QString& caption);

    QString Id() const { return objectName(); }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    RibbonGroup* AddGroup(const QString& id, const QString& caption);
    // A group that holds nothing: a gap between groups.
    RibbonGroup* AddEmptyGroup(const QString& id = QString());
    QList<RibbonGroup*> Groups() const { return groups_; }
    QList<RibbonButton*> VisibleButtons() const;

    void SetMinimumLevel(int level);
    void SetForcedHidden(bool hidden);
    bool ShouldShow() const;

signals:
    void shownChanged();

private:
    friend class Ribbon;
    Ribbon* ribbon_;
    QString caption_;
    QList<RibbonGroup*> groups_;
    QHBoxLayout* row_;
    int minimumLevel_ = -1;
    bool forcedHidden_ = false;
    bool shown_ = true;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(CommandRegistry* commands = nullptr, QWidget* parent = nullptr);
    ~Ribbon() override;

    CommandRegistry* Commands() const { return commands_; }
    QAction* CommandAction(const QString& id) const;

    RibbonTab* AddTab(const QString& id, const QString& caption);
    RibbonTab* Tab(const QString& id) const;
    QList<RibbonTab*> Tabs() const { return tabs_; }
    RibbonGroup* Group(const QString& id) const;
    // Whether the tab's caption is offered in the tab row.
    bool IsTabShown(const QString& id) const;
    QString CurrentTabId() const;
    void SetCurrentTab(const QString& id);

    RibbonButton* AddQuickAccess(QAction* action);
    RibbonButton* AddQuickAccess(const QString& commandId);
    QList<RibbonButton*> QuickAccessButtons() const { return quickAccess_; }

    ApplicationMenu* Menu() const { return menu_; }
    QToolButton* ApplicationButton() const { return appButton_; }
    void SetApplicationButtonText(const QString& text);
    void ShowApplicationMenu();

    QToolButton* HelpButton() const { return helpButton_; }
    void SetHelpButtonVisible(bool visible);

    ScreenTips* Tips() const { return tips_; }
    // Every button bound to the action, in the ribbon and the quick-access bar.
    QList<RibbonButton*> ButtonsFor(QAction* action) const;

    // Window title: the caption, and the document's name beside it once set.
    void SetWindowCaption(const QString& caption);
    void SetDocumentName(const QString& name);
    QString DocumentName() const { return documentName_; }

    // Rebuilding many items at once: hold the layout until the end.
    void BeginUpdate();
    void EndUpdate();

    // Keyboard use.
    enum class KeyMode { Off, Tabs, Commands };
    KeyMode Mode() const { return mode_; }
    void EnterKeyMode();
    void LeaveKeyMode();
    // The key tip letters now shown, by what they stand for.
    QString KeyTipOf(QWidget* target) const;
    QList<QLabel*> KeyTipLabels() const { return keyTipLabels_; }

signals:
    void helpClicked();
    void currentTabChanged(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class RibbonGroup;
    friend class RibbonTab;
    void RefreshTabs();
    bool InOurWindow(QObject* watched) const;
    bool HandleKey(QKeyEvent* key);
    void ShowTabKeyTips();
    void ShowCommandKeyTips();
    void ClearKeyTips();
    void AddKeyTip(QWidget* target, const QString& letters, QPoint anchor);
    void StepTab(int delta);
    void StepButton(int delta);
    void EnterCommands();
    int IndexOf(const QString& tabId) const;

    CommandRegistry* commands_;
    QList<RibbonTab*> tabs_;
    QList<RibbonButton*> quickAccess_;
    QToolButton* appButton_;
    QHBoxLayout* quickRow_;
    QTabBar* tabBar_;
    QToolButton* helpButton_;
    QStackedWidget* pages_;
    ApplicationMenu* menu_;
    ScreenTips* tips_;
    QString windowCaption_, documentName_;
    int updating_ = 0;
    bool refreshPending_ = false;

    KeyMode mode_ = KeyMode::Off;
    bool altAlone_ = false;
    QPointer<QWidget> focusBefore_;
    QList<QLabel*> keyTipLabels_;
    QHash<QString, QWidget*> keyTips_;
};

}  // namespace vantora::widgets
