/*
 * Drives GuiPrompter's message boxes, task dialogs, file dialogs and forms through ModalDriver,
 * which hands each queued step the next modal window shown. Each test therefore builds its driver
 * with the clicks before it calls the prompter. The message tests check that the pressed button is
 * the answer, and that the classic mode shows a QMessageBox while the other mode shows a
 * TaskDialog. They also check that type, caption, text, details and default button reach the box.
 * The file tests cover filter, extension, folder, name, folder-only mode, cancelling and the
 * question before overwriting. ScriptedPrompter is checked to answer queued forms in order and
 * reject the rest.
 */
#include "widgets/GuiPrompter.h"
#include "widgets/TaskDialog.h"

#include "ModalDriver.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantora;
using vantora::test::ModalDriver;
using vantora::widgets::GuiPrompter;
using vantora::widgets::TaskDialog;

namespace {

// Every button in a fixed order, so ButtonsOf can take a flag set apart deterministically.
constexpr ui::Button kAll[] = {ui::BtnYes,   ui::BtnNo,    ui::BtnOk,     ui::BtnCancel,
                               ui::BtnAbort, ui::BtnRetry, ui::BtnIgnore, ui::BtnClose};

// The button sets a message may offer; each set is tried with each of its buttons.
const ui::Buttons kButtonSets[] = {
    ui::BtnOk,
    ui::BtnYes | ui::BtnNo,
    ui::BtnOk | ui::BtnCancel,
    ui::BtnYes | ui::BtnNo | ui::BtnCancel,
    ui::BtnAbort | ui::BtnRetry | ui::BtnIgnore,
    ui::BtnRetry | ui::BtnCancel,
    ui::BtnClose,
};

// For example, BtnYes | BtnNo | BtnCancel gives {Yes, No, Cancel} in kAll's order.
QList<ui::Button> ButtonsOf(ui::Buttons set) {
    QList<ui::Button> out;
    for (const ui::Button b : kAll)
        if (set & b) out << b;
    return out;
}

// Presses the button named like the prompter's button in whatever box is shown.
ModalDriver::Step Press(ui::Button button, const char* expectedClass) {
    // The step checks the modal's meta-object class name, then finds the button by the object name
    // ui::buttonName gives it. A failed ASSERT here only returns from this lambda.
    return [button, expectedClass](QWidget* modal) {
        EXPECT_STREQ(modal->metaObject()->className(), expectedClass);
        auto* pressed = modal->findChild<QPushButton*>(ui::buttonName(button));
        ASSERT_NE(pressed, nullptr) << ui::buttonName(button).toStdString();
        pressed->click();
    };
}

}  // namespace

TEST(GuiPrompter, OffscreenUsesTheClassicBoxes) {
    GuiPrompter prompter;
    // Offscreen the prompter starts in classic mode; setClassic(false) switches it to the modern
    // dialogs.
    EXPECT_TRUE(GuiPrompter::ClassicByDefault());
    EXPECT_FALSE(prompter.modernDialogs());
    prompter.setClassic(false);
    EXPECT_TRUE(prompter.modernDialogs());
}

TEST(GuiPrompter, AnswersWithTheButtonPressedInEverySet) {
    // On the false pass the classic QMessageBox is expected, and on the true pass a TaskDialog.
    for (const bool task : {false, true}) {
        GuiPrompter prompter;
        prompter.setClassic(!task);
        for (const ui::Buttons set : kButtonSets) {
            for (const ui::Button button : ButtonsOf(set)) {
                ui::Message m;
                m.type = ui::MsgType::Confirmation;
                m.text = "Kontynuować ?";
                // A title is given only to the task dialogs.
                m.title = task ? "Pytanie" : "";
                m.buttons = set;
                // A TaskDialog reports its fully qualified class name through the meta-object.
                ModalDriver driver{Press(button, task ? "vantora::widgets::TaskDialog" : "QMessageBox")};
                EXPECT_EQ(prompter.message(m), button)
                    << (task ? "task " : "box ") << ui::buttonName(button).toStdString();
            }
        }
    }
}

TEST(GuiPrompter, MessageBoxCarriesTypeCaptionTextDetailsAndDefault) {
    // The Polish default locale makes the standard buttons translated, which is why the Yes button
    // reads "&Tak".
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    GuiPrompter prompter;
    ui::Message m;
    m.type = ui::MsgType::Confirmation;
    m.caption = "Przywróć ustawienia";
    m.text = "Polecenie przywróci \"fabryczne\" ustawienia wyświetlanej tabeli.\r\nKontynuować ?";
    m.expandedText = "Szczegóły";
    m.buttons = ui::BtnYes | ui::BtnNo;
    m.defaultButton = ui::BtnNo;
    ModalDriver driver{[](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->windowTitle(), "Przywróć ustawienia");
        // The message's \r\n reaches the box as a single \n.
        EXPECT_EQ(box->text(), "Polecenie przywróci \"fabryczne\" ustawienia wyświetlanej tabeli.\nKontynuować ?");
        // Plain text format shows the quotes and line break as written rather than as markup.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->detailedText(), "Szczegóły");
        ASSERT_NE(box->defaultButton(), nullptr);
        // The box's default button is the one named by m.defaultButton, found through its object
        // name "No".
        EXPECT_EQ(box->defaultButton()->objectName(), "No");
        EXPECT_EQ(box->findChild<QPushButton*>("Yes")->text(), "&Tak");
        box->defaultButton()->click();
    }};
    EXPECT_EQ(prompter.message(m), ui::BtnNo);
}

