#pragma once

// The editor of the object pipes (utt_kxx_obiektop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kxx_obiektop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kxx_obiektop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
