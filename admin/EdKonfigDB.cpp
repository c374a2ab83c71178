/*
 * An administrator dialog over one TOrbAplDB. The constructor builds radio groups for the database
 * level (ids 1–3) and the provider (ids 1–6), edits for file, folder, server, port and
 * credentials, and advanced check boxes; it then loads db_ from the key and fills the controls.
 * Each newly checked level or provider runs UpdateRows, which asks RowShown which rows fit the
 * pair and refits the window height. Zapisz and TestConnection both copy the controls into a copy
 * of db_ through TakeControls. Zapisz saves that copy and closes; TestConnection feeds it to the
 * start-up's connection set-up and tries one connect and disconnect.
 */
#include "EdKonfigDB.h"

#include "AdminTexts.h"
#include "DialogButtons.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplMainDBUniDAC.h"
#include "framework/ui/InterfaceLanguage.h"
#include "platform/dbconn/UniConnection.h"
#include "widgets/Localizer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTimer>
#include <QVBoxLayout>

namespace vantora {

namespace {

// These values equal the provider button ids and the stored DbPRoviderTyp. kProvidersPl/En are
// indexed by value minus one, so their order must match.
enum Provider { Firebird = 1, MsSql = 2, MySql = 3, Access = 4, SQLite = 5, PostgreSQL = 6 };

// The captions of level ids 1–3, read at index id−1 by ApplyLanguage.
const char* const kLevelsPl[] = {"Baza lokalna dla jednego użytkownika", "Baza lokalna dla wielu uzytkowników komputera",
                                 "Baza sieciowa"};
const char* const kLevelsEn[] = {"Local database for one user", "Local database for all users of the computer",
                                 "Network database"};
const char* const kProvidersPl[] = {"Firebird", "MS SQL", "MySQL", "Access", "SQLLite", "PostgreSQL"};
const char* const kProvidersEn[] = {"Firebird", "MS SQL", "MySQL", "Access", "SQLite", "PostgreSQL"};

// The object name lets code and tests find the control. Every name passed here is plain ASCII, so
// Latin-1 conversion keeps it as written.
QCheckBox* Check(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

// The default asks Qt whether the driver plugin can be loaded. TestConnection calls whatever
// function is held here when the test runs.
std::function<bool(const QString&)> TFEd_KonfigDB::DriverAvailable = [](const QString& driver) {
    return QSqlDatabase::isDriverAvailable(driver);
};

// Only the five driver names listed map to a package. Any other name gives an empty QString, and
// TestConnection's message then names no package.
QString TFEd_KonfigDB::DebianPackageFor(const QString& driver) {
    if (driver == QLatin1String("QIBASE")) return QStringLiteral("libqt6sql6-ibase");
    if (driver == QLatin1String("QMYSQL")) return QStringLiteral("libqt6sql6-mysql");
    if (driver == QLatin1String("QPSQL")) return QStringLiteral("libqt6sql6-psql");
    if (driver == QLatin1String("QODBC")) return QStringLiteral("libqt6sql6-odbc");
    if (driver == QLatin1String("QSQLITE")) return QStringLiteral("libqt6sql6-sqlite");
    return {};
}

// Members initialise in declaration order and db_ is declared before registry_. So db_ copies the
// registry pointer before registry_ moves the parameter away.
TFEd_KonfigDB::TFEd_KonfigDB(const QString& aplReg, std::shared_ptr<reg::Registry> registry, ui::Prompter& prompter,
                             TOrbAplMain* apl, QWidget* parent)
    : QDialog(parent), db_(registry), prompter_(prompter), apl_(apl), registry_(std::move(registry)) {
    setObjectName(QStringLiteral("FEd_KonfigDB"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QVBoxLayout(this);

    gbTypBazy_ = new QGroupBox(this);
    gbTypBazy_->setObjectName(QStringLiteral("RgTypBazy"));
    auto* types = new QVBoxLayout(gbTypBazy_);
    rgTypBazy_ = new QButtonGroup(this);
    // Button ids equal the stored DbLevel values, so checkedId() and button(value) convert
    // directly. checkedId() gives -1 while none is checked.
    for (int value = 1; value <= 3; ++value) {
        auto* button = new QRadioButton(gbTypBazy_);
        rgTypBazy_->addButton(button, value);
        types->addWidget(button);
    }
    root->addWidget(gbTypBazy_);

    // Two columns, filled top to bottom.
    gbProvider_ = new QGroupBox(this);
    gbProvider_->setObjectName(QStringLiteral("RgProvider"));
    auto* providers = new QGridLayout(gbProvider_);
    rgProvider_ = new QButtonGroup(this);
    for (int value = 1; value <= 6; ++value) {
        auto* button = new QRadioButton(gbProvider_);
        rgProvider_->addButton(button, value);
        // Example: id 4 lands at row (4−1)%3 = 0, column (4−1)/3 = 1, so ids 1–3 fill the left
        // column and 4–6 the right.
        providers->addWidget(button, (value - 1) % 3, (value - 1) / 3);
    }
    root->addWidget(gbProvider_);

    gbBaza_ = admin::FormGroup(this, "GbBaza", &bazaForm_);
    lbDbFileName_ = new QLabel(gbBaza_);
    edDbFileName_ = Edit(gbBaza_, "EdDbFileName");
    lbDbFolderNet_ = new QLabel(gbBaza_);
    edDbFolderNet_ = Edit(gbBaza_, "EdDbFolderNet");
    lbDbSerwer_ = new QLabel(gbBaza_);
    edDbSerwer_ = Edit(gbBaza_, "EdDbSerwer");
    lbDbPort_ = new QLabel(gbBaza_);
    edDbPort_ = new QSpinBox(gbBaza_);
    edDbPort_->setObjectName(QStringLiteral("EdDbPort"));
    // The range holds every TCP port number, so a saved DbSerwerPort is always within 0–65535.
    edDbPort_->setRange(0, 65535);
    bazaForm_->addRow(lbDbFileName_, edDbFileName_);
    bazaForm_->addRow(lbDbFolderNet_, edDbFolderNet_);
    bazaForm_->addRow(lbDbSerwer_, edDbSerwer_);
    bazaForm_->addRow(lbDbPort_, edDbPort_);
    root->addWidget(gbBaza_);

    gbUser_ = admin::FormGroup(this, "GbUzytkownik", &userForm_);
    cbWinAuth_ = Check(gbUser_, "CbWinAuth");
    lbDbLogin_ = new QLabel(gbUser_);
    edDbLogin_ = Edit(gbUser_, "EdDbLogin");
    lbDbPassword_ = new QLabel(gbUser_);
    edDbPassword_ = Edit(gbUser_, "EdDbPassword");
    edDbPassword_->setEchoMode(QLineEdit::Password);
    // A one-argument row lets the check box span the form without a label.
    userForm_->addRow(cbWinAuth_);
    userForm_->addRow(lbDbLogin_, edDbLogin_);
    userForm_->addRow(lbDbPassword_, edDbPassword_);
    root->addWidget(gbUser_);

    gbAdvanced_ = new QGroupBox(this);
    gbAdvanced_->setObjectName(QStringLiteral("GbZaawansowane"));
    auto* advanced = new QVBoxLayout(gbAdvanced_);
    cbIsUsnable_ = Check(gbAdvanced_, "CbIsUsnable");
    cbIsPoling_ = Check(gbAdvanced_, "CBISPoling");
    cbIsTeleworking_ = Check(gbAdvanced_, "CBIsTeleworking");
    for (QCheckBox* box : {cbIsUsnable_, cbIsPoling_, cbIsTeleworking_}) advanced->addWidget(box);
    root->addWidget(gbAdvanced_);
    lbDbFileName_->setBuddy(edDbFileName_);
    lbDbFolderNet_->setBuddy(edDbFolderNet_);
    lbDbSerwer_->setBuddy(edDbSerwer_);
    lbDbPort_->setBuddy(edDbPort_);
    lbDbLogin_->setBuddy(edDbLogin_);
    lbDbPassword_->setBuddy(edDbPassword_);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    btTest_ = new QPushButton(this);
    btTest_->setObjectName(QStringLiteral("BtTest"));
    // With autoDefault off, the test button does not become the default when it has focus, so
    // Enter does not start a connection test.
    btTest_->setAutoDefault(false);
    btTest_->setMinimumWidth(96);
    buttons->addWidget(btTest_);
    buttons->addStretch(1);
    const SaveButtons save = AddSaveButtons(*this, *buttons);
    btZapisz_ = save.zapisz;
    btPorzuc_ = save.porzuc;
    root->addLayout(buttons);

    // idToggled fires twice per change: once for the old button going off and once for the new one
    // going on. Reacting only to "on" runs UpdateRows once per change.
    connect(rgTypBazy_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) UpdateRows();
    });
    connect(rgProvider_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) UpdateRows();
    });
    // Buttons' clicks: nothing may reach the event loop.
    const auto guarded = [this](void (TFEd_KonfigDB::*step)()) {
        return [this, step] {
            try {
                (this->*step)();
            } catch (const std::exception& e) {
                prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()), ui::BtnOk);
            }
        };
    };
    connect(btZapisz_, &QPushButton::clicked, this, guarded(&TFEd_KonfigDB::Zapisz));
    connect(btTest_, &QPushButton::clicked, this, guarded(&TFEd_KonfigDB::TestStep));
    // Porzuć rejects at once, leaving db_ as loaded.
    connect(btPorzuc_, &QPushButton::clicked, this, &QDialog::reject);

    // This ApplyLanguage runs UpdateRows while no radio is checked, so the rows are first judged
    // with level and provider -1. FillControls below checks the stored values and judges them
    // again.
    FollowInterfaceLanguage();
    ApplyLanguage();
    widgets::Localizer::instance().Register(this, [this] { ApplyLanguage(); });

    // AplReg is set before Load so that the load works on the key passed in.
    db_.AplReg = aplReg;
    db_.Load();
    FillControls();
    // The width is 520, and the height comes from the rows FillControls left visible.
    resize(520, sizeHint().height());
}

