#pragma once

// The opening routines of the layer and dictionary windows: each makes its
// window with the data module's settings and the report set-up, runs it
// modally through the prompter and frees it, also when running it failed.

#include "platform/ui/Prompter.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace vantora {

class TDane;
class TOrbReportSetup;

using DictionaryOpener = void (*)(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                                  TOrbReportSetup* reportSetup);

void ShowLayerList(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                   TOrbReportSetup* reportSetup = nullptr);
void ShowDescriptionBlocks(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                           TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarGrupa(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                    TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarTyp(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                  TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarElementySieci(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                            TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarPolozenie(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                        TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarStan(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                   TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarElementyRysunku(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                              TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarMapKolor(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                       TOrbReportSetup* reportSetup = nullptr);
void ShowDsWarMapLineType(TDane& dane, ui::Prompter& prompter, QWidget* parent,
                          TOrbReportSetup* reportSetup = nullptr);

// The layer editor (no owner) in mode 1 (new layer) or 2 (edit), on the
// key or, with an empty key, on the current row of Q_DBWAR. The saved
// layer's key when the user saved, empty otherwise.
QVariant OpenLayerEditor(TDane& dane, ui::Prompter& prompter, int mode, const QVariant& keyValue,
                         const QString& keyFieldName);

// The main window's commands that open these windows, by command id.
struct DictionaryCommand {
    QString id;
    DictionaryOpener open;
};
const QList<DictionaryCommand>& DictionaryCommands();

}  // namespace vantora
