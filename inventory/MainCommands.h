#pragma once

// The main window's commands: action name, captions, minimum user level and
// shortcut. The window builds its ribbon from them; the command line
// registers their hints.

#include "framework/OrbStrings.h"

#include <QList>
#include <QString>

namespace vantora::inventory {

struct MainCommand {
    QString action;   // AcDane_Czytaj
    BiText caption;   // the same in both languages for the commands that stay Polish
    int level = 1;    // -1: always available
    QString shortcut; // "Ctrl+D", or empty
    QString Caption(bool english) const { return caption.Text(english); }
};

// In the order of the command table.
const QList<MainCommand>& MainCommands();

// The main window's form name, under which its hints are stored.
inline const QString kMainFormName = QStringLiteral("F_Main");

}  // namespace vantora::inventory
