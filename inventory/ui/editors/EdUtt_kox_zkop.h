#pragma once

// The editor of the optical terminations (utt_kox_zkop).

#include "inventory/ui/editors/EdUtt.h"

namespace vantora {

class TFEd_utt_kox_zkop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kox_zkop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);

protected:
    // Its title on every show, whatever the kind's caption.
    void showEvent(QShowEvent* event) override;
};

}  // namespace vantora
