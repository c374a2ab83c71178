#include "SystemForms.h"

#include "LeDsFieldsLabels.h"
#include "LiDsHint.h"
#include "WyEksport.h"

#include "inventory/MDane.h"

namespace vantora {

namespace {

template <typename List>
void ShowList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    // On the stack: freed however the run ends.
    List list(dane, prompter, parent);
    list.OrbMain = &dane.OrbAplMain();
    list.ReportSetup = reportSetup;
    prompter.execForm(list);
}

}  // namespace

void ShowFieldLabels(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsFieldsLabels>(dane, prompter, parent, reportSetup);
}

void ShowHintList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    ShowList<TFLi_DsHint>(dane, prompter, parent, reportSetup);
}

void ShowLayerExport(TDane& dane, ui::Prompter& prompter, QWidget* parent) {
    TFWy_Eksport window(dane, prompter, parent);
    prompter.execForm(window);
}

}  // namespace vantora
