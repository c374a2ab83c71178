#pragma once

// The configurator's window: one command-link button per command over the
// logic of CadConfig, and a close button.

#include "config/CadConfig.h"

#include <QDialog>

class QCommandLinkButton;
class QPushButton;

namespace vantora::ui {
class Prompter;
}

namespace vantora {

class TFMain : public QDialog {
    Q_OBJECT
public:
    // config: already started (CadConfig::Start).
    TFMain(CadConfig& config, ui::Prompter& prompter, QWidget* parent = nullptr);

    QCommandLinkButton* Button1 = nullptr;  // AcRejestrujX64
    QCommandLinkButton* Button2 = nullptr;  // AcRejestrujX86
    QCommandLinkButton* Button3 = nullptr;  // AcDBConfig, hidden
    QPushButton* BtPorzuc = nullptr;

    void AcRejestrujX64Execute();
    void AcRejestrujX86Execute();
    void AcDBConfigExecute();

private:
    void ApplyLanguage();
    void Show(const CadConfigResult& result);

    CadConfig& config_;
    ui::Prompter& prompter_;
};

}  // namespace vantora
