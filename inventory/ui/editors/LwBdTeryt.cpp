#include "LwBdTeryt.h"

#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"
#include "widgets/GridView.h"

namespace vantora {

using Column = widgets::GridColumn;

TFLw_BdTeryt::TFLw_BdTeryt(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLi(prompter, parent), dane_(dane) {
    setObjectName(QStringLiteral("FLw_BdTeryt"));
    setWindowTitle(QStringLiteral("Lista gmin"));
    AllowEdit = false;
    SelectMode = true;
    KeyFieldName = QStringLiteral("ID");
    OnSelect = [this](TFOrbList&, const QVariant& key, bool& accept) { Select(key, accept); };
    // The grouped columns last: a group row is drawn from the first column.
    SetDataSet(&dane.VT_DBTERYTT(),
               {Column::Of("ID", 100), Column::Of("GMINA", 277), Column::Of("RODZAJ", 202),
                Column::Of("WOJEWODZTWO", 100, false), Column::Of("POWIAT", 100, false)});
    resize(760, 600);
}

void TFLw_BdTeryt::SetUpView(widgets::GridView& view) {
    TFOrbLi::SetUpView(view);
    view.SetGroupByBoxVisible(true);
}

void TFLw_BdTeryt::DesignView(widgets::GridView& view) {
    view.SetGroupByBoxVisible(true);
    view.SetGrouping({view.ColumnOfField(QStringLiteral("WOJEWODZTWO")),
                      view.ColumnOfField(QStringLiteral("POWIAT"))});
    view.SetSort({{view.ColumnOfField(QStringLiteral("GMINA")), Qt::AscendingOrder}});
}

void TFLw_BdTeryt::showEvent(QShowEvent* event) {
    const bool first = !shownOnce_;
    shownOnce_ = true;
    TFOrbLi::showEvent(event);
    // The register was loaded to its end: the list opens on its first commune.
    widgets::GridView* view = GridDBTableViewMain();
    if (first && view && DataSource() && DataSource()->Active() && !view->SeenRows().empty()) {
        DataSource()->MoveTo(view->SeenRows().front());
        // Its voivodeship and county rows above it in sight too.
        view->Table()->scrollToTop();
    }
    setWindowTitle(English() ? QStringLiteral("Administrative data (only POLAND)")
                             : QStringLiteral("Dane gmin"));
}

void TFLw_BdTeryt::Select(const QVariant& key, bool& accept) {
    // One commune after another: the list stays open.
    accept = false;
    dane_.AssignCommune(key.toString());
}

}  // namespace vantora
