/*
 * Builds messages for the short forms and sends them through the virtual message(). It also
 * implements two prompters that show no windows: a console one and a scripted one for tests. The
 * console one writes each box to an error stream and answers with a preset or default button. The
 * scripted one records every box, file request and form, and answers from its queues.
 * defaultButtonOf gives the answer both fall back on, and buttonName and msgTypeName give the
 * fixed English words the console prints.
 */
#include "Prompter.h"

namespace vantora::ui {

Result Prompter::show(MsgType type, const QString& text, Buttons buttons, const QString& caption) {
    Message m;
    m.type = type;
    m.text = text;
    m.buttons = buttons;
    m.caption = caption;
    return message(m);
}

bool Prompter::ask(const QString& text, const QString& caption) {
    // Only a BtnYes answer counts; No, a dismissed box (BtnNone) or any other button gives false.
    return show(MsgType::Confirmation, text, BtnYes | BtnNo, caption) == BtnYes;
}

// The base prompter shows no windows, so every form is rejected with 0 and never run.
int Prompter::execForm(QDialog& form) {
    Q_UNUSED(form);
    return 0;  // QDialog::Rejected
}

bool isTaskMessage(const Message& message) {
    return message.task || !message.title.isEmpty() || !message.expandedText.isEmpty();
}

Button defaultButtonOf(const Message& message) {
    // The requested default counts only when it is among the buttons; e.g. defaultButton BtnCancel
    // with buttons Yes|No falls through to the scan and gives BtnYes.
    if (message.defaultButton != BtnNone && (message.buttons & message.defaultButton))
        return message.defaultButton;
    // Scans the bits from BtnYes (1) up to BtnClose (128), so the lowest set bit wins: Ok|Cancel
    // (12) gives BtnOk, and no buttons at all give BtnNone.
    for (unsigned bit = 1; bit <= BtnClose; bit <<= 1)
        if (message.buttons & bit) return static_cast<Button>(bit);
    return BtnNone;
}

QString buttonName(Button button) {
    switch (button) {
        case BtnYes:
            return QStringLiteral("Yes");
        case BtnNo:
            return QStringLiteral("No");
        case BtnOk:
            return QStringLiteral("OK");
        case BtnCancel:
            return QStringLiteral("Cancel");
        case BtnAbort:
            return QStringLiteral("Abort");
        case BtnRetry:
            return QStringLiteral("Retry");
        case BtnIgnore:
            return QStringLiteral("Ignore");
        case BtnClose:
            return QStringLiteral("Close");
        case BtnNone:
            break;
    }
    return QStringLiteral("None");
}

QString msgTypeName(MsgType type) {
    switch (type) {
        case MsgType::Warning:
            return QStringLiteral("Warning");
        case MsgType::Error:
            return QStringLiteral("Error");
        case MsgType::Information:
            return QStringLiteral("Information");
        case MsgType::Confirmation:
            // Confirmation boxes are printed as "Question".
            return QStringLiteral("Question");
        case MsgType::Custom:
            break;
    }
    return QStringLiteral("Message");
}

Result ConsolePrompter::message(const Message& message) {
    err_ << msgTypeName(message.type);
    if (!message.caption.isEmpty()) err_ << " [" << message.caption << "]";
    err_ << ": ";
    if (!message.title.isEmpty()) err_ << message.title << '\n';
    // Works on a copy because message is const; a carriage return becomes a newline so "a\rb"
    // prints on two console lines.
    err_ << QString(message.text).replace(u'\r', u'\n') << '\n';
    if (!message.expandedText.isEmpty()) err_ << message.expandedText << '\n';
    Button chosen = defaultButtonOf(message);
    // A preset answer wins only when this box offers it; e.g. a preset BtnYes on an Ok-only box
    // leaves BtnOk.
    if (answer_ && (message.buttons & *answer_)) chosen = *answer_;
    // The chosen button is printed only when the box offers more than OK or Close, that is when it
    // asked a real question.
    if (message.buttons & ~(BtnOk | BtnClose)) err_ << "  -> " << buttonName(chosen) << '\n';
    err_.flush();
    return chosen;
}

std::optional<QString> ConsolePrompter::fileName(const FileRequest& request) {
    // Without a preset name the request is reported and answered as a cancel (nothing).
    if (!fileName_) {
        err_ << request.title << ": no file given\n";
        err_.flush();
    }
    return fileName_;
}

Result ScriptedPrompter::message(const Message& message) {
    shown.append(message);
    // With the queue used up, the box answers as if nobody chose.
    if (answers_.empty()) return defaultButtonOf(message);
    const Button b = answers_.front();
    answers_.pop_front();
    return b;
}

int ScriptedPrompter::execForm(QDialog& form) {
    // Counted before the queue is checked, so rejected forms are counted too.
    ++formsRun;
    if (forms_.empty()) return 0;  // QDialog::Rejected
    const FormHandler handler = std::move(forms_.front());
    forms_.pop_front();
    return handler(form);
}

std::optional<QString> ScriptedPrompter::fileName(const FileRequest& request) {
    // Recorded before answering, so requests answered with nothing still appear in fileRequests.
    fileRequests.append(request);
    if (files_.empty()) return std::nullopt;
    // A queued empty entry is consumed and answers as a cancel, the same as an empty queue.
    QString name = files_.front().value_or(QString());
    const bool chosen = files_.front().has_value();
    files_.pop_front();
    return chosen ? std::optional<QString>(name) : std::nullopt;
}

}  // namespace vantora::ui
