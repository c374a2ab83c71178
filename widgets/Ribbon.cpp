/*
 * Builds a ribbon toolbar with a quick-access row, a row holding the application button, the tab
 * captions and a help button, and a stacked page per tab. Each RibbonTab page holds RibbonGroups
 * that lay RibbonButtons out in a three-row grid. Each button mirrors a QAction and hides itself
 * when the action is hidden. A button's visibility change makes its group refresh; a group's
 * shownChanged makes the ribbon refresh its tabs. Rights levels from the command registry and
 * forced-hidden flags hide groups and tabs on top of that. Between BeginUpdate and EndUpdate,
 * refreshes are only marked pending and are done once at the outermost end.
 */
#include "Ribbon.h"

#include "widgets/ApplicationMenu.h"
#include "widgets/ColorScheme.h"
#include "widgets/CommandRegistry.h"
#include "widgets/Glyphs.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vantora::widgets {

namespace {

// A large button spans the three small rows and the two 2 px gaps between them: 22 * 3 + 2 * 2 =
// 70 px.
constexpr int kSmallHeight = 22;
constexpr int kRows = 3;
constexpr int kLargeHeight = kSmallHeight * kRows + 2 * (kRows - 1);
constexpr int kLargeIcon = 32;

// A window colour with lightness under 128, half of the 0 to 255 range, counts as dark.
bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor PageColor(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    // The page is a shade lighter than the window: 25% on dark schemes, 6% on light ones.
    return IsDark(palette) ? window.lighter(125) : window.lighter(106);
}

QColor HotColor(const QPalette& palette, bool pressed) {
    QColor color = palette.color(QPalette::Highlight);
    // The highlight is translucent: alpha 80 on hover, 150 when pressed.
    color.setAlpha(pressed ? 150 : 80);
    return color;
}

// Tabs drawn flat, the current one joined to the page below it.
class RibbonTabBar : public QTabBar {
public:
    explicit RibbonTabBar(QWidget* parent) : QTabBar(parent) {
        setDrawBase(false);
        setExpanding(false);
        setDocumentMode(true);
        setFocusPolicy(Qt::TabFocus);
        // All tabs always fit: the ribbon is as wide as its window.
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        // The horizontal size follows sizeHint as a minimum, so the layout cannot shrink the bar
        // below its captions.
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }

    // From the captions themselves: the bar's own hint may still hold the
    // widths of captions set while it was hidden.
    QSize sizeHint() const override {
        // Sums only visible tabs, so hidden tabs take no room; two visible tabs 60 and 80 px wide
        // give a 140 px bar.
        int width = 0, height = 0;
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) continue;
            const QSize tab = tabSizeHint(i);
            width += tab.width();
            height = qMax(height, tab.height());
        }
        return {width, height};
    }
    // With no scroll buttons and no elision, the bar must never be squeezed below its captions.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QSize tabSizeHint(int index) const override {
        const QFontMetrics fm(font());
        // Each tab is its caption's width plus 28 px of padding, and the font height plus 12 px.
        return {fm.horizontalAdvance(tabText(index)) + 28, fm.height() + 12};
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) continue;
            const QRect r = tabRect(i);
            const bool current = i == currentIndex();
            if (current) {
                p.setPen(palette().color(QPalette::Mid));
                p.setBrush(PageColor(palette()));
                // The current tab's frame reaches 2 px below the bar, covering the page's top
                // border so the tab and page join.
                p.drawRect(r.adjusted(0, 0, -1, 2));
            } else if (r.contains(mapFromGlobal(QCursor::pos())) && underMouse()) {
                p.fillRect(r.adjusted(1, 2, -1, 0), HotColor(palette(), false));
            }
            QFont f = font();
            f.setBold(current);
            p.setFont(f);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, tabText(i));
            // The dotted focus frame is drawn only on the current tab, and only while the bar has
            // keyboard focus.
            if (current && hasFocus()) {
                QPen dotted(palette().color(QPalette::Highlight), 1, Qt::DotLine);
                p.setPen(dotted);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(3, 3, -4, -3));
            }
        }
    }
    // Entering, leaving and moving all repaint, because the hover fill follows whichever tab is
    // under the cursor.
    void enterEvent(QEnterEvent* event) override {
        QTabBar::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QTabBar::leaveEvent(event);
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        QTabBar::mouseMoveEvent(event);
        update();
    }
};

