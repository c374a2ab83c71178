/*
 * Holds one row of automation-interface traits per Family and answers lookups against it. Traits
 * looks a row up by family and falls back to the first row, Unknown. FamilyOfProgId maps a ProgID
 * to a family by its prefix, and FamilyName reads the display name from the row.
 */
#include "Family.h"

namespace vantora::cadapi {

namespace {

using Z = ZeroPointShape;

// Unknown first: the row of a family not in the table.
constexpr FamilyTraits kTraits[] = {
    {.family = Family::Unknown,
     .name = "unknown",
     .selectAllMode = 5,
     .zeroPoint = Z::FourDoubles,
     .selectionFilter = true,
     .pointLibrary = false,
     .acadState = true,
     .busyTest = false,
     .regenAfterAttributes = false},
    {.family = Family::BricsCad,
     .name = "BricsCAD",
     .selectAllMode = 5,
     .zeroPoint = Z::FourDoubles,
     .selectionFilter = true,
     .pointLibrary = false,
     .acadState = true,
     .busyTest = true,
     .regenAfterAttributes = false},
    {.family = Family::AutoCad,
     .name = "AutoCAD",
     .selectAllMode = 5,
     .zeroPoint = Z::FourDoubles,
     .selectionFilter = true,
     .pointLibrary = false,
     .acadState = true,
     .busyTest = false,
     .regenAfterAttributes = false},
    {.family = Family::ZwCad2015,
     .name = "ZwCAD 2015",
     .selectAllMode = 5,
     .zeroPoint = Z::FourDoubles,
     .selectionFilter = true,
     .pointLibrary = false,
     .acadState = true,
     .busyTest = false,
     .regenAfterAttributes = false},
    {.family = Family::ZwCad2017,
     .name = "ZwCAD 2017+",
     .selectAllMode = 5,
     .zeroPoint = Z::FourDoubles,
     .selectionFilter = true,
     .pointLibrary = false,
     .acadState = true,
     .busyTest = false,
     .regenAfterAttributes = false},
    {.family = Family::ZwCadClassic,
     .name = "ZwCAD Classic",
     .selectAllMode = 11,
     .zeroPoint = Z::LibraryPoint,
     .selectionFilter = true,
     .pointLibrary = true,
     .acadState = false,
     .busyTest = false,
     .regenAfterAttributes = true},
    {.family = Family::GstarCad,
     .name = "GstarCAD",
     .selectAllMode = 5,
     .zeroPoint = Z::ThreeDoubles,
     .selectionFilter = false,
     .pointLibrary = false,
     .acadState = true,
     .busyTest = false,
     .regenAfterAttributes = false},
};

}  // namespace

// Linear search over the table. A family without a row gets Unknown's row, which is why that row
// must stay first.
const FamilyTraits& Traits(Family family) {
    for (const FamilyTraits& row : kTraits)
        if (row.family == family) return row;
    return kTraits[0];
}

Family FamilyOfProgId(const QString& progId) {
    // Prefixes are compared without regard to case. "ZWCAD+.Application" and "ZWCAD.Application."
    // cannot both match, because the sixth character differs.
    const auto starts = [&](const char* prefix) {
        return progId.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    if (starts("BricscadApp.AcadApplication")) return Family::BricsCad;
    if (starts("AutoCAD.Application")) return Family::AutoCad;
    if (starts("ZWCAD+.Application")) return Family::ZwCad2015;
    if (starts("Gcad.Application")) return Family::GstarCad;
    if (starts("ZWCAD.Application.")) {
        // Classic releases are numbered 16 and below, the later ones by year.
        bool ok = false;
        // The third dot-separated section is the release: "ZWCAD.Application.16" gives 16
        // (Classic), and "ZWCAD.Application.2020" gives 2020 (ZwCad2017). An empty or non-numeric
        // section fails toInt and gives Unknown.
        const int release = progId.section(QLatin1Char('.'), 2, 2).toInt(&ok);
        if (!ok) return Family::Unknown;
        return release >= 2000 ? Family::ZwCad2017 : Family::ZwCadClassic;
    }
    return Family::Unknown;
}

// Unknown and any family without a row both yield "unknown".
QString FamilyName(Family family) {
    return QString::fromLatin1(Traits(family).name);
}

}  // namespace vantora::cadapi
