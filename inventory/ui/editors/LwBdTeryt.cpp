#include "LwBdTeryt.h"

#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"
#include "widgets/GridView.h"

namespace vantora {

TFLw_BdTeryt::TFLw_BdTeryt(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLi(prompter, parent), dane_(dane) {
    setObjectName(QStringLiteral("FLw_BdTeryt"));
    setWindowTitle(QStringLiteral("Lista gmin"));
    AllowEdit = false;
    SelectMode = true;
    KeyFieldName = QStringLiteral("ID");
    OnSelect = [this](TFOrbList&, const QVariant& key, bool& accept) { Select(key, accept); };
    const auto column = [](const char* field, int width, bool visible = true) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        c.visible = visible;
        return c;
    };
    // The grouped columns last: a group row is drawn from the first column.
    SetDataSet(&dane.VT_DBTERYTT(), {column("ID", 100), column("GMINA", 277), column("RODZAJ", 202),
                                     column("WOJEWODZTWO", 100, false), column("POWIAT", 100, false)});
    resize(760, 600);
}

void TFLw_BdTeryt::SetUpView(widgets::GridView& view) {
    TFOrbLi::SetUpView(view);
    view.SetGroupByBoxVisible(true);
}

void TFLw_BdTeryt::DesignView(widgets::GridView& view) {
    view.SetGroupByBoxVisible(true);
    view.SetGrouping({view.ColumnOfField(QStringLiteral("WOJEWODZTWO")), view.ColumnOfField(QStringLiteral("POWIAT"))});
    view.SetSort({{view.ColumnOfField(QStringLiteral("GMINA")), Qt::AscendingOrder}});
}

void TFLw_BdTeryt::showEvent(QShowEvent* event) {
    const bool first = !shownOnce_;
    shownOnce_ = true;
    TFOrbLi::showEvent(event);
    // The register was loaded to its end: the list opens on its first commune.
    widgets::GridView* view = GridDBTableViewMain();
    if (first && view && DataSource() && DataSource()->Active() && !view->SeenRows().empty())
    {
        DataSource()->MoveTo(view->SeenRows().front());
        // Its voivodeship and county rows above it in sight too.
        view->Table()->scrollToTop();
    }
    setWindowTitle(English() ? QStringLiteral("Administrative data (only POLAND)") : QStringLiteral("Dane gmin"));
}

void TFLw_BdTeryt::Select(const QVariant& key, bool& accept) {
    // One commune after another: the list stays open.
    accept = false;
    dane_.AssignCommune(key.toString());
}

}  // namespace vantora