TFEd_KonfigDB::~TFEd_KonfigDB() = default;

// Messages follow the program's message language through apl_, apart from the captions set in
// ApplyLanguage.
bool TFEd_KonfigDB::English() const {
    return MessagesEnglish(apl_);
}

void TFEd_KonfigDB::ApplyLanguage() {
    const bool english = admin::CaptionsEnglish();
    // t picks one of two UTF-8 literals; fromUtf8 keeps the Polish letters intact.
    const auto t = [english](const char* polish, const char* englishText) {
        return QString::fromUtf8(english ? englishText : polish);
    };
    setWindowTitle(t("Konfiguracja  ustawień bazy danych", "Database settings configuration"));
    gbTypBazy_->setTitle(t("Typ bazy", "Database type"));
    // Ids 1–3 and 1–6 index the caption arrays at id−1.
    for (int value = 1; value <= 3; ++value)
        rgTypBazy_->button(value)->setText(t(kLevelsPl[value - 1], kLevelsEn[value - 1]));
    gbProvider_->setTitle(t("Provider bazy", "Database provider"));
    for (int value = 1; value <= 6; ++value)
        rgProvider_->button(value)->setText(t(kProvidersPl[value - 1], kProvidersEn[value - 1]));
    gbBaza_->setTitle(t("Baza danych", "Database"));
    gbUser_->setTitle(t("Użytkownik bazy danych", "Database user"));
    cbWinAuth_->setText(t("Uwierzytelnianie Windows", "Windows authentication"));
    lbDbLogin_->setText(t("Login", "Login"));
    lbDbPassword_->setText(t("Hasło", "Password"));
    lbDbSerwer_->setText(t("Serwer bazy danych", "Database server"));
    lbDbFolderNet_->setText(t("Sieciowa ścieżka bazy", "Network path of the database"));
    lbDbPort_->setText(t("Port TCP", "TCP port"));
    gbAdvanced_->setTitle(t("Praca sieciowa - ustawienia zaawansowane", "Network work - advanced settings"));
    cbIsUsnable_->setText(t("Niestabilna sieć", "Unstable network"));
    cbIsPoling_->setText(t("Pooling połączenia z bazą", "Connection pooling"));
    cbIsTeleworking_->setText(t("Praca zdalna", "Remote work"));
    btTest_->setText(t("Testuj połączenie", "Test connection"));
    btZapisz_->setText(t("Zapisz", "Save"));
    btPorzuc_->setText(t("Porzuć", "Cancel"));
    // The file-name label depends on the provider as well as the language, so UpdateRows redoes it
    // here.
    UpdateRows();
}

