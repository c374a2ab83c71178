/*
 * A modal password-change dialog. Two masked edits take the new password twice. "Zapisz" either
 * reports a mismatch and clears both edits, or stores PasswordHash of the text in result_ and
 * accepts. "Porzuć" clears result_ and rejects. Captions come from ApplyLanguage, which runs once
 * in the constructor and again on each Localizer call. AskNewPassword runs the whole round trip
 * and returns Result().
 */
#include "EdHaslo.h"

#include "AdminTexts.h"
#include "DialogButtons.h"
#include "framework/OrbAplPasswd.h"
#include "framework/OrbTaskDialog.h"
#include "framework/ui/InterfaceLanguage.h"
#include "widgets/Localizer.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantora {

TFEd_Haslo::TFEd_Haslo(ui::Prompter& prompter, TOrbAplMain* apl, QWidget* parent)
    : QDialog(parent), prompter_(prompter), apl_(apl) {
    setObjectName(QStringLiteral("FEd_Haslo"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lbHaslo_ = new QLabel(this);
    lbHaslo2_ = new QLabel(this);
    edHaslo_ = new QLineEdit(this);
    edHaslo_->setObjectName(QStringLiteral("EdHaslo"));
    edHaslo2_ = new QLineEdit(this);
    edHaslo2_->setObjectName(QStringLiteral("EdHaslo2"));
    for (QLineEdit* edit : {edHaslo_, edHaslo2_}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(220);
    }
    lbHaslo_->setBuddy(edHaslo_);
    lbHaslo2_->setBuddy(edHaslo2_);
    form->addRow(lbHaslo_, edHaslo_);
    form->addRow(lbHaslo2_, edHaslo2_);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const SaveButtons save = AddSaveButtons(*this, *buttons);
    btZapisz_ = save.zapisz;
    btPorzuc_ = save.porzuc;
    root->addLayout(buttons);
    connect(btZapisz_, &QPushButton::clicked, this, &TFEd_Haslo::Zapisz);
    // Clearing result_ before reject() is what makes Result() empty after Cancel.
    connect(btPorzuc_, &QPushButton::clicked, this, [this] {
        result_.clear();
        reject();
    });
    // ApplyLanguage sets the texts of every label, edit and button built above, so it must come
    // after them.
    FollowInterfaceLanguage();
    ApplyLanguage();
    widgets::Localizer::instance().Register(this, [this] { ApplyLanguage(); });
    // The width is fixed at 380 and the height is taken from the layout. This runs after the
    // captions are set, so the size hint counts the translated texts.
    resize(380, sizeHint().height());
}

void TFEd_Haslo::ApplyLanguage() {
    const bool english = admin::CaptionsEnglish();
    setWindowTitle(english ? QStringLiteral("Change password") : QStringLiteral("Zmiana hasła"));
    lbHaslo_->setText(english ? QStringLiteral("New password") : QStringLiteral("Nowe hasło"));
    lbHaslo2_->setText(english ? QStringLiteral("Repeat password") : QStringLiteral("Powtórz hasło"));
    edHaslo_->setToolTip(english ? QStringLiteral("Enter the new password") : QStringLiteral("Wprowadź nowe hasło"));
    edHaslo2_->setToolTip(english ? QStringLiteral("Enter the new password again")
                                  : QStringLiteral("Wprowadź ponownie nowe hasło"));
    btZapisz_->setText(english ? QStringLiteral("Save") : QStringLiteral("Zapisz"));
    btPorzuc_->setText(english ? QStringLiteral("Cancel") : QStringLiteral("Porzuć"));
}

void TFEd_Haslo::Zapisz() {
    // The comparison is exact, so case and spaces count. Two empty edits are equal and go on to be
    // hashed.
    if (edHaslo_->text() != edHaslo2_->text()) {
        // The message language comes from MessagesEnglish(apl_), not from the caption setting
        // ApplyLanguage reads. apl_ may be null, as the default argument allows.
        const bool english = MessagesEnglish(apl_);
        TOrbTaskDialog message;
        message.Title = english ? QStringLiteral("Change password") : QStringLiteral("Zmiana hasła");
        message.Text = english ? QStringLiteral("The passwords entered differ from each other")
                               : QStringLiteral("Wpisane hasła różnią się od siebie");
        message.CommonButtons = ui::BtnOk;
        message.DefaultButton = ui::BtnOk;
        message.MainIcon = ui::MsgType::Information;
        message.OldDlgType = ui::MsgType::Information;
        message.OldDlgButtons = ui::BtnOk;
        message.Run(prompter_);
        // Both edits are emptied and the first takes focus, so the user retypes both while the
        // dialog stays open.
        edHaslo_->clear();
        edHaslo2_->clear();
        edHaslo_->setFocus();
        return;
    }
    // Only the hash leaves the dialog through Result().
    result_ = PasswordHash(edHaslo_->text());
    accept();
}

QString AskNewPassword(ui::Prompter& prompter, TOrbAplMain* apl, QWidget* parent) {
    TFEd_Haslo form(prompter, apl, parent);
    // Any result other than Accepted, such as Cancel or closing the window, gives an empty string.
    if (prompter.execForm(form) != QDialog::Accepted) return {};
    return form.Result();
}

}  // namespace vantora
