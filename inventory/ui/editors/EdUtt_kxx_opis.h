#pragma once

// The editor of the universal descriptions (utt_kxx_opis).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_Utt_kxx_opis : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_Utt_kxx_opis(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
