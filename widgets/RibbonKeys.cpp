// The ribbon's keyboard use: Alt shows key tips over the tabs, a tab's
// letter its commands' tips, the arrows step between tabs and buttons.
#include "Ribbon.h"

#include "widgets/ApplicationMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>

namespace vantora::widgets {

namespace {

// A key a person can press for a character of a caption: Polish letters
// fold to their base letter.
QChar KeyOf(QChar c) {
    // Folding to upper case first means a lower-case caption letter and its capital give the same
    // key; anything that is neither a letter A to Z nor a digit after folding yields a null QChar,
    // which callers treat as "no key".
    c = c.toUpper();
    static const QString from = QStringLiteral("ĄĆĘŁŃÓŚŹŻ");
    static const QString to = QStringLiteral("ACELNOSZZ");
    if (const auto at = from.indexOf(c); at >= 0) return to[at];
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return c;
    return {};
}

// Hands out one key per caption and marks it in used, so keys stay unique within a set. The
// caption's first free character wins, then the first free digit 1 to 9, then the first free
// letter. For example, with F already used, "File" falls through to I. An empty result means all
// 35 fallback keys are taken, and AddKeyTip then shows nothing.
QString PickKeyTip(const QString& caption, QSet<QChar>& used) {
    for (const QChar c : caption) {
        const QChar key = KeyOf(c);
        if (!key.isNull() && !used.contains(key)) {
            used.insert(key);
            return QString(key);
        }
    }
    for (char c = '1'; c <= '9'; ++c)
        if (!used.contains(QLatin1Char(c))) {
            used.insert(QLatin1Char(c));
            return QString(QLatin1Char(c));
        }
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!used.contains(QLatin1Char(c))) {
            used.insert(QLatin1Char(c));
            return QString(QLatin1Char(c));
        }
    return {};
}

}  // namespace

// Key events are accepted only from widgets in the ribbon's own top-level window, and only while
// the ribbon is on screen.
bool Ribbon::InOurWindow(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == window() && isVisible();
}

// Without a current tab there is nothing to step through, so key mode is not entered. The focused
// widget is saved before the tab bar takes focus, so LeaveKeyMode can give focus back.
void Ribbon::EnterKeyMode() {
    if (IndexOf(CurrentTabId()) < 0) return;
    focusBefore_ = QApplication::focusWidget();
    mode_ = KeyMode::Tabs;
    tabBar_->setFocus(Qt::ShortcutFocusReason);
    ShowTabKeyTips();
}

