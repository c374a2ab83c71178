#pragma once

// The editor of the copper cables (utt_kmx_kbop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kmx_kbop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kmx_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
