/*
 * Maps a ProgID to a CAD family by case-insensitive prefix, then answers for each family the few
 * details that differ: a display name, the select-all mode, the point library and GetAcadState.
 */
#include "Family.h"

namespace vantora::automation {

Family FamilyOfProgId(const QString& progId) {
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
        // Section 2 is the third dot-separated part: "ZWCAD.Application.16" gives 16, so
        // ZwCadClassic; "ZWCAD.Application.2020" gives 2020, so ZwCad2017. A missing or
        // non-numeric part gives Unknown.
        const int release = progId.section(QLatin1Char('.'), 2, 2).toInt(&ok);
        if (!ok) return Family::Unknown;
        return release >= 2000 ? Family::ZwCad2017 : Family::ZwCadClassic;
    }
    return Family::Unknown;
}

QString FamilyName(Family family) {
    switch (family) {
        case Family::BricsCad:
            return QStringLiteral("BricsCAD");
        case Family::AutoCad:
            return QStringLiteral("AutoCAD");
        case Family::ZwCad2015:
            return QStringLiteral("ZwCAD 2015");
        case Family::ZwCad2017:
            return QStringLiteral("ZwCAD 2017+");
        case Family::ZwCadClassic:
            return QStringLiteral("ZwCAD Classic");
        case Family::GstarCad:
            return QStringLiteral("GstarCAD");
        case Family::Unknown:
            break;
    }
    return QStringLiteral("unknown");
}

int SelectAllMode(Family family) {
    // ZwCAD Classic takes 11; every other family, Unknown included, takes 5.
    return family == Family::ZwCadClassic ? 11 : 5;
}

bool HasPointLibrary(Family family) {
    return family == Family::ZwCadClassic;
}

bool HasAcadState(Family family) {
    return family != Family::ZwCadClassic;
}

}  // namespace vantora::automation
