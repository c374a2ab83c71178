#include "LeDsFieldsLabels.h"

#include "db/ConfigQueries.h"
#include "inventory/MDane.h"

namespace vantora {

TFLe_DsFieldsLabels::TFLe_DsFieldsLabels(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLe(prompter, parent) {
    setObjectName(QStringLiteral("FLe_DsFieldsLabels"));
    setWindowTitle(QStringLiteral("Etykiety pól bazy danych"));
    KeyFieldName = QStringLiteral("FIELD");
    const auto column = [](const char* field, int width) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        return c;
    };
    // ISTRANSLATE is a yes/no field: the grid shows it as a check box.
    db::ConfigQueries* queries = dane.Queries();
    SetDataSet(queries ? &queries->Get(QStringLiteral("Q_DsFieldsLabels")) : nullptr,
               {column("FIELD", 235), column("LABEL", 360), column("LABELEN", 266), column("ISTRANSLATE", 69)});
    resize(980, 600);
}

}  // namespace vantora
