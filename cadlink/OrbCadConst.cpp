/*
 * Holds the catalogue of supported CAD programs and releases as a table sorted by id, and answers
 * each per-id question with a binary search into it. The text fields go through one helper that
 * picks the member by pointer, so an unknown id gives an empty text, while the GUID and automation
 * type have their own fallbacks. Registry keys are computed from the digits of the id rather than
 * read from the table. The LISP-file scan walks the whole table, and TakeCadIdentityFromLispFiles
 * feeds its result into the settings store's identity.
 */
#include "OrbCadConst.h"

#include "framework/OrbAplMain.h"
#include "platform/system/ProgramFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace vantora {

namespace {

// One catalogue row: comType holds a CadComType value, and id carries the family in its
// ten-thousands digit and the release in its last two digits, which is how CadRegistryKey32 reads
// it.
struct CadProduct {
    int id;
    const char* versionCode;
    const char* progId;
    int comType;
    const char* displayName;
    const char* producer;
    const char* guid;  // nullptr: the default GUID
};

// Ascending by id; the GUIDs are fixed values of this deployment.
constexpr CadProduct kCatalogue[] = {
    {10015, "BC15", "BricscadApp.AcadApplication.15.0", 1, "Bricscad 15", "OrbVantora", nullptr},
    {10016, "BC16", "BricscadApp.AcadApplication.16.0", 1, "Bricscad 16", "OrbVantora",
     "22CD1603-D919-46AF-9C05-05229724117B"},
    {10017, "BC17", "BricscadApp.AcadApplication.17.0", 1, "Bricscad 17", "OrbVantora",
     "76AA6EEA-20AF-4747-A998-252A6B92107E"},
    {10018, "BC18", "BricscadApp.AcadApplication.18.0", 1, "Bricscad 18", "OrbVantora",
     "A503EA27-E7C5-4EE2-A2AE-BDCD91FA8A6C"},
    {10019, "BC19", "BricscadApp.AcadApplication.19.0", 1, "Bricscad 19", "OrbVantora",
     "4BA7EBFC-3CCD-45E3-A77A-24CE4D3163FA"},
    {10020, "BC20", "BricscadApp.AcadApplication.20.0", 1, "Bricscad 20", "OrbVantora",
     "728C902D-8FB0-4C9A-929C-AC72CAF52C58"},
    {10021, "BC21", "BricscadApp.AcadApplication.21.0", 1, "Bricscad 21", "OrbVantora",
     "AAA92C4D-52C8-49CE-80C7-0AAC59854E9D"},
    {10022, "BC22", "BricscadApp.AcadApplication.22.0", 1, "Bricscad 22", "OrbVantora",
     "8CE83030-784F-4212-9C11-F567975C4FC7"},
    {10023, "BC23", "BricscadApp.AcadApplication.23.0", 1, "Bricscad 23", "OrbVantora",
     "CE333719-34D4-4B54-8A90-53209146C3D0"},
    {10024, "BC24", "BricscadApp.AcadApplication.24.0", 1, "Bricscad 24", "OrbVantora",
     "D16E8502-B034-45F5-913F-CE94FB1DC86A"},
    {10025, "BC25", "BricscadApp.AcadApplication.25.0", 1, "Bricscad 25", "OrbVantora",
     "F3D7D44F-6E25-4B3C-B93B-A9CB1F08E4B0"},
    {20015, "AC15", "AutoCAD.Application.20", 5, "A15", "KORVEX",
     "E8B9D307-4379-4577-BA6A-740B75A0C204"},
    {20016, "AC16", "AutoCAD.Application.20", 5, "A16", "KORVEX",
     "F3D5A6EF-EDA9-4AB0-932A-553EC03CE9F3"},
    {20017, "AC17", "AutoCAD.Application.21", 5, "A17", "KORVEX",
     "E6D08F86-9222-46D7-805A-A76D94C5CAFB"},
    {20018, "AC18", "AutoCAD.Application.22", 5, "A18", "KORVEX",
     "A3C935C3-C427-45F6-B14B-0239E93EF9DF"},
    {20019, "AC19", "AutoCAD.Application.23", 5, "A19", "KORVEX",
     "619AA1AA-9ECC-4316-BB3F-A7DFA00F1EB6"},
    {20020, "AC20", "AutoCAD.Application.24", 5, "A20", "KORVEX",
     "8319CD19-380A-474F-8C2E-1824DF54F2BA"},
    {20021, "AC21", "AutoCAD.Application.24", 5, "A21", "KORVEX",
     "8B44239C-3505-49D4-99FA-2064E0D2035A"},
    {20022, "AC22", "AutoCAD.Application.24", 5, "A22", "KORVEX",
     "98EE4C56-FBEF-4653-8618-855DDED88383"},
    {20023, "AC23", "AutoCAD.Application.24", 5, "A23", "KORVEX",
     "E2E9F2B9-B549-4587-BDE7-7FADDC164642"},
    {20024, "AC24", "AutoCAD.Application.24", 5, "A24", "KORVEX",
     "949652EA-1C75-4043-9E0D-01956A2DBF7F"},
    {20025, "AC25", "AutoCAD.Application.24", 5, "A25", "KORVEX",
     "088205CF-BD85-47BC-BBAD-CF61DC412792"},
    {30015, "ZW15", "ZWCAD+.Application.2015", 6, "ZwCAD 2015", "OrbVantora",
     "8E7E151B-CCE8-46ED-86DA-33E9D7428218"},
    {30016, "ZW16", "ZWCAD.Application.16", 3, "ZwCAD Classic", "OrbVantora",
     "C9D2F652-AD3C-45D5-8BC7-191463A5EBA4"},
    {30017, "ZW17", "ZWCAD.Application.2017", 7, "ZwCAD 2017", "OrbVantora",
     "14B59316-F640-4148-9362-B33C75F67D56"},
    {30018, "ZW18", "ZWCAD.Application.2018", 7, "ZwCAD 2018", "OrbVantora",
     "0108BA54-3672-4F5F-86F1-1252A86F232D"},
    {30019, "ZW19", "ZWCAD.Application.2019", 7, "ZwCAD 2019", "OrbVantora",
     "94E5693F-35D6-4A34-ADD8-500DC04FBAA3"},
    {30020, "ZW20", "ZWCAD.Application.2020", 7, "ZwCAD 2020", "OrbVantora",
     "8105BA24-1DD7-4699-9C2B-A583EC127AB5"},
    {30021, "ZW21", "ZWCAD.Application.2021", 7, "ZwCAD 2021", "OrbVantora",
     "BCF17FF9-9141-416E-AC21-200C45C8567E"},
    {30022, "ZW22", "ZWCAD.Application.2022", 7, "ZwCAD 2022", "OrbVantora",
     "B1E4DDC1-234B-4394-92C5-AE89D35B4F81"},
    {30023, "ZW23", "ZWCAD.Application.2023", 7, "ZwCAD 2023", "OrbVantora",
     "423A550C-A013-4F43-B721-058D42894276"},
    {30024, "ZW24", "ZWCAD.Application.2024", 7, "ZwCAD 2024", "OrbVantora",
     "009673DE-0FC9-49AE-81C4-4A2D88959833"},
    {30025, "ZW25", "ZWCAD.Application.2025", 7, "ZwCAD 2025", "OrbVantora",
     "6D9E6CA9-9EC7-462D-8B53-963346187F9D"},
    {40017, "GC17", "Gcad.Application.17", 4, "GstarCAD 2017", "OrbVantora",
     "C692763C-4EE7-4A44-ACB2-0529D5D2A966"},
    {40018, "GC18", "Gcad.Application.18", 4, "GstarCAD 2018", "OrbVantora",
     "C9762DF4-1937-47E0-BE29-03FE0FAE324A"},
    {40019, "GC19", "Gcad.Application.19", 4, "GstarCAD 2019", "OrbVantora",
     "5547069B-4BDB-4DAF-9543-173337EC2B1E"},
    {40020, "GC20", "Gcad.Application.20", 4, "GstarCAD 2020", "OrbVantora",
     "37F70170-0721-4828-9E63-21C444F6AB15"},
    {40021, "GC21", "Gcad.Application.21", 4, "GstarCAD 2021", "OrbVantora", nullptr},
    {40022, "GC22", "Gcad.Application.22", 4, "GstarCAD 2022", "OrbVantora", nullptr},
    {40023, "GC23", "Gcad.Application.23", 4, "GstarCAD 2023", "OrbVantora", nullptr},
    {40024, "GC24", "Gcad.Application.24", 4, "GstarCAD 2024", "OrbVantora", nullptr},
    {40025, "GC25", "Gcad.Application.25", 4, "GstarCAD 2025", "OrbVantora", nullptr},
};

// A binary search, so kCatalogue must stay ascending by id with no duplicate ids, or lookups can
// miss rows. It returns nullptr for an id not in the table, such as 0 or 10014.
const CadProduct* find(int id) {
    const auto* end = std::end(kCatalogue);
    const auto* it = std::lower_bound(std::begin(kCatalogue), end, id,
                                      [](const CadProduct& p, int key) { return p.id < key; });
    return it != end && it->id == id ? it : nullptr;
}

// Reads the chosen text member of the row through a pointer to member, so one lookup serves every
// text accessor, and an unknown id gives a null QString. Only members that are never nullptr in
// the table go through here; guid has its own fallback in CadAplGUID.
QString field(int id, const char* CadProduct::*member) {
    const CadProduct* p = find(id);
    return p ? QString::fromLatin1(p->*member) : QString();
}

}  // namespace

