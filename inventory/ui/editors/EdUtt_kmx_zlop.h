#pragma once

// The editor of the copper joints (utt_kmx_zlop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kmx_zlop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kmx_zlop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
