/*
 * Shows rich tooltips for actions. A per-action ScreenTip is kept when one is set; otherwise one
 * is built from the action's caption, with mnemonic ampersands removed, and its shortcut, plus a
 * shared footer. ScreenTips watches each attached widget as an event filter. On a tooltip request
 * it fills one lazily created ScreenTipPopup and places it below the widget within the screen, and
 * it hides the popup on leave, hide, click or key press.
 */
#include "ScreenTip.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace vantora::widgets {

QString PlainCaption(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An ampersand is skipped and the character after it kept, so "&File" gives "File" and "A
        // && B" gives "A & B". A trailing ampersand stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

ScreenTipPopup::ScreenTipPopup(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("screenTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    header_ = new QLabel(this);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setIndent(8);
    rule_ = new QFrame(this);
    rule_->setFrameShape(QFrame::HLine);
    rule_->setFrameShadow(QFrame::Plain);
    footer_ = new QLabel(this);
    footer_->setFont(bold);
    for (QLabel* label : {header_, description_, footer_}) {
        label->setTextFormat(Qt::PlainText);
        label->setForegroundRole(QPalette::ToolTipText);
    }
    rule_->setForegroundRole(QPalette::Mid);
    layout->addWidget(header_);
    layout->addWidget(description_);
    layout->addWidget(rule_);
    layout->addWidget(footer_);
}

void ScreenTipPopup::SetTip(const ScreenTip& tip) {
    tip_ = tip;
    header_->setText(tip.header);
    description_->setText(tip.description);
    footer_->setText(tip.footer);
    description_->setVisible(!tip.description.isEmpty());
    rule_->setVisible(!tip.footer.isEmpty());
    footer_->setVisible(!tip.footer.isEmpty());
    // Long descriptions wrap at a readable width instead of one long line.
    const int width = qMax(header_->sizeHint().width(), footer_->sizeHint().width());
    description_->setMinimumWidth(qBound(160, width, 320));
    description_->setMaximumWidth(qMax(320, width));
    adjustSize();
}

ScreenTips::ScreenTips(QObject* parent) : QObject(parent) {}

ScreenTips::~ScreenTips() { delete popup_; }

void ScreenTips::SetTip(QAction* action, const ScreenTip& tip) {
    if (action) tips_.insert(action, tip);
}

// A registered tip is used as it stands. Only its empty footer is filled with the standard one,
// and the same applies to the tip built from the caption and shortcut, such as "Save (Ctrl+S)".
ScreenTip ScreenTips::TipFor(QAction* action) const {
    ScreenTip tip;
    if (!action) return tip;
    const auto own = tips_.constFind(action);
    if (own != tips_.constEnd()) {
        tip = *own;
    } else {
        tip.header = PlainCaption(action->text());
        if (!action->shortcut().isEmpty())
            tip.header += QStringLiteral(" (%1)").arg(action->shortcut().toString(QKeySequence::NativeText));
    }
    if (tip.footer.isEmpty()) tip.footer = standardFooter_;
    return tip;
}

void ScreenTips::Attach(QWidget* widget, QAction* action) {
    if (!widget) return;
    // The filter and the cleanup on destruction are set up once per widget. A later call only
    // rebinds the widget to another action.
    if (!attached_.contains(widget)) {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this, widget] { attached_.remove(widget); });
    }
    attached_.insert(widget, action);
}

void ScreenTips::ShowTip(QAction* action, const QPoint& globalPos) {
    if (!action) return;
    if (!popup_) popup_ = new ScreenTipPopup;
    popup_->SetTip(TipFor(action));
    QPoint pos = globalPos;
    // Only the right and bottom edges are clamped, so a tip near those screen edges moves left or
    // up to fit.
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        pos.setX(qMin(pos.x(), area.right() - popup_->width()));
        pos.setY(qMin(pos.y(), area.bottom() - popup_->height()));
    }
    popup_->move(pos);
    popup_->show();
}

void ScreenTips::HideTip() {
    if (popup_) popup_->hide();
}

ScreenTipPopup* ScreenTips::Shown() const { return popup_ && popup_->isVisible() ? popup_.data() : nullptr; }

bool ScreenTips::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* widget = qobject_cast<QWidget*>(watched);
        QAction* action = attached_.value(watched);
        if (widget && action) {
            // Below the widget, like the ribbon's own tips.
            ShowTip(action, widget->mapToGlobal(QPoint(0, widget->height() + 2)));
            // Consuming the event keeps Qt's plain tooltip from showing as well.
            return true;
        }
        break;
    }
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        // These events hide the tip but are not consumed, so the widget still receives them.
        if (attached_.contains(watched)) HideTip();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vantora::widgets
