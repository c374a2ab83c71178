/*
 * Builds the shared object editor on the catalogue kind found under the code utt_kox_kbop.
 */
#include "EdUtt_kox_kbop.h"

namespace vantora {

TFEd_utt_kox_kbop::TFEd_utt_kox_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kox_kbop")), prompter, parent) {}

}  // namespace vantora
