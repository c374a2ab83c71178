/*
 * Shows the Prompter's requests as real Qt dialogs. message sends a task message to TaskDialog
 * unless classic boxes are in force, and sends every other message to MessageBox, which builds a
 * QMessageBox and maps the clicked button back to a ui::Button. fileName runs a Qt file dialog in
 * a loop and asks through MessageBox before a save replaces an existing file. Every dialog is
 * parented by Parent(), and classic_ starts from ClassicByDefault.
 */
#include "GuiPrompter.h"

#include "DialogTexts.h"
#include "TaskDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace vantora::widgets {

namespace {

// The order in which a message's buttons are added to the box and mapped.
constexpr ui::Button kButtons[] = {ui::BtnOk,     ui::BtnYes,   ui::BtnNo,     ui::BtnAbort,
                                   ui::BtnRetry,  ui::BtnIgnore, ui::BtnCancel, ui::BtnClose};

// BtnNone, or any value outside the cases, gives NoButton.
QMessageBox::StandardButton StandardOf(ui::Button button) {
    switch (button) {
        case ui::BtnYes:
            return QMessageBox::Yes;
        case ui::BtnNo:
            return QMessageBox::No;
        case ui::BtnOk:
            return QMessageBox::Ok;
        case ui::BtnCancel:
            return QMessageBox::Cancel;
        case ui::BtnAbort:
            return QMessageBox::Abort;
        case ui::BtnRetry:
            return QMessageBox::Retry;
        case ui::BtnIgnore:
            return QMessageBox::Ignore;
        case ui::BtnClose:
            return QMessageBox::Close;
        case ui::BtnNone:
            break;
    }
    return QMessageBox::NoButton;
}

// Custom gives a box without an icon.
QMessageBox::Icon IconOf(ui::MsgType type) {
    switch (type) {
        case ui::MsgType::Warning:
            return QMessageBox::Warning;
        case ui::MsgType::Error:
            return QMessageBox::Critical;
        case ui::MsgType::Information:
            return QMessageBox::Information;
        case ui::MsgType::Confirmation:
            return QMessageBox::Question;
        case ui::MsgType::Custom:
            break;
    }
    return QMessageBox::NoIcon;
}

// An empty caption falls back to the application's display name.
QString CaptionOf(const ui::Message& message) {
    if (!message.caption.isEmpty()) return message.caption;
    return QGuiApplication::applicationDisplayName();
}

}  // namespace

GuiPrompter::GuiPrompter(QWidget* parent) : parent_(parent), classic_(ClassicByDefault()) {}