QString CadVersionCode(int cadTypeId) {
    return field(cadTypeId, &CadProduct::versionCode);
}
QString CadProgID(int cadTypeId) {
    return field(cadTypeId, &CadProduct::progId);
}
QString CadProducer(int cadTypeId) {
    return field(cadTypeId, &CadProduct::producer);
}

// Maps by the CadComType value, not by position in the catalogue. CadComNone and numbers the enum
// lacks, such as 2, fall to Unknown.
cadapi::Family CadFamily(int cadComType) {
    using cadapi::Family;
    switch (cadComType) {
        case CadComBricsCad:
            return Family::BricsCad;
        case CadComAutoCad:
            return Family::AutoCad;
        case CadComZwCad2015:
            return Family::ZwCad2015;
        case CadComZwCad2017:
            return Family::ZwCad2017;
        case CadComZwCadClassic:
            return Family::ZwCadClassic;
        case CadComGstarCad:
            return Family::GstarCad;
        default:
            return Family::Unknown;
    }
}

// Gives CadComNone (0) for an id outside the catalogue, so 0 means there is no automation type to
// use.
int CadComTypeOf(int cadTypeId) {
    const CadProduct* p = find(cadTypeId);
    return p ? p->comType : CadComNone;
}

// 0 is tested before the lookup because it is not a catalogue row and would otherwise give an
// empty name. Any other unknown id still gives an empty text.
QString CadDisplayName(int cadTypeId) {
    if (cadTypeId == 0) return QStringLiteral("Brak programu CAD");
    return field(cadTypeId, &CadProduct::displayName);
}

