/*
 * Exercises the prompter layer: the rule that picks a message's default button, and the console
 * prompter that writes each message to a text stream and answers with a preset button or file
 * name. It also covers the scripted prompter, which replays queued answers in order while
 * recording every message and file request it receives. Task messages, marked by a title, expanded
 * text or the task flag, are checked in their console form.
 */
#include "platform/ui/Prompter.h"

#include <gtest/gtest.h>

using namespace vantora::ui;

TEST(Prompter, DefaultButtonRules) {
    const struct {
        Buttons buttons;
        Button defaultButton, expected;
    } cases[] = {
        {BtnOk, BtnNone, BtnOk},
        {BtnYes | BtnNo, BtnNone, BtnYes},
        {BtnYes | BtnNo, BtnNo, BtnNo},
        {BtnYes | BtnNo, BtnCancel, BtnYes},  // a default that is not offered
        {BtnNone, BtnNone, BtnNone},
    };
    // With Yes|No and no default, Yes is chosen. A default of No is honoured. A default of Cancel,
    // which is not offered, is ignored and Yes is chosen. No buttons give BtnNone.
    for (const auto& c : cases) {
        Message m;
        m.buttons = c.buttons;
        m.defaultButton = c.defaultButton;
        EXPECT_EQ(defaultButtonOf(m), c.expected);
    }
}

TEST(Prompter, ConsoleWritesAndAnswers) {
    QString log;
    QTextStream err(&log);
    ConsolePrompter console(err);
    // The message is prefixed by its type, and a lone carriage return is written as a newline.
    EXPECT_EQ(console.show(MsgType::Warning, "Line one\rLine two"), BtnOk);
    // Until setAnswer is called, ask is answered with Yes and the answer is logged as "-> Yes".
    EXPECT_TRUE(console.ask("Restore?"));
    console.setAnswer(BtnNo);
    EXPECT_FALSE(console.ask("Restore?"));
    // The preset No is not among the OK-only buttons, so the message's default, OK, is returned
    // instead.
    EXPECT_EQ(console.show(MsgType::Information, "Only OK"), BtnOk);  // answer not offered
    // Without setFileName there is no file to return, so the result is empty.
    EXPECT_FALSE(console.fileName({}).has_value());
    console.setFileName("/tmp/x.xls");
    EXPECT_EQ(console.fileName({}), "/tmp/x.xls");
    EXPECT_TRUE(log.contains("Warning: Line one\nLine two\n"));
    EXPECT_TRUE(log.contains("Question: Restore?\n  -> Yes\n"));
    EXPECT_TRUE(log.contains("  -> No\n"));
}

TEST(Prompter, ScriptedRecordsAndAnswersInOrder) {
    ScriptedPrompter script;
    script.answer(BtnNo);
    script.answerFile(QString("/a.pdf"));
    // Queued answers are used in order: the first ask gets No. The second finds the queue empty
    // and gets the default button, Yes.
    EXPECT_FALSE(script.ask("First?", "Caption"));
    EXPECT_TRUE(script.ask("Second?"));  // queue empty: the default button
    // File answers come from their own queue, independent of the button answers.
    EXPECT_EQ(script.fileName({true, "Save", "PDF (*.pdf)", "pdf", "/", ""}), "/a.pdf");
    EXPECT_FALSE(script.fileName({}).has_value());
    // Only the two asks are counted in shown; file requests are kept separately, with their fields
    // intact.
    ASSERT_EQ(script.shown.size(), 2);
    EXPECT_EQ(script.shown[0].caption, "Caption");
    EXPECT_EQ(script.shown[0].type, MsgType::Confirmation);
    EXPECT_EQ(script.fileRequests[0].defaultExt, "pdf");
}

TEST(Prompter, TaskMessagesAndTheirConsoleForm) {
    Message plain;
    plain.text = "Tekst";
    EXPECT_FALSE(isTaskMessage(plain));
    // The unary plus turns each capture-free lambda into a plain function pointer, so the
    // initializer list has a single element type.
    for (const auto& make : {+[](Message& m) { m.title = "Tytuł"; }, +[](Message& m) { m.expandedText = "Więcej"; },
                             +[](Message& m) { m.task = true; }}) {
        Message m = plain;
        make(m);
        EXPECT_TRUE(isTaskMessage(m));
    }
    QString log;
    QTextStream err(&log);
    ConsolePrompter console(err);
    Message task = plain;
    task.title = "Dane nie zostały zapisane";
    task.expandedText = "Szczegóły";
    task.type = MsgType::Confirmation;
    task.buttons = BtnYes | BtnNo;
    EXPECT_EQ(console.message(task), BtnYes);
    // The console form is the type prefix with the title, then the text, then the expanded text,
    // then the chosen answer.
    EXPECT_EQ(log, "Question: Dane nie zostały zapisane\nTekst\nSzczegóły\n  -> Yes\n");
    EXPECT_TRUE(console.modernDialogs());
}
