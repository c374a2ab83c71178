/*
 * The shared object editor over the utt_kmx_zkop kind, adding nothing of its own.
 */
#include "EdUtt_kmx_zkop.h"

namespace vantora {

TFEd_utt_kmx_zkop::TFEd_utt_kmx_zkop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kmx_zkop")), prompter, parent) {}

}  // namespace vantora