// The application button: the highlight colour with its caption in white.
class AppButton : public QToolButton {
public:
    explicit AppButton(QWidget* parent) : QToolButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        QFont f = font();
        f.setBold(true);
        // The width is the bold caption plus 30 px; the height is its line height plus 12 px.
        return {QFontMetrics(f).horizontalAdvance(text()) + 30, QFontMetrics(f).height() + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor fill = palette().color(QPalette::Highlight);
        // Darker while pressed, lighter while the cursor is really over it.
        if (isDown()) fill = fill.darker(120);
        else if (underMouse() && rect().contains(mapFromGlobal(QCursor::pos()))) fill = fill.lighter(115);
        // The top 2 px stay unpainted; the caption is centred in the filled area.
        p.fillRect(rect().adjusted(0, 2, 0, 0), fill);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawText(rect().adjusted(0, 2, 0, 0), Qt::AlignCenter, text());
    }
    // The menu it opens takes the mouse; on its close the mouse may be
    // elsewhere.
    void changeEvent(QEvent* event) override {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::ActivationChange) update();
    }
};

}  // namespace

// ---------------------------------------------------------------- buttons

RibbonButton::RibbonButton(QAction* action, Size size, bool showCaption, QWidget* parent)
    : QToolButton(parent), action_(action), size_(size), showCaption_(showCaption && size != Size::QuickAccess) {
    // The button takes the action's object name.
    setObjectName(action->objectName());
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);  // the ribbon gives focus only in keyboard use
    setDefaultAction(action);
    // Large buttons use 32 px icons; small and quick-access buttons use 16 px icons.
    setIconSize(size == Size::Large ? QSize(kLargeIcon, kLargeIcon) : QSize(16, 16));
    setToolButtonStyle(showCaption_ ? (size == Size::Large ? Qt::ToolButtonTextUnderIcon
                                                           : Qt::ToolButtonTextBesideIcon)
                                    : Qt::ToolButtonIconOnly);
    // Every change to the action, such as caption, visibility or enabled state, runs Sync.
    connect(action, &QAction::changed, this, &RibbonButton::Sync);
    Sync();
}

// Follows the action's visibility and repaints. actionVisibilityChanged is emitted only when the
// visibility actually flips, so other action changes do not trigger the group's Refresh.
void RibbonButton::Sync() {
    const bool visible = action_->isVisible();
    setVisible(visible);
    updateGeometry();
    update();
    if (visible != lastVisible_) {
        lastVisible_ = visible;
        emit actionVisibilityChanged();
    }
}

// Returns no lines when captions are off or the caption is empty, and one line for small buttons.
// A large button also gets one line if the caption fits in 64 px or has no space. Otherwise it
// breaks at the space that makes the wider of the two halves narrowest. For "A B C", splitting at
// the first space costs max(w(A), w(B C)) and at the second max(w(A B), w(C)); the smaller wins.
QStringList RibbonButton::CaptionLines() const {
    const QString caption = PlainCaption(action_->text());
    if (!showCaption_ || caption.isEmpty()) return {};
    if (size_ != Size::Large) return {caption};
    // Large captions take two lines when one would make the button wide.
    const QFontMetrics fm(font());
    if (fm.horizontalAdvance(caption) <= 64 || !caption.contains(QLatin1Char(' '))) return {caption};
    qsizetype best = -1;
    int bestWidth = INT_MAX;
    for (qsizetype i = caption.indexOf(QLatin1Char(' ')); i >= 0; i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        // The strict less-than keeps the earlier space when two splits tie.
        const int width = qMax(fm.horizontalAdvance(caption.left(i)), fm.horizontalAdvance(caption.mid(i + 1)));
        if (width < bestWidth) {
            bestWidth = width;
            best = i;
        }
    }
    return {caption.left(best), caption.mid(best + 1)};
}

