#pragma once

// The display labels of the database's columns, Polish and English, edited
// in the grid.

#include "forms/OrbLe.h"

namespace vantora {

class TDane;

class TFLe_DsFieldsLabels : public TFOrbLe {
    Q_OBJECT

public:
    TFLe_DsFieldsLabels(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
};

}  // namespace vantora
