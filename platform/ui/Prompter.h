#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <deque>
#include <functional>
#include <optional>

class QDialog;

namespace vantora::ui {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message box; combine with |.
enum Button : unsigned {
    BtnNone = 0,
    BtnYes = 1u << 0,
    BtnNo = 1u << 1,
    BtnOk = 1u << 2,
    BtnCancel = 1u << 3,
    BtnAbort = 1u << 4,
    BtnRetry = 1u << 5,
    BtnIgnore = 1u << 6,
    BtnClose = 1u << 7,
};
using Buttons = unsigned;

// The modal result of a box: the button chosen, or BtnNone when it was dismissed.
using Result = Button;

struct Message {
    MsgType type = MsgType::Information;
    QString caption;  // empty: the application title
    QString text;
    Buttons buttons = BtnOk;
    Button defaultButton = BtnNone;  // BtnNone: the first of buttons
    QString expandedText;            // task dialogs only
    // Task dialogs: the main instruction above the text; a task dialog is
    // shown when this, expandedText or task is set.
    QString title;
    bool task = false;
    // Task dialogs: <a href="..."> in the texts are links. A click calls
    // onLink with the address, or opens it with the system when onLink is unset.
    bool linksEnabled = false;
    std::function<void(const QString& url)> onLink;
    // Task dialogs: Esc and the close box answer BtnCancel even when Cancel is
    // not among the buttons.
    bool allowCancel = false;
};

// True when the message asks for a task dialog rather than a plain box.
bool isTaskMessage(const Message& message);

struct FileRequest {
    bool save = false;
    QString title;
    QString filter;  // "Plik xls (*.xls)"
    QString defaultExt;
    QString folder;
    QString fileName;
    // Asks for an existing folder instead of a file (save, filter and
    // defaultExt do not apply).
    bool folderOnly = false;
};

// Every message box, question and file dialog of the program goes through the
// application's prompter: real dialogs in the window program, the console in
// vantora-cli, a script in tests.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Result message(const Message& message) = 0;
    // The chosen file name, or nothing when the user cancelled.
    virtual std::optional<QString> fileName(const FileRequest& request) = 0;
    // Runs a modal window and gives its result (QDialog::Accepted or
    // Rejected). A prompter that cannot show windows rejects them.
    virtual int execForm(QDialog& form);
    // Whether task dialogs and the modern file dialog are available; without
    // them callers fall back to the classic boxes.
    virtual bool modernDialogs() const { return true; }

    // Short forms.
    Result show(MsgType type, const QString& text, Buttons buttons = BtnOk,
                const QString& caption = {});
    bool ask(const QString& text, const QString& caption = {});  // Yes/No, true for Yes
};

// The button a box answers with when nobody chooses.
Button defaultButtonOf(const Message& message);
QString buttonName(Button button);
QString msgTypeName(MsgType type);

// vantora-cli: messages to stderr; questions take the answer preset for their
// text (or for any question) and otherwise the box's default button.
class ConsolePrompter : public Prompter {
public:
    explicit ConsolePrompter(QTextStream& err) : err_(err) {}
    Result message(const Message& message) override;
    std::optional<QString> fileName(const FileRequest& request) override;

    void setAnswer(Button answer) { answer_ = answer; }  // every question
    void setFileName(const QString& name) { fileName_ = name; }

private:
    QTextStream& err_;
    std::optional<Button> answer_;
    std::optional<QString> fileName_;
};

// Tests: records every box and answers from a queue (default button when empty).
class ScriptedPrompter : public Prompter {
public:
    Result message(const Message& message) override;
    std::optional<QString> fileName(const FileRequest& request) override;

    // Each form run takes the next handler, which may fill the form and
    // gives the result; with none left the form is rejected.
    using FormHandler = std::function<int(QDialog& form)>;
    int execForm(QDialog& form) override;
    bool modernDialogs() const override { return modern; }

    void answer(Button button) { answers_.push_back(button); }
    void answerFile(std::optional<QString> name) { files_.push_back(std::move(name)); }
    void answerForm(FormHandler handler) { forms_.push_back(std::move(handler)); }

    QList<Message> shown;
    QList<FileRequest> fileRequests;
    int formsRun = 0;
    bool modern = true;

private:
    std::deque<Button> answers_;
    std::deque<std::optional<QString>> files_;
    std::deque<FormHandler> forms_;
};

}  // namespace vantora::ui
