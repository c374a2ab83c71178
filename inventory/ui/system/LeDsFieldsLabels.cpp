#include "LeDsFieldsLabels.h"

#include "db/ConfigQueries.h"
#include "inventory/MDane.h"

namespace vantora {

using Column = widgets::GridColumn;

TFLe_DsFieldsLabels::TFLe_DsFieldsLabels(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLe(prompter, parent) {
    setObjectName(QStringLiteral("FLe_DsFieldsLabels"));
    setWindowTitle(QStringLiteral("Etykiety pól bazy danych"));
    KeyFieldName = QStringLiteral("FIELD");
    // ISTRANSLATE is a yes/no field: the grid shows it as a check box.
    db::ConfigQueries* queries = dane.Queries();
    SetDataSet(queries ? &queries->Get(QStringLiteral("Q_DsFieldsLabels")) : nullptr,
               {Column::Of("FIELD", 235), Column::Of("LABEL", 360), Column::Of("LABELEN", 266),
                Column::Of("ISTRANSLATE", 69)});
    resize(980, 600);
}

}  // namespace vantora
