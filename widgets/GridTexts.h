#pragma once

// The grid's own texts (menus, the group-by box, the filter in words) in the
// language of the application's localizer: English for 1033, else Polish.

#include "platform/data/GridColumn.h"

#include <QString>

namespace vantora::widgets {

bool GridInEnglish();
// The text in the localizer's language; both given as UTF-8.
QString GridText(const char* polish, const char* english);
// A summary kind as the footer's menu names it.
QString SummaryCaption(data::SummaryKind kind);

}  // namespace vantora::widgets
