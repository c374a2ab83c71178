#pragma once

// The login window over the login form's model: the fields and buttons of
// TF_OrbLogin on screen. LoginWindowInteract gives the model's Interact
// hook that shows the window through the prompter.

#include "framework/OrbAplMainUser.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QLabel;

namespace vantora {

class TF_OrbLoginWindow : public QDialog {
    Q_OBJECT

public:
    explicit TF_OrbLoginWindow(TF_OrbLogin& form, QWidget* parent = nullptr);

    QLineEdit* EdLogin() const { return login_; }
    QLineEdit* EdPassword() const { return password_; }
    QPushButton* BtZaloguj() const { return ok_; }
    QPushButton* BtPorzuc() const { return cancel_; }

private:
    void Zaloguj();

    TF_OrbLogin& form_;
    QLabel* loginLabel_;
    QLabel* passwordLabel_;
    QLineEdit* login_;
    QLineEdit* password_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The Interact hook of the login model: shows the window modally through
// the prompter; true when "Zaloguj" closed it.
std::function<bool(TF_OrbLogin&)> LoginWindowInteract(ui::Prompter& prompter, QWidget* parent = nullptr);

}  // namespace vantora
