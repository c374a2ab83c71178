#pragma once

#include "platform/ui/Prompter.h"

#include <QString>

namespace vantora {

// Asks for the name of a file to save, offering two file types: the given
// description with "*." + extension, and all files. Where the modern file
// dialog is available its title is left to the system; the classic one shows
// the title given. Returns the chosen name, or an empty text when the user
// cancelled.
QString AskSaveFileName(ui::Prompter& prompter, const QString& description, const QString& extension,
                        const QString& folder, const QString& title);

}  // namespace vantora
