/*
 * Chooses between a Polish and an English text on each call, from the localizer's current locale,
 * so texts follow a later change of locale.
 */
#include "widgets/GridTexts.h"

#include "widgets/Localizer.h"

namespace vantora::widgets {

namespace {
constexpr int kEnglish = 1033;
}

bool GridInEnglish() { return Localizer::instance().Locale() == kEnglish; }

QString GridText(const char* polish, const char* english) {
    return QString::fromUtf8(GridInEnglish() ? english : polish);
}

QString SummaryCaption(data::SummaryKind k) {
    using data::SummaryKind;
    switch (k) {
        case SummaryKind::Sum: return GridText("Suma", "Sum");
        case SummaryKind::Count: return GridText("Ilość", "Count");
        case SummaryKind::Min: return GridText("Minimum", "Min");
        case SummaryKind::Max: return GridText("Maksimum", "Max");
        case SummaryKind::Average: return GridText("Średnia", "Average");
        case SummaryKind::None: break;
    }
    // None, and any value not listed above, falls through to this caption.
    return GridText("Brak", "None");
}

}  // namespace vantora::widgets
