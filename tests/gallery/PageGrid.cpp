// The data grid over the 100,000-row sample table, with a lookup column.
#include "GalleryPage.h"

#include "framework/OrbStrings.h"
#include "platform/data/MemTable.h"
#include "widgets/DataGrid.h"
#include "widgets/Localizer.h"

namespace vantora::gallery {

namespace {

using widgets::DataGrid;
using widgets::GridColumn;
using widgets::GridView;
using widgets::SummaryKind;

// Builds a two-level grid: the sample table, then the lookup table. With grouped set, the first
// view is also grouped, sorted and filtered. The localizer locale is set first, so the grid is
// built in the chosen language.
DataGrid* MakeGrid(GalleryContext& context, bool grouped) {
    widgets::Localizer::instance().SetLocale(context.english ? LocaleEnglish : LocalePolish);
    auto* grid = new DataGrid;
    QList<GridColumn> columns;
    // The pointer it returns stays valid only until the next append, so each one is used before
    // add is called again.
    const auto add = [&](const char* field, int width) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        columns << c;
        return &columns.back();
    };
    add("ID", 60)->summary = SummaryKind::Count;
    // HANDLE stays in the column list but is hidden, so the column positions below still count it.
    add("HANDLE", 70)->visible = false;
    add("NAZWA", 120);
    add("ULICA", 130);
    GridColumn* group = add("GRUPA", 160);
    group->lookup = &context.LookupTable();
    group->lookupKey = QStringLiteral("KOD");
    group->lookupResult = context.english ? QStringLiteral("NAZWAEN") : QStringLiteral("NAZWA");
    GridColumn* length = add("DLUGOSC", 90);
    length->summary = SummaryKind::Sum;
    length->summaryFormat = QStringLiteral("0.00");
    add("GLEBOKOSC", 80)->summary = SummaryKind::Average;
    // columns.back() is the GLEBOKOSC column just added, because add appends at the end.
    columns.back().summaryFormat = QStringLiteral("0.000");
    add("ILOSC", 60)->summary = SummaryKind::Sum;
    add("WLOKNA", 60);
    add("AKTYWNY", 60);
    add("STAN", 90);
    add("KOD", 70);
    add("UWAGI", 180);
    auto* view = new GridView(QStringLiteral("TV_sample"), &context.SampleTable(), columns);
    view->SetEditable(true);
    view->SetAllowInsert(true);
    view->SetAllowDelete(true);
    // The sample view is the first level, and its name changes with the language.
    grid->AddLevel(context.english ? QStringLiteral("Objects") : QStringLiteral("Obiekty"), view);

    QList<GridColumn> lookupColumns;
    for (const char* f : {"KOD", "NAZWA", "NAZWAEN"}) {
        GridColumn c;
        c.field = QString::fromLatin1(f);
        c.width = 120;
        lookupColumns << c;
    }
    grid->AddLevel(context.english ? QStringLiteral("Groups") : QStringLiteral("Grupy"),
                   new GridView(QStringLiteral("TV_groups"), &context.LookupTable(), lookupColumns));

    if (grouped) {
        view->SetGroupByBoxVisible(true);
        view->SetFooterVisible(true);
        // Counting from zero in the column list, 4 is GRUPA, 3 is ULICA and 2 is NAZWA. So the
        // rows are grouped by group, sorted by street and filtered on name with "obiekt 1".
        view->SetGrouping({4});
        view->SetSort({{3, Qt::AscendingOrder}});
        view->SetFilterText(2, QStringLiteral("obiekt 1"));
        // Expands the model's first top-level row, which in the grouped view is the first group.
        view->Table()->expand(view->Model()->index(0, 0));
    }
    return grid;
}

}  // namespace

VANTORA_GALLERY_PAGE("grid", [](GalleryContext& context) -> QWidget* { return MakeGrid(context, false); });
VANTORA_GALLERY_PAGE("grid-grouped",
                     [](GalleryContext& context) -> QWidget* { return MakeGrid(context, true); });

}  // namespace vantora::gallery
