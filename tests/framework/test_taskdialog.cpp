/*
 * Tests how a task dialog's properties become the message handed to a prompter. With a prompter
 * that supports task dialogs every property passes through; without one, a classic box gets only
 * the main text together with the fallback type and buttons. The scripted prompter records each
 * message it shows and answers with a scripted button, and Run stores that answer as the modal
 * result. The last test drives the real window prompter offscreen and clicks a button in the
 * classic box.
 */
#include "framework/OrbStrings.h"
#include "framework/OrbTaskDialog.h"
#include "widgets/GuiPrompter.h"

#include "../widgets/ModalDriver.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// The user editor's password question.
TOrbTaskDialog PasswordQuestion() {
    // Both the task dialog properties and the classic fallback pair are filled, so the same dialog
    // serves either kind of prompter.
    TOrbTaskDialog d;
    d.Title = "Zmiana danych użytkownika - zmiana hasła";
    d.Text = "Wpisane zostało nowe hasło. Zapisać je do bazy ?";
    d.ExpandedText =
        "Jeżeli zapiszesz nowe hasło w bazie, będzie ono wymagane do kolejnego Twojego logowania do programu.";
    d.CommonButtons = ui::BtnYes | ui::BtnNo;
    d.DefaultButton = ui::BtnYes;
    d.MainIcon = ui::MsgType::Confirmation;
    d.OldDlgType = ui::MsgType::Confirmation;
    d.OldDlgButtons = ui::BtnYes | ui::BtnNo;
    return d;
}

}  // namespace

TEST(OrbTaskDialog, ShowsEveryPropertyAsATaskDialog) {
    ui::ScriptedPrompter prompter;
    prompter.answer(ui::BtnNo);
    TOrbTaskDialog d = PasswordQuestion();
    d.Caption = "Vantora";
    // Run returns true once the prompter has answered, and ModalResult then holds the chosen
    // button.
    EXPECT_TRUE(d.Run(prompter));
    EXPECT_EQ(d.ModalResult(), ui::BtnNo);
    ASSERT_EQ(prompter.shown.size(), 1);
    const ui::Message& m = prompter.shown[0];
    EXPECT_TRUE(ui::isTaskMessage(m));
    EXPECT_EQ(m.caption, "Vantora");
    EXPECT_EQ(m.title, d.Title);
    EXPECT_EQ(m.text, d.Text);
    EXPECT_EQ(m.expandedText, d.ExpandedText);
    EXPECT_EQ(m.type, ui::MsgType::Confirmation);
    EXPECT_EQ(m.buttons, ui::BtnYes | ui::BtnNo);
    EXPECT_EQ(m.defaultButton, ui::BtnYes);
    // With Flags left at their default, cancellation is allowed and links are off.
    EXPECT_TRUE(m.allowCancel);
    EXPECT_FALSE(m.linksEnabled);
}

TEST(OrbTaskDialog, WithoutTaskDialogsAClassicBoxShowsTheTextAlone) {
    ui::ScriptedPrompter prompter;
    prompter.modern = false;
    prompter.answer(ui::BtnYes);
    TOrbTaskDialog d = PasswordQuestion();
    EXPECT_TRUE(d.Run(prompter));
    EXPECT_EQ(d.ModalResult(), ui::BtnYes);
    ASSERT_EQ(prompter.shown.size(), 1);
    const ui::Message& m = prompter.shown[0];
    EXPECT_FALSE(ui::isTaskMessage(m));
    // In the classic box the title and expanded text are dropped, not folded into the text.
    EXPECT_EQ(m.text, "Wpisane zostało nowe hasło. Zapisać je do bazy ?");
    EXPECT_TRUE(m.title.isEmpty());
    EXPECT_TRUE(m.expandedText.isEmpty());
    EXPECT_EQ(m.type, ui::MsgType::Confirmation);
    EXPECT_EQ(m.buttons, ui::BtnYes | ui::BtnNo);
    // With no Caption set, the classic caption comes from the string table's confirmation row.
    EXPECT_EQ(m.caption, orbStr("SMsgDlgConfirm"));
}

TEST(OrbTaskDialog, FallbackTakesItsOwnTypeAndButtons) {
    // The main window's notice: Close in the task dialog, a warning with OK classically.
    TOrbTaskDialog d;
    d.Text = "Nowa wersja programu";
    d.CommonButtons = ui::BtnClose;
    d.OldDlgType = ui::MsgType::Warning;
    d.OldDlgButtons = ui::BtnOk;
    ui::ScriptedPrompter classic;
    classic.modern = false;
    // No answer is scripted, and each mode's modal result comes out as the one button that mode
    // offers.
    d.Run(classic);
    EXPECT_EQ(classic.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(classic.shown[0].buttons, ui::BtnOk);
    EXPECT_EQ(d.ModalResult(), ui::BtnOk);
    // The same dialog is run again, and the modern run replaces the earlier modal result.
    ui::ScriptedPrompter modern;
    d.Run(modern);
    EXPECT_EQ(modern.shown[0].buttons, ui::BtnClose);
    EXPECT_EQ(d.ModalResult(), ui::BtnClose);
}

TEST(OrbTaskDialog, LinkClickReachesTheHandlerWithTheAddress) {
    TOrbTaskDialog d;
    d.Text = "<a href=\"help\">Pomoc</a>";
    d.Flags = TOrbTaskDialog::tfEnableHyperlinks | TOrbTaskDialog::tfAllowDialogCancellation;
    QStringList opened;
    // The handler reads URL() from the sender, which holds the clicked address by the time the
    // handler is called.
    d.OnHyperlinkClicked = [&](TOrbTaskDialog& sender) { opened << sender.URL(); };
    ui::ScriptedPrompter prompter;
    d.Run(prompter);
    const ui::Message& m = prompter.shown[0];
    EXPECT_TRUE(m.linksEnabled);
    ASSERT_TRUE(bool(m.onLink));
    // The address passed to onLink, not the href in Text, is what reaches the handler and URL().
    m.onLink("https://example.org/pomoc");
    EXPECT_EQ(opened, QStringList{"https://example.org/pomoc"});
    EXPECT_EQ(d.URL(), "https://example.org/pomoc");

    // Without OnHyperlinkClicked no onLink callback is passed, even with links enabled.
    TOrbTaskDialog unhandled;
    unhandled.Flags = TOrbTaskDialog::tfEnableHyperlinks;
    ui::ScriptedPrompter other;
    unhandled.Run(other);
    EXPECT_FALSE(bool(other.shown[0].onLink));  // the dialog opens it with the system
}

// Offscreen the window program's prompter has no task dialogs: the classic
// Yes/No box appears with the text alone and its answer is the modal result.
TEST(OrbTaskDialog, OffscreenGuiShowsTheClassicBox) {
    widgets::GuiPrompter prompter;
    // Each answer gets a fresh dialog and a driver that inspects the modal widget when it opens,
    // then clicks the button whose object name ui::buttonName gives.
    for (const ui::Button answer : {ui::BtnYes, ui::BtnNo}) {
        TOrbTaskDialog d = PasswordQuestion();
        test::ModalDriver driver{[answer](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Wpisane zostało nowe hasło. Zapisać je do bazy ?");
            EXPECT_TRUE(box->detailedText().isEmpty());
            // Confirmation shows as the Question icon, and only Yes and No are offered.
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->buttons().size(), 2);
            box->findChild<QPushButton*>(ui::buttonName(answer))->click();
        }};
        EXPECT_TRUE(d.Run(prompter));
        EXPECT_EQ(d.ModalResult(), answer);
    }
}