void TFEd_KonfigDB::FillControls() {
    // A value outside the offered items selects none.
    const auto select = [](QButtonGroup* group, int value) {
        // An exclusive QButtonGroup will not let its checked button be unchecked, so exclusivity
        // is switched off for that one step. Example: a stored DbLevel of 0 clears a level that
        // was checked before.
        if (QAbstractButton* b = group->button(value)) {
            b->setChecked(true);
        } else if (QAbstractButton* checked = group->checkedButton()) {
            group->setExclusive(false);
            checked->setChecked(false);
            group->setExclusive(true);
        }
    };
    select(rgTypBazy_, db_.DbLevel);
    select(rgProvider_, db_.DbPRoviderTyp);
    edDbFolderNet_->setText(db_.DbFolderNet);
    edDbFileName_->setText(db_.DbName);
    edDbSerwer_->setText(db_.DbSerwer);
    edDbLogin_->setText(db_.DbLogin);
    edDbPassword_->setText(db_.DbPasswd);
    cbWinAuth_->setChecked(db_.DbWinAuth);
    cbIsUsnable_->setChecked(db_.DbIsUnstableNetwork);
    cbIsPoling_->setChecked(db_.DbIsPooling);
    cbIsTeleworking_->setChecked(db_.DbIsTeleWork);
    edDbPort_->setValue(db_.DbSerwerPort);
    // This runs even when the stored values were already checked and idToggled stayed silent.
    UpdateRows();
}

