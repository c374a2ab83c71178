#pragma once

// The editor of the optical joints (utt_kox_zlop).

#include "inventory/ui/editors/EdUtt.h"

class QPushButton;

namespace vantora {

class TFEd_utt_kox_zlop : public TFEdUtt {
    Q_OBJECT

public:
    explicit TFEd_utt_kox_zlop(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);

    // "Przelicz": the length pairs of the current texts, not stored.
    QPushButton* BtCalucalte() const { return btCalucalte_; }
    void BtCalucalteClick();

protected:
    void LanguageApplied(bool english) override;

private:
    QPushButton* btCalucalte_ = nullptr;
};

}  // namespace vantora
