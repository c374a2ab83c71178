/*
 * Builds the user record editors on top of TFOrbEd. A base class stacks group boxes of data-bound
 * controls in one column and keeps the password and the mail password in unbound edits. A level
 * combo box binds an integer column through a field link. Open deciphers the stored mail password
 * into its edit. The save hooks run BeforeSave, which checks the enciphered length, asks before
 * hashing a typed password and writes the mail password only when it changed. Subclasses build
 * their groups and then call FollowLanguage. RunUserEditor opens an editor, refuses a missing row
 * and runs it modally.
 */
#include "EdDsSysUser.h"

#include "AdminTexts.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplPasswd.h"
#include "framework/OrbTaskDialog.h"
#include "framework/ui/InterfaceLanguage.h"
#include "framework/ui/UserDataChanged.h"
#include "platform/data/DataError.h"
#include "widgets/Localizer.h"

#include <algorithm>
#include <iterator>

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vantora {

using data::DataSet;

namespace {
// Levels always offered by the combo; LevelCaption has fixed English captions for these six.
const int kLevels[] = {0, 1, 11, 20, 90, 100};
}

// --- level choice ---------------------------------------------------------------

TOrbDBLevelComboBox::TOrbDBLevelComboBox(QWidget* parent) : QComboBox(parent) {
    // Filled before any binding so the list exists; nothing is selected yet.
    Fill(admin::CaptionsEnglish(), -1);
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) {
        // A null or invalid field value means no level and clears the selection (-1).
        const int level = value.isValid() && !value.isNull() ? value.toInt() : -1;
        // A stored level outside kLevels, such as 50, is added as an item so it can be shown.
        if (level >= 0 && findData(level) < 0) Fill(admin::CaptionsEnglish(), level);
        // Signals are blocked while the selection follows the field, so the change is not reported
        // as the user's choice.
        const QSignalBlocker quiet(this);
        setCurrentIndex(level < 0 ? -1 : findData(level));
    });
    // Only a user's pick (activated) writes back to the field, as the item's level.
    connect(this, &QComboBox::activated, this, [this](int index) { link_->Write(itemData(index)); });
}

int TOrbDBLevelComboBox::Level() const {
    return currentIndex() < 0 ? -1 : currentData().toInt();
}

void TOrbDBLevelComboBox::Fill(bool english, int extra) {
    // The shown level is read before clear() so it survives the refill. Example: with 50 shown,
    // Retranslate refills 0, 1, 11, 20, 50, 90, 100 and selects 50 again.
    const int current = Level();
    const QSignalBlocker quiet(this);
    clear();
    QList<int> levels(std::begin(kLevels), std::end(kLevels));
    if (extra >= 0 && !levels.contains(extra)) levels.append(extra);
    if (current >= 0 && !levels.contains(current)) levels.append(current);
    std::sort(levels.begin(), levels.end());
    for (int level : levels) addItem(admin::LevelCaption(level, english), level);
    setCurrentIndex(current < 0 ? -1 : findData(current));
}

void TOrbDBLevelComboBox::Retranslate(bool english) {
    Fill(english, -1);
}

// --- the editors' common part ------------------------------------------------------

TFEd_DsSysUserBase::TFEd_DsSysUserBase(DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent)
    : TFOrbEd(prompter, parent), prompter_(prompter), apl_(apl) {
    OrbMain = &apl;
    SetDataSource(&users);
    // Content gets the one column layout, which AddGroup later casts back to.
    auto* column = new QVBoxLayout(Content());
    column->setContentsMargins(10, 10, 10, 4);
    // The hooks call the virtual BeforeSave and AfterSave, so subclass overrides run when the
    // generic editor saves.
    OnBeforeSave = [this](TFOrbEd&) { BeforeSave(); };
    OnAfterSave = [this](TFOrbEd&) { AfterSave(); };
}

