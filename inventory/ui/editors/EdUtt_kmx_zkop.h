#pragma once

// The editor of the copper terminations (utt_kmx_zkop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kmx_zkop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kmx_zkop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
