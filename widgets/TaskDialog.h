#pragma once

// A task dialog in the manner of the Windows one: a main instruction (title)
// above the text, an icon, details (expanded text) behind a toggle, links in
// the texts, and a row of common buttons. The GUI prompter shows it for
// messages that carry a title or expanded text.

#include "platform/ui/Prompter.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QAbstractButton;
class QLabel;
class QToolButton;
class QHBoxLayout;

namespace vantora::widgets {

class TaskDialog : public QDialog {
    Q_OBJECT

public:
    explicit TaskDialog(QWidget* parent = nullptr);

    // Takes every property a message gives: caption (window title), title,
    // text, expanded text, buttons, default button, icon by type, links,
    // cancellation and the link handler.
    void setMessage(const ui::Message& message);

    void setCaption(const QString& caption);  // the window title
    void setTitle(const QString& title);
    void setText(const QString& text);
    void setExpandedText(const QString& text);
    void setButtons(ui::Buttons buttons);
    void setDefaultButton(ui::Button button);  // BtnNone: the first of the buttons
    void setIcon(ui::MsgType type);            // Custom: no icon
    // Links: <a href="..."> in the texts become clickable; otherwise the
    // texts are shown as they are, markup included.
    void setLinksEnabled(bool enabled);
    // Esc and the close box answer Cancel even without a Cancel button.
    void setAllowCancel(bool allow);
    // Called with the address of a clicked link; unset, the system opens it.
    void setLinkHandler(std::function<void(const QString& url)> handler);

    QString title() const;
    QString text() const;
    QString expandedText() const;
    bool detailsExpanded() const { return expanded_; }
    void setDetailsExpanded(bool expanded);

    QAbstractButton* button(ui::Button button) const { return buttons_.value(button); }
    QAbstractButton* detailsButton() const;
    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QLabel* expandedLabel() const { return expandedText_; }

    // The button that closed the dialog; BtnCancel when it was cancelled, BtnNone before.
    ui::Button chosen() const { return chosen_; }
    // Shows the dialog modally and gives the button chosen.
    ui::Button run();

signals:
    void linkActivated(const QString& url);

public slots:
    void reject() override;

private:
    void Rebuild();
    void ApplyTexts();
    void ApplyDefault();
    void OpenLink(const QString& url);
    void FitToContents();
    QString Shown(const QString& text) const;

    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* expandedText_ = nullptr;
    QToolButton* details_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QMap<ui::Button, QAbstractButton*> buttons_;
    QString titleText_, textText_, expandedTextText_;
    ui::Buttons buttonSet_ = ui::BtnOk;
    ui::Button defaultButton_ = ui::BtnNone;
    ui::MsgType type_ = ui::MsgType::Information;
    bool links_ = false;
    bool allowCancel_ = false;
    bool expanded_ = false;
    ui::Button chosen_ = ui::BtnNone;
    std::function<void(const QString&)> linkHandler_;
};

}  // namespace vantora::widgets