void TFEd_DsSysUserBase::Open(int mode, const QVariant& keyValue, const QString& keyColumnName) {
    OpenEditor(mode, keyValue, keyColumnName);
    // Cleared first so a value from an earlier opening never counts as the value on open. In
    // insert mode it stays empty, so any typed mail password counts as changed.
    emailPasswordOnOpen_.clear();
    DataSet* ds = DataSource();
    // Only an open row in edit mode has a stored mail password to decipher; a null column leaves
    // the edit empty.
    if (mode == ModeEdit && ds && ds->Active()) {
        const data::Field* stored = ds->FindField(QStringLiteral("USEREMAILPASSWORD"));
        if (stored && !stored->isNull()) emailPasswordOnOpen_ = DecryptEmailPassword(stored->asString());
    }
    edEmailPassword_->setText(emailPasswordOnOpen_);
    // The password edit always starts empty: typed text is the only sign that a new password
    // should be saved.
    edPassword_->clear();
    // The field labels are captioned now.
    admin::AlignFormLabels(Content());
}

QGroupBox* TFEd_DsSysUserBase::AddGroup(const char* name, QFormLayout** form) {
    QGroupBox* group = admin::FormGroup(Content(), name, form);
    // Assumes Content's layout is the QVBoxLayout made in the constructor; groups stack in call
    // order.
    static_cast<QVBoxLayout*>(Content()->layout())->addWidget(group);
    return group;
}

TOrbDBTextEdit* TFEd_DsSysUserBase::AddText(QFormLayout* form, const char* field, bool readOnly) {
    const QString name = QString::fromLatin1(field);
    auto* edit = new TOrbDBTextEdit(Content());
    edit->setObjectName(QStringLiteral("Ed") + name);
    edit->SetDataBinding(DataSource(), name);
    edit->setReadOnly(readOnly);
    if (readOnly) {
        // Shown on the window's colour: plainly not for typing.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
    }
    auto* label = new QLabel(Content());
    // The buddy ties the label to the bound control, unlike RowLabel's labels, whose text the
    // window sets itself.
    label->setBuddy(edit);
    form->addRow(label, edit);
    // controls_ is keyed by column name for Control; adding a column twice keeps the later
    // control.
    controls_.insert(name, edit);
    return edit;
}

TOrbDBSpinEdit* TFEd_DsSysUserBase::AddSpin(QFormLayout* form, const char* field) {
    const QString name = QString::fromLatin1(field);
    auto* spin = new TOrbDBSpinEdit(Content());
    spin->setObjectName(QStringLiteral("Ed") + name);
    // The range is set before binding, because QSpinBox's default maximum of 99 would clamp a port
    // such as 587.
    spin->setRange(0, 65535);
    spin->SetDataBinding(DataSource(), name);
    auto* label = new QLabel(Content());
    label->setBuddy(spin);
    form->addRow(label, spin);
    controls_.insert(name, spin);
    return spin;
}

TOrbDBCheckBox* TFEd_DsSysUserBase::AddCheck(QFormLayout* form, const char* field) {
    const QString name = QString::fromLatin1(field);
    auto* box = new TOrbDBCheckBox(Content());
    box->setObjectName(QStringLiteral("Cb") + name);
    box->SetDataBinding(DataSource(), name);
    // The check box spans the row with no label item, so AlignFormLabels leaves it out.
    form->addRow(box);
    controls_.insert(name, box);
    return box;
}

void TFEd_DsSysUserBase::AddPasswordRow(QFormLayout* form) {
    lbPassword_ = admin::RowLabel(Content(), "LbHaslo");
    // Not bound to USERPASSWD: the text reaches the column only as a hash, through BeforeSave.
    edPassword_ = new QLineEdit(Content());
    edPassword_->setObjectName(QStringLiteral("EdHaslo"));
    edPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(lbPassword_, edPassword_);
}

void TFEd_DsSysUserBase::AddEmailGroup() {
    QFormLayout* form = nullptr;
    emailGroup_ = AddGroup("GbEmail", &form);
    AddText(form, "USEREMAILADRESS");
    AddText(form, "USEREMAILLOGIN");
    lbEmailPassword_ = admin::RowLabel(Content(), "LbEmailHaslo");
    // Unbound like the password edit: Open fills it deciphered and BeforeSave writes it
    // enciphered.
    edEmailPassword_ = new QLineEdit(Content());
    edEmailPassword_->setObjectName(QStringLiteral("EdEmailHaslo"));
    edEmailPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(lbEmailPassword_, edEmailPassword_);
    AddText(form, "USEREMAILSERVERSMTP");
    AddSpin(form, "USEREMAILPORTSMTP");
}

