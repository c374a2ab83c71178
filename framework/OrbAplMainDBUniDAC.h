#pragma once

#include "framework/OrbAplMain.h"
#include "platform/dbconn/UniConnection.h"
#include "platform/ui/Prompter.h"

namespace vantora {

// Turns the database settings of the settings store into the parameters of
// the program's connection, once at start-up, before the connect.
class TOrbAplMainDBUniDAC {
public:
    dbconn::UniConnection* Connection = nullptr;
    TOrbAplMain* OrbMain = nullptr;
    ui::Prompter* Prompter = nullptr;

    // False when either component is missing or no database is configured
    // (after the warning); true otherwise, also after the missing-file message.
    bool SetupConnection();

    // The provider name and options for a DbProviderType; empty for none.
    static QString ProviderName(int providerType);
};

}  // namespace vantora