TEST(GuiPrompter, EmptyCaptionIsTheApplicationTitle) {
    QGuiApplication::setApplicationDisplayName("Vantora");
    GuiPrompter prompter;
    ModalDriver driver{[](QWidget* modal) {
        // With no caption set, the box takes the application display name as its window title.
        EXPECT_EQ(modal->windowTitle(), "Vantora");
        static_cast<QDialog*>(modal)->findChild<QPushButton*>("OK")->click();
    }};
    EXPECT_EQ(prompter.show(ui::MsgType::Information, "Gotowe"), ui::BtnOk);
}

TEST(GuiPrompter, SaveDialogTakesFilterExtensionFolderAndName) {
    QTemporaryDir dir;
    GuiPrompter prompter;
    ui::FileRequest request;
    request.save = true;
    request.title = "Plik eksportu tabeli danych";
    // The filter string is split on ";;" into two name filters, and the first one is preselected.
    request.filter = "Plik xls (*.xls);;Wszystkie pliki (*.*)";
    request.defaultExt = "xls";
    request.folder = dir.path();
    request.fileName = "warstwy";
    ModalDriver driver{[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Plik eksportu tabeli danych");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), QStringList({"Plik xls (*.xls)", "Wszystkie pliki (*.*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "Plik xls (*.xls)");
        EXPECT_EQ(dialog->defaultSuffix(), "xls");
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        // The preselected file is the folder plus the name plus defaultExt: "warstwy" becomes
        // dir/warstwy.xls.
        EXPECT_EQ(dialog->selectedFiles(), QStringList{dir.filePath("warstwy.xls")});
        static_cast<QDialog*>(dialog)->accept();  // public in QDialog, the file dialog's own check runs
    }};
    // fileName returns the accepted path as a value.
    EXPECT_EQ(prompter.fileName(request), dir.filePath("warstwy.xls"));
}

TEST(GuiPrompter, CancelledFileDialogGivesNothing) {
    GuiPrompter prompter;
    ui::FileRequest open;
    open.filter = "Plik fr3 (*.fr3)";
    ModalDriver driver{[](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // A request with neither save nor folderOnly opens an existing file.
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();
    }};
    // Rejecting the dialog makes fileName return an empty optional.
    EXPECT_FALSE(prompter.fileName(open).has_value());
}

// A folder question offers folders only and takes an existing one without
// the replace question, even when the caller also set save.
TEST(GuiPrompter, FolderQuestionGivesAnExistingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("dane"));
    GuiPrompter prompter;
    ui::FileRequest request;
    request.folderOnly = true;
    request.save = true;
    request.title = "Folder plików danych";
    request.folder = dir.path();
    ModalDriver driver{[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Folder plików danych");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        // Selecting the subfolder before accepting makes its path the answer.
        dialog->selectFile(dir.filePath("dane"));
        static_cast<QDialog*>(dialog)->accept();
    }};
    EXPECT_EQ(prompter.fileName(request), dir.filePath("dane"));
}

TEST(GuiPrompter, SaveOverAnExistingFileAsksFirst) {
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    QTemporaryDir dir;
    const QString existing = dir.filePath("raport.xls");
    {
        // An empty file is created so that the proposed name already exists when the dialog is
        // accepted.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    GuiPrompter prompter;
    ui::FileRequest request;
    request.save = true;
    request.defaultExt = "xls";
    request.folder = dir.path();
    request.fileName = "raport.xls";
    // Accepts the preselected raport.xls, which triggers the overwrite question.
    const auto acceptFile = [](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        static_cast<QDialog*>(dialog)->accept();  // public in QDialog, the file dialog's own check runs
    };
    // Builds a step that checks the overwrite question's wording and its default No, then presses
    // the given button.
    const auto answer = [](ui::Button button) {
        return [button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->text().startsWith("Plik "));
            EXPECT_TRUE(box->text().contains("już istnieje"));
            EXPECT_EQ(box->defaultButton()->objectName(), "No");
            box->findChild<QPushButton*>(ui::buttonName(button))->click();
        };
    };
    {
        // No: the file dialog comes back; cancelling it saves nothing.
        ModalDriver driver{acceptFile, answer(ui::BtnNo),
                           [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }};
        EXPECT_FALSE(prompter.fileName(request).has_value());
    }
    {
        // With Yes, the path of the existing file is returned.
        ModalDriver driver{acceptFile, answer(ui::BtnYes)};
        EXPECT_EQ(prompter.fileName(request), existing);
    }
}

TEST(GuiPrompter, RunsModalForms) {
    GuiPrompter prompter;
    // Both results are tried, so execForm is shown to pass back whatever done() set.
    for (const int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        QDialog form;
        ModalDriver driver{[&](QWidget* modal) {
            // The modal shown must be the very form passed in.
            EXPECT_EQ(modal, &form);
            form.done(result);
        }};
        EXPECT_EQ(prompter.execForm(form), result);
    }
}

// answerForm queues one answer. The first execForm consumes it and returns Accepted; the second
// finds none and gets Rejected, and formsRun counts both.
TEST(ScriptedPrompter, AnswersFormsInOrderAndRejectsTheRest) {
    ui::ScriptedPrompter script;
    QDialog form;
    form.setObjectName("F_Test");
    QString seen;
    script.answerForm([&](QDialog& shown) {
        seen = shown.objectName();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(script.execForm(form), QDialog::Accepted);
    EXPECT_EQ(script.execForm(form), QDialog::Rejected);
    EXPECT_EQ(seen, "F_Test");
    EXPECT_EQ(script.formsRun, 2);
}