void TFEd_DsSysUserBase::ApplyLanguage() {
    const bool english = admin::CaptionsEnglish();
    // The null checks cover editors that did not add the mail group or the password row.
    if (emailGroup_)
        emailGroup_->setTitle(english ? QStringLiteral("E-mail account for sending reports")
                                      : QStringLiteral("Informacje o adresie poczty elektronicznej dla wysyłania raportów"));
    if (lbPassword_) lbPassword_->setText(english ? QStringLiteral("Password") : QStringLiteral("Hasło"));
    if (lbEmailPassword_) lbEmailPassword_->setText(english ? QStringLiteral("Password") : QStringLiteral("Hasło"));
    // The subclass captions are set before alignment, because alignment measures the new text.
    LanguageApplied(english);
    admin::AlignFormLabels(Content());
}

void TFEd_DsSysUserBase::FollowLanguage() {
    ApplyLanguage();
    // On each language change, Retranslate redoes the generic editor's captions before this
    // editor's own.
    widgets::Localizer::instance().Register(this, [this] {
        Retranslate();
        ApplyLanguage();
    });
}

void TFEd_DsSysUserBase::BeforeSave() {
    DataSet* ds = DataSource();
    if (!ds || !ds->Active()) return;
    // A row in Browse is put into Edit so the columns below can be set.
    if (ds->state() == DataSet::State::Browse) ds->Edit();
    const bool english = MessagesEnglish(&apl_);
    // The mail password first: a stored form the column cannot hold would
    // be cut and could never be read back.
    const QString mailPassword = edEmailPassword_->text();
    const bool mailChanged = mailPassword != emailPasswordOnOpen_;
    // An unchanged mail password is not enciphered again, and its column is left as it was.
    const QString mailStored = mailChanged ? EncryptEmailPassword(mailPassword) : QString();
    data::Field* mailColumn = ds->FieldByName(QStringLiteral("USEREMAILPASSWORD"));
    const int width = mailColumn->def().size;
    // This check comes before the password question and before any column is set, so a refused
    // mail password changes nothing in the row.
    if (mailChanged && width > 0 && mailStored.size() > width) {
        int longest = 0;  // the stored form of n characters takes 4 * ceil(8 * (2n / 8 + 1) / 3) characters
        while (4 * ((8 * ((2 * (longest + 1)) / 8 + 1) + 2) / 3) <= width) ++longest;
        throw data::DataError(english ? QStringLiteral("The mail password is too long: it may have at most %1 characters.")
                                            .arg(longest)
                                      : QStringLiteral("Hasło poczty jest za długie: może mieć najwyżej %1 znaków.")
                                            .arg(longest));
    }
    const QString password = edPassword_->text();
    // An empty password edit leaves USERPASSWD untouched.
    if (!password.isEmpty()) {
        TOrbTaskDialog ask;
        ask.Title = english ? QStringLiteral("User data change - password change")
                            : QStringLiteral("Zmiana danych użytkownika - zmiana hasła");
        ask.Text = english ? QStringLiteral("A new password has been entered. Save it in the database?")
                           : QStringLiteral("Wpisane zostało nowe hasło. Zapisać je do bazy ?");
        ask.ExpandedText = PasswordNote().Text(english);
        ask.CommonButtons = ui::BtnYes | ui::BtnNo;
        ask.DefaultButton = ui::BtnYes;
        ask.MainIcon = ui::MsgType::Confirmation;
        ask.OldDlgType = ui::MsgType::Confirmation;
        ask.OldDlgButtons = ui::BtnYes | ui::BtnNo;
        ask.Run(prompter_);
        // Only Yes stores the hash. Any other answer keeps the old password, and the save goes on.
        if (ask.ModalResult() == ui::BtnYes)
            ds->FieldByName(QStringLiteral("USERPASSWD"))->setValue(PasswordHash(password));
    }
    // Set last, after every check has passed.
    if (mailChanged) mailColumn->setValue(mailStored);
}

