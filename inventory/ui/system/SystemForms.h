#pragma once

// What the main window calls for "Etykiety", "Lista podpowiedzi" and
// "Eksport słowników": each routine makes its window with the data module's
// settings (and the report set-up for the lists), runs it modally through
// the prompter and frees it, also when running it fails.

#include "platform/ui/Prompter.h"

class QWidget;

namespace vantora {

class TDane;
class TOrbReportSetup;

// The field-label list (TFLe_DsFieldsLabels).
void ShowFieldLabels(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup = nullptr);
// The hint list (TFLi_DsHint) with its editor.
void ShowHintList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup = nullptr);
// The export of the layers to the CAD application's data files (TFWy_Eksport).
void ShowLayerExport(TDane& dane, ui::Prompter& prompter, QWidget* parent);

}  // namespace vantora
