#pragma once

// The program's task dialog: title, text, expanded text and links, shown
// through the application's prompter, with a classic message box of its own
// type and buttons where task dialogs are not available.

#include "platform/ui/Prompter.h"

#include <QString>

#include <functional>

namespace vantora {

class TOrbTaskDialog {
public:
    enum Flag : unsigned {
        tfEnableHyperlinks = 1u << 0,
        tfAllowDialogCancellation = 1u << 1,
    };

    QString Caption;  // window title; empty: the application title
    QString Title;    // the main instruction
    QString Text;
    QString ExpandedText;
    ui::Buttons CommonButtons = ui::BtnOk | ui::BtnCancel;
    ui::Button DefaultButton = ui::BtnOk;
    ui::MsgType MainIcon = ui::MsgType::Information;
    unsigned Flags = tfAllowDialogCancellation;
    // Called when a link is clicked, with URL() the link's address; unset,
    // the link is opened by the system.
    std::function<void(TOrbTaskDialog& sender)> OnHyperlinkClicked;

    // Used only by the classic fallback.
    ui::MsgType OldDlgType = ui::MsgType::Information;
    ui::Buttons OldDlgButtons = ui::BtnOk;

    // Shows the dialog (or the classic box); afterwards ModalResult holds the
    // button chosen. True when it was shown.
    bool Run(ui::Prompter& prompter);

    ui::Button ModalResult() const { return modalResult_; }
    // The address of the link clicked last.
    QString URL() const { return url_; }

    // The caption of a classic box of this type ("Pytanie", "Informacja", ...).
    static QString TypeCaption(ui::MsgType type);

private:
    ui::Button modalResult_ = ui::BtnNone;
    QString url_;
};

}  // namespace vantora
