/*
 * The shared object editor over the utt_kmx_zlop kind, adding nothing of its own.
 */
#include "EdUtt_kmx_zlop.h"

namespace vantora {

TFEd_utt_kmx_zlop::TFEd_utt_kmx_zlop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kmx_zlop")), prompter, parent) {}

}  // namespace vantora
