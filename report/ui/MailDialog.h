#pragma once

// The message of a report sent by e-mail: recipients, subject and text,
// checked before the window closes with OK.

#include "report/export/MailExport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vantora::ui {
class Prompter;
}

namespace vantora::report {

class MailDialog : public QDialog {
    Q_OBJECT

public:
    // Starts with the message of mail; english chooses the window's language.
    MailDialog(const MailExport& mail, bool english, QWidget* parent = nullptr);

    QLineEdit* EdTo() const { return edTo_; }
    QLineEdit* EdSubject() const { return edSubject_; }
    QPlainTextEdit* EdText() const { return edText_; }
    QPushButton* BtOk() const { return btOk_; }
    QPushButton* BtCancel() const { return btCancel_; }
    // Why OK did not close the window; hidden while there is nothing to say.
    QLabel* LbProblem() const { return lbProblem_; }

    // Writes the recipients, subject and text into mail.
    void ApplyTo(MailExport& mail) const;

    // Closes only when the recipients and subject can be sent.
    void accept() override;

private:
    void ShowProblem(const QString& text, QWidget* field);

    bool english_;
    QLineEdit* edTo_;
    QLineEdit* edSubject_;
    QPlainTextEdit* edText_;
    QLabel* lbProblem_;
    QPushButton* btOk_;
    QPushButton* btCancel_;
};

// Makes mail ask the user through MailDialog before sending. With a prompter
// the window runs through it (tests script it); otherwise modally over parent.
void UseMailDialog(MailExport& mail, QWidget* parent, bool english, ui::Prompter* prompter = nullptr);

}  // namespace vantora::report
