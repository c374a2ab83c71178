#pragma once

#include <QColor>

namespace vantora::cadview {

// The colour of an AutoCAD Color Index (1..255); 7 is drawn white on the
// dark background. Anything outside the range gives white.
QColor AciColor(int index);

}  // namespace vantora::cadview
