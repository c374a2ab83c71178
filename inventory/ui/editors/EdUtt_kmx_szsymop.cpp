/*
 * The shared object editor over the utt_kmx_szsymop kind, adding nothing of its own.
 */
#include "EdUtt_kmx_szsymop.h"

namespace vantora {

TFEd_utt_kmx_szsymop::TFEd_utt_kmx_szsymop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kmx_szsymop")), prompter, parent) {}

}  // namespace vantora
