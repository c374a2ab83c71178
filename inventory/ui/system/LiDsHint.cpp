#include "LiDsHint.h"

#include "EdDsHint.h"

#include "db/ConfigQueries.h"
#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"

namespace vantora {

TFLi_DsHint::TFLi_DsHint(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLi(prompter, parent), dane_(dane) {
    setObjectName(QStringLiteral("FLi_DsHint"));
    setWindowTitle(QStringLiteral("Podpowiedzi programu"));
    KeyFieldName = QStringLiteral("ID");
    const auto column = [](const char* field, int width) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        return c;
    };
    db::ConfigQueries* queries = dane.Queries();
    SetDataSet(queries ? &queries->Get(QStringLiteral("Q_DsHints")) : nullptr,
               {column("FORM", 106), column("LOCALE", 59), column("COMPONENT", 78), column("COMMAND", 31),
                column("HINT", 30), column("TIP", 325), column("ID", 31), column("COMMANDHELP", 324)});
    OnInsert = [this](TFOrbLi&) { OpenHintEditor(TFOrbEd::ModeNew); };
    OnEdit = [this](TFOrbLi&) { OpenHintEditor(TFOrbEd::ModeEdit); };
    resize(1000, 600);
}

void TFLi_DsHint::OpenHintEditor(int mode) {
    // The list holds the data set open: the editor works on its current row.
    if (mode == TFOrbEd::ModeEdit && DataSource() && DataSource()->RecordCount() == 0) return;
    TFEd_DsHint editor(dane_, prompter(), this);
    editor.OrbMain = OrbMain;
    editor.OpenEditor(mode, QVariant(), KeyFieldName);
    prompter().execForm(editor);
}

}  // namespace vantora
