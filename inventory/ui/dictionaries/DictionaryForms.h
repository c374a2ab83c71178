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

// The window of a command of the dictionaries tab ("AcSlownik_DbWar", ...);
// throws for an id that has none.
void ShowDictionary(const QString& commandId, TDane& dane, ui::Prompter& prompter, QWidget* parent,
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
