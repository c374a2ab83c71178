/*
 * Builds a popup application menu in a frame. A left column holds command and submenu rows split
 * by separators, a right column holds recent files under a bold title, and a row of footer buttons
 * runs along the bottom. Each row is a MenuItemButton that paints its own highlight, icon, text
 * and arrow according to its kind. rows_ records the left column in order, which lets RefreshRows
 * hide empty submenus and stray separators. current_ is the single lit row: mouse entry, focus and
 * keys all move it through SetCurrent, and submenuTimer_ then calls FollowCurrent to open that
 * row's submenu.
 */
#include "ApplicationMenu.h"

#include "widgets/CommandRegistry.h"
#include "widgets/ScreenTip.h"

#include <QAction>
#include <QActionEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vantora::widgets {

namespace {

// Height of item and submenu rows. Recent rows use the font height plus 8 instead.
constexpr int kItemHeight = 36;
// Width of a recent-file row. The recent pane takes this plus 16 for its 8-pixel side margins as
// its minimum width.
constexpr int kRecentWidth = 320;

QColor HoverColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::Highlight);
    // An alpha of 90 out of 255 tints the background rather than covering it.
    color.setAlpha(90);
    return color;
}

// Runs when a button is created and again on every QAction::changed, so the button mirrors the
// action's text, icon, enabled state and visibility.
void SyncFromAction(QToolButton* button, QAction* action) {
    button->setText(PlainCaption(action->text()));
    button->setIcon(action->icon());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
}

}  // namespace

MenuItemButton::MenuItemButton(Kind kind, QWidget* parent) : QToolButton(parent), kind_(kind) {
    setAutoRaise(true);
    // Tab focus only, so a mouse click does not take focus. The menu moves focus itself in
    // SetCurrent.
    setFocusPolicy(Qt::TabFocus);
    setIconSize(kind == Kind::Footer ? QSize(16, 16) : QSize(24, 24));
    // Footer buttons keep their hinted width, and the other kinds stretch across the column.
    setSizePolicy(kind == Kind::Footer ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MenuItemButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Adds 16 pixels of slack to the measured text width.
    const int text = fm.horizontalAdvance(QToolButton::text()) + 16;
    switch (kind_) {
    case Kind::Item:
    case Kind::Submenu:
        // Left pad 8, icon 24, gap 10, then text, plus 20 for the arrow on submenus, and never
        // less than 220. A 100-pixel caption gives 8+24+10+116 = 158, so 220 wins. With an arrow
        // it gives 178, and 220 still wins.
        return {qMax(220, 8 + 24 + 10 + text + (kind_ == Kind::Submenu ? 20 : 0)), kItemHeight};
    case Kind::Recent:
        return {kRecentWidth, fm.height() + 8};
    case Kind::Footer:
        // The 20-pixel icon column is counted only when there is an icon. A 40-pixel caption with
        // no icon gives 8+56+4 = 68.
        return {8 + (icon().isNull() ? 0 : 20) + text + 4, fm.height() + 12};
    }
    return {};
}

void MenuItemButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    // Disabled rows never light up, even when they are current or pressed.
    const bool hot = (current_ || isDown()) && isEnabled();
    if (kind_ == Kind::Footer) {
        // Footer buttons look like buttons even when idle.
        p.setPen(palette().color(QPalette::Mid));
        p.setBrush(hot ? HoverColor(palette()) : palette().color(QPalette::Button));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (hot) {
        p.fillRect(r, HoverColor(palette()));
    }
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    int x = 8;
    const int iconSide = iconSize().width();
    // Recent rows never draw an icon.
    if (kind_ != Kind::Recent && !icon().isNull()) {
        icon().paint(&p, QRect(x, (r.height() - iconSide) / 2, iconSide, iconSide), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += iconSide + 8;
    } else if (kind_ == Kind::Item || kind_ == Kind::Submenu) {
        // Items and submenus without an icon still skip the icon column, so their text lines up
        // with rows that have one.
        x += iconSide + 8;
    }
    // The right end leaves 20 pixels for the submenu arrow, or 6 for other kinds.
    QRect textRect(x, 0, r.width() - x - (kind_ == Kind::Submenu ? 20 : 6), r.height());
    // Recent paths are elided in the middle, so both the start of the path and the file name stay
    // visible.
    const QString shown = kind_ == Kind::Recent ? fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect.width())
                                                : text();
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    if (kind_ == Kind::Submenu) {
        // A right-pointing triangle 5 pixels wide and 10 tall, centred 12 pixels from the right
        // edge.
        const int cx = r.width() - 12, cy = r.height() / 2;
        QPolygon arrow;
        arrow << QPoint(cx - 3, cy - 5) << QPoint(cx + 2, cy) << QPoint(cx - 3, cy + 5);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(p.pen().color());
        p.drawPolygon(arrow);
    }
}

void MenuItemButton::SetCurrent(bool current) {
    // Repaints only when the state actually changes.
    if (current_ == current) return;
    current_ = current;
    update();
}

void MenuItemButton::keyPressEvent(QKeyEvent* event) {
    // Arrows belong to the menu (rows, submenus), not to the button's own
    // move to the next widget.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // An ignored key goes up the parent chain to ApplicationMenu::keyPressEvent.
        event->ignore();
        return;
    default:
        QToolButton::keyPressEvent(event);
    }
}

