#pragma once

// What the main window calls to edit an object and to assign communes.

#include "inventory/ObjectCatalogue.h"
#include "platform/ui/Prompter.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace vantora {

class TDane;
class TOrbReportSetup;

// The opening routine of a kind's editor: makes the kind's editor
// (TFEd_utt_knx_stop, ...), opens it on the kind's object table in the
// given mode with the key (mode 2 with an empty key edits the table's
// current row, the one selected in the grid), sets the after-save hook that
// writes the stored row into its block (WriteObjectByHandle), runs it
// modally through the prompter and frees it. True when the user saved;
// *savedHandle (when given) gets the saved row's HANDLE, or becomes empty
// when the user discarded. A table that has no current row to edit opens
// no editor and answers false.
bool OpenObjectEditor(TDane& dane, const inventory::ObjectKind& kind, ui::Prompter& prompter, QWidget* parent,
                      QString* savedHandle = nullptr, int mode = 2, const QVariant& keyValue = {},
                      const QString& keyFieldName = QStringLiteral("HANDLE"));

// "Edytuj dane" from the point where the main window has found a row in the
// active view of the kind: shows the object of the table's current row in
// the drawing (LocateByHandle), then OpenObjectEditor in edit mode. The
// main window's own checks (grid shown, rows present, the warning) come
// before this call.
bool EditCurrentObject(TDane& dane, const inventory::ObjectKind& kind, ui::Prompter& prompter, QWidget* parent,
                       QString* savedHandle = nullptr);

// "Dodaj informacje o gminach", the window's part: makes the commune list
// (TFLw_BdTeryt) with the data module's settings and the report set-up,
// runs it modally through the prompter and frees it. Every commune the user
// selects runs AssignCommune and the list stays open until closed. The
// caller shows the progress bar before and hides it after, also when this
// throws.
void ShowCommuneList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup = nullptr);

}  // namespace vantora
