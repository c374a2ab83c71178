#pragma once

// The editor of the cabinets (utt_kmx_szsymop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kmx_szsymop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kmx_szsymop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
