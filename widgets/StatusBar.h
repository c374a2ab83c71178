#pragma once

// A status bar of panels, left to right, each of a fixed width (or as wide
// as its text), with a double-click signal per panel. A panel may hold a
// progress bar (hidden until progress is shown) or the keyboard state.

#include <QFrame>
#include <QLabel>
#include <QList>

class QHBoxLayout;
class QProgressBar;

namespace vantora::widgets {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    // width 0: as wide as the text.
    StatusPanel(int width, Qt::Alignment alignment, QWidget* parent = nullptr);
    int PanelWidth() const { return width_; }
    void SetPanelWidth(int width);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int width_;
};

class StatusBar : public QFrame {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Returns the panel's index.
    int AddPanel(int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // A panel holding a progress bar, hidden until ShowProgress.
    int AddProgressPanel(int width);
    // The CAPS, NUM, SCRL and INS/OVR panel of the keyboard state.
    int AddKeyboardPanel();

    int PanelCount() const { return int(panels_.size()); }
    StatusPanel* Panel(int index) const { return panels_.value(index); }
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;
    // The panel's text colour (invalid: the bar's own), weight and bevel.
    void SetPanelLook(int index, const QColor& color = {}, bool bold = false, bool raised = false);

    QProgressBar* Progress() const { return progress_; }
    // Progress of `current` out of `highest` (both counted from 0 as the
    // entities of a selection are).
    void ShowProgress(int highest, int current);
    void HideProgress();

    // The keyboard panel's text: "CAPS NUM SCRL INS", absent locks blank.
    QString KeyboardText() const;

signals:
    void panelDoubleClicked(int index);

private:
    int Add(StatusPanel* panel);
    void UpdateKeyboard();
    QHBoxLayout* row_;
    QList<StatusPanel*> panels_;
    QProgressBar* progress_ = nullptr;
    int shownPixel_ = -1;  // the bar's length when last drawn
    int keyboardPanel_ = -1;
};

}  // namespace vantora::widgets
