/*
 * The shared object editor over the utt_kmx_kbop kind, adding nothing of its own.
 */
#include "EdUtt_kmx_kbop.h"

namespace vantora {

TFEd_utt_kmx_kbop::TFEd_utt_kmx_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_kmx_kbop")), prompter, parent) {}

}  // namespace vantora
