#pragma once

// What the administration windows share: the language they speak and a
// labelled row in a group box.

#include "framework/OrbStrings.h"

#include <QString>

class QFormLayout;
class QGroupBox;
class QLabel;
class QWidget;

namespace vantora {

class TOrbAplMain;

namespace admin {

// Window captions follow the localizer (messages: MessagesEnglish).
bool CaptionsEnglish();

// A group box with a form layout, put into parent's layout by the caller.
QGroupBox* FormGroup(QWidget* parent, const char* name, QFormLayout** form);
// A label for a row whose text the window sets itself (no buddy: the generic
// editor would caption it from a field).
QLabel* RowLabel(QWidget* parent, const char* name);

// Gives the labels of every form layout under root one width, the widest
// label's, so the fields of the groups line up.
void AlignFormLabels(QWidget* root);

// The level choice's captions (levels of the level table) in a language.
QString LevelCaption(int level, bool english);

}  // namespace admin
}  // namespace vantora
