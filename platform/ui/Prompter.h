#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <deque>
#include <optional>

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
};

struct FileRequest {
    bool save = false;
    QString title;
    QString filter;  // "Plik xls (*.xls)"
    QString defaultExt;
    QString folder;
    QString fileName;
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

    void answer(Button button) { answers_.push_back(button); }
    void answerFile(std::optional<QString> name) { files_.push_back(std::move(name)); }

    QList<Message> shown;
    QList<FileRequest> fileRequests;

private:
    std::deque<Button> answers_;
    std::deque<std::optional<QString>> files_;
};

}  // namespace vantora::ui
