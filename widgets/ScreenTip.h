#pragma once

// Screen tips: the larger tool tips of ribbon commands, with a header, a
// description and a footer (usually the producer's name, the same for every
// tip). Tips are kept per action and shown when the mouse rests on any
// widget attached for that action.

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>

class QAction;
class QLabel;

namespace vantora::widgets {

struct ScreenTip {
    QString header;
    QString description;
    QString footer;
    bool operator==(const ScreenTip&) const = default;
};

// The window a screen tip is shown in.
class ScreenTipPopup : public QFrame {
    Q_OBJECT
public:
    explicit ScreenTipPopup(QWidget* parent = nullptr);
    void SetTip(const ScreenTip& tip);
    ScreenTip Tip() const { return tip_; }

private:
    ScreenTip tip_;
    QLabel* header_;
    QLabel* description_;
    QFrame* rule_;
    QLabel* footer_;
};

class ScreenTips : public QObject {
    Q_OBJECT
public:
    explicit ScreenTips(QObject* parent = nullptr);
    ~ScreenTips() override;

    // The footer of every tip that has none of its own.
    void SetStandardFooter(const QString& footer) { standardFooter_ = footer; }
    QString StandardFooter() const { return standardFooter_; }

    void SetTip(QAction* action, const ScreenTip& tip);
    void Clear() { tips_.clear(); }
    bool HasTip(QAction* action) const { return tips_.contains(action); }
    // The tip shown for an action: its own, or else its caption (with the
    // shortcut) as header; the standard footer when the tip has none.
    ScreenTip TipFor(QAction* action) const;

    // Shows the action's tip when the mouse rests on the widget.
    void Attach(QWidget* widget, QAction* action);
    void ShowTip(QAction* action, const QPoint& globalPos);
    void HideTip();
    // The tip window while one is shown, else null.
    ScreenTipPopup* Shown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QAction*, ScreenTip> tips_;
    QHash<QObject*, QPointer<QAction>> attached_;
    QString standardFooter_;
    QPointer<ScreenTipPopup> popup_;
};

// An action's caption without its mnemonic ampersands.
QString PlainCaption(const QString& text);

}  // namespace vantora::widgets