// With nothing checked both ids are -1, which hides folder and advanced and shows server, port and
// user. Example: Firebird (1) at level 2 is embedded, so folder, server and port are hidden, the
// user group is shown and advanced is hidden. Firebird at level 3 shows all of them. SQLite (5)
// hides server, port and the user group at any level.
bool TFEd_KonfigDB::RowShown(QWidget* control) const {
    const int level = rgTypBazy_->checkedId();
    const int provider = rgProvider_->checkedId();
    // Only a Firebird file on the network has a folder of its own; the
    // embedded engine of a local Firebird file and SQLite have no server.
    const bool embedded = provider == Firebird && level != 3;
    if (control == edDbFolderNet_) return provider == Firebird && level == 3;
    if (control == edDbSerwer_ || control == edDbPort_) return provider != SQLite && !embedded;
    if (control == gbUser_) return provider != SQLite;
    if (control == gbAdvanced_) return level == 3;
    return true;
}

void TFEd_KonfigDB::UpdateRows() {
    const bool english = admin::CaptionsEnglish();
    const int provider = rgProvider_->checkedId();
    // The three client-server providers ask for a database name. Firebird, Access, SQLite or no
    // provider ask for a file name.
    const bool server = provider == MsSql || provider == MySql || provider == PostgreSQL;
    lbDbFileName_->setText(server ? (english ? QStringLiteral("Database name") : QStringLiteral("Nazwa bazy danych"))
                                  : (english ? QStringLiteral("Database file name")
                                             : QStringLiteral("Nazwa pliku bazy danych")));
    // setRowVisible hides the label and the field of a form row together, so the labels need no
    // handling of their own.
    for (QWidget* control : std::initializer_list<QWidget*>{edDbFolderNet_, edDbSerwer_, edDbPort_})
        bazaForm_->setRowVisible(control, RowShown(control));
    gbUser_->setVisible(RowShown(gbUser_));
    gbAdvanced_->setVisible(RowShown(gbAdvanced_));
    admin::AlignFormLabels(this);
    // The window keeps its width and takes the height the shown rows need.
    // (once the layout has taken in the rows shown and hidden).
    if (isVisible())
        QTimer::singleShot(0, this, [this] {
            layout()->activate();
            resize(width(), sizeHint().height());
        });
}

