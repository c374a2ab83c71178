#pragma once

// The main window's ribbon, application menu and actions, built by walking
// the command table; the gallery shows the same ribbon from it.

#include <QString>

#include <functional>

namespace vantora {

namespace inventory {
struct MainCommand;
}

namespace widgets {
class CommandRegistry;
class Ribbon;
}  // namespace widgets

// Registers every command of the table with its caption, picture, shortcut,
// level and toggle state; handlerFor gives a row's handler (none: the
// action does nothing when triggered).
void RegisterMainCommands(widgets::CommandRegistry& commands,
                          const std::function<std::function<void()>(const inventory::MainCommand&)>& handlerFor);

// Tabs and groups with their levels, the buttons, the quick-access bar and
// the application menu with its submenus and footer, as the table places
// the commands.
void BuildMainRibbon(widgets::Ribbon& ribbon);

// Captions of the commands, tabs, groups, submenus and the menu's pane and
// button in the locale (1045 or 1033).
void RetranslateMainRibbon(widgets::Ribbon& ribbon, int locale);

}  // namespace vantora
