#pragma once

// The editor of the cable ducts (utt_knx_kbop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_knx_kbop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_knx_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