bool TFEd_KonfigDB::TakeControls(TOrbAplDB& into) {
    // Only the provider is required here, since nothing can connect without it. A missing level
    // passes as 0: Zapisz saves it, while TestConnection refuses it itself.
    const int provider = rgProvider_->checkedId();
    if (provider < 1) {
        prompter_.show(ui::MsgType::Error,
                       English() ? QStringLiteral("No database provider is selected.")
                                 : QStringLiteral("Nie wybrano providera bazy danych."),
                       ui::BtnOk);
        return false;
    }
    // Example: no level checked gives checkedId() -1, which is stored as 0.
    into.DbLevel = std::max(0, rgTypBazy_->checkedId());
    into.DbPRoviderTyp = provider;
    into.DbFolderNet = edDbFolderNet_->text();
    into.DbName = edDbFileName_->text();
    into.DbSerwer = edDbSerwer_->text();
    into.DbSerwerPort = edDbPort_->value();
    into.DbIsPooling = cbIsPoling_->isChecked();
    into.DbIsUnstableNetwork = cbIsUsnable_->isChecked();
    into.DbIsTeleWork = cbIsTeleworking_->isChecked();
    into.DbWinAuth = cbWinAuth_->isChecked();
    into.DbLogin = edDbLogin_->text();
    into.DbPasswd = edDbPassword_->text();
    return true;
}

void TFEd_KonfigDB::Zapisz() {
    // Working on a copy means a refused save, or a Save that throws into the guarded handler,
    // leaves db_ as loaded. db_ takes the values only after Save returns.
    TOrbAplDB values = db_;
    if (!TakeControls(values)) return;
    values.Save();
    db_ = values;
    prompter_.show(ui::MsgType::Information,
                   English() ? QStringLiteral("The configuration change will take effect after the program is restarted")
                             : QStringLiteral("Zmiana konfiguracji będzie widoczna po ponownym uruchomieniu programu"),
                   ui::BtnOk);
    accept();
}

