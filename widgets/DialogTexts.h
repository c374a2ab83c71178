#pragma once

// Texts of the platform's own dialogs in the interface language, the
// localizer's (English for 1033, Polish otherwise).

#include "platform/ui/Prompter.h"

#include <QString>

namespace vantora::widgets {

bool EnglishUi();
// Puts Qt's own texts (file dialog columns, context menus, ...) into the
// interface language; English needs nothing. Returns false when Qt's Polish
// translation is not installed.
bool UseQtTranslations(bool english);
// The caption of a common button: "Tak" / "Yes", ...
QString ButtonText(ui::Button button);
// Polish or English by the interface language.
inline QString UiText(const char* polish, const char* english) {
    return QString::fromUtf8(EnglishUi() ? english : polish);
}

}  // namespace vantora::widgets
