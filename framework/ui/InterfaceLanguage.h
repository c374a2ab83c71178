#pragma once

// The windows' side of the interface language: the localizer (and through
// it every registered window, the grids and the platform's dialogs) follows
// the locale service, which alone owns the language.

namespace vantora {

class TOrbAplMain;

// Puts the locale service's language into the localizer now and at each
// change, with the string table as the localizer's texts. Made once per
// process; later calls do nothing. Windows that read the language call it
// when they are made, so none depends on who started first.
void FollowInterfaceLanguage();

// The language of messages built in code: the settings' when there are
// settings, the localizer's otherwise.
bool MessagesEnglish(const TOrbAplMain* settings);

}  // namespace vantora
