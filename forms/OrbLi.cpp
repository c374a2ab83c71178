/*
 * Makes a read-only list window with whole-row selection. A double-click chooses the row in select
 * mode and edits it otherwise, and Enter edits. Insert and edit go to the owner's OnInsert and
 * OnEdit handlers, and only while AllowEdit is set.
 */
#include "OrbLi.h"

#include "widgets/GridView.h"

#include <QItemSelectionModel>

namespace vantora {

TFOrbLi::TFOrbLi(ui::Prompter& prompter, QWidget* parent) : TFOrbList(Kind::Li, prompter, parent) {}

void TFOrbLi::SetUpView(widgets::GridView& view) {
    view.SetEditable(false);
    view.SetAllowInsert(false);
    view.SetAllowDelete(false);
    view.SetRowSelect(true);
    // The view stood on its row before it selected whole rows.
    const QModelIndex current = view.Table()->currentIndex();
    // Selecting the whole current row makes the row the view already stood on show as selected.
    if (current.isValid())
        view.Table()->selectionModel()->select(current,
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    connect(&view, &widgets::GridView::rowDoubleClicked, this, [this] {
        if (SelectMode)
            Wybierz();
        else
            EditCommand();
    });
    // The view consumes Enter when it reports it.
    connect(&view, &widgets::GridView::enterPressed, this, [this] { EditCommand(); });
}

void TFOrbLi::InsertCommand() {
    // Without a handler, or with AllowEdit off, the command does nothing.
    if (OnInsert && AllowEdit) Guard([this] { OnInsert(*this); });
}

void TFOrbLi::EditCommand() {
    if (OnEdit && AllowEdit) Guard([this] { OnEdit(*this); });
}

}  // namespace vantora
