/*
 * Maps dictionary command ids to the windows that open them and runs the layer editor as a modal
 * form. ShowDictionary scans the table in order and runs the first entry whose id matches.
 * OpenLayerEditor gives the list the saved layer's key so it can move to it.
 */
#include "DictionaryForms.h"

#include "DbWar.h"
#include "DictionaryLists.h"

#include "inventory/MDane.h"

#include <stdexcept>

namespace vantora {

namespace {

template <typename List>
void ShowList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    // The prompter is passed twice. After the window set-up, dane, prompter and parent are the
    // arguments of the list's constructor, in the order TFLi_DbWar takes them.
    RunListWindow<List>(dane.OrbAplMain(), reportSetup, prompter, dane, prompter, parent);
}

}  // namespace

void ShowDictionary(const QString& commandId, TDane& dane, ui::Prompter& prompter, QWidget* parent,
                    TOrbReportSetup* reportSetup) {
    for (const DictionaryCommand& command : DictionaryCommands())
        if (command.id == commandId) return command.open(dane, prompter, parent, reportSetup);
    // An id not in the table is an error carrying the id, not a silent no-op.
    throw std::invalid_argument("no dictionary window for " + commandId.toStdString());
}

QVariant OpenLayerEditor(TDane& dane, ui::Prompter& prompter, int mode, const QVariant& keyValue,
                         const QString& keyFieldName) {
    // The editor lives only for this modal run and has no parent.
    TFEd_DbWar editor(dane, prompter, nullptr);
    editor.OpenEditor(mode, keyValue, keyFieldName);
    // Anything but Accepted returns an invalid QVariant, which ShowSaved ignores.
    if (prompter.execForm(editor) != QDialog::Accepted) return {};
    return editor.EditedKey();
}

const QList<DictionaryCommand>& DictionaryCommands() {
    // Built on the first call and shared after it; the ids are those the main command table uses.
    static const QList<DictionaryCommand> commands = {
        {QStringLiteral("AcSlownik_DsWarMapKolor"), &ShowList<TFLe_DsWarMapKolor>},
        {QStringLiteral("AcSlownik_DsWarMapLineType"), &ShowList<TFLe_DsWarMapLineType>},
        {QStringLiteral("AcSlownik_DsWarElelemntyRysunku"), &ShowList<TFLe_DsWarElementyRysunku>},
        {QStringLiteral("AcSlownik_DsWarElelemntySieci"), &ShowList<TFLe_DsWarElementySieci>},
        {QStringLiteral("AcSlownik_DsWarGrupa"), &ShowList<TFLe_DsWarGrupa>},
        {QStringLiteral("AcSlownik_DsWarPolozenie"), &ShowList<TFLe_DsWarPolozenie>},
        {QStringLiteral("AcSlownik_DsWarStan"), &ShowList<TFLe_DsWarStan>},
        {QStringLiteral("AcSlownik_DsWarTyp"), &ShowList<TFLe_DsWarTyp>},
        {QStringLiteral("AcSlownik_DbWar"), &ShowList<TFLi_DbWar>},
        {QStringLiteral("AcSlownik_DbBlock"), &ShowList<TFLe_DbBlokOpisowy>},
    };
    return commands;
}

}  // namespace vantora
