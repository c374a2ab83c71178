/*
 * Builds a dialog of line edits and a port spin box whose values are application settings, not a
 * database row. AddEdit creates each edit and its label and keeps them in hashes keyed by the
 * lower-case setting name. That name also comes back from each edit's object name minus its "Ed"
 * prefix. Load fills the edits from the settings and deciphers the mail password. Zapisz writes
 * them back, saves the user profile, notifies the parent and accepts. Captions come from kCaptions
 * and follow the localizer.
 */
#include "EdDsSysUserReg.h"

#include "AdminTexts.h"
#include "DialogButtons.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplPasswd.h"
#include "framework/ui/InterfaceLanguage.h"
#include "framework/ui/UserDataChanged.h"
#include "widgets/Localizer.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantora {

namespace {

// Label captions of one setting; setting matches the name given to AddEdit.
struct Caption {
    const char* setting;
    const char* polish;
    const char* english;
};

const Caption kCaptions[] = {
    {"UserLName", "Nazwisko", "Last name"},
    {"UserFName", "Imię", "First name"},
    {"UserCompanyName", "Nazwa firmy", "Company name"},
    {"UserPhone", "Telefon kontaktowy", "Contact phone"},
    {"UserPhoneMobile", "Telefon komórkowy", "Mobile phone"},
    {"UserEMailAdress", "Adres", "Address"},
    {"UserEMailLogin", "Login", "Login"},
    {"UserEMailServerSMTP", "Serwer SMTP", "SMTP server"},
    {"UserEMailPassword", "Hasło", "Password"},
};

// The one setting stored enciphered; it is compared with object-name suffixes in exact case.
const QString kPassword = QStringLiteral("UserEMailPassword");

}  // namespace

TFEd_DsSysUserReg::TFEd_DsSysUserReg(TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), apl_(apl), prompter_(prompter) {
    setObjectName(QStringLiteral("FEd_DsSysUserReg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QVBoxLayout(this);
    auto* person = new QWidget(this);
    auto* personForm = new QFormLayout(person);
    personForm->setContentsMargins(0, 0, 0, 0);
    personForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const char* setting : {"UserLName", "UserFName", "UserCompanyName", "UserPhone", "UserPhoneMobile"}) {
        QLineEdit* edit = AddEdit(person, setting);
        // The object name is "Ed" plus the setting; mid(2) drops the prefix and toLower matches
        // the keys of labels_, so EdUserPhone gives userphone.
        personForm->addRow(labels_.value(edit->objectName().mid(2).toLower()), edit);
    }
    root->addWidget(person);

    QFormLayout* mail = nullptr;
    gbEmail_ = admin::FormGroup(this, "GbEmail", &mail);
    for (const char* setting : {"UserEMailAdress", "UserEMailLogin", "UserEMailServerSMTP"}) {
        QLineEdit* edit = AddEdit(gbEmail_, setting);
        mail->addRow(labels_.value(QString::fromLatin1(setting).toLower()), edit);
    }
    lbPort_ = new QLabel(gbEmail_);
    edPort_ = new QSpinBox(gbEmail_);
    edPort_->setObjectName(QStringLiteral("EdUserEMailPortSMTP"));
    // The range is set explicitly, because QSpinBox's default maximum of 99 would clamp ports such
    // as 465.
    edPort_->setRange(0, 65535);
    lbPort_->setBuddy(edPort_);
    mail->addRow(lbPort_, edPort_);
    QLineEdit* password = AddEdit(gbEmail_, "UserEMailPassword");
    password->setEchoMode(QLineEdit::Password);
    mail->addRow(labels_.value(kPassword.toLower()), password);
    root->addWidget(gbEmail_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const SaveButtons save = AddSaveButtons(*this, *buttons);
    btZapisz_ = save.zapisz;
    btPorzuc_ = save.porzuc;
    root->addLayout(buttons);
    connect(btZapisz_, &QPushButton::clicked, this, [this] {
        // If Zapisz throws, for instance while enciphering, accept() is never reached, so the
        // dialog stays open and shows the error.
        try {
            Zapisz();
        } catch (const std::exception& e) {
            // A button's click: nothing may reach the event loop.
            prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()), ui::BtnOk);
        }
    });
    connect(btPorzuc_, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, sizeHint().height());
    FollowInterfaceLanguage();
    ApplyLanguage();
    // Later language changes re-caption the dialog; ApplyLanguage above captions it now.
    widgets::Localizer::instance().Register(this, [this] { ApplyLanguage(); });
}

QLineEdit* TFEd_DsSysUserReg::AddEdit(QWidget* group, const char* setting) {
    const QString name = QString::fromLatin1(setting);
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QStringLiteral("Ed") + name);
    auto* label = new QLabel(group);
    label->setBuddy(edit);
    // Keys are lower-case, so Edit finds a setting whatever the case of its name.
    edits_.insert(name.toLower(), edit);
    labels_.insert(name.toLower(), label);
    return edit;
}

void TFEd_DsSysUserReg::ApplyLanguage() {
    const bool english = admin::CaptionsEnglish();
    setWindowTitle(english ? QStringLiteral("Program user's data") : QStringLiteral("Dane użytkownika programu"));
    // Each of the nine labels made by AddEdit has a row in kCaptions.
    for (const Caption& c : kCaptions)
        labels_.value(QString::fromLatin1(c.setting).toLower())
            ->setText(QString::fromUtf8(english ? c.english : c.polish));
    lbPort_->setText(english ? QStringLiteral("SMTP server port") : QStringLiteral("Port serwera SMTP"));
    gbEmail_->setTitle(english ? QStringLiteral("E-mail account for sending reports")
                               : QStringLiteral("Informacje o adresie poczty elektronicznej dla wysyłania raportów"));
    btZapisz_->setText(english ? QStringLiteral("Save") : QStringLiteral("Zapisz"));
    btPorzuc_->setText(english ? QStringLiteral("Cancel") : QStringLiteral("Porzuć"));
    // Aligned after the captions change, because the widths follow the text.
    admin::AlignFormLabels(this);
}

void TFEd_DsSysUserReg::Load() {
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) {
        // The setting name is the object name without its "Ed" prefix. Hash order does not matter,
        // because each setting is read on its own.
        const QString setting = it.value()->objectName().mid(2);
        const QString value = apl_.GetStr(setting);
        it.value()->setText(setting == kPassword ? DecryptEmailPassword(value) : value);
    }
    edPort_->setValue(apl_.GetInt(QStringLiteral("UserEMailPortSMTP")));
}

void TFEd_DsSysUserReg::Zapisz() {
    // Enciphered first: a missing key leaves the settings as they were.
    const QString password = EncryptEmailPassword(Edit(kPassword)->text());
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) {
        const QString setting = it.value()->objectName().mid(2);
        // The mail password is skipped here and written below in its enciphered form.
        if (setting != kPassword) apl_.SetValue(setting, it.value()->text());
    }
    apl_.SetValue(kPassword, password);
    apl_.SetValue(QStringLiteral("UserEMailPortSMTP"), edPort_->value());
    // The settings are set first, then the user profile is saved, then the parent window is told,
    // and only then does the dialog close with OK.
    apl_.SaveUserProfile();
    PostUserDataChanged(parentWidget(), this);
    accept();
}

bool ShowUserProfile(TOrbAplMain& apl, ui::Prompter& prompter, QWidget* parent) {
    TFEd_DsSysUserReg form(apl, prompter, parent);
    // Load runs before the modal run so the form opens filled.
    form.Load();
    return prompter.execForm(form) == QDialog::Accepted;
}

}  // namespace vantora
