#pragma once

// The editor of the optical cables (utt_kox_kbop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kox_kbop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kox_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
