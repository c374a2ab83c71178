/*
 * Builds the shared object editor on the catalogue kind found under the code utt_kow_kbop.
 */
#include "EdUtt_kow_kbop.h"

namespace vantora {

TFEd_utt_kow_kbop::TFEd_utt_kow_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kow_kbop")), prompter, parent) {}

}  // namespace vantora
