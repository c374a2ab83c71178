#pragma once

#include "platform/registry/Registry.h"

#include <QString>

#include <memory>

namespace vantora {

// The working copy of the database settings that the configuration dialog
// edits; read from and written to the per-user settings key.
class TOrbAplDB {
public:
    explicit TOrbAplDB(std::shared_ptr<reg::Registry> registry = {});

    QString AplReg;
    int DbLevel = 0;
    int DbPRoviderTyp = 0;
    QString DbFolderNet;
    QString DbSerwer;
    QString DbName;
    int DbSerwerPort = 0;
    bool DbIsPooling = false;
    bool DbIsUnstableNetwork = false;
    bool DbIsTeleWork = false;
    bool DbWinAuth = false;
    QString DbLogin;
    QString DbPasswd;  // in clear while the dialog is open

    void Load();
    void Save();

private:
    std::shared_ptr<reg::Registry> registry_;
    QString connectionStr_;
};

}  // namespace vantora