// Qt::Popup makes the frame a top-level popup window, which Qt closes on a click outside it.
ApplicationMenu::ApplicationMenu(CommandRegistry* commands, QWidget* parent)
    : QFrame(parent, Qt::Popup), commands_(commands) {
    setObjectName(QStringLiteral("applicationMenu"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    auto* itemsPane = new QWidget(this);
    itemsPane->setAutoFillBackground(true);
    itemsPane->setBackgroundRole(QPalette::Base);
    itemsColumn_ = new QVBoxLayout(itemsPane);
    itemsColumn_->setContentsMargins(2, 4, 2, 4);
    itemsColumn_->setSpacing(0);
    // A trailing stretch keeps rows at the top. Rows are inserted at count() - 1, just before it.
    itemsColumn_->addStretch();
    body->addWidget(itemsPane);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    body->addWidget(divider);

    auto* recentPane = new QWidget(this);
    recentColumn_ = new QVBoxLayout(recentPane);
    recentColumn_->setContentsMargins(8, 6, 8, 6);
    recentColumn_->setSpacing(0);
    recentTitle_ = new QLabel(recentPane);
    QFont bold = recentTitle_->font();
    bold.setBold(true);
    recentTitle_->setFont(bold);
    recentTitle_->setTextFormat(Qt::PlainText);
    recentColumn_->addWidget(recentTitle_);
    auto* rule = new QFrame(recentPane);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setForegroundRole(QPalette::Mid);
    recentColumn_->addSpacing(3);
    recentColumn_->addWidget(rule);
    recentColumn_->addSpacing(3);
    // Recent rows are inserted before this stretch, after the title, the spacings and the rule.
    recentColumn_->addStretch();
    recentPane->setMinimumWidth(kRecentWidth + 16);
    // Stretch factor 1 gives the recent pane any extra width.
    body->addWidget(recentPane, 1);
    outer->addLayout(body, 1);

    auto* footerRule = new QFrame(this);
    footerRule->setFrameShape(QFrame::HLine);
    footerRule->setFrameShadow(QFrame::Plain);
    footerRule->setForegroundRole(QPalette::Mid);
    outer->addWidget(footerRule);
    footerRow_ = new QHBoxLayout;
    footerRow_->setContentsMargins(6, 5, 6, 5);
    footerRow_->setSpacing(6);
    // The stretch comes first, so footer buttons appended later sit at the right.
    footerRow_->addStretch();
    outer->addLayout(footerRow_);

    submenuTimer_ = new QTimer(this);
    submenuTimer_->setSingleShot(true);
    // Starts at the style's submenu popup delay. SetSubmenuDelay can change it, and 0 makes
    // Hovered follow the row at once.
    submenuTimer_->setInterval(style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, this));
    connect(submenuTimer_, &QTimer::timeout, this, &ApplicationMenu::FollowCurrent);
}

// Negative delays become 0.
void ApplicationMenu::SetSubmenuDelay(int milliseconds) { submenuTimer_->setInterval(qMax(0, milliseconds)); }

int ApplicationMenu::SubmenuDelay() const { return submenuTimer_->interval(); }

// The menu learns of enter, leave and focus on each row through its own eventFilter.
void ApplicationMenu::Track(MenuItemButton* button) { button->installEventFilter(this); }

// Un-lights the old row before lighting the new one. Passing null clears the lit row without
// moving focus.
void ApplicationMenu::SetCurrent(MenuItemButton* button) {
    if (button == current_) return;
    if (current_) current_->SetCurrent(false);
    current_ = button;
    if (!button) return;
    button->SetCurrent(true);
    // The keyboard goes on from the row the mouse chose.
    if (!button->hasFocus()) button->setFocus(Qt::OtherFocusReason);
}

void ApplicationMenu::Hovered(MenuItemButton* button) {
    SetCurrent(button);
    // A zero delay follows the hover at once. Otherwise each new hover restarts the single-shot
    // timer, so only a row the mouse rests on gets its submenu.
    if (submenuTimer_->interval() == 0)
        FollowCurrent();
    else
        submenuTimer_->start();
}

// Returns false for rows that have no submenu.
bool ApplicationMenu::SubmenuOpenFor(const MenuItemButton* button) const {
    for (const Row& row : rows_)
        if (row.submenu && row.button == button) return row.submenu->isVisible();
    return false;
}

void ApplicationMenu::FollowCurrent() {
    // The current row's submenu opens, any other closes.
    submenuTimer_->stop();
    // A timeout that arrives after the menu has closed does nothing.
    if (!isVisible()) return;
    // Closing runs in one pass and opening in a second, so the old submenu is hidden before the
    // new one pops up. A disabled current row gets no submenu.
    for (const Row& row : rows_) {
        if (!row.submenu) continue;
        const bool wanted = row.button == current_ && row.button->isEnabled();
        if (!wanted && row.submenu->isVisible()) row.submenu->hide();
    }
    for (const Row& row : rows_)
        if (row.submenu && row.button == current_ && row.button->isEnabled() && !row.submenu->isVisible())
            OpenSubmenu(row.button, row.submenu);
}

MenuItemButton* ApplicationMenu::RowAt(const QPoint& globalPos) const {
    // Searches item rows, recent rows and footer buttons. footer_ holds QToolButton pointers, but
    // AddFooterAction creates each of them as a MenuItemButton.
    QList<MenuItemButton*> all = items_ + recentButtons_;
    for (QToolButton* button : footer_) all << static_cast<MenuItemButton*>(button);
    for (MenuItemButton* button : all)
        if (button->isVisible() && button->rect().contains(button->mapFromGlobal(globalPos))) return button;
    return nullptr;
}

bool ApplicationMenu::eventFilter(QObject* watched, QEvent* event) {
    if (auto* button = qobject_cast<MenuItemButton*>(watched)) {
        switch (event->type()) {
        case QEvent::Enter:
            // The mouse does not light disabled rows.
            if (button->isEnabled()) Hovered(button);
            break;
        case QEvent::Leave:
            // Into the gaps between rows nothing stays lit, except the row
            // whose submenu is open (the mouse is on its way there).
            if (button == current_ && !SubmenuOpenFor(button)) {
                SetCurrent(nullptr);
                submenuTimer_->stop();
            }
            break;
        case QEvent::FocusIn:
            // Focus from Step or Tab lights the focused row without starting the submenu timer.
            SetCurrent(button);
            break;
        default:
            break;
        }
    } else if (auto* menu = qobject_cast<QMenu*>(watched); menu && event->type() == QEvent::MouseMove) {
        // An open submenu takes the mouse; moves over this menu's rows
        // still choose them.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Only moves outside the submenu count. A move over a different enabled row hovers that
        // row as if the mouse had entered it, so the timer can switch submenus.
        if (!menu->rect().contains(menu->mapFromGlobal(global)))
            if (MenuItemButton* row = RowAt(global); row && row != current_ && row->isEnabled()) Hovered(row);
    }
    // Passes each event on to the base filter instead of consuming it here.
    return QFrame::eventFilter(watched, event);
}

MenuItemButton* ApplicationMenu::MakeItem(QAction* action) {
    auto* button = new MenuItemButton(MenuItemButton::Kind::Item, this);
    SyncFromAction(button, action);
    // Using button as the context object ends the connection when the button is deleted.
    // RefreshRows runs because a change in visibility can decide which separators show.
    connect(action, &QAction::changed, button, [this, button, action] {
        SyncFromAction(button, action);
        RefreshRows();
    });
    connect(button, &QToolButton::clicked, this, [this, action] {
        // Hides first, so the menu is gone before the action's handler runs.
        hide();
        if (action->isEnabled()) action->trigger();
    });
    Track(button);
    return button;
}

MenuItemButton* ApplicationMenu::AddAction(QAction* action) {
    // A null action adds nothing and returns null, as when no command registry was given.
    if (!action) return nullptr;
    MenuItemButton* button = MakeItem(action);
    // Inserting at count() - 1 puts the row before the trailing stretch. An item row holds only
    // its button.
    itemsColumn_->insertWidget(itemsColumn_->count() - 1, button);
    rows_.append({button, nullptr, nullptr});
    items_.append(button);
    RefreshRows();
    return button;
}

MenuItemButton* ApplicationMenu::AddAction(const QString& commandId) {
    return AddAction(commands_ ? commands_->Action(commandId) : nullptr);
}

void ApplicationMenu::AddSeparator() {
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setForegroundRole(QPalette::Mid);
    rule->setObjectName(QStringLiteral("menuSeparator"));
    itemsColumn_->insertWidget(itemsColumn_->count() - 1, rule);
    // A separator row holds only the rule, and RefreshRows decides whether it shows.
    rows_.append({nullptr, rule, nullptr});
    RefreshRows();
}

QMenu* ApplicationMenu::AddSubmenu(const QString& id, const QString& caption) {
    auto* button = new MenuItemButton(MenuItemButton::Kind::Submenu, this);
    // The id goes on both the button and the menu. Submenu and SubmenuButton find rows by the
    // menu's name.
    button->setObjectName(id);
    button->setText(caption);
    auto* menu = new QMenu(this);
    menu->setObjectName(id);
    // Choosing any action in the submenu also closes the whole menu.
    connect(menu, &QMenu::triggered, this, [this] { hide(); });
    connect(button, &QToolButton::clicked, this, [this, button, menu] { OpenSubmenu(button, menu); });
    // The menu tells of added, removed and changed actions through events.
    struct Watcher : QObject {
        ApplicationMenu* owner;
        explicit Watcher(ApplicationMenu* o, QObject* parent) : QObject(parent), owner(o) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            const auto type = event->type();
            if (type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged)
                QMetaObject::invokeMethod(owner, [o = owner] { o->RefreshRows(); }, Qt::QueuedConnection);
            return QObject::eventFilter(watched, event);
        }
    };
    // The watcher is parented to the menu, so it is deleted along with it.
    menu->installEventFilter(new Watcher(this, menu));
    // This object also filters the submenu's mouse moves, so rows stay hoverable while the submenu
    // holds the mouse.
    menu->installEventFilter(this);
    Track(button);
    itemsColumn_->insertWidget(itemsColumn_->count() - 1, button);
    rows_.append({button, nullptr, menu});
    items_.append(button);
    RefreshRows();
    return menu;
}

