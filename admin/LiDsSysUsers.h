#pragma once

// The administrator's list of the program's users ("Użytkownicy
// programu"), read only; adding and editing go to TFEd_DsSysUsers.

#include "forms/OrbLi.h"

namespace vantora {

class TFLi_DsSysUsers : public TFOrbLi {
    Q_OBJECT

public:
    // users: the DS_USERS data set (Q_DsUsers).
    TFLi_DsSysUsers(data::DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent = nullptr);

    void ApplyLanguage();

private:
    void OpenUserEditor(int mode);

    data::DataSet& users_;
    TOrbAplMain& apl_;
};

// Shows the list modally with the settings and the report set-up.
void ShowUserList(data::DataSet& users, TOrbAplMain& apl, TOrbReportSetup* reportSetup, ui::Prompter& prompter,
                  QWidget* parent = nullptr);

}  // namespace vantora