// Focus returns to the saved widget only if it still exists and lies outside the ribbon. Otherwise
// any ribbon widget still holding focus drops it, so later arrow keys do not keep moving inside
// the ribbon.
void Ribbon::LeaveKeyMode() {
    if (mode_ == KeyMode::Off) return;
    mode_ = KeyMode::Off;
    ClearKeyTips();
    if (focusBefore_ && !isAncestorOf(focusBefore_)) {
        focusBefore_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    tabBar_->update();
}

// Stays in Tabs mode when the current tab shows no button; otherwise the first visible button
// takes focus and the tips switch to the commands.
void Ribbon::EnterCommands() {
    RibbonTab* tab = Tab(CurrentTabId());
    if (!tab) return;
    const auto buttons = tab->VisibleButtons();
    if (buttons.isEmpty()) return;
    mode_ = KeyMode::Commands;
    buttons.first()->setFocus(Qt::ShortcutFocusReason);
    ShowCommandKeyTips();
    tabBar_->update();
}

// Walks at most once round the tabs, wrapping, until it finds a visible one. With 4 tabs, index 3
// and delta 1, it tries 0 first. If no tab is visible, it ends back where it started.
void Ribbon::StepTab(int delta) {
    const int count = int(tabs_.size());
    int index = tabBar_->currentIndex();
    for (int i = 0; i < count; ++i) {
        index = (index + delta + count) % count;
        if (tabBar_->isTabVisible(index)) break;
    }
    tabBar_->setCurrentIndex(index);
}

void Ribbon::StepButton(int delta) {
    RibbonTab* tab = Tab(CurrentTabId());
    if (!tab) return;
    const auto buttons = tab->VisibleButtons();
    if (buttons.isEmpty()) return;
    // When focus is not on one of these buttons, indexOf gives -1 and the first button is chosen
    // whatever the direction. Otherwise the step wraps: with 5 buttons, at 0 and delta -1, it goes
    // to 4.
    int at = int(buttons.indexOf(qobject_cast<RibbonButton*>(QApplication::focusWidget())));
    at = at < 0 ? 0 : int((at + delta + buttons.size()) % buttons.size());
    buttons[at]->setFocus(Qt::ShortcutFocusReason);
}

// Linear search of the letter-to-widget table; a widget without a tip gives an empty string.
QString Ribbon::KeyTipOf(QWidget* target) const {
    for (auto it = keyTips_.cbegin(); it != keyTips_.cend(); ++it)
        if (it.value() == target) return it.key();
    return {};
}

void Ribbon::ClearKeyTips() {
    qDeleteAll(keyTipLabels_);
    keyTipLabels_.clear();
    keyTips_.clear();
}

// Each label is at least 16 pixels wide, with 8 pixels of padding around the letters. It is
// centred on the anchor, then pushed back inside the ribbon so tips at the edges stay whole.
void Ribbon::AddKeyTip(QWidget* target, const QString& letters, QPoint anchor) {
    if (letters.isEmpty()) return;
    keyTips_.insert(letters, target);
    auto* label = new QLabel(letters, this);
    label->setObjectName(QStringLiteral("keyTip"));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::ToolTipBase);
    label->setForegroundRole(QPalette::ToolTipText);
    label->setFrameShape(QFrame::Box);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 0.9);
    label->setFont(f);
    const QSize size(qMax(16, label->fontMetrics().horizontalAdvance(letters) + 8), label->fontMetrics().height() + 2);
    label->resize(size);
    QPoint at = anchor - QPoint(size.width() / 2, size.height() / 2);
    at.setX(qBound(0, at.x(), width() - size.width()));
    at.setY(qBound(0, at.y(), height() - size.height()));
    label->move(at);
    label->show();
    label->raise();
    keyTipLabels_.append(label);
}

void Ribbon::ShowTabKeyTips() {
    ClearKeyTips();
    // F is kept for the application button, and each quick-access digit is marked used, so tab
    // captions never take those keys.
    QSet<QChar> used{QLatin1Char('F')};
    AddKeyTip(appButton_, QStringLiteral("F"), appButton_->geometry().center() + QPoint(0, appButton_->height() / 2));
    int digit = 1;
    for (RibbonButton* b : std::as_const(quickAccess_)) {
        // Hidden quick-access buttons get no digit, and only the first nine shown ones are
        // numbered.
        if (b->isHidden() || digit > 9) continue;
        const QString key = QString::number(digit++);
        used.insert(key[0]);
        AddKeyTip(b, key, b->geometry().center() + QPoint(0, b->height() / 2));
    }
    for (int i = 0; i < tabs_.size(); ++i) {
        if (!tabBar_->isTabVisible(i)) continue;
        const QRect r = tabBar_->tabRect(i);
        const QPoint anchor = tabBar_->mapTo(this, QPoint(r.center().x(), r.bottom()));
        AddKeyTip(tabs_[i], PickKeyTip(tabs_[i]->Caption(), used), anchor);
    }
}

void Ribbon::ShowCommandKeyTips() {
    ClearKeyTips();
    RibbonTab* tab = Tab(CurrentTabId());
    if (!tab) return;
    // Command tips start from an empty set, so they may reuse letters that the tabs had.
    QSet<QChar> used;
    for (RibbonButton* b : tab->VisibleButtons()) {
        const QRect r(b->mapTo(this, QPoint(0, 0)), b->size());
        const QPoint anchor = b->ButtonSize() == RibbonButton::Size::Large ? QPoint(r.center().x(), r.bottom() - 4)
                                                                     : QPoint(r.left() + 10, r.bottom() - 2);
        AddKeyTip(b, PickKeyTip(PlainCaption(b->action()->text()), used), anchor);
    }
}