void TFEd_DsSysUserBase::AfterSave() {}

bool TFEd_DsSysUserBase::Saved() const {
    const DataSet* ds = DataSource();
    // A successful post puts the data set back in Browse; any other state counts as not saved.
    return ds && ds->Active() && ds->state() == DataSet::State::Browse;
}

// --- "Moje dane" --------------------------------------------------------------------

TFEd_DsSysUser::TFEd_DsSysUser(DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent)
    : TFEd_DsSysUserBase(users, apl, prompter, parent) {
    setObjectName(QStringLiteral("FEd_DsSysUser"));
    QFormLayout* form = nullptr;
    gbBasic_ = AddGroup("GbDanePodstawowe", &form);
    // The names, company and login are read-only here; only the password, contact and mail account
    // can change.
    AddText(form, "USERLNAME", true);
    AddText(form, "USERFNAME", true);
    AddText(form, "USERCOMPANYNAME", true);
    gbAuth_ = AddGroup("GbAutoryzacja", &form);
    AddText(form, "USERLOGIN", true);
    AddPasswordRow(form);
    gbContact_ = AddGroup("GbKontakt", &form);
    AddText(form, "USERPHONE");
    AddText(form, "USERPHONEMOBILE");
    AddEmailGroup();
    // The width is fixed at 520, and the height comes from the built content.
    resize(520, sizeHint().height());
    // Called last, so LanguageApplied finds gbBasic_, gbAuth_ and gbContact_ already set.
    FollowLanguage();
}

BiText TFEd_DsSysUser::PasswordNote() const {
    return BiText(QStringLiteral("Jeżeli zapiszesz nowe hasło w bazie, będzie ono wymagane do kolejnego Twojego "
                                 "logowania do programu."),
                  QStringLiteral("If you save the new password in the database, you will need it the next time "
                                 "you log in to the program."));
}

void TFEd_DsSysUser::LanguageApplied(bool english) {
    setWindowTitle(english ? QStringLiteral("My data") : QStringLiteral("Moje dane"));
    gbBasic_->setTitle(english ? QStringLiteral("Basic data") : QStringLiteral("Dane podstawowe"));
    gbAuth_->setTitle(english ? QStringLiteral("Authorization data") : QStringLiteral("Dane do autoryzacji"));
    gbContact_->setTitle(english ? QStringLiteral("Contact") : QStringLiteral("Kontakt"));
}

void TFEd_DsSysUser::AfterSave() {
    // The main window shows the user again and sets up its reports anew.
    if (Saved()) PostUserDataChanged(parentWidget(), this);
}

QVariant admin::RunUserEditor(TFEd_DsSysUserBase& editor, ui::Prompter& prompter, int mode, const QString& keyName,
                              const QVariant& keyValue) {
    // Open loads the row before the check below reads the data set's state.
    editor.Open(mode, keyValue, keyName);
    DataSet* ds = editor.DataSource();
    // Checked right after Open and before the form is shown, so a missing row never reaches the
    // user as an empty form.
    if (mode == TFOrbEd::ModeEdit && ds && ds->state() == DataSet::State::Insert) {
        // The row is gone: editing it must not make a new user.
        const bool english = MessagesEnglish(editor.OrbMain);
        prompter.show(ui::MsgType::Warning,
                      english ? QStringLiteral("The user's data were not found in the database.")
                              : QStringLiteral("Nie znaleziono danych użytkownika w bazie."),
                      ui::BtnOk);
        return {};
    }
    if (prompter.execForm(editor) != QDialog::Accepted) return {};
    // EditedKey is read only after an accepted form; Cancel and a missing row both give an invalid
    // variant.
    return editor.EditedKey();
}

QVariant EditUser(DataSet& users, TOrbAplMain& apl, ui::Prompter& prompter, int mode, const QString& keyName,
                  const QVariant& keyValue, QWidget* parent) {
    // The editor lives on the stack only for the modal run.
    TFEd_DsSysUser editor(users, apl, prompter, parent);
    return admin::RunUserEditor(editor, prompter, mode, keyName, keyValue);
}

}  // namespace vantora