bool GuiPrompter::ClassicByDefault() {
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so only a
    // value of exactly 1 forces the classic boxes.
    if (qEnvironmentVariableIntValue("VANTORA_CLASSIC_DIALOGS") == 1) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QWidget* GuiPrompter::Parent() const {
    // parent_ is a QPointer, so a destroyed parent reads as null, and the active window is used
    // instead, which may itself be null.
    if (parent_) return parent_;
    return QApplication::activeWindow();
}

ui::Result GuiPrompter::message(const ui::Message& message) {
    if (!classic_ && ui::isTaskMessage(message)) {
        TaskDialog dialog(Parent());
        dialog.setMessage(message);
        return dialog.run();
    }
    return MessageBox(message);
}

ui::Result GuiPrompter::MessageBox(const ui::Message& message) {
    QMessageBox box(Parent());
    box.setIcon(IconOf(message.type));
    box.setWindowTitle(CaptionOf(message));
    box.setTextFormat(Qt::PlainText);
    QString text = message.text;
    // CRLF is replaced before lone CR; in the other order, "a\r\nb" would become "a\n\nb" instead
    // of "a\n\nb"'s intended "a\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // The title goes above the text, after a blank line, because the plain box has no separate
    // place for it.
    if (!message.title.isEmpty()) text = message.title + QLatin1String("\n\n") + text;
    box.setText(text);
    if (!message.expandedText.isEmpty()) box.setDetailedText(message.expandedText);
    // A message with no buttons gets OK alone.
    ui::Buttons buttons = message.buttons ? message.buttons : ui::Buttons(ui::BtnOk);
    QMap<QAbstractButton*, ui::Button> byButton;
    for (const ui::Button b : kButtons) {
        if (!(buttons & b)) continue;
        QPushButton* button = box.addButton(StandardOf(b));
        button->setText(ButtonText(b));
        button->setObjectName(ui::buttonName(b));
        byButton.insert(button, b);
    }
    // The copy carries the effective buttons, so defaultButtonOf sees OK even when the message
    // named none. When the default is not among the added buttons, key() yields a null pointer.
    ui::Message withButtons = message;
    withButtons.buttons = buttons;
    box.setDefaultButton(static_cast<QPushButton*>(byButton.key(ui::defaultButtonOf(withButtons))));
    box.exec();
    // A clicked button that is not in the map, including none at all, gives BtnNone.
    return byButton.value(box.clickedButton(), ui::BtnNone);
}

std::optional<QString> GuiPrompter::fileName(const ui::FileRequest& request) {
    QString title = request.title;
    if (title.isEmpty())
        title = request.folderOnly ? UiText("Wybierz folder", "Choose Folder")
                : request.save     ? UiText("Zapisz jako", "Save As")
                                   : UiText("Otwórz", "Open");
    QString start = request.fileName;
    // The loop shows the dialog again whenever the user refuses to replace a file, until a file is
    // accepted or the dialog is cancelled.
    for (;;) {
        QFileDialog dialog(Parent(), title);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Asked below in the interface language; Qt's own question is English only.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Save mode only for saves of a file; choosing a folder always opens.
        dialog.setAcceptMode(request.save && !request.folderOnly ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.folderOnly ? QFileDialog::Directory
                           : request.save     ? QFileDialog::AnyFile
                                              : QFileDialog::ExistingFile);
        if (request.folderOnly) dialog.setOption(QFileDialog::ShowDirsOnly);
        // Several filters are given joined by ";;" and split into separate name filters.
        if (!request.filter.isEmpty()) dialog.setNameFilters(request.filter.split(QLatin1String(";;")));
        if (!request.defaultExt.isEmpty()) dialog.setDefaultSuffix(request.defaultExt);
        if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
        if (!start.isEmpty()) dialog.selectFile(start);
        // Without the English interface, the dialog's labels and buttons get the texts below.
        if (!EnglishUi()) {
            dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Szukaj w:"));
            dialog.setLabelText(QFileDialog::FileName,
                                request.folderOnly ? QStringLiteral("Folder:") : QStringLiteral("Nazwa pliku:"));
            dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Typ pliku:"));
            dialog.setLabelText(QFileDialog::Accept, request.folderOnly ? QStringLiteral("&Wybierz")
                                                        : request.save ? QStringLiteral("&Zapisz")
                                                                       : QStringLiteral("&Otwórz"));
            dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Anuluj"));
        }
        // Cancelling, or accepting with nothing selected, returns no name.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString chosen = dialog.selectedFiles().constFirst();
        // Opening, choosing a folder, or saving to a name that does not exist needs no
        // confirmation.
        if (!request.save || request.folderOnly || !QFileInfo::exists(chosen)) return chosen;
        ui::Message replace;
        replace.type = ui::MsgType::Warning;
        replace.caption = title;
        replace.text = EnglishUi() ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(chosen)
                                   : QStringLiteral("Plik %1 już istnieje.\nCzy chcesz go zastąpić?").arg(chosen);
        replace.buttons = ui::BtnYes | ui::BtnNo;
        // No is the default, so pressing Enter does not overwrite.
        replace.defaultButton = ui::BtnNo;
        if (MessageBox(replace) == ui::BtnYes) return chosen;
        // The refused name is preselected in the next dialog.
        start = chosen;
    }
}

int GuiPrompter::execForm(QDialog& form) { return form.exec(); }

}  // namespace vantora::widgets