// Scans rows_ in order, so the first submenu with a matching name wins. Returns null when none
// matches.
QMenu* ApplicationMenu::Submenu(const QString& id) const {
    for (const Row& row : rows_)
        if (row.submenu && row.submenu->objectName() == id) return row.submenu;
    return nullptr;
}

MenuItemButton* ApplicationMenu::SubmenuButton(const QString& id) const {
    for (const Row& row : rows_)
        if (row.submenu && row.submenu->objectName() == id) return row.button;
    return nullptr;
}

void ApplicationMenu::SetSubmenuCaption(const QString& id, const QString& caption) {
    if (MenuItemButton* button = SubmenuButton(id)) {
        button->setText(caption);
        // A new caption changes the size hint, so the layout must be told.
        button->updateGeometry();
        if (QMenu* menu = Submenu(id)) menu->setTitle(caption);
    }
}

void ApplicationMenu::OpenSubmenu(MenuItemButton* button, QMenu* menu) {
    // Pops the menu up at the row's top-right corner, in global coordinates.
    menu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

QToolButton* ApplicationMenu::AddFooterAction(QAction* action) {
    if (!action) return nullptr;
    auto* button = new MenuItemButton(MenuItemButton::Kind::Footer, this);
    SyncFromAction(button, action);
    // Footer buttons are not part of RefreshRows, so a change only resyncs the button.
    connect(action, &QAction::changed, button, [button, action] { SyncFromAction(button, action); });
    connect(button, &QToolButton::clicked, this, [this, action] {
        hide();
        if (action->isEnabled()) action->trigger();
    });
    Track(button);
    footerRow_->addWidget(button);
    footer_.append(button);
    return button;
}

QToolButton* ApplicationMenu::AddFooterAction(const QString& commandId) {
    return AddFooterAction(commands_ ? commands_->Action(commandId) : nullptr);
}

void ApplicationMenu::RefreshRows() {
    // Submenus follow their actions; separators show only between visible rows.
    for (Row& row : rows_) {
        // A submenu row shows only if its menu has at least one visible action that is not a
        // separator.
        if (!row.submenu) continue;
        bool any = false;
        for (QAction* action : row.submenu->actions())
            if (!action->isSeparator() && action->isVisible()) any = true;
        row.button->setVisible(any);
    }
    // Each rule starts hidden. The first rule after a visible row waits as pending and shows only
    // if another visible row follows, so leading, trailing and doubled separators disappear. For
    // rows A, rule, rule, B with both A and B visible, only the first rule shows. If B is hidden,
    // neither rule shows.
    bool visibleBefore = false;
    QFrame* pendingRule = nullptr;
    for (Row& row : rows_) {
        if (row.rule) {
            row.rule->setVisible(false);
            if (visibleBefore && !pendingRule) pendingRule = row.rule;
            continue;
        }
        // Uses isHidden rather than isVisible, so the check works before the menu is shown.
        if (!row.button->isHidden()) {
            if (pendingRule) pendingRule->setVisible(true);
            pendingRule = nullptr;
            visibleBefore = true;
        }
    }
}

void ApplicationMenu::SetRecentTitle(const QString& title) { recentTitle_->setText(title); }

QString ApplicationMenu::RecentTitle() const { return recentTitle_->text(); }

void ApplicationMenu::SetMaxRecent(int count) {
    // Negative counts become 0, and the list is rebuilt at once to apply the new cap.
    maxRecent_ = qMax(0, count);
    SetRecentFiles(recent_);
}

void ApplicationMenu::SetRecentFiles(const QStringList& files) {
    // Drops empty names and duplicates, and keeps the first maxRecent_ entries in their order.
    QStringList unique;
    for (const QString& file : files)
        if (!file.isEmpty() && !unique.contains(file) && unique.size() < maxRecent_) unique << file;
    // An unchanged list causes neither a rebuild nor a signal.
    if (unique == recent_ && recentButtons_.size() == recent_.size()) return;
    recent_ = unique;
    RebuildRecent();
    emit recentFilesChanged();
}

void ApplicationMenu::AddRecentFile(const QString& file) {
    QStringList files = recent_;
    // Moves an existing entry to the front instead of duplicating it. SetRecentFiles then cuts the
    // oldest entries off the end.
    files.removeAll(file);
    files.prepend(file);
    SetRecentFiles(files);
}

void ApplicationMenu::RebuildRecent() {
    // Clears current_ first, so it never points at a deleted button.
    if (recentButtons_.contains(current_)) current_ = nullptr;
    qDeleteAll(recentButtons_);
    recentButtons_.clear();
    // The stretch is the last item, so buttons go after the title, spacings and rule.
    const int insertAt = recentColumn_->count() - 1;
    for (int i = 0; i < recent_.size(); ++i) {
        const QString file = recent_[i];
        auto* button = new MenuItemButton(MenuItemButton::Kind::Recent, this);
        // Shows a one-based number, two spaces, then the path.
        button->setText(QStringLiteral("%1  %2").arg(i + 1).arg(file));
        button->setToolTip(file);
        // The path is captured by value, so the signal still carries it after recent_ changes.
        connect(button, &QToolButton::clicked, this, [this, file] {
            hide();
            emit recentFileClicked(file);
        });
        Track(button);
        recentColumn_->insertWidget(insertAt + i, button);
        recentButtons_.append(button);
    }
}

// Tab and arrow order: visible enabled items, then every recent file, then visible enabled footer
// buttons.
QList<QAbstractButton*> ApplicationMenu::FocusChain() const {
    QList<QAbstractButton*> chain;
    for (MenuItemButton* item : items_)
        if (!item->isHidden() && item->isEnabled()) chain << item;
    for (MenuItemButton* item : recentButtons_) chain << item;
    for (QToolButton* item : footer_)
        if (!item->isHidden() && item->isEnabled()) chain << item;
    return chain;
}

void ApplicationMenu::Step(int delta) {
    const auto chain = FocusChain();
    if (chain.isEmpty()) return;
    QAbstractButton* from = current_ ? current_ : qobject_cast<QAbstractButton*>(focusWidget());
    int at = chain.indexOf(from);
    // Wraps around the ends. With no known start, forward begins at the first entry and backward
    // at the last. With five entries, +1 from index 4 gives (4+1+5)%5 = 0, and -1 from 0 gives 4.
    at = at < 0 ? (delta > 0 ? 0 : int(chain.size()) - 1) : int((at + delta + chain.size()) % chain.size());
    // The FocusIn filter calls SetCurrent, so the lit row follows the focus.
    chain[at]->setFocus(Qt::TabFocusReason);
}

void ApplicationMenu::keyPressEvent(QKeyEvent* event) {
    QAbstractButton* focused = current_ ? current_ : qobject_cast<QAbstractButton*>(focusWidget());
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab:
        Step(1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        Step(-1);
        return;
    case Qt::Key_Right:
        // Right opens the focused row's submenu and makes its first visible, enabled non-separator
        // action active. On any other row it does nothing.
        for (const Row& row : rows_)
            if (row.submenu && row.button == focused) {
                OpenSubmenu(row.button, row.submenu);
                if (!row.submenu->actions().isEmpty()) {
                    for (QAction* action : row.submenu->actions())
                        if (action->isVisible() && !action->isSeparator() && action->isEnabled()) {
                            row.submenu->setActiveAction(action);
                            break;
                        }
                }
            }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Clicking runs the row's own handler, which hides the menu first.
        if (focused) focused->click();
        return;
    case Qt::Key_Escape:
        hide();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void ApplicationMenu::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Rows are refreshed before the focus chain is built, because visibility decides what the
    // chain holds.
    RefreshRows();
    const auto chain = FocusChain();
    if (!chain.isEmpty()) chain.first()->setFocus(Qt::PopupFocusReason);
    // The first row is the keyboard's until the mouse chooses another.
    if (!chain.isEmpty()) SetCurrent(static_cast<MenuItemButton*>(chain.first()));
}

void ApplicationMenu::hideEvent(QHideEvent* event) {
    // Stops a pending hover, clears the lit row and closes any open submenu, so nothing from the
    // last showing stays open.
    submenuTimer_->stop();
    SetCurrent(nullptr);
    for (const Row& row : rows_)
        if (row.submenu && row.submenu->isVisible()) row.submenu->hide();
    QFrame::hideEvent(event);
}

void ApplicationMenu::Popup(const QPoint& globalPos) {
    RefreshRows();
    // Fits the size to the current rows before moving, so the position applies to the final size.
    adjustSize();
    move(globalPos);
    show();
    // Activated so that key presses reach the menu.
    activateWindow();
}

}  // namespace vantora::widgets