// Falls back to TOrbAplMain::DesignGUID both for an unknown id and for a row whose guid is
// nullptr, such as 10015 or 40021.
QString CadAplGUID(int cadTypeId) {
    const CadProduct* p = find(cadTypeId);
    return QString::fromLatin1(p && p->guid ? p->guid : TOrbAplMain::DesignGUID);
}

// Built from the digits of the id, not from the table. 20017 gives family 2, release 17 and zero
// middle digits, so the key ends in kAutoCad[17 - 15], that is R21.0. Only releases 15 to 20 of
// families 1 to 3 get a key. 10021, 40018, or any id whose thousands and hundreds digits are not
// zero, gives an empty text.
QString CadRegistryKey32(int cadTypeId) {
    const int family = cadTypeId / 10000;
    const int release = cadTypeId % 100;
    if (cadTypeId % 10000 / 100 != 0 || release < 15 || release > 20) return QString();
    switch (family) {
        case 1:
            return QStringLiteral("Software\\Bricsys\\BricsCAD\\V%1").arg(release);
        case 2: {
            // Indexed by release - 15, so its six entries exactly cover the range checked above;
            // widening that range needs more entries here.
            static const char* const kAutoCad[] = {"R20.0", "R20.1", "R21.0",
                                                   "R22.0", "R23.0", "R24.0"};
            return QStringLiteral("Software\\Autodesk\\Autocad\\") +
                   QString::fromLatin1(kAutoCad[release - 15]);
        }
        case 3:
            // ZWCAD keys use the full year, so 30016 gives Software\ZWSOFT\ZWCAD\2016.
            return QStringLiteral("Software\\ZWSOFT\\ZWCAD\\%1").arg(2000 + release);
        default:
            return QString();
    }
}

// Only family 1 gets the x64 suffix: 10016 gives Software\Bricsys\BricsCAD\V16x64. Other families
// give the same key as CadRegistryKey32, and an empty key stays empty.
QString CadRegistryKey64(int cadTypeId) {
    if (cadTypeId == 10015) return QString();  // Bricscad 15 had no 64-bit build
    const QString key = CadRegistryKey32(cadTypeId);
    return !key.isEmpty() && cadTypeId / 10000 == 1 ? key + QStringLiteral("x64") : key;
}

// The ids come out in table order, which is ascending.
QList<int> CadTypeIDs() {
    QList<int> ids;
    for (const CadProduct& p : kCatalogue) ids.append(p.id);
    return ids;
}

// Scans the whole table and keeps the last match, so when several files are present the highest id
// wins: CadApl_10016.lsp and CadApl_20018.lsp together give 20018. Each row matches a file named
// with its own id or with its id plus 2000, so 10016 is also found from CadApl_12016.lsp.
int CadTypeIDFromLispFiles(const QString& folder) {
    const QDir dir(folder);
    const auto exists = [&](int number) {
        return QFileInfo::exists(dir.filePath(QStringLiteral("CadApl_%1.lsp").arg(number)));
    };
    int result = 0;
    for (const CadProduct& p : kCatalogue)
        if (exists(p.id + 2000) || exists(p.id)) result = p.id;
    return result;
}

// Uses the folder of the running program file, not the working directory.
int CadTypeIDFromLispFiles() {
    return CadTypeIDFromLispFiles(QFileInfo(sys::programFilePath()).absolutePath());
}

// An empty folder means the program's own folder. All three identity values are taken from the
// same id, so the GUID, producer and version set here always come from one catalogue row or its
// GUID fallback.
int TakeCadIdentityFromLispFiles(TOrbAplMain& apl, const QString& folder) {
    const int cadTypeId = folder.isEmpty() ? CadTypeIDFromLispFiles() : CadTypeIDFromLispFiles(folder);
    if (cadTypeId != 0) {
        apl.SetAplGUID(CadAplGUID(cadTypeId));
        apl.SetAplProducer(CadProducer(cadTypeId));
        apl.SetAplVer(CadVersionCode(cadTypeId));
    }
    return cadTypeId;
}

}  // namespace vantora
