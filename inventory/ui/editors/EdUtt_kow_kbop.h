#pragma once

// The editor of the fibres (utt_kow_kbop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kow_kbop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kow_kbop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
