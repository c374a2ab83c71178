/*
 * Builds the shared object editor on the catalogue kind found under the code utt_knx_rkop.
 */
#include "EdUtt_knx_rkop.h"

namespace vantora {

TFEd_utt_knx_rkop::TFEd_utt_knx_rkop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_knx_rkop")), prompter, parent) {}

}  // namespace vantora
