#pragma once

#include <QString>

namespace vantora::cadapi {

// CAD program families whose automation interfaces differ in the details
// their clients rely on.
enum class Family { Unknown, BricsCad, AutoCad, ZwCad2015, ZwCad2017, ZwCadClassic, GstarCad };

// The corner points a family's Select takes when it selects everything.
enum class ZeroPointShape {
    FourDoubles,   // an array of four doubles
    ThreeDoubles,  // GstarCAD's arrays run from 1 to 3; the wire carries three values
    LibraryPoint,  // made by Library.CreatePoint(0, 0, 0)
};

// What sets a family's automation interface apart. The link to the CAD
// program and the host that stands in for it both read this one table.
struct FamilyTraits {
    Family family;
    const char* name;
    int selectAllMode;  // the Select mode that takes every entity (acSelectionSetAll)
    ZeroPointShape zeroPoint;
    // Select and SelectOnScreen take the filter arrays; without them Select
    // gets the mode and corners only, SelectOnScreen one omitted argument.
    bool selectionFilter;
    bool pointLibrary;  // the application answers Library (CreatePoint)
    bool acadState;     // the application answers GetAcadState
    // A client asks GetAcadState.IsQuiescent before it works with the program.
    bool busyTest;
    // Written attributes show only after the document's Regen(0).
    bool regenAfterAttributes;
};

// The family's row; Unknown answers with the common behaviour.
const FamilyTraits& Traits(Family family);

// The family of a ProgID ("BricscadApp.AcadApplication.25.0", "ZWCAD.Application.16", ...).
Family FamilyOfProgId(const QString& progId);
QString FamilyName(Family family);

}  // namespace vantora::cadapi
