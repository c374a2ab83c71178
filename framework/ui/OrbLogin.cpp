/*
 * Shows TF_OrbLogin's login and password on screen and passes the button clicks back to that
 * model. The window copies the model's fields and caption into its widgets at construction. It
 * writes the edits back before asking the model to log in, and closes with accept only when the
 * model's BtZalogujClick succeeds. LoginWindowInteract wraps this in the hook that runs the window
 * modally through the prompter.
 */
#include "OrbLogin.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantora {

TF_OrbLoginWindow::TF_OrbLoginWindow(TF_OrbLogin& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("TF_OrbLogin"));
    // An empty model caption falls back to the design-time caption.
    setWindowTitle(form.Caption.isEmpty() ? TF_OrbLogin::DesignCaption : form.Caption);
    login_ = new QLineEdit(form.EdLogin, this);
    login_->setObjectName(QStringLiteral("EdLogin"));
    login_->setToolTip(TF_OrbLogin::LoginHint);
    login_->setPlaceholderText(TF_OrbLogin::LoginHint);
    password_ = new QLineEdit(form.EdPassword, this);
    password_->setObjectName(QStringLiteral("EdPassword"));
    password_->setToolTip(TF_OrbLogin::PasswordHint);
    password_->setPlaceholderText(TF_OrbLogin::PasswordHint);
    password_->setEchoMode(QLineEdit::Password);
    loginLabel_ = new QLabel(TF_OrbLogin::LoginLabel, this);
    loginLabel_->setBuddy(login_);
    passwordLabel_ = new QLabel(TF_OrbLogin::PasswordLabel, this);
    passwordLabel_->setBuddy(password_);

    auto* fields = new QFormLayout;
    fields->addRow(loginLabel_, login_);
    fields->addRow(passwordLabel_, password_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("Zaloguj"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("BtZaloguj"));
    ok_->setDefault(true);
    cancel_ = buttons->addButton(QStringLiteral("Porzuć"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("BtPorzuc"));
    connect(ok_, &QPushButton::clicked, this, [this] { Zaloguj(); });
    // The model is told of the cancel before the dialog closes as rejected.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        form_.BtPorzucClick();
        reject();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    (form.ActiveControl == TF_OrbLogin::Control::Password ? password_ : login_)->setFocus();
}

void TF_OrbLoginWindow::Zaloguj() {
    form_.EdLogin = login_->text();
    form_.EdPassword = password_->text();
    // The model does the checking. On failure the window stays open, and focus goes to whichever
    // field ActiveControl names, which the check may have changed.
    if (form_.BtZalogujClick()) {
        accept();
        return;
    }
    (form_.ActiveControl == TF_OrbLogin::Control::Password ? password_ : login_)->setFocus();
}

std::function<bool(TF_OrbLogin&)> LoginWindowInteract(ui::Prompter& prompter, QWidget* parent) {
    // The prompter is captured by reference and must outlive the returned function. Each call
    // makes its own window on the stack, which is gone when the call returns.
    return [&prompter, parent](TF_OrbLogin& form) {
        TF_OrbLoginWindow window(form, parent);
        const bool accepted = prompter.execForm(window) == QDialog::Accepted;
        // The model checks the fields again when told "Zaloguj".
        if (accepted) {
            form.EdLogin = window.EdLogin()->text();
            form.EdPassword = window.EdPassword()->text();
        }
        return accepted;
    };
}

}  // namespace vantora
