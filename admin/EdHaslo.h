#pragma once

// "Zmiana hasła": the new password typed twice; the result is its hash.

#include "platform/ui/Prompter.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantora {

class TOrbAplMain;

class TFEd_Haslo : public QDialog {
    Q_OBJECT

public:
    explicit TFEd_Haslo(ui::Prompter& prompter, TOrbAplMain* apl = nullptr, QWidget* parent = nullptr);

    QLineEdit* EdHaslo() const { return edHaslo_; }
    QLineEdit* EdHaslo2() const { return edHaslo2_; }
    QPushButton* BtZapisz() const { return btZapisz_; }
    QPushButton* BtPorzuc() const { return btPorzuc_; }
    // PasswordHash of the password after "Zapisz", empty otherwise.
    QString Result() const { return result_; }

    void Zapisz();
    void ApplyLanguage();

private:
    ui::Prompter& prompter_;
    TOrbAplMain* apl_;
    QLabel* lbHaslo_;
    QLabel* lbHaslo2_;
    QLineEdit* edHaslo_;
    QLineEdit* edHaslo2_;
    QPushButton* btZapisz_;
    QPushButton* btPorzuc_;
    QString result_;
};

// Shows the form; the hash of the new password, or empty on Cancel.
QString AskNewPassword(ui::Prompter& prompter, TOrbAplMain* apl = nullptr, QWidget* parent = nullptr);

}  // namespace vantora
