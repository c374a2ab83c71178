/*
 * Builds the shared object editor on the catalogue kind utt_kox_zkop. Each time the window is
 * shown, it sets a fixed Polish or English title chosen by the current interface locale.
 */
#include "EdUtt_kox_zkop.h"

#include "framework/OrbStrings.h"
#include "widgets/Localizer.h"

namespace vantora {

TFEd_utt_kox_zkop::TFEd_utt_kox_zkop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kox_zkop")), prompter, parent) {}

void TFEd_utt_kox_zkop::showEvent(QShowEvent* event) {
    // The base handling runs first, so the title set below is the one the window keeps.
    TFEdUtt::showEvent(event);
    const bool english = widgets::Localizer::instance().Locale() == LocaleEnglish;
    setWindowTitle(english ? QStringLiteral("Termination") : QStringLiteral("Zakończenie"));
}

}  // namespace vantora
