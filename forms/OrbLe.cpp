/*
 * Makes a list window whose grid edits records in place, with editing, insertion and deletion
 * allowed and cells rather than rows selected. Its insert and edit commands work directly on the
 * grid's current cell.
 */
#include "OrbLe.h"

#include "widgets/GridView.h"

namespace vantora {

TFOrbLe::TFOrbLe(ui::Prompter& prompter, QWidget* parent) : TFOrbList(Kind::Le, prompter, parent) {}

void TFOrbLe::SetUpView(widgets::GridView& view) {
    view.SetEditable(true);
    view.SetAllowInsert(true);
    view.SetAllowDelete(true);
    view.SetRowSelect(false);
}

void TFOrbLe::InsertCommand() {
    data::DataSet* ds = DataSource();
    widgets::GridView* view = GridDBTableViewMain();
    if (!ds || !ds->Active() || !view) return;
    // Any open cell editor is committed before Append moves to the new row.
    CommitCellEditor();
    Guard([&] {
        ds->Append();
        // The new row keeps the current column; without a current index (column -1) it goes to the
        // first.
        const int column = std::max(0, view->Table()->currentIndex().column());
        view->Table()->setCurrentIndex(view->Model()->NewRowIndex(column));
        view->Table()->setFocus();
    });
}

void TFOrbLe::EditCommand() {
    data::DataSet* ds = DataSource();
    widgets::GridView* view = GridDBTableViewMain();
    if (!ds || !ds->Active() || !view) return;
    Guard([&] {
        ds->Edit();
        view->Table()->setFocus();
        const QModelIndex current = view->Table()->currentIndex();
        // A cell editor opens only on an editable cell that is not boolean; boolean cells get no
        // editor here.
        if (current.isValid() && (view->Model()->flags(current) & Qt::ItemIsEditable) &&
            !view->Model()->IsBoolean(current.column()))
            view->Table()->edit(current);
    });
}

}  // namespace vantora
