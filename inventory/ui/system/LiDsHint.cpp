/*
 * Lists the rows of Q_DsHints in a grid keyed by ID. The insert and edit actions open the hint
 * editor modally on the same query the list shows.
 */
#include "LiDsHint.h"

#include "EdDsHint.h"

#include "db/ConfigQueries.h"
#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"

namespace vantora {

using Column = widgets::GridColumn;

TFLi_DsHint::TFLi_DsHint(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLi(prompter, parent), dane_(dane) {
    setObjectName(QStringLiteral("FLi_DsHint"));
    setWindowTitle(QStringLiteral("Podpowiedzi programu"));
    KeyFieldName = QStringLiteral("ID");
    db::ConfigQueries* queries = dane.Queries();
    SetDataSet(queries ? &queries->Get(QStringLiteral("Q_DsHints")) : nullptr,
               {Column::Of("FORM", 106), Column::Of("LOCALE", 59), Column::Of("COMPONENT", 78),
                Column::Of("COMMAND", 31), Column::Of("HINT", 30), Column::Of("TIP", 325),
                Column::Of("ID", 31), Column::Of("COMMANDHELP", 324)});
    OnInsert = [this](TFOrbLi&) { OpenHintEditor(TFOrbEd::ModeNew); };
    OnEdit = [this](TFOrbLi&) { OpenHintEditor(TFOrbEd::ModeEdit); };
    resize(1000, 600);
}

void TFLi_DsHint::OpenHintEditor(int mode) {
    // The list holds the data set open: the editor works on its current row.
    if (mode == TFOrbEd::ModeEdit && DataSource() && DataSource()->RecordCount() == 0) return;
    // The editor lives on the stack and is destroyed when the modal run returns.
    TFEd_DsHint editor(dane_, prompter(), this);
    editor.OrbMain = OrbMain;
    // The empty key value leaves the editor on the list's current row, or on a new row in insert
    // mode.
    editor.OpenEditor(mode, QVariant(), KeyFieldName);
    prompter().execForm(editor);
}

}  // namespace vantora