QSize RibbonButton::sizeHint() const {
    const QFontMetrics fm(font());
    const QStringList lines = CaptionLines();
    int textWidth = 0;
    for (const QString& line : lines) textWidth = qMax(textWidth, fm.horizontalAdvance(line));
    switch (size_) {
    case Size::Large:
        // At least 46 px wide (the 32 px icon plus 14), or the widest caption line plus 12, at the
        // full 70 px height.
        return {qMax(kLargeIcon + 14, textWidth + 12), kLargeHeight};
    case Size::Small:
        // 4 px padding, the 16 px icon, then 4 px alone or 6 px, the text and 8 px; a 40 px
        // caption gives 4 + 16 + 6 + 40 + 8 = 74 px.
        return {4 + 16 + (lines.isEmpty() ? 4 : 6 + textWidth + 8), kSmallHeight};
    case Size::QuickAccess:
        return {kSmallHeight, kSmallHeight};
    }
    return {};
}

void RibbonButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    // Hot means enabled and either really under the cursor or holding keyboard focus.
    const bool hot = isEnabled() && (MouseOver() || hasFocus());
    if (isDown() || isChecked() || hot) {
        p.setRenderHint(QPainter::Antialiasing);
        // Checked buttons get a highlight outline; the stronger fill is used when pressed, or when
        // checked and hot.
        p.setPen(isChecked() ? palette().color(QPalette::Highlight) : Qt::NoPen);
        p.setBrush(HotColor(palette(), isDown() || (isChecked() && hot)));
        // The half-pixel inset puts the antialiased 1 px outline on pixel centres inside the rect.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QStringList lines = CaptionLines();
    if (size_ == Size::Large) {
        // Without caption lines the icon is centred vertically; otherwise it sits 4 px from the
        // top, and the lines stack 2 px below it.
        const int top = lines.isEmpty() ? (r.height() - kLargeIcon) / 2 : 4;
        icon().paint(&p, QRect((r.width() - kLargeIcon) / 2, top, kLargeIcon, kLargeIcon), Qt::AlignCenter, mode);
        int y = top + kLargeIcon + 2;
        const int lineHeight = fontMetrics().height();
        for (const QString& line : lines) {
            p.drawText(QRect(0, y, r.width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
            y += lineHeight;
        }
    } else {
        // Quick-access icons are centred; small icons sit 4 px from the left, with the text 6 px
        // after the icon.
        const int x = size_ == Size::QuickAccess ? (r.width() - 16) / 2 : 4;
        icon().paint(&p, QRect(x, (r.height() - 16) / 2, 16, 16), Qt::AlignCenter, mode);
        if (!lines.isEmpty())
            p.drawText(QRect(x + 16 + 6, 0, r.width() - x - 22, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       lines.first());
    }
}

bool RibbonButton::MouseOver() const {
    // The widget's under-mouse state can outlive the mouse: a modal window
    // opened from here takes the mouse away, and on its close the window may
    // be told the mouse entered at the last place it knew.
    return underMouse() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void RibbonButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // Repaints on activation changes, so a hover highlight left over from before a modal window
    // disappears.
    if (event->type() == QEvent::ActivationChange) update();
}

void RibbonButton::enterEvent(QEnterEvent* event) {
    QToolButton::enterEvent(event);
    update();
}

void RibbonButton::leaveEvent(QEvent* event) {
    QToolButton::leaveEvent(event);
    update();
}

// Return and Enter press the button visibly, just as the tool button's own key handling does for
// Space.
void RibbonButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QToolButton::keyPressEvent(event);
}

// ---------------------------------------------------------------- groups

RibbonGroup::RibbonGroup(Ribbon* ribbon, const QString& id, const QString& caption, QWidget* parent)
    : QWidget(parent), ribbon_(ribbon) {
    setObjectName(id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 3, 6, 2);
    column->setSpacing(1);
    grid_ = new QGridLayout;
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(2);
    grid_->setVerticalSpacing(2);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addLayout(grid_);
    column->addStretch();
    caption_ = new QLabel(caption, this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setForegroundRole(QPalette::WindowText);
    column->addWidget(caption_);
    // Room for a large button (70 px), 8 px more, and the caption, so every group has the same
    // height whatever it holds.
    setMinimumHeight(kLargeHeight + 8 + caption_->sizeHint().height());
    // An empty group keeps a gap the width of a small button.
    setMinimumWidth(24);
}

QString RibbonGroup::Caption() const { return caption_->text(); }

void RibbonGroup::SetCaption(const QString& caption) { caption_->setText(caption); }

// Returns null for a null action, such as when CommandAction found no command.
RibbonButton* RibbonGroup::Add(QAction* action, RibbonButton::Size size, bool showCaption) {
    if (!action) return nullptr;
    auto* button = new RibbonButton(action, size, showCaption, this);
    buttons_.append(button);
    ribbon_->tips_->Attach(button, action);
    connect(button, &RibbonButton::actionVisibilityChanged, this, &RibbonGroup::Refresh);
    // Any action change relays the group out unless a batch update is running; EndUpdate then
    // refreshes every group anyway.
    connect(action, &QAction::changed, this, [this] {
        if (!ribbon_->updating_) Relayout();
    });
    Refresh();
    return button;
}

RibbonButton* RibbonGroup::AddLarge(QAction* action, bool showCaption) {
    return Add(action, RibbonButton::Size::Large, showCaption);
}

RibbonButton* RibbonGroup::AddSmall(QAction* action) { return Add(action, RibbonButton::Size::Small, true); }

RibbonButton* RibbonGroup::AddLarge(const QString& commandId, bool showCaption) {
    return AddLarge(ribbon_->CommandAction(commandId), showCaption);
}

RibbonButton* RibbonGroup::AddSmall(const QString& commandId) { return AddSmall(ribbon_->CommandAction(commandId)); }

void RibbonGroup::SetMinimumLevel(int level) {
    minimumLevel_ = level;
    Refresh();
}

void RibbonGroup::SetForcedHidden(bool hidden) {
    forcedHidden_ = hidden;
    Refresh();
}

// Hidden when forced, or when the registry's rights do not reach minimumLevel_. A group with no
// buttons shows, so empty spacer groups keep their gap. Otherwise the group shows only if some
// button is not hidden.
bool RibbonGroup::ShouldShow() const {
    if (forcedHidden_) return false;
    if (ribbon_->commands_ && !ribbon_->commands_->Allows(minimumLevel_)) return false;
    if (buttons_.isEmpty()) return true;
    return std::any_of(buttons_.begin(), buttons_.end(), [](RibbonButton* b) { return !b->isHidden(); });
}

// Removes every button and re-adds the non-hidden ones, column by column. A large button takes a
// whole column; small buttons stack three to a column, and a large button after a partly filled
// column starts a new one. For example, small, small, large, small places the smalls at (0,0) and
// (1,0), the large button at column 1, and the last small at (0,2).
void RibbonGroup::Relayout() {
    for (RibbonButton* button : std::as_const(buttons_)) grid_->removeWidget(button);
    int column = 0, row = 0;
    for (RibbonButton* button : std::as_const(buttons_)) {
        if (button->isHidden()) continue;
        if (button->ButtonSize() == RibbonButton::Size::Large) {
            if (row > 0) ++column;
            grid_->addWidget(button, 0, column++, kRows, 1, Qt::AlignTop);
            row = 0;
        } else {
            grid_->addWidget(button, row, column, Qt::AlignLeft | Qt::AlignTop);
            if (++row == kRows) {
                row = 0;
                ++column;
            }
        }
    }
    // Invalidates now, so the group's size hint reflects the new grid at once.
    grid_->invalidate();
    updateGeometry();
}

// During a batch update this only marks the refresh pending. Otherwise it lays out again and sets
// visibility. shownChanged is emitted when visibility flips, and also on the first refresh (marked
// by the dynamic "refreshed" property), so the ribbon learns the initial state.
void RibbonGroup::Refresh() {
    if (ribbon_->updating_) {
        ribbon_->refreshPending_ = true;
        return;
    }
    Relayout();
    const bool show = ShouldShow();
    // show equal to isHidden means the shown state has to change.
    if (show == isHidden() || !property("refreshed").toBool()) {
        setProperty("refreshed", true);
        setVisible(show);
        emit shownChanged();
    }
}

void RibbonGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A rule at the right edge parts this group from the next.
    p.setPen(palette().color(QPalette::Mid));
    // The line runs down the last pixel column, 4 px in from the top and bottom.
    p.drawLine(width() - 1, 4, width() - 1, height() - 4);
}

// ---------------------------------------------------------------- tabs

RibbonTab::RibbonTab(Ribbon* ribbon, const QString& id, const QString& caption)
    : QWidget(nullptr), ribbon_(ribbon), caption_(caption) {
    setObjectName(id);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 0, 2, 0);
    row_->setSpacing(2);
    // The trailing stretch keeps groups packed to the left; AddGroup inserts before it.
    row_->addStretch();
}

void RibbonTab::SetCaption(const QString& caption) {
    caption_ = caption;
    const int index = ribbon_->IndexOf(Id());
    // A tab not yet in the ribbon only keeps its new caption.
    if (index < 0) return;
    ribbon_->tabBar_->setTabText(index, caption);
    // A hidden tab bar does not tell its layout that it grew.
    ribbon_->tabBar_->updateGeometry();
}

RibbonGroup* RibbonTab::AddGroup(const QString& id, const QString& caption) {
    auto* group = new RibbonGroup(ribbon_, id, caption, this);
    row_->insertWidget(row_->count() - 1, group);
    groups_.append(group);
    // A group's visibility change makes the ribbon re-evaluate which tabs show.
    connect(group, &RibbonGroup::shownChanged, ribbon_, &Ribbon::RefreshTabs);
    group->setVisible(group->ShouldShow());
    return group;
}

RibbonGroup* RibbonTab::AddEmptyGroup(const QString& id) {
    // An empty id becomes "<tab id>_empty<n>", with n the current group count; the third group of
    // tab "home" gets "home_empty2".
    return AddGroup(id.isEmpty() ? QStringLiteral("%1_empty%2").arg(Id()).arg(groups_.size()) : id, QString());
}

// Collects the enabled, non-hidden buttons of shown groups, group by group. Within a group they
// are sorted by x and then y, so the order depends on the positions the layout has already given
// them.
QList<RibbonButton*> RibbonTab::VisibleButtons() const {
    QList<RibbonButton*> buttons;
    for (RibbonGroup* group : groups_) {
        if (!group->ShouldShow()) continue;
        // In the order the eye reads them: the grid's columns left to right.
        QList<RibbonButton*> shown;
        for (RibbonButton* b : group->Buttons())
            if (!b->isHidden() && b->isEnabled()) shown << b;
        std::stable_sort(shown.begin(), shown.end(), [](RibbonButton* a, RibbonButton* b) {
            return a->pos().x() != b->pos().x() ? a->pos().x() < b->pos().x() : a->pos().y() < b->pos().y();
        });
        buttons << shown;
    }
    return buttons;
}

void RibbonTab::SetMinimumLevel(int level) {
    minimumLevel_ = level;
    ribbon_->RefreshTabs();
}

void RibbonTab::SetForcedHidden(bool hidden) {
    forcedHidden_ = hidden;
    ribbon_->RefreshTabs();
}

// A tab shows if any of its groups that hold buttons shows. A tab whose groups hold no buttons, or
// that has no groups, also shows. A tab whose button-holding groups are all hidden is hidden.
bool RibbonTab::ShouldShow() const {
    if (forcedHidden_) return false;
    if (ribbon_->commands_ && !ribbon_->commands_->Allows(minimumLevel_)) return false;
    bool holdsAny = false;
    for (RibbonGroup* group : groups_) {
        if (group->Buttons().isEmpty()) continue;
        holdsAny = true;
        if (group->ShouldShow()) return true;
    }
    return !holdsAny;
}

// ---------------------------------------------------------------- ribbon

Ribbon::Ribbon(CommandRegistry* commands, QWidget* parent) : QWidget(parent), commands_(commands) {
    setObjectName(QStringLiteral("ribbon"));
    tips_ = new ScreenTips(this);
    menu_ = new ApplicationMenu(commands, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    quickRow_ = new QHBoxLayout;
    quickRow_->setContentsMargins(4, 2, 4, 0);
    quickRow_->setSpacing(1);
    // The stretch keeps quick-access buttons to the left; AddQuickAccess inserts before it.
    quickRow_->addStretch();
    column->addLayout(quickRow_);

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 4, 0);
    tabRow->setSpacing(4);
    appButton_ = new AppButton(this);
    appButton_->setObjectName(QStringLiteral("applicationButton"));
    appButton_->setText(QStringLiteral("PLIK"));
    connect(appButton_, &QToolButton::clicked, this, &Ribbon::ShowApplicationMenu);
    // Aligned to the bottom, so the application button and the tabs rest on the page below.
    tabRow->addWidget(appButton_, 0, Qt::AlignBottom);
    tabBar_ = new RibbonTabBar(this);
    tabRow->addWidget(tabBar_, 0, Qt::AlignBottom);
    tabRow->addStretch();
    helpButton_ = new QToolButton(this);
    helpButton_->setObjectName(QStringLiteral("helpButton"));
    helpButton_->setAutoRaise(true);
    helpButton_->setFocusPolicy(Qt::NoFocus);
    helpButton_->setIcon(GlyphIcon(Glyph::Help));
    helpButton_->setIconSize(QSize(16, 16));
    helpButton_->setToolTip(QStringLiteral("?"));
    connect(helpButton_, &QToolButton::clicked, this, &Ribbon::helpClicked);
    tabRow->addWidget(helpButton_, 0, Qt::AlignVCenter);
    column->addLayout(tabRow);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("ribbonPages"));
    column->addWidget(pages_);
    // Tab bar indices equal tabs_ indices, because AddTab appends to both in the same order. The
    // page follows the tab, and key tips are re-shown while in tab key mode.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= tabs_.size()) return;
        pages_->setCurrentWidget(tabs_[index]);
        emit currentTabChanged(tabs_[index]->Id());
        if (mode_ == KeyMode::Tabs) ShowTabKeyTips();
    });
    // An empty BeginUpdate/EndUpdate pair forces a refresh of every group and tab under the new
    // rights.
    if (commands_) connect(commands_, &CommandRegistry::rightsApplied, this, [this] {
        BeginUpdate();
        EndUpdate();
    });
    connect(&ColorSchemes::instance(), &ColorSchemes::changed, this, [this] { update(); });
    // The ribbon's height is fixed to its hint; only its width follows the window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Watches events for the whole application; the destructor removes this filter before the
    // object goes away.
    qApp->installEventFilter(this);
}

