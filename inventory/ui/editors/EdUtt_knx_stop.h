#pragma once

// The editor of the wells (utt_knx_stop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_knx_stop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_knx_stop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
