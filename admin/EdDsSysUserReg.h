#pragma once

// "Dane użytkownika programu": the user's profile when the program runs
// without logins. The values live in the settings and the per-user
// registry key, not in the database.

#include "platform/ui/Prompter.h"

#include <QDialog>
#include <QHash>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vantora {

class TOrbAplMain;

class TFEd_DsSysUserReg : public QDialog {
    Q_OBJECT

public:
    TFEd_DsSysUserReg(TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent = nullptr);

    // The edit of a setting (UserLName, UserEMailPassword, ...); the port is EdPort.
    QLineEdit* Edit(const QString& setting) const { return edits_.value(setting.toLower()); }
    QSpinBox* EdPort() const { return edPort_; }
    QPushButton* BtZapisz() const { return btZapisz_; }
    QPushButton* BtPorzuc() const { return btPorzuc_; }

    // Fills the fields from the settings (the mail password deciphered).
    void Load();
    // The fields into the settings and the registry profile; the notice to
    // the opener's window; closes with OK.
    void Zapisz();
    void ApplyLanguage();

private:
    QLineEdit* AddEdit(QWidget* group, const char* setting);

    TOrbAplMain& apl_;
    ui::Prompter& prompter_;
    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QLabel*> labels_;
    QGroupBox* gbEmail_;
    QLabel* lbPort_;
    QSpinBox* edPort_;
    QPushButton* btZapisz_;
    QPushButton* btPorzuc_;
};

// Shows the profile form modally; true when it was saved.
bool ShowUserProfile(TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent = nullptr);

}  // namespace vantora
