/*
 * Shows a MailExport's message in a form that can be edited and checks it when the user presses
 * OK. The sender and attachment name are shown but cannot be changed. The recipients, subject and
 * text start from mail. accept() checks the recipients with ParseRecipients and the subject with
 * IsOneLineText. On failure it keeps the window open, shows the reason in the red problem label
 * and puts focus in the faulty field. ApplyTo copies the edits back. UseMailDialog installs a
 * MailExport callback that builds a fresh dialog for each message and applies it only when the
 * user accepts.
 */
#include "report/ui/MailDialog.h"

#include "platform/ui/Prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantora::report {

namespace {

QString Sender(const MailExport& mail) {
    const QString address = mail.fromAddress.trimmed();
    const QString name = mail.fromName.trimmed();
    if (name.isEmpty()) return address;
    return address.isEmpty() ? name : QStringLiteral("%1 <%2>").arg(name, address);
}

}  // namespace

MailDialog::MailDialog(const MailExport& mail, bool english, QWidget* parent)
    : QDialog(parent), english_(english) {
    setObjectName(QStringLiteral("MailDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(english ? QStringLiteral("Send the report by e-mail") : QStringLiteral("Wyślij raport e-mailem"));

    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* sender = new QLabel(this);
    // Plain text makes the angle brackets around the address show as typed and not as markup.
    sender->setTextFormat(Qt::PlainText);
    sender->setText(Sender(mail));
    sender->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(english ? QStringLiteral("From:") : QStringLiteral("Od:"), sender);

    edTo_ = new QLineEdit(mail.to, this);
    edTo_->setObjectName(QStringLiteral("EdTo"));
    edTo_->setToolTip(english ? QStringLiteral("Recipients' addresses, separated by semicolons or commas")
                              : QStringLiteral("Adresy odbiorców oddzielone średnikami lub przecinkami"));
    edTo_->setPlaceholderText(english ? QStringLiteral("name@example.com; other@example.com")
                                      : QStringLiteral("nazwa@firma.pl; inny@firma.pl"));
    form->addRow(english ? QStringLiteral("&To:") : QStringLiteral("&Do:"), edTo_);

    edSubject_ = new QLineEdit(mail.subject, this);
    edSubject_->setObjectName(QStringLiteral("EdSubject"));
    form->addRow(english ? QStringLiteral("&Subject:") : QStringLiteral("&Temat:"), edSubject_);

    auto* attachment = new QLabel(this);
    attachment->setTextFormat(Qt::PlainText);
    attachment->setText(mail.AttachmentName());
    form->addRow(english ? QStringLiteral("Attachment:") : QStringLiteral("Załącznik:"), attachment);
    root->addLayout(form);

    auto* textLabel = new QLabel(english ? QStringLiteral("&Message:") : QStringLiteral("T&reść:"), this);
    edText_ = new QPlainTextEdit(this);
    edText_->setObjectName(QStringLiteral("EdText"));
    edText_->setPlainText(mail.messageText);
    edText_->setTabChangesFocus(true);
    textLabel->setBuddy(edText_);
    root->addWidget(textLabel);
    root->addWidget(edText_, 1);

    lbProblem_ = new QLabel(this);
    lbProblem_->setObjectName(QStringLiteral("LbProblem"));
    lbProblem_->setTextFormat(Qt::PlainText);
    lbProblem_->setWordWrap(true);
    lbProblem_->setStyleSheet(QStringLiteral("color: #c00000;"));
    lbProblem_->hide();
    root->addWidget(lbProblem_);
    // Any typing in To or Subject hides an earlier complaint. The message body is never checked,
    // so edits there leave it in place.
    for (QLineEdit* edit : {edTo_, edSubject_}) connect(edit, &QLineEdit::textEdited, lbProblem_, &QLabel::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOk_ = new QPushButton(QStringLiteral("OK"), this);
    btOk_->setObjectName(QStringLiteral("BtOk"));
    btOk_->setDefault(true);
    btCancel_ = new QPushButton(english ? QStringLiteral("Cancel") : QStringLiteral("Anuluj"), this);
    btCancel_->setObjectName(QStringLiteral("BtCancel"));
    buttons->addWidget(btOk_);
    buttons->addWidget(btCancel_);
    root->addLayout(buttons);
    connect(btOk_, &QPushButton::clicked, this, &MailDialog::accept);
    connect(btCancel_, &QPushButton::clicked, this, &MailDialog::reject);

    // The cursor starts in To when no recipient is known, otherwise in the message text.
    if (mail.to.trimmed().isEmpty())
        edTo_->setFocus();
    else
        edText_->setFocus();
    resize(520, 400);
}

void MailDialog::ApplyTo(MailExport& mail) const {
    // Only the recipients are trimmed. The subject and text are stored exactly as typed.
    mail.to = edTo_->text().trimmed();
    mail.subject = edSubject_->text();
    mail.messageText = edText_->toPlainText();
}

void MailDialog::ShowProblem(const QString& text, QWidget* field) {
    lbProblem_->setText(text);
    lbProblem_->show();
    field->setFocus();
}

void MailDialog::accept() {
    QList<MailAddress> recipients;
    QString error, bad;
    if (!ParseRecipients(edTo_->text(), &recipients, &error, &bad)) {
        // An empty bad means no offending piece was named, so the user is asked for an address.
        // Otherwise the rejected piece is quoted back.
        if (bad.isEmpty()) {
            ShowProblem(english_ ? QStringLiteral("Enter the recipient's e-mail address.")
                                 : QStringLiteral("Wpisz adres e-mail odbiorcy."),
                        edTo_);
        } else {
            ShowProblem(english_ ? QStringLiteral("\"%1\" is not an e-mail address.").arg(bad)
                                 : QStringLiteral("„%1” nie jest adresem e-mail.").arg(bad),
                        edTo_);
        }
        // Returning without calling QDialog::accept keeps the window open with the problem shown.
        return;
    }
    if (!IsOneLineText(edSubject_->text())) {
        ShowProblem(english_ ? QStringLiteral("The subject must not contain line breaks or control characters.")
                             : QStringLiteral("Temat nie może zawierać końców wiersza ani znaków sterujących."),
                    edSubject_);
        return;
    }
    lbProblem_->hide();
    QDialog::accept();
}

void UseMailDialog(MailExport& mail, QWidget* parent, bool english, ui::Prompter* prompter) {
    // QPointer turns into null if the parent widget is destroyed before the callback runs, so the
    // dialog is then created without a parent.
    QPointer<QWidget> owner(parent);
    // This replaces any earlier askMessage. It returns false on Cancel and leaves message
    // untouched; it writes the edits into it only after OK.
    mail.askMessage = [owner, english, prompter](MailExport& message) {
        MailDialog dialog(message, english, owner.data());
        const int result = prompter ? prompter->execForm(dialog) : dialog.exec();
        if (result != QDialog::Accepted) return false;
        dialog.ApplyTo(message);
        return true;
    };
}

}  // namespace vantora::report
