#pragma once

// The list of the program's hints in the current language; inserting and
// editing open the hint editor on the list's own data set.

#include "forms/OrbLi.h"

namespace vantora {

class TDane;

class TFLi_DsHint : public TFOrbLi {
    Q_OBJECT

public:
    TFLi_DsHint(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);

private:
    // mode 1 adds a hint, 2 edits the current one.
    void OpenHintEditor(int mode);

    TDane& dane_;
};

}  // namespace vantora