Ribbon::~Ribbon() {
    qApp->removeEventFilter(this);
}

// Null when there is no registry, or when the registry gives no action for the id.
QAction* Ribbon::CommandAction(const QString& id) const { return commands_ ? commands_->Action(id) : nullptr; }

int Ribbon::IndexOf(const QString& tabId) const {
    for (int i = 0; i < tabs_.size(); ++i)
        if (tabs_[i]->Id() == tabId) return i;
    return -1;
}

RibbonTab* Ribbon::AddTab(const QString& id, const QString& caption) {
    auto* tab = new RibbonTab(this, id, caption);
    tabs_.append(tab);
    pages_->addWidget(tab);
    tabBar_->addTab(caption);
    RefreshTabs();
    return tab;
}

RibbonTab* Ribbon::Tab(const QString& id) const {
    const int index = IndexOf(id);
    return index >= 0 ? tabs_[index] : nullptr;
}

RibbonGroup* Ribbon::Group(const QString& id) const {
    for (RibbonTab* tab : tabs_)
        for (RibbonGroup* group : tab->Groups())
            if (group->Id() == id) return group;
    return nullptr;
}

bool Ribbon::IsTabShown(const QString& id) const {
    const int index = IndexOf(id);
    return index >= 0 && tabBar_->isTabVisible(index);
}

