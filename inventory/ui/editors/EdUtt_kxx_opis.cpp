/*
 * Builds the shared object editor on the catalogue kind found under the code utt_kxx_opis.
 */
#include "EdUtt_kxx_opis.h"

namespace vantora {

TFEd_Utt_kxx_opis::TFEd_Utt_kxx_opis(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kxx_opis")), prompter, parent) {}

}  // namespace vantora
