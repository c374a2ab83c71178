#include "DictionaryForms.h"

#include "DbWar.h"
#include "DictionaryLists.h"

#include "inventory/MDane.h"

namespace vantora {

namespace {

template <typename List>
void ShowList(TDane& dane, ui::Prompter& prompter, QWidget* parent, TOrbReportSetup* reportSetup) {
    List list(dane, prompter, parent);
    list.OrbMain = &dane.OrbAplMain();
    list.ReportSetup = reportSetup;
    prompter.execForm(list);
}

}  // namespace

void ShowLayerList(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                   TOrbReportSetup* reportSetup) {
    ShowList<TFLi_DbWar>(dane, prompter, parent, reportSetup);
}

void ShowDescriptionBlocks(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                           TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DbBlokOpisowy>(dane, prompter, parent, reportSetup);
}

void ShowDsWarGrupa(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                    TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarGrupa>(dane, prompter, parent, reportSetup);
}

void ShowDsWarTyp(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                  TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarTyp>(dane, prompter, parent, reportSetup);
}

void ShowDsWarElementySieci(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                            TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarElementySieci>(dane, prompter, parent, reportSetup);
}

void ShowDsWarPolozenie(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                        TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarPolozenie>(dane, prompter, parent, reportSetup);
}

void ShowDsWarStan(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                   TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarStan>(dane, prompter, parent, reportSetup);
}

void ShowDsWarElementyRysunku(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                              TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarElementyRysunku>(dane, prompter, parent, reportSetup);
}

void ShowDsWarMapKolor(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                       TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarMapKolor>(dane, prompter, parent, reportSetup);
}

void ShowDsWarMapLineType(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                          TOrbReportSetup* reportSetup) {
    ShowList<TFLe_DsWarMapLineType>(dane, prompter, parent, reportSetup);
}

QVariant OpenLayerEditor(TDane& dane, ui::Prompter& prompter, int mode, const QVariant& keyValue,
                         const QString& keyFieldName) {
    TFEd_DbWar editor(dane, prompter, nullptr);
    editor.OpenEditor(mode, keyValue, keyFieldName);
    if (prompter.execForm(editor) != QDialog::Accepted) return {};
    return editor.EditedKey();
}

const QList<DictionaryCommand>& DictionaryCommands() {
    static const QList<DictionaryCommand> commands = {
        {QStringLiteral("AcSlownik_DsWarMapKolor"), &ShowDsWarMapKolor},
        {QStringLiteral("AcSlownik_DsWarMapLineType"), &ShowDsWarMapLineType},
        {QStringLiteral("AcSlownik_DsWarElelemntyRysunku"), &ShowDsWarElementyRysunku},
        {QStringLiteral("AcSlownik_DsWarElelemntySieci"), &ShowDsWarElementySieci},
        {QStringLiteral("AcSlownik_DsWarGrupa"), &ShowDsWarGrupa},
        {QStringLiteral("AcSlownik_DsWarPolozenie"), &ShowDsWarPolozenie},
        {QStringLiteral("AcSlownik_DsWarStan"), &ShowDsWarStan},
        {QStringLiteral("AcSlownik_DsWarTyp"), &ShowDsWarTyp},
        {QStringLiteral("AcSlownik_DbWar"), &ShowLayerList},
        {QStringLiteral("AcSlownik_DbBlock"), &ShowDescriptionBlocks},
    };
    return commands;
}

}  // namespace vantora
