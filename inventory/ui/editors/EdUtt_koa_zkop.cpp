/*
 * Builds the shared object editor on the catalogue kind found under the code utt_koa_zkop.
 */
#include "EdUtt_koa_zkop.h"

namespace vantora {

TFEd_utt_koa_zkop::TFEd_utt_koa_zkop(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFEdUtt(dane, *inventory::FindKind(QStringLiteral("utt_koa_zkop")), prompter, parent) {}

}  // namespace vantora
