#pragma once

// "Konfiguracja  ustawień bazy danych": the administrator's dialog over the
// database settings of the per-user registry key. What it saves is read at
// the next start; "Testuj połączenie" tries the entered values at once,
// through the connection set-up the start-up uses.

#include "framework/OrbAplDB.h"
#include "platform/ui/Prompter.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vantora {

class TOrbAplMain;

class TFEd_KonfigDB : public QDialog {
    Q_OBJECT

public:
    // aplReg: the settings key to edit; apl: the running program's settings,
    // whose folders and name the connection test uses (a blank store without).
    TFEd_KonfigDB(const QString& aplReg, std::shared_ptr<reg::Registry> registry, ui::Prompter& prompter,
                  TOrbAplMain* apl = nullptr, QWidget* parent = nullptr);
    ~TFEd_KonfigDB() override;

    // Whether the Qt driver is there; tests put in their own answer.
    static std::function<bool(const QString& driver)> DriverAvailable;
    // The Debian package that brings a Qt SQL driver, empty when none does.
    static QString DebianPackageFor(const QString& driver);

    const TOrbAplDB& Settings() const { return db_; }

    QButtonGroup* RgTypBazy() const { return rgTypBazy_; }
    QButtonGroup* RgProvider() const { return rgProvider_; }
    QLineEdit* EdDbFileName() const { return edDbFileName_; }
    QLineEdit* EdDbSerwer() const { return edDbSerwer_; }
    QLineEdit* EdDbFolderNet() const { return edDbFolderNet_; }
    QSpinBox* EdDbPort() const { return edDbPort_; }
    QCheckBox* CbWinAuth() const { return cbWinAuth_; }
    QLineEdit* EdDbLogin() const { return edDbLogin_; }
    QLineEdit* EdDbPassword() const { return edDbPassword_; }
    QCheckBox* CbIsUsnable() const { return cbIsUsnable_; }
    QCheckBox* CBISPoling() const { return cbIsPoling_; }
    QCheckBox* CBIsTeleworking() const { return cbIsTeleworking_; }
    QGroupBox* GbAdvanced() const { return gbAdvanced_; }
    QPushButton* BtTest() const { return btTest_; }
    QPushButton* BtZapisz() const { return btZapisz_; }
    QPushButton* BtPorzuc() const { return btPorzuc_; }

    // Whether a row (the edit of that control) is offered for the chosen
    // type and provider.
    bool RowShown(QWidget* control) const;

    // Saves and closes; refused with a message while no provider is chosen.
    void Zapisz();
    // Connects with the entered values and tells how it went; true on success.
    bool TestConnection();
    void ApplyLanguage();

private:
    void TestStep() { TestConnection(); }
    void FillControls();
    // The controls into a copy of the settings; false (after a message)
    // while no provider is chosen.
    bool TakeControls(TOrbAplDB& into);
    void UpdateRows();
    bool English() const;

    TOrbAplDB db_;
    ui::Prompter& prompter_;
    TOrbAplMain* apl_;
    std::shared_ptr<reg::Registry> registry_;
    QGroupBox* gbTypBazy_;
    QGroupBox* gbProvider_;
    QGroupBox* gbBaza_;
    QGroupBox* gbUser_;
    QGroupBox* gbAdvanced_;
    QFormLayout* bazaForm_;
    QFormLayout* userForm_;
    QButtonGroup* rgTypBazy_;
    QButtonGroup* rgProvider_;
    QLabel* lbDbFileName_;
    QLabel* lbDbSerwer_;
    QLabel* lbDbFolderNet_;
    QLabel* lbDbPort_;
    QLabel* lbDbLogin_;
    QLabel* lbDbPassword_;
    QLineEdit* edDbFileName_;
    QLineEdit* edDbSerwer_;
    QLineEdit* edDbFolderNet_;
    QSpinBox* edDbPort_;
    QCheckBox* cbWinAuth_;
    QLineEdit* edDbLogin_;
    QLineEdit* edDbPassword_;
    QCheckBox* cbIsUsnable_;
    QCheckBox* cbIsPoling_;
    QCheckBox* cbIsTeleworking_;
    QPushButton* btTest_;
    QPushButton* btZapisz_;
    QPushButton* btPorzuc_;
};

// Opens the dialog on the settings key; true when the user saved.
bool ConfigureDatabase(const QString& aplReg, std::shared_ptr<reg::Registry> registry, ui::Prompter& prompter,
                       TOrbAplMain* apl = nullptr, QWidget* parent = nullptr);

}  // namespace vantora
