#pragma once

// The editor of the subscriber optical terminations (utt_koa_zkop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_koa_zkop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_koa_zkop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
