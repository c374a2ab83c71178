#pragma once

// The main window's command table: every command in one row, with all that
// makes it a command (name, captions, level, shortcut, picture, its places
// in the ribbon and the application menu, the window it needs, its
// handler). The window builds its actions, ribbon, menu, tips and rights by
// walking the table; the command line registers the commands' hints from it.
// Nothing here knows widgets: the window maps pictures and handlers by name.

#include "framework/OrbStrings.h"

#include <QList>
#include <QString>

namespace vantora::inventory {

// The window a command opens or works through; while the program offers no
// such window the command stays disabled with the row's waitsFor text.
enum class NeededWindow {
    None,
    Editor,     // the kind's record editor
    Communes,   // the commune list
    UserData,   // the profile form without logins, the user editor with them
    Form,       // a form registered under the command's action name
};

// A place in the application menu. Positions sort the items of one menu
// (the menu itself or a submenu); a separator stands where the tens change.
struct MenuSlot {
    int position = 0;
    QString submenu;  // empty: the menu itself
};

// The level of a command that stays hidden whoever logs in.
inline constexpr int kNoUserLevel = 0x7fffffff;

struct MainCommand {
    enum class Button { None, Large, LargeNoCaption, Small };

    QString action;   // AcDane_Czytaj; a bar button's own name when it is no action
    BiText caption;   // the localized caption ("Vantora_" + action)
    QString design;   // the form's design caption when it differs from the Polish text
    bool staysPolish = false;  // the caption is the design one in every language
    int level = 1;             // minimum user level; -1: every user
    QString shortcut;          // "Ctrl+D", or empty
    QString glyph;             // the picture's name ("Read", ...)
    bool isAction = true;      // false: a plain bar button (no hint of its own)
    bool checkable = false;    // a toggle, pressed at start
    QString group;             // ribbon group; empty: none
    Button button = Button::None;
    bool quickAccess = false;
    QList<MenuSlot> menu;
    bool menuFooter = false;
    NeededWindow needs = NeededWindow::None;
    BiText waitsFor;           // why it is disabled while its window is missing
    // The window's handler: a slot of that name ("AcDane_CzytajExecute");
    // empty: the command opens its form.
    QString handler;

    // The text shown before the localizer runs and for commands that stay Polish.
    QString DesignCaption() const { return design.isEmpty() ? caption.Polish() : design; }
    QString Caption(bool english) const { return staysPolish ? caption.Polish() : caption.Text(english); }
};

// A ribbon tab or group, or a submenu of the application menu, in order.
struct MainBarItem {
    QString id;      // dxRibbonTabMain, dxBarManagerBarDane, dxBarSubItemUsers
    QString parent;  // the group's tab; empty for tabs and submenus
    BiText caption;  // empty for a group that only parts its neighbours
    QString design;  // the design caption when it differs
    int level = 0;   // minimum user level
    int position = 0;  // submenus: the place among the menu's items
};

// In the order of the command table.
const QList<MainCommand>& MainCommands();
const MainCommand* FindMainCommand(const QString& action);
// Tabs, then groups, each in ribbon order.
const QList<MainBarItem>& MainRibbonBars();
const QList<MainBarItem>& MainSubmenus();
// The window's other texts (messages, the menu's pane and button).
BiText MainText(const QString& key);

// The main window's form name, under which its hints are stored.
inline const QString kMainFormName = QStringLiteral("F_Main");

}  // namespace vantora::inventory
