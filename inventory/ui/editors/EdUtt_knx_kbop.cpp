/*
 * The shared object editor over the utt_knx_kbop kind, adding nothing of its own.
 */
#include "EdUtt_knx_kbop.h"

namespace vantora {

TFEd_utt_knx_kbop::TFEd_utt_knx_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_knx_kbop")), prompter, parent) {}

}  // namespace vantora
