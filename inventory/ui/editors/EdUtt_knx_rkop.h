#pragma once

// The editor of the pipe runs (utt_knx_rkop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_knx_rkop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_knx_rkop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