QString Ribbon::CurrentTabId() const {
    const int index = tabBar_->currentIndex();
    return index >= 0 && index < tabs_.size() ? tabs_[index]->Id() : QString();
}

void Ribbon::SetCurrentTab(const QString& id) {
    const int index = IndexOf(id);
    // Unknown or hidden tabs are ignored, and the current tab stays.
    if (index >= 0 && tabBar_->isTabVisible(index)) tabBar_->setCurrentIndex(index);
}

RibbonButton* Ribbon::AddQuickAccess(QAction* action) {
    if (!action) return nullptr;
    // Quick-access buttons are captionless squares 22 px on a side. They belong to no group, so
    // their visibility changes refresh nothing.
    auto* button = new RibbonButton(action, RibbonButton::Size::QuickAccess, false, this);
    quickRow_->insertWidget(quickRow_->count() - 1, button);
    quickAccess_.append(button);
    tips_->Attach(button, action);
    return button;
}

RibbonButton* Ribbon::AddQuickAccess(const QString& commandId) { return AddQuickAccess(CommandAction(commandId)); }

void Ribbon::SetApplicationButtonText(const QString& text) {
    appButton_->setText(text);
    appButton_->updateGeometry();
}

void Ribbon::ShowApplicationMenu() {
    LeaveKeyMode();
    menu_->Popup(appButton_->mapToGlobal(QPoint(0, appButton_->height())));
}

