/*
 * Builds the shared object editor on the catalogue kind utt_kox_zlop and adds a recalculate button
 * to it. The button puts the current row into edit state and asks the data module to recalculate
 * the joint lengths; any failure is shown through the prompter.
 */
#include "EdUtt_kox_zlop.h"

#include "framework/OrbStrings.h"
#include "inventory/MDane.h"

#include <QPushButton>

namespace vantora {

namespace {
// The caption in both languages: Text(false) gives the Polish text used at construction, and
// Text(english) gives the one used on a language change.
const BiText kReCalculate("Vantora_ReCalculate", "Przelicz", "Recalculate");
}  // namespace

TFEd_utt_kox_zlop::TFEd_utt_kox_zlop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kox_zlop")), prompter, parent) {
    btCalucalte_ = new QPushButton(this);
    btCalucalte_->setObjectName(QStringLiteral("BtCalucalte"));
    btCalucalte_->setAutoDefault(false);
    btCalucalte_->setMinimumWidth(96);
    btCalucalte_->setText(kReCalculate.Text(false));
    AddButton(btCalucalte_);
    connect(btCalucalte_, &QPushButton::clicked, this, &TFEd_utt_kox_zlop::BtCalucalteClick);
}

void TFEd_utt_kox_zlop::LanguageApplied(bool english) {
    // Does nothing while the button has not been created yet.
    if (!btCalucalte_) return;
    btCalucalte_->setText(kReCalculate.Text(english));
}

void TFEd_utt_kox_zlop::BtCalucalteClick() {
    data::DataSet* joint = DataSource();
    // With no open data set or no current row, there is nothing to recalculate.
    if (!joint || !joint->Active() || joint->CurrentRow() < 0) return;
    try {
        // Puts a browsed row into edit state so the recalculation can write its fields; a row
        // already in insert or edit state is left as it is.
        if (joint->state() == data::DataSet::State::Browse) joint->Edit();
        Dane().RecalcJointLengths();
    } catch (const std::exception& e) {
        Prompter().show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

}  // namespace vantora
