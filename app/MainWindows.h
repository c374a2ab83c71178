#pragma once

// The windows the main window's commands open, each tied to the data module
// and the prompter of this run.

#include "inventory/ui/Main.h"

namespace vantora {

TF_Main::Windows MainWindows(TDane& dane, ui::Prompter& prompter);

}  // namespace vantora