void Ribbon::SetHelpButtonVisible(bool visible) { helpButton_->setVisible(visible); }

// Lists quick-access buttons first, then group buttons in tab and group order.
QList<RibbonButton*> Ribbon::ButtonsFor(QAction* action) const {
    QList<RibbonButton*> found;
    for (RibbonButton* b : quickAccess_)
        if (b->action() == action) found << b;
    for (RibbonTab* tab : tabs_)
        for (RibbonGroup* group : tab->Groups())
            for (RibbonButton* b : group->Buttons())
                if (b->action() == action) found << b;
    return found;
}

void Ribbon::SetWindowCaption(const QString& caption) {
    windowCaption_ = caption;
    // Re-applies the title using the stored document name.
    SetDocumentName(documentName_);
}

void Ribbon::SetDocumentName(const QString& name) {
    documentName_ = name;
    // The title becomes "name - caption", or just the caption when there is no name: "Report" and
    // "App" give "Report - App". It is set only when the ribbon sits inside another window.
    if (QWidget* top = window(); top && top != this)
        top->setWindowTitle(name.isEmpty() ? windowCaption_ : name + QStringLiteral(" - ") + windowCaption_);
}

void Ribbon::BeginUpdate() {
    // Calls nest; painting is switched off only by the first call.
    if (updating_++ == 0) setUpdatesEnabled(false);
}

