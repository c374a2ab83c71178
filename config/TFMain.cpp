/*
 * Builds the configurator's dialog and routes each command-link button to one CadConfig command.
 * Each handler runs its command and passes the result to Show. Show puts up the message in the
 * language in force, and only when that message is not empty. A reg::RegistryError becomes an
 * error prompt; other exceptions leave the handler. Captions come from CadConfig and are set again
 * each time LocaleService reports a new locale, so config must outlive the dialog.
 */
#include "TFMain.h"

#include "framework/LocaleService.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Prompter.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantora {

TFMain::TFMain(CadConfig& config, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), config_(config), prompter_(prompter) {
    setObjectName(QStringLiteral("FMain"));
    setFixedSize(524, 196);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    // Makes one command-link button with the given object name, adds it to the column and calls
    // the given member on each click; ApplyLanguage supplies the caption later.
    const auto command = [&](const char* name, void (TFMain::*execute)()) {
        auto* button = new QCommandLinkButton(this);
        button->setObjectName(QString::fromLatin1(name));
        // With auto-default off, pressing Enter in the dialog does not start a registry command.
        button->setAutoDefault(false);
        layout->addWidget(button);
        connect(button, &QCommandLinkButton::clicked, this, execute);
        return button;
    };
    Button1 = command("Button1", &TFMain::AcRejestrujX64Execute);
    Button2 = command("Button2", &TFMain::AcRejestrujX86Execute);
    Button3 = command("Button3", &TFMain::AcDBConfigExecute);
    Button3->setVisible(false);  // the database command is for the installer's own use
    layout->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BtPorzuc = new QPushButton(this);
    BtPorzuc->setObjectName(QStringLiteral("BtPorzuc"));
    BtPorzuc->setAutoDefault(false);
    connect(BtPorzuc, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too
    bottom->addWidget(BtPorzuc);
    layout->addLayout(bottom);
    connect(&LocaleService::instance(), &LocaleService::localeChanged, this,
            &TFMain::ApplyLanguage);
    // Sets the captions once here, because localeChanged fires only on later changes.
    ApplyLanguage();
}

void TFMain::ApplyLanguage() {
    Button1->setText(config_.CaptionX64());
    Button2->setText(config_.CaptionX86());
    Button3->setText(config_.CaptionDBConfig());
    BtPorzuc->setText(config_.CaptionClose());
    setWindowTitle(config_.WindowCaption());
}

void TFMain::Show(const CadConfigResult& result) {
    const QString text = result.message.Text(config_.IsEnglish());
    if (text.isEmpty()) return;
    // Shown as information, with a single Yes button to dismiss it.
    prompter_.show(ui::MsgType::Information, text, ui::BtnYes);
}

void TFMain::AcRejestrujX64Execute() {
    try {
        Show(config_.RejestrujX64());
    } catch (const reg::RegistryError& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

void TFMain::AcRejestrujX86Execute() {
    try {
        Show(config_.RejestrujX86());
    } catch (const reg::RegistryError& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

void TFMain::AcDBConfigExecute() {
    try {
        Show(config_.DBConfig());
    } catch (const reg::RegistryError& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

}  // namespace vantora
