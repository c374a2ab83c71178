#pragma once

#include <QString>

namespace vantora::automation {

// CAD program families whose automation interfaces differ in the details
// their clients rely on.
enum class Family { Unknown, BricsCad, AutoCad, ZwCad2015, ZwCad2017, ZwCadClassic, GstarCad };

// The family of a ProgID ("BricscadApp.AcadApplication.25.0", "ZWCAD.Application.16", ...).
Family FamilyOfProgId(const QString& progId);
QString FamilyName(Family family);

// Selection mode that selects every entity (acSelectionSetAll).
int SelectAllMode(Family family);
// Only ZwCAD Classic answers Library.CreatePoint.
bool HasPointLibrary(Family family);
// ZwCAD Classic has no GetAcadState.
bool HasAcadState(Family family);

}  // namespace vantora::automation
