/*
 * Builds the shared object editor on the catalogue kind found under the code utt_kxx_obiektop.
 */
#include "EdUtt_kxx_obiektop.h"

namespace vantora {

TFEd_utt_kxx_obiektop::TFEd_utt_kxx_obiektop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kxx_obiektop")), prompter, parent) {}

}  // namespace vantora
