/*
 * Builds the shared object editor on the catalogue kind found under the code utt_knx_stop.
 */
#include "EdUtt_knx_stop.h"

namespace vantora {

TFEd_utt_knx_stop::TFEd_utt_knx_stop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_knx_stop")), prompter, parent) {}

}  // namespace vantora
