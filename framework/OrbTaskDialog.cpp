/*
 * Copies the dialog's fields into one ui::Message and passes it to the prompter. The prompter's
 * modernDialogs() decides between the task-dialog fields and a classic box built from OldDlgType
 * and OldDlgButtons. The button the prompter returns is stored as ModalResult.
 */
#include "OrbTaskDialog.h"

#include "framework/OrbStrings.h"

namespace vantora {

// Confirmation and Information come from string-table rows. Warning and Error use nameless pairs,
// so only the locale chooses between them. Custom gives an empty caption.
QString TOrbTaskDialog::TypeCaption(ui::MsgType type) {
    switch (type) {
        case ui::MsgType::Confirmation:
            return orbStr(QStringLiteral("SMsgDlgConfirm"));
        case ui::MsgType::Information:
            return orbStr(QStringLiteral("SMsgDlgInformation"));
        case ui::MsgType::Warning:
            return BiText(nullptr, "Ostrzeżenie", "Warning").Text();
        case ui::MsgType::Error:
            return BiText(nullptr, "Błąd", "Error").Text();
        case ui::MsgType::Custom:
            break;
    }
    return {};
}

bool TOrbTaskDialog::Run(ui::Prompter& prompter) {
    ui::Message m;
    if (prompter.modernDialogs()) {
        m.task = true;
        m.type = MainIcon;
        m.caption = Caption;
        m.title = Title;
        m.text = Text;
        m.expandedText = ExpandedText;
        m.buttons = CommonButtons;
        m.defaultButton = DefaultButton;
        m.linksEnabled = (Flags & tfEnableHyperlinks) != 0;
        m.allowCancel = (Flags & tfAllowDialogCancellation) != 0;
        if (OnHyperlinkClicked) {
            // The URL is stored before the callback runs, so the handler can read URL() from the
            // sender.
            m.onLink = [this](const QString& url) {
                url_ = url;
                OnHyperlinkClicked(*this);
            };
        }
    } else {
        // The classic box shows the text alone.
        m.type = OldDlgType;
        m.caption = TypeCaption(OldDlgType);
        m.text = Text;
        m.buttons = OldDlgButtons;
    }
    modalResult_ = prompter.message(m);
    // Both paths return true, whichever button was chosen.
    return true;
}

}  // namespace vantora
