#pragma once

// The administrator's editor of one user ("Użytkownik programu"): every
// column of "Moje dane" editable, the login included, and the rights.

#include "admin/EdDsSysUser.h"

namespace vantora {

class TFEd_DsSysUsers : public TFEd_DsSysUserBase {
    Q_OBJECT

public:
    TFEd_DsSysUsers(data::DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent = nullptr);

    TOrbDBLevelComboBox* CbLevel() const { return cbLevel_; }

protected:
    BiText PasswordNote() const override;
    void LanguageApplied(bool english) override;
    // A login another row has already is refused: the login finds users
    // without regard to case, and two rows would make one user unreachable.
    void BeforeSave() override;

private:
    QGroupBox* gbBasic_;
    QGroupBox* gbAuth_;
    QGroupBox* gbContact_;
    QGroupBox* gbRights_;
    QLabel* lbLevel_;
    TOrbDBLevelComboBox* cbLevel_;
};

// Opens the administrator's editor (mode 1 insert, 2 edit); the key of the
// saved row, or an invalid variant on Cancel.
QVariant AdministerUser(data::DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, int mode,
                        const QString& keyName, const QVariant& keyValue, QWidget* parent = nullptr);

}  // namespace vantora