bool Ribbon::HandleKey(QKeyEvent* key) {
    const int k = key->key();
    // Esc goes back one level: from commands to the tab tips, and from the tabs out of key mode.
    if (k == Qt::Key_Escape) {
        if (mode_ == KeyMode::Commands) {
            mode_ = KeyMode::Tabs;
            tabBar_->setFocus(Qt::ShortcutFocusReason);
            ShowTabKeyTips();
        } else {
            LeaveKeyMode();
        }
        return true;
    }
    if (mode_ == KeyMode::Tabs) {
        switch (k) {
        case Qt::Key_Left:
            StepTab(-1);
            return true;
        case Qt::Key_Right:
            StepTab(1);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            EnterCommands();
            return true;
        default:
            break;
        }
    } else if (mode_ == KeyMode::Commands) {
        switch (k) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            StepButton(-1);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Tab:
            StepButton(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Key mode is left before the action runs, so focus is back where it was when the
            // command executes. A disabled or hidden action is not run, but the key is still used.
            if (auto* b = qobject_cast<RibbonButton*>(QApplication::focusWidget())) {
                QAction* action = b->action();
                LeaveKeyMode();
                if (action->isEnabled() && action->isVisible()) action->trigger();
            }
            return true;
        default:
            break;
        }
    }
    // A key tip's letter.
    QString letter;
    // The typed character goes through KeyOf, so a Polish letter reaches the tip of its base
    // letter. The key code serves when there is no text; Qt's codes for A to Z and 0 to 9 match
    // those characters.
    if (!key->text().isEmpty()) letter = QString(KeyOf(key->text().at(0)));
    if (letter.isEmpty() && k >= Qt::Key_A && k <= Qt::Key_Z) letter = QString(QChar(k));
    if (letter.isEmpty() && k >= Qt::Key_0 && k <= Qt::Key_9) letter = QString(QChar(k));
    if (QWidget* target = keyTips_.value(letter)) {
        if (target == appButton_) {
            ShowApplicationMenu();
        } else if (auto* tab = qobject_cast<RibbonTab*>(target)) {
            SetCurrentTab(tab->Id());
            EnterCommands();
        } else if (auto* b = qobject_cast<RibbonButton*>(target)) {
            QAction* action = b->action();
            LeaveKeyMode();
            if (action->isEnabled() && action->isVisible()) action->trigger();
        }
        return true;
    }
    // Other keys are swallowed while the key tips are up, as a menu bar does.
    return !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!InOurWindow(watched)) break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            // An Alt press counts as "alone" only with no other modifier. Any other key press
            // before the release clears it, so Alt used in a chord never toggles key mode.
            altAlone_ = (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
            return false;
        }
        altAlone_ = false;
        if (mode_ != KeyMode::Off) {
            const bool used = HandleKey(key);
            if (!used && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) LeaveKeyMode();
            return used;
        }
        break;
    }
    case QEvent::KeyRelease: {
        if (!InOurWindow(watched)) break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && altAlone_ && !key->isAutoRepeat()) {
            altAlone_ = false;
            // Releasing a lone Alt toggles key mode, and the release is consumed.
            if (mode_ == KeyMode::Off) EnterKeyMode();
            else LeaveKeyMode();
            return true;
        }
        break;
    }
    // A click or the window losing activation cancels a pending lone Alt and closes key mode, but
    // the event itself goes on.
    case QEvent::MouseButtonPress:
    case QEvent::WindowDeactivate:
        altAlone_ = false;
        if (mode_ != KeyMode::Off && InOurWindow(watched)) LeaveKeyMode();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantora::widgets