void Ribbon::EndUpdate() {
    // An unmatched EndUpdate is ignored, and only the outermost one goes on. The pending flag is
    // cleared first, because the refreshes below run with updating_ at zero and redo everything
    // anyway.
    if (updating_ == 0 || --updating_ > 0) return;
    refreshPending_ = false;
    for (RibbonTab* tab : std::as_const(tabs_))
        for (RibbonGroup* group : tab->Groups()) group->Refresh();
    RefreshTabs();
    setUpdatesEnabled(true);
}

// Records and applies each tab's shown state. If there is no current tab or it is hidden, the
// first shown tab becomes current; with no shown tab the page area is hidden.
void Ribbon::RefreshTabs() {
    if (updating_) {
        refreshPending_ = true;
        return;
    }
    int firstShown = -1;
    for (int i = 0; i < tabs_.size(); ++i) {
        const bool show = tabs_[i]->ShouldShow();
        tabs_[i]->shown_ = show;
        tabBar_->setTabVisible(i, show);
        if (show && firstShown < 0) firstShown = i;
    }
    const int current = tabBar_->currentIndex();
    if (firstShown >= 0 && (current < 0 || !tabBar_->isTabVisible(current))) tabBar_->setCurrentIndex(firstShown);
    pages_->setVisible(firstShown >= 0);
}

void Ribbon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (pages_->isVisible()) {
        // The page frame is drawn on the ribbon behind the stacked widget; the 1 px inset keeps
        // the outline inside the page's geometry.
        const QRect page = pages_->geometry().adjusted(0, 0, -1, -1);
        p.setPen(palette().color(QPalette::Mid));
        p.setBrush(PageColor(palette()));
        p.drawRect(page);
    }
}

void Ribbon::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Key tips are placed against widget positions, so a resize lays them out again.
    if (mode_ == KeyMode::Tabs) ShowTabKeyTips();
    else if (mode_ == KeyMode::Commands) ShowCommandKeyTips();
}

}  // namespace vantora::widgets
