/*
 * Checks the catalogue of supported CAD program versions, each keyed by an integer type id.
 * Lookups by id give a version code, ProgID, COM type, display name, producer, application GUID
 * and 32- and 64-bit registry keys, and detection finds a type id from LISP file names in a
 * folder. Ids in the catalogue give fixed values. Ids outside it give empty strings, 0 and the
 * default design GUID. The GUID test also pins the catalogue's size at 42 ids.
 */
#include "cadlink/OrbCadConst.h"
#include "framework/OrbAplMain.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>

using namespace vantora;

TEST(CadCatalogue, RowsOfEachFamily) {
    // One expected row per id, with every field the lookups return, so each lookup is checked
    // against the same id.
    const struct {
        int id;
        const char *code, *progId;
        int comType;
        const char *name, *producer;
    } rows[] = {
        {10015, "BC15", "BricscadApp.AcadApplication.15.0", 1, "Bricscad 15", "OrbVantora"},
        {10025, "BC25", "BricscadApp.AcadApplication.25.0", 1, "Bricscad 25", "OrbVantora"},
        {20015, "AC15", "AutoCAD.Application.20", 5, "A15", "KORVEX"},
        {20016, "AC16", "AutoCAD.Application.20", 5, "A16", "KORVEX"},
        {20019, "AC19", "AutoCAD.Application.23", 5, "A19", "KORVEX"},
        {20021, "AC21", "AutoCAD.Application.24", 5, "A21", "KORVEX"},
        {20025, "AC25", "AutoCAD.Application.24", 5, "A25", "KORVEX"},
        {30015, "ZW15", "ZWCAD+.Application.2015", 6, "ZwCAD 2015", "OrbVantora"},
        {30016, "ZW16", "ZWCAD.Application.16", 3, "ZwCAD Classic", "OrbVantora"},
        {30017, "ZW17", "ZWCAD.Application.2017", 7, "ZwCAD 2017", "OrbVantora"},
        {40017, "GC17", "Gcad.Application.17", 4, "GstarCAD 2017", "OrbVantora"},
        {40025, "GC25", "Gcad.Application.25", 4, "GstarCAD 2025", "OrbVantora"},
    };
    for (const auto& r : rows) {
        // Names the failing id in the output, since one loop covers every row.
        SCOPED_TRACE(r.id);
        EXPECT_EQ(CadVersionCode(r.id), r.code);
        EXPECT_EQ(CadProgID(r.id), r.progId);
        EXPECT_EQ(CadComTypeOf(r.id), r.comType);
        EXPECT_EQ(CadDisplayName(r.id), r.name);
        EXPECT_EQ(CadProducer(r.id), r.producer);
    }
    // Two different ids share one ProgID, so ProgIDs are not unique keys.
    EXPECT_EQ(CadProgID(20021), CadProgID(20020));
}

TEST(CadCatalogue, IdsOutsideTheCatalogue) {
    // Zero, a negative number and ids just beside ones the catalogue uses.
    for (int id : {0, 40016, 20026, 10014, 10115, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CadVersionCode(id), "");
        EXPECT_EQ(CadProgID(id), "");
        EXPECT_EQ(CadProducer(id), "");
        EXPECT_EQ(CadComTypeOf(id), 0);
        EXPECT_EQ(CadAplGUID(id), TOrbAplMain::DesignGUID);
        // Only id 0 has a display name of its own; other unknown ids give an empty one.
        EXPECT_EQ(CadDisplayName(id), id == 0 ? "Brak programu CAD" : "");
    }
}

TEST(CadCatalogue, GuidsOwnOrDefault) {
    // These six ids fall back to the default design GUID instead of owning one.
    const QSet<int> usesDefault = {10015, 40021, 40022, 40023, 40024, 40025};
    // Upper-case hexadecimal in groups of 8, 4, 4, 4 and 12, without braces.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    QSet<QString> own;
    const QList<int> ids = CadTypeIDs();
    // With 42 ids and six of them on the default, 36 must own a GUID, and the set below checks
    // that those 36 are distinct.
    ASSERT_EQ(ids.size(), 42);
    for (int id : ids) {
        const QString guid = CadAplGUID(id);
        EXPECT_TRUE(form.match(guid).hasMatch()) << id;
        if (usesDefault.contains(id)) {
            EXPECT_EQ(guid, TOrbAplMain::DesignGUID) << id;
        } else {
            EXPECT_NE(guid, TOrbAplMain::DesignGUID) << id;
            own.insert(guid);
        }
    }
    EXPECT_EQ(own.size(), 36);  // every own GUID distinct
}

TEST(CadCatalogue, RegistryKeys) {
    // An empty string means the id has no key of that kind. Some ids give only a 32-bit key,
    // others give the same key for both.
    const struct {
        int id;
        const char *key32, *key64;
    } rows[] = {
        {10015, "Software\\Bricsys\\BricsCAD\\V15", ""},
        {10016, "Software\\Bricsys\\BricsCAD\\V16", "Software\\Bricsys\\BricsCAD\\V16x64"},
        {10020, "Software\\Bricsys\\BricsCAD\\V20", "Software\\Bricsys\\BricsCAD\\V20x64"},
        {20015, "Software\\Autodesk\\Autocad\\R20.0", "Software\\Autodesk\\Autocad\\R20.0"},
        {20016, "Software\\Autodesk\\Autocad\\R20.1", "Software\\Autodesk\\Autocad\\R20.1"},
        {20020, "Software\\Autodesk\\Autocad\\R24.0", "Software\\Autodesk\\Autocad\\R24.0"},
        {30015, "Software\\ZWSOFT\\ZWCAD\\2015", "Software\\ZWSOFT\\ZWCAD\\2015"},
        {30020, "Software\\ZWSOFT\\ZWCAD\\2020", "Software\\ZWSOFT\\ZWCAD\\2020"},
        {10021, "", ""},
        {20021, "", ""},
        {40017, "", ""},
        {0, "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(CadRegistryKey32(r.id), r.key32) << r.id;
        EXPECT_EQ(CadRegistryKey64(r.id), r.key64) << r.id;
    }
}

TEST(CadCatalogue, DetectionFromLispFiles) {
    // Names outside the CadApl_<number>.lsp form, and numbers the catalogue lacks, give 0. Of
    // 20017 and 30020 the test expects 30020. Names with 12016 and 42025 are expected to resolve
    // to 10016 and 40025.
    const struct {
        QStringList files;
        int expected;
    } cases[] = {
        {{}, 0},
        {{"readme.txt", "CadApl_1.lsp"}, 0},
        {{"CadApl_12016.lsp"}, 10016},
        {{"CadApl_10016.lsp"}, 10016},
        {{"CadApl_20017.lsp", "CadApl_30020.lsp"}, 30020},
        {{"CadApl_42025.lsp"}, 40025},
        {{"CadApl_42024.lsp"}, 40024},
        {{"CadApl_40016.lsp", "CadApl_20026.lsp"}, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh temporary folder, removed when dir goes out of scope, so files
        // from one case never reach the next.
        QTemporaryDir dir;
        // Only the file names matter; each file holds a single LISP form.
        for (const QString& f : c.files) vantora::test::writeFile(dir.filePath(f), "(princ)");
        EXPECT_EQ(CadTypeIDFromLispFiles(dir.path()), c.expected)
            << c.files.join(",").toStdString();
    }
}
