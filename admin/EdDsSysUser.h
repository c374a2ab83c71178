#pragma once

// The record editors of a DS_USERS row: "Moje dane" of the logged-in user
// (TFEd_DsSysUser) and, in EdDsSysUsers, the administrator's editor. Both
// keep the password and the mail password out of the columns: a typed
// password is stored as its hash after a question, the mail password
// enciphered and only when it changed.

#include "forms/OrbDBControls.h"
#include "forms/OrbEd.h"
#include "framework/OrbStrings.h"

#include <QComboBox>
#include <QHash>

class QFormLayout;
class QGroupBox;
class QLineEdit;

namespace vantora {

class TOrbAplMain;

// The level choice: the levels of the level table, bound to an integer
// field. A stored level the table does not have is shown as its number.
class TOrbDBLevelComboBox : public QComboBox, public TOrbDBControl {
    Q_OBJECT

public:
    explicit TOrbDBLevelComboBox(QWidget* parent = nullptr);
    void SetDataBinding(data::DataSet* dataSet, const QString& field) { link_->Bind(dataSet, field); }
    data::DataSet* DataSet() const override { return link_->dataSet(); }
    QString DataField() const override { return link_->field(); }
    // The level shown, or -1 with none.
    int Level() const;
    void Retranslate(bool english);

private:
    void Fill(bool english, int extra);
    TOrbFieldLink* link_;
};

// What both user editors are.
class TFEd_DsSysUserBase : public TFOrbEd {
    Q_OBJECT

public:
    TFEd_DsSysUserBase(data::DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent);

    // OpenEditor, then the mail password deciphered into its field.
    void Open(int mode, const QVariant& keyValue, const QString& keyColumnName = QStringLiteral("ID"));

    // The control of a column, null when the editor does not show it.
    QWidget* Control(const QString& field) const { return controls_.value(field); }
    QLineEdit* EdPassword() const { return edPassword_; }
    QLineEdit* EdEmailPassword() const { return edEmailPassword_; }

protected:
    // The second sentence under the password question.
    virtual BiText PasswordNote() const = 0;
    // Captions of the window and its own groups in a language.
    virtual void LanguageApplied(bool english) = 0;
    // Before the row is posted: the password and the mail password into
    // their columns. Throws to keep the record in the window.
    virtual void BeforeSave();
    // After "Zapisz", stored or not (Saved tells).
    virtual void AfterSave();
    bool Saved() const;
    // Captions now and whenever the language changes; the subclass calls it
    // last in its constructor.
    void FollowLanguage();

    ui::Prompter& Prompter() const { return prompter_; }
    TOrbAplMain& Apl() const { return apl_; }

    // Builders of the content: the group boxes in a column.
    QGroupBox* AddGroup(const char* name, QFormLayout** form);
    TOrbDBTextEdit* AddText(QFormLayout* form, const char* field, bool readOnly = false);
    TOrbDBSpinEdit* AddSpin(QFormLayout* form, const char* field);
    TOrbDBCheckBox* AddCheck(QFormLayout* form, const char* field);
    void AddPasswordRow(QFormLayout* form);
    void AddEmailGroup();
    void ApplyLanguage();

private:
    ui::Prompter& prompter_;
    TOrbAplMain& apl_;
    QHash<QString, QWidget*> controls_;
    QGroupBox* emailGroup_ = nullptr;
    QLabel* lbPassword_ = nullptr;
    QLabel* lbEmailPassword_ = nullptr;
    QLineEdit* edPassword_ = nullptr;
    QLineEdit* edEmailPassword_ = nullptr;
    QString emailPasswordOnOpen_;
};

// "Moje dane": the names, company and login read-only; the password,
// contact and mail account editable.
class TFEd_DsSysUser : public TFEd_DsSysUserBase {
    Q_OBJECT

public:
    TFEd_DsSysUser(data::DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent = nullptr);

protected:
    BiText PasswordNote() const override;
    void LanguageApplied(bool english) override;
    void AfterSave() override;

private:
    QGroupBox* gbBasic_;
    QGroupBox* gbAuth_;
    QGroupBox* gbContact_;
};

// Opens "Moje dane" (mode 1 insert, 2 edit) and gives the key of the saved
// row, or an invalid variant on Cancel. An edit whose row is missing does
// not turn into a new row: it is refused with a message.
QVariant EditUser(data::DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, int mode, const QString& keyName,
                  const QVariant& keyValue, QWidget* parent = nullptr);

namespace admin {
// Runs an opened user editor; the key of the saved row or invalid.
QVariant RunUserEditor(TFEd_DsSysUserBase& editor, ui::Prompter& prompter, int mode, const QString& keyName,
                       const QVariant& keyValue);
}  // namespace admin

}  // namespace vantora
