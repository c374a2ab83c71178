/*
 * Three entry points for the system windows. The two lists go through RunListWindow with the main
 * window object and the report set-up; the export dialog is made on the stack, run modally and
 * destroyed on return.
 */
#include "SystemForms.h"

#include "LeDsFieldsLabels.h"
#include "LiDsHint.h"
#include "WyEksport.h"

#include "inventory/MDane.h"

namespace vantora {

void ShowFieldLabels(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    RunListWindow<TFLe_DsFieldsLabels>(dane.OrbAplMain(), reportSetup, prompter, dane, prompter, parent);
}

void ShowHintList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    RunListWindow<TFLi_DsHint>(dane.OrbAplMain(), reportSetup, prompter, dane, prompter, parent);
}

void ShowLayerExport(TDane& dane, ui::Prompter& prompter, QWidget* parent) {
    TFWy_Eksport window(dane, prompter, parent);
    prompter.execForm(window);
}

}  // namespace vantora