// The checks run in this order: provider (inside TakeControls), level, Qt driver, then a real
// connect. Each failure shows a message under the test caption and returns false. db_ is never
// changed here.
bool TFEd_KonfigDB::TestConnection() {
    const bool english = English();
    const QString caption = english ? QStringLiteral("Test connection") : QStringLiteral("Testuj połączenie");
    TOrbAplDB values = db_;
    if (!TakeControls(values)) return false;
    if (values.DbLevel < 1) {
        prompter_.show(ui::MsgType::Warning,
                       english ? QStringLiteral("No database type is selected.")
                               : QStringLiteral("Nie wybrano typu bazy danych."),
                       ui::BtnOk, caption);
        return false;
    }
    // An empty driver name skips the availability check and goes straight to the set-up.
    const QString providerName = TOrbAplMainDBUniDAC::ProviderName(values.DbPRoviderTyp);
    const QString driver = dbconn::UniConnection::DriverFor(providerName);
    if (!driver.isEmpty() && !DriverAvailable(driver)) {
        const QString package = DebianPackageFor(driver);
        prompter_.show(ui::MsgType::Error,
                       english ? QStringLiteral("The Qt SQL driver %1 for %2 is not installed. Install the package %3.")
                                     .arg(driver, providerName, package)
                               : QStringLiteral("Brak sterownika Qt SQL %1 dla bazy %2. Zainstaluj pakiet %3.")
                                     .arg(driver, providerName, package),
                       ui::BtnOk, caption);
        return false;
    }

    // The start-up's own set-up over a copy of the settings that holds the
    // entered values; the password goes to the connection in clear only.
    TOrbAplMain settings = apl_ ? *apl_ : TOrbAplMain(registry_);
    settings.SetValue(QStringLiteral("DbLevel"), values.DbLevel);
    settings.SetValue(QStringLiteral("DbProviderType"), values.DbPRoviderTyp);
    settings.SetValue(QStringLiteral("DbName"), values.DbName);
    settings.SetValue(QStringLiteral("DbSerwer"), values.DbSerwer);
    settings.SetValue(QStringLiteral("DbFolderNet"), values.DbFolderNet);
    settings.SetValue(QStringLiteral("DbLogin"), values.DbLogin);
    // The password is blanked in the settings copy. The typed password is set on the connection
    // after the set-up, and only when it is not empty. With an empty field, the connection keeps
    // whatever password SetupConnection left.
    settings.SetValue(QStringLiteral("DbPassword"), QString());
    settings.SetValue(QStringLiteral("DbWinAuth"), values.DbWinAuth);
    settings.SetValue(QStringLiteral("DbIsPoolin"), values.DbIsPooling);
    settings.SetValue(QStringLiteral("DbIsUnstableNetwork"), values.DbIsUnstableNetwork);
    // The counter gives each test a new connection name, e.g. "…-1" and then "…-2", so a second
    // test in the same run never reuses the first name.
    static int tests = 0;
    dbconn::UniConnection connection(QStringLiteral("vantora-connection-test-%1").arg(++tests));
    TOrbAplMainDBUniDAC setup;
    setup.Connection = &connection;
    setup.OrbMain = &settings;
    setup.Prompter = &prompter_;
    // SetupConnection was given prompter_. A false result shows no further message here.
    if (!setup.SetupConnection()) return false;
    if (!values.DbPasswd.isEmpty()) connection.Password = values.DbPasswd;
    QString failure;
    try {
        // Disconnecting right after the connect leaves no connection open after the test.
        connection.Connect();
        connection.Disconnect();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        // An exception with empty text still counts as a failure, because an empty failure string
        // means success below.
        if (failure.isEmpty()) failure = QStringLiteral("?");
    }
    if (failure.isEmpty()) {
        prompter_.show(ui::MsgType::Information,
                       english ? QStringLiteral("The connection to the database works.")
                               : QStringLiteral("Połączenie z bazą danych działa."),
                       ui::BtnOk, caption);
        return true;
    }
    prompter_.show(ui::MsgType::Error,
                   (english ? QStringLiteral("Cannot connect to the database:\n")
                            : QStringLiteral("Nie udało się połączyć z bazą danych:\n")) +
                       failure,
                   ui::BtnOk, caption);
    return false;
}

bool ConfigureDatabase(const QString& aplReg, std::shared_ptr<reg::Registry> registry, ui::Prompter& prompter,
                       TOrbAplMain* apl, QWidget* parent) {
    // The dialog lives on the stack for the length of execForm and takes over the registry
    // pointer.
    TFEd_KonfigDB dialog(aplReg, std::move(registry), prompter, apl, parent);
    return prompter.execForm(dialog) == QDialog::Accepted;
}

}  // namespace vantora
