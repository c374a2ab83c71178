/*
 * Builds a horizontal bar of label panels kept in a list whose positions are the indices every
 * other method takes. Add appends a panel to that list and inserts it before the row's trailing
 * stretch, so panels line up left to right with the spare room at the right, and it wires the
 * panel's double-click to panelDoubleClicked with that index. The progress and keyboard panels are
 * ordinary panels with extra content: the bar keeps a pointer to the progress bar and the index of
 * the keyboard panel, which is refreshed whenever the shared keyboard state reports a change. An
 * index out of range makes the setters do nothing and PanelText return an empty string, because
 * Panel looks it up with QList::value.
 */
#include "StatusBar.h"

#include "widgets/KeyboardState.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>

namespace vantora::widgets {

StatusPanel::StatusPanel(int width, Qt::Alignment alignment, QWidget* parent) : QLabel(parent), width_(0) {
    setAlignment(alignment);
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMargin(1);
    setIndent(4);
    SetPanelWidth(width);
}

// A positive width pins the panel to exactly that many pixels; zero or a negative width lifts both
// limits so the layout sizes the panel from its text. Both branches reset the horizontal policy,
// so a panel can switch modes any number of times.
void StatusPanel::SetPanelWidth(int width) {
    width_ = width;
    if (width > 0) {
        setFixedWidth(width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
}

void StatusPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left double-click is reported, but every double-click still reaches QLabel's own
    // handling.
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("statusBar"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(2);
    // The stretch stays the row's last item; Add inserts before it.
    row_->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int StatusBar::Add(StatusPanel* panel) {
    // The index is the list position before appending, so the third panel added gets 2; nothing in
    // this class removes panels, so the index captured below keeps pointing at the same panel.
    const int index = int(panels_.size());
    panels_.append(panel);
    // count() - 1 is the stretch's position, so the new panel goes just before it.
    row_->insertWidget(row_->count() - 1, panel);
    connect(panel, &StatusPanel::doubleClicked, this, [this, index] { emit panelDoubleClicked(index); });
    return index;
}

int StatusBar::AddPanel(int width, Qt::Alignment alignment) {
    return Add(new StatusPanel(width, alignment, this));
}

int StatusBar::AddProgressPanel(int width) {
    auto* panel = new StatusPanel(width, Qt::AlignCenter, this);
    auto* inside = new QHBoxLayout(panel);
    inside->setContentsMargins(3, 2, 3, 2);
    progress_ = new QProgressBar(panel);
    progress_->setTextVisible(false);
    // The bar is capped at one text line so it does not make the status bar taller; it stays
    // hidden until ShowProgress.
    progress_->setMaximumHeight(QFontMetrics(font()).height());
    progress_->hide();
    inside->addWidget(progress_);
    return Add(panel);
}

int StatusBar::AddKeyboardPanel() {
    auto* panel = new StatusPanel(0, Qt::AlignCenter, this);
    // Wide enough for every lock at once, so the bar does not shift.
    QFont mono = panel->font();
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFamily(QStringLiteral("Monospace"));
    panel->setFont(mono);
    // The panel was created with width 0 and is then fixed to the measured width of all four
    // indicators plus 16 pixels, so PanelWidth still reports 0.
    panel->setFixedWidth(QFontMetrics(mono).horizontalAdvance(QStringLiteral("CAPS NUM SCRL OVR")) + 16);
    // The index is stored before the first UpdateKeyboard, which writes through it; that call
    // fills the panel without waiting for a change.
    keyboardPanel_ = Add(panel);
    connect(&KeyboardState::instance(), &KeyboardState::changed, this, &StatusBar::UpdateKeyboard);
    UpdateKeyboard();
    return keyboardPanel_;
}

void StatusBar::SetPanelText(int index, const QString& text) {
    if (StatusPanel* panel = Panel(index)) panel->setText(text);
}

void StatusBar::SetPanelLook(int index, const QColor& color, bool bold, bool raised) {
    StatusPanel* panel = Panel(index);
    if (!panel) return;
    // Starting from the bar's palette and font rather than the panel's makes each call replace the
    // earlier look instead of adding to it.
    QPalette palette = this->palette();
    if (color.isValid()) palette.setColor(QPalette::WindowText, color);
    panel->setPalette(palette);
    QFont font = this->font();
    font.setBold(bold);
    panel->setFont(font);
    // The styled panel draws both shadows alike: a raised panel is a plain bevel.
    panel->setFrameShape(raised ? QFrame::Panel : QFrame::StyledPanel);
    panel->setFrameShadow(raised ? QFrame::Raised : QFrame::Sunken);
}

QString StatusBar::PanelText(int index) const {
    const StatusPanel* panel = Panel(index);
    return panel ? panel->text() : QString();
}

void StatusBar::ShowProgress(int highest, int current) {
    if (!progress_) return;
    // A negative highest counts as 0 and current is clamped into 0..top; ShowProgress(-5, 3) gives
    // range 0..0 and value 0.
    const int top = qMax(highest, 0);
    progress_->setRange(0, top);
    progress_->setValue(qBound(0, current, top));
    progress_->show();
    // QProgressBar repaints only when the bar grew by a chunk (9 pixels in
    // most styles); a long read would seem to stall between chunks.
    const int pixel = top > 0 ? int(qint64(progress_->width()) * progress_->value() / top) : 0;
    if (pixel != shownPixel_) {
        shownPixel_ = pixel;
        progress_->update();
    }
}

void StatusBar::HideProgress() {
    if (progress_) progress_->hide();
    // -1 matches no real length, so the first ShowProgress after hiding always repaints.
    shownPixel_ = -1;
}

QString StatusBar::KeyboardText() const {
    const KeyboardState& k = KeyboardState::instance();
    const auto lock = [](bool on, const char* name) {
        // An off lock becomes spaces of its own length so every name keeps its column: with only
        // NUM on, the text is "     NUM      INS".
        const QString text = QString::fromLatin1(name);
        return on ? text : QString(text.size(), QLatin1Char(' '));
    };
    // The last field is never blank: OVR in overwrite mode, INS otherwise.
    return lock(k.CapsLock(), "CAPS") + QLatin1Char(' ') + lock(k.NumLock(), "NUM") + QLatin1Char(' ') +
           lock(k.ScrollLock(), "SCRL") + QLatin1Char(' ') +
           (k.Overwrite() ? QStringLiteral("OVR") : QStringLiteral("INS"));
}

void StatusBar::UpdateKeyboard() {
    SetPanelText(keyboardPanel_, KeyboardText());
}

}  // namespace vantora::widgets
