#pragma once

// The commune list of "Dodaj informacje o gminach": the commune register,
// read only, grouped by voivodeship and county. Each commune the user
// selects is given to the entities the user then picks in the CAD program;
// the list stays open for the next commune until the user closes it.

#include "forms/OrbLi.h"

namespace vantora {

class TDane;

class TFLw_BdTeryt : public TFOrbLi {
    Q_OBJECT

public:
    TFLw_BdTeryt(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);

    // The select hook: the chosen commune goes to the picked entities.
    void Select(const QVariant& key, bool& accept);

protected:
    void SetUpView(widgets::GridView& view) override;
    void DesignView(widgets::GridView& view) override;
    void showEvent(QShowEvent* event) override;

private:
    TDane& dane_;
    bool shownOnce_ = false;
};

}  // namespace vantora
