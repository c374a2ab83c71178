// The in-process object model on small drawings written for the tests.

#include "AutoTestSupport.h"
#include "DxfFixture.h"

#include "cadhost/model/LocalModel.h"
#include "dxf/Drawing.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace vantora;
using namespace vantora::automation;
using namespace vantora::cadapi;
using vantora::test::Codes;
using vantora::test::ErrorOf;
using vantora::test::Handles;
using vantora::test::Obj;

namespace {

// Gives each test its own temporary directory holding a freshly written standard drawing, an
// in-process application of the chosen family, and that drawing opened as doc. Members are built
// in declaration order, so dir exists before the constructor body writes into it. They are torn
// down in reverse, so doc and app are released before the temporary directory is removed.
struct LocalFixture {
    // The true passed to the application turns on the test-only members such as TestPromptLog and
    // TestQueuePick; FamilyOnlyMembers shows that an application built with false refuses
    // TestPromptLog.
    explicit LocalFixture(Family family = Family::BricsCad)
        : app(new LocalApplication(family, true)) {
        path = test::WriteStandardDrawing(dir.path());
        doc = app->OpenDocument(path);
    }
    QTemporaryDir dir;
    QString path;
    QSharedPointer<LocalApplication> app;
    ObjectPtr doc;
};

// Placeholder corner points for Select modes that do not use the corners; the GstarCad cases pass
// three-component points instead.
const QVariantList kZero4{0.0, 0.0, 0.0, 0.0};

TEST(AutomationLocal, DocumentsOpenAddActivateAndNames) {
    LocalFixture f;
    // Member names are matched without regard to case, so "Count", "count" and "NAME" reach the
    // same properties throughout these tests.
    const ObjectPtr docs = Obj(f.app, "Documents");
    EXPECT_EQ(docs->Get("Count").toInt(), 1);
    const ObjectPtr first = Obj(docs, "Item", {0});
    EXPECT_EQ(first->Get("NAME").toString(), "poles.dxf");
    // Path is the containing directory only, while FullName is the absolute path including the
    // file name.
    EXPECT_EQ(first->Get("Path").toString(), QFileInfo(f.path).absolutePath());
    EXPECT_EQ(first->Get("FullName").toString(), QFileInfo(f.path).absoluteFilePath());

    // Add with an empty string makes a new document with no file: it becomes the active one and
    // its FullName is empty.
    const ObjectPtr added = Obj(docs, "Add", {QString()});
    EXPECT_EQ(docs->Get("count").toInt(), 2);
    EXPECT_EQ(Obj(f.app, "ActiveDocument")->Get("name"), added->Get("name"));
    EXPECT_TRUE(added->Get("FullName").toString().isEmpty());

    first->Call("Activate", {});
    EXPECT_EQ(Obj(f.app, "ActiveDocument")->Get("name").toString(), "poles.dxf");

    // Opening a path that is already open adds another document for the same file instead of
    // returning the existing one, which is why Count goes from 2 to 3.
    const ObjectPtr reopened = Obj(docs, "Open", {f.path, false, QString()});
    EXPECT_EQ(reopened->Get("FullName"), first->Get("FullName"));
    EXPECT_EQ(docs->Get("Count").toInt(), 3);
    // With three documents the valid indices are 0 to 2, so index 7 is out of range.
    EXPECT_EQ(ErrorOf([&] { docs->Call("Item", {7}); }), "Invalid index");
    // Only the presence of an error for a missing file is checked, not its wording.
    EXPECT_FALSE(ErrorOf([&] {
                     docs->Call("Open", {f.dir.path() + "/none.dxf", false, QString()});
                 }).isEmpty());
}

TEST(AutomationLocal, NoActiveDocument) {
    // Built directly with no document opened, so there is nothing to act on.
    LocalApplication app(Family::BricsCad, true);
    EXPECT_TRUE(app.Get("ActiveDocument").isNull());
    EXPECT_EQ(ErrorOf([&] {
                  // The null pointer passes no list for by-reference outputs, as other calls here
                  // do with &out.
                  app.Call("ZoomCenter", {QVariantList{1.0, 2.0, 0.0}, 50}, nullptr);
              }),
              "No active document");
}

// Handles are looked up without regard to case: "1a1" finds the same entity as "1A1", and the
// Handle property is compared upper-cased because its letter case is not what is being checked.
TEST(AutomationLocal, HandleToObjectReadsBlockReferences) {
    LocalFixture f;
    struct Case {
        const char* handle;
        const char* layer;
        const char* name;
        double x, y;
        bool hasAttributes;
    };
    // The three inserts of the standard drawing: two SLUP blocks on POLE carrying attributes and
    // one STUD block on WELLS without any.
    const Case cases[] = {{"1A0", "POLE", "SLUP", 10, 20, true},
                          {"1a1", "POLE", "SLUP", 30, 40, true},
                          {"1A2", "WELLS", "STUD", 5, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        const ObjectPtr e = Obj(f.doc, "HandleToObject", {QString(c.handle)});
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Get("Layer").toString(), c.layer);
        EXPECT_EQ(e->Get("handle").toString().toUpper(), QString(c.handle).toUpper());
        EXPECT_EQ(e->Get("Name").toString(), c.name);
        // The insertion point comes back as a three-element list with a zero z, although each case
        // gives only x and y.
        EXPECT_EQ(e->Get("insertionpoint").toList(), (QVariantList{c.x, c.y, 0.0}));
        EXPECT_EQ(e->Get("HasAttributes").toBool(), c.hasAttributes);
    }
    // A handle not present in the drawing raises an error rather than giving a null object.
    EXPECT_EQ(ErrorOf([&] { f.doc->Call("HandleToObject", {QString("FFFF1")}); }),
              "Invalid handle");
}

TEST(AutomationLocal, AttributeWriteSurvivesSaveAndReopen) {
    LocalFixture f;
    const ObjectPtr pole = Obj(f.doc, "HandleToObject", {QString("1A1")});
    const QVariantList attrs = pole->Call("GetAttributes", {}).toList();
    // The SLUP block on 1A1 carries NR then TYP, so index 1 is the TYP attribute, whose text
    // starts as "B".
    ASSERT_EQ(attrs.size(), 2);
    const ObjectPtr typ = RequireObject(attrs[1]);
    EXPECT_EQ(typ->Get("tagstring").toString(), "TYP");
    EXPECT_EQ(typ->Get("TextString").toString(), "B");
    // Non-ASCII text checks that characters outside plain ASCII survive the write and the save.
    typ->Put("textstring", QString("Żuraw 7"));
    typ->Call("Update", {});
    EXPECT_EQ(typ->Get("textstring").toString(), "Żuraw 7");
    // Save writes back to f.path, which the next lines read with the file-level reader instead of
    // the object model, so the value must really be on disk, and the untouched NR attribute must
    // still hold "2".
    f.doc->Call("Save", {});

    const auto drawing = dxf::Drawing::Open(f.path);
    const dxf::EntityInfo e = drawing->Entity(*drawing->FindHandle("1A1"));
    ASSERT_EQ(e.attributes.size(), 2);
    EXPECT_EQ(e.attributes[1].text, "Żuraw 7");
    EXPECT_EQ(e.attributes[0].text, "2");
}

TEST(AutomationLocal, XDataRoundTrip) {
    LocalFixture f;
    // The standard drawing already registers VANTORA; adding ORBX must raise Count by exactly one.
    const ObjectPtr apps = Obj(f.doc, "RegisteredApplications");
    const int before = apps->Get("Count").toInt();
    Obj(apps, "Add", {QString("ORBX")});
    EXPECT_EQ(apps->Get("count").toInt(), before + 1);
    QStringList names;
    // Items are reached by zero-based index, from 0 up to the new count minus one.
    for (int i = 0; i < before + 1; ++i) names << Obj(apps, "item", {i})->Get("Name").toString();
    EXPECT_TRUE(names.contains("VANTORA"));
    EXPECT_TRUE(names.contains("ORBX"));

    const ObjectPtr pole = Obj(f.doc, "HandleToObject", {QString("1A1")});
    // By the DXF extended-data groups, 1001 names the registered application and comes first,
    // followed by a string (1000), a 16-bit integer (1070), a real (1040) and a point (1010) given
    // as three doubles.
    const QVariantList codes = Codes({1001, 1000, 1070, 1040, 1010});
    const QVariantList values{QString("ORBX"), QString("abc"), 7, 2.5, QVariantList{1.0, 2.0, 3.0}};
    pole->Call("setxdata", {codes, values});

    QVariantList out;
    // The application name is matched without regard to case, and the two empty arguments are the
    // by-reference slots: out receives the codes in slot 0 and the values in slot 1, exactly as
    // they were written.
    pole->Call("getxdata", {QString("orbx"), QVariant(), QVariant()}, &out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].toList(), codes);
    EXPECT_EQ(out[1].toList(), values);

    // The record already in the file, and an application with no record.
    const ObjectPtr first = Obj(f.doc, "HandleToObject", {QString("1A0")});
    // 1A0 carries a VANTORA record from the fixture, read back as application name, string and
    // integer.
    first->Call("getxdata", {QString("VANTORA"), QVariant(), QVariant()}, &out);
    EXPECT_EQ(out[0].toList(), Codes({1001, 1000, 1070}));
    EXPECT_EQ(out[1].toList(), (QVariantList{QString("VANTORA"), QString("id-1"), 5}));
    first->Call("getxdata", {QString("ORBX"), QVariant(), QVariant()}, &out);
    // An application with no record on the entity leaves the output slots null rather than raising
    // an error.
    EXPECT_TRUE(out.value(0).isNull());

    // Writing under an application name that is not registered must fail.
    EXPECT_FALSE(ErrorOf([&] {
                     pole->Call("setxdata", {Codes({1001, 1000}),
                                             QVariantList{QString("NOAPP"), QString("x")}});
                 }).isEmpty());
    // A record that does not start with a 1001 application name must fail.
    EXPECT_FALSE(ErrorOf([&] {
                     pole->Call("setxdata", {Codes({1000}), QVariantList{QString("x")}});
                 }).isEmpty());
}

TEST(AutomationLocal, SelectionSetsCollection) {
    LocalFixture f;
    // A freshly opened document starts with no selection sets.
    const ObjectPtr sets = Obj(f.doc, "SelectionSets");
    EXPECT_EQ(sets->Get("Count").toInt(), 0);
    EXPECT_EQ(ErrorOf([&] { sets->Call("Item", {QString("ORB")}); }), "Key not found");
    const ObjectPtr set = Obj(sets, "Add", {QString("ORB")});
    EXPECT_EQ(sets->Get("Count").toInt(), 1);
    // Sets are keyed by name without regard to case, so "orb" finds the set added as "ORB".
    EXPECT_TRUE(Obj(sets, "Item", {QString("orb")}));
    EXPECT_EQ(ErrorOf([&] { sets->Call("Add", {QString("ORB")}); }), "Duplicate key");
    // Deleting the set itself removes it from the collection, after which its name is unknown
    // again.
    set->Call("Delete", {});
    EXPECT_EQ(sets->Get("Count").toInt(), 0);
    EXPECT_EQ(ErrorOf([&] { sets->Call("Item", {QString("ORB")}); }), "Key not found");
}

TEST(AutomationLocal, SelectByFamily) {
    struct Case {
        Family family;
        QVariantList args;
        QStringList handles;  // empty with error set: the call fails
        bool fails;
    };
    const QVariantList zero3{0.0, 0.0, 0.0};
    // Per these cases, BricsCad, AutoCad and GstarCad accept mode 5 and ZwCadClassic mode 11, and
    // the last two cases show that another family's number fails. Filter groups combine: type
    // INSERT plus layer POLE gives 1A0 and 1A1, the wildcard "ST*" on the block name (group 2)
    // matches only STUD, a comma list on the layer (group 8) matches either layer, and no filter
    // takes all four entities.
    const Case cases[] = {
        {Family::BricsCad,
         {5, kZero4, kZero4, Codes({0, 8}), QVariantList{QString("INSERT"), QString("POLE")}},
         {"1A0", "1A1"},
         false},
        {Family::AutoCad,
         {5, kZero4, kZero4, Codes({2}), QVariantList{QString("ST*")}},
         {"1A2"},
         false},
        {Family::ZwCadClassic,
         {11, kZero4, kZero4, Codes({8}), QVariantList{QString("POLE,WELLS")}},
         {"1A0", "1A1", "1A2"},
         false},
        {Family::GstarCad, {5, zero3, zero3}, {"1A0", "1A1", "1A2", "1A3"}, false},
        {Family::ZwCadClassic, {5, kZero4, kZero4}, {}, true},
        {Family::BricsCad, {11, kZero4, kZero4}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(FamilyName(c.family) + " mode " + c.args[0].toString()));
        LocalFixture f(c.family);
        const ObjectPtr set = Obj(Obj(f.doc, "SelectionSets"), "Add", {QString("S")});
        // ErrorOf catches the error text, so a failing case still reaches Clear below.
        const QString error = ErrorOf([&] { set->Call("Select", c.args); });
        EXPECT_EQ(!error.isEmpty(), c.fails) << error.toStdString();
        if (!c.fails) {
            EXPECT_EQ(Handles(set), c.handles);
        }
        // Clear must empty the set whether or not Select succeeded.
        set->Call("Clear", {});
        EXPECT_EQ(set->Get("count").toInt(), 0);
    }
}

TEST(AutomationLocal, SelectOnScreenTakesQueuedPicksThroughTheFilter) {
    struct Case {
        Family family;
        QStringList pick;
        QVariantList args;
        QStringList handles;
    };
    // Picks are queued before the call and taken in pick order, and the filter silently drops
    // those it does not admit. An empty queue stands for the user pressing Esc and leaves the set
    // empty, an omitted filter keeps every pick in pick order, and a handle not in the drawing is
    // skipped without error.
    const Case cases[] = {
        {Family::BricsCad,
         {"1A0", "1A2", "1A3"},
         {Codes({0, 8}), QVariantList{QString("INSERT"), QString("POLE")}},
         {"1A0"}},
        {Family::ZwCadClassic,
         {"1A3", "1A1"},
         {Codes({0}), QVariantList{QString("INSERT")}},
         {"1A1"}},
        {Family::GstarCad, {"1A3", "1A1"}, {OmittedArgument()}, {"1A3", "1A1"}},
        {Family::BricsCad, {}, {Codes({0}), QVariantList{QString("INSERT")}}, {}},  // Esc
        {Family::BricsCad, {"1A0", "ABCDE"}, {}, {"1A0"}},  // unknown handle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.pick.join(',')));
        LocalFixture f(c.family);
        const ObjectPtr set = Obj(Obj(f.doc, "SelectionSets"), "Add", {QString("S")});
        // Queuing first lets SelectOnScreen find the picks ready and return at once instead of
        // throwing InputPending.
        f.app->QueuePick(c.pick);
        set->Call("SelectOnScreen", c.args);
        EXPECT_EQ(Handles(set), c.handles);
    }
}

// Blocks in model space and on a paper-space layout: "select all" takes
// every layout, a filter on group 67 narrows as given, and a pick takes what
// was picked in any layout.
TEST(AutomationLocal, SelectAllAndPicksTakeEveryLayout) {
    QList<test::FixtureEntity> entities = test::StandardEntities();
    test::FixtureEntity sheet{"2B0", "INSERT", "POLE", "SLUP", 1, 2, {{"NR", "9"}, {"TYP", "P"}}, {}, {}};
    sheet.paperSpace = true;
    test::FixtureEntity sheetLine{"2B1", "LINE", "0", {}, 3, 3, {}, {}, {}};
    sheetLine.paperSpace = true;
    entities.insert(2, sheet);
    entities << sheetLine;
    QTemporaryDir dir;
    const QString path = dir.path() + "/layouts.dxf";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::FixtureDxf(entities, test::StandardApps()));
    }
    {
        const auto drawing = dxf::Drawing::Open(path);
        ASSERT_TRUE(drawing->EntityInPaperSpace(*drawing->FindHandle("2B0")));
        ASSERT_FALSE(drawing->EntityInPaperSpace(*drawing->FindHandle("1A0")));
    }
    const QVariantList blocksOnPoles{QString("INSERT"), QString("POLE")};
    struct Case {
        Family family;
        QVariantList filterCodes, filterValues;
        QStringList handles;
    };
    // Group 67 is the DXF paper-space flag: 1 keeps only 2B0, and 0 keeps the model-space inserts
    // 1A0, 1A1 and 1A2. The unfiltered case takes all six entities in file order.
    const Case cases[] = {
        {Family::BricsCad, Codes({0, 8}), blocksOnPoles, {"1A0", "1A1", "2B0"}},
        {Family::ZwCadClassic, Codes({0, 8}), blocksOnPoles, {"1A0", "1A1", "2B0"}},
        {Family::BricsCad, {}, {}, {"1A0", "1A1", "2B0", "1A2", "1A3", "2B1"}},
        {Family::BricsCad, Codes({0, 67}), QVariantList{QString("INSERT"), 1}, {"2B0"}},
        {Family::BricsCad, Codes({0, 67}), QVariantList{QString("INSERT"), 0}, {"1A0", "1A1", "1A2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(FamilyName(c.family) + " " + QVariant(c.filterValues).toStringList().join(',')));
        const auto app = QSharedPointer<LocalApplication>::create(c.family, true);
        const ObjectPtr doc = app->OpenDocument(path);
        const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QString("S")});
        // The select-all mode comes from the family's traits, so one case table serves families
        // with different mode numbers.
        QVariantList args{Traits(c.family).selectAllMode, kZero4, kZero4};
        // Without filter codes the call gets only the mode and corners, not empty filter lists.
        if (!c.filterCodes.isEmpty()) args << QVariant(c.filterCodes) << QVariant(c.filterValues);
        set->Call("Select", args);
        EXPECT_EQ(Handles(set), c.handles);
    }

    // A pick through a filter takes the paper-space block too.
    const auto app = QSharedPointer<LocalApplication>::create(Family::BricsCad, true);
    const ObjectPtr doc = app->OpenDocument(path);
    const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QString("S")});
    // 2B1 is a LINE, so the INSERT filter drops it, while the paper-space 2B0 is kept, in pick
    // order ahead of 1A0.
    app->QueuePick({"2B0", "1A0", "2B1"});
    set->Call("SelectOnScreen", {Codes({0}), QVariantList{QString("INSERT")}});
    EXPECT_EQ(Handles(set), (QStringList{"2B0", "1A0"}));
    // So does a window waiting for the pick.
    const ObjectPtr waiting = Obj(Obj(doc, "SelectionSets"), "Add", {QString("W")});
    EXPECT_THROW(waiting->Call("SelectOnScreen", {Codes({0}), QVariantList{QString("INSERT")}}), InputPending);
    const std::optional<QSet<int>> candidates = app->PickCandidates();
    ASSERT_TRUE(candidates);
    // FindHandle yields the entity number for a handle, which is what the candidate set is
    // searched for.
    const auto drawing = app->DocumentDrawing(0);
    EXPECT_TRUE(candidates->contains(*drawing->FindHandle("2B0")));
    EXPECT_FALSE(candidates->contains(*drawing->FindHandle("2B1")));
}

// Text the drawing cannot hold is the CAD program's error, and the entity
// stays as it was.
TEST(AutomationLocal, RefusedTextIsAnError) {
    // Text with line breaks is refused: the Put raises an error and the attribute still reads "1".
    LocalFixture f;
    const ObjectPtr pole = Obj(f.doc, "HandleToObject", {QString("1A0")});
    const ObjectPtr nr = RequireObject(pole->Call("GetAttributes", {}).toList().value(0));
    const QString error = ErrorOf([&] { nr->Put("textstring", QString("1\n0\nLINE")); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(nr->Get("textstring").toString(), "1");
    // Of two records, a refused second one keeps the first from being written.
    EXPECT_FALSE(ErrorOf([&] {
                     // The second record, under ACAD, has a 5000-character string that is refused.
                     // Because the error comes before anything is written, the VANTORA record
                     // keeps "id-1" and the drawing is not marked modified.
                     pole->Call("setxdata", {QVariantList{1001, 1000, 1001, 1000},
                                             QVariantList{QString("VANTORA"), QString("new"), QString("ACAD"),
                                                          QString(5000, 'x')}});
                 }).isEmpty());
    QVariantList out;
    // The output slots may be left out: with only the application name, out is still filled, and
    // out[1][1] is the 1000 string.
    pole->Call("getxdata", {QString("VANTORA")}, &out);
    EXPECT_EQ(out.value(1).toList().value(1).toString(), "id-1");
    EXPECT_FALSE(f.app->DocumentDrawing(0)->Modified());
    // A filter group the engine does not know is an error too.
    const ObjectPtr set = Obj(Obj(f.doc, "SelectionSets"), "Add", {QString("S")});
    EXPECT_FALSE(ErrorOf([&] { set->Call("Select", {5, kZero4, kZero4, Codes({10}), QVariantList{1.0}}); }).isEmpty());
}

TEST(AutomationLocal, PendingPickMakesTheHostBusy) {
    LocalFixture f;
    const ObjectPtr set = Obj(Obj(f.doc, "SelectionSets"), "Add", {QString("S")});
    // GetAcadState is fetched again on every check, so each reading reflects the application at
    // that moment.
    const auto quiescent = [&] { return Obj(f.app, "GetAcadState")->Get("IsQuiescent").toBool(); };
    EXPECT_TRUE(quiescent());
    // With no queued picks the call cannot finish and throws InputPending, and the application
    // stays busy until a pick arrives.
    EXPECT_THROW(set->Call("SelectOnScreen", {}), InputPending);
    EXPECT_FALSE(quiescent());
    // TestQueuePick through Call reaches the same pick queue as QueuePick. The repeated
    // SelectOnScreen then takes that pick, and the application becomes quiescent again.
    f.app->Call("TestQueuePick", {QStringList{"1A1"}}, nullptr);
    set->Call("SelectOnScreen", {});
    EXPECT_TRUE(quiescent());
    EXPECT_EQ(Handles(set), QStringList{"1A1"});
}

TEST(AutomationLocal, FamilyOnlyMembers) {
    LocalFixture classic(Family::ZwCadClassic);
    // Only ZwCadClassic has Library; CreatePoint turns the mixed integer and real arguments into
    // three doubles.
    EXPECT_EQ(Obj(classic.app, "Library")->Call("CreatePoint", {1, 2.5, 3}).toList(),
              (QVariantList{1.0, 2.5, 3.0}));
    // ZwCadClassic refuses GetAcadState, which the other families use to report the busy state.
    EXPECT_FALSE(ErrorOf([&] { classic.app->Call("GetAcadState", {}, nullptr); }).isEmpty());
    // The test-only TestRegenCount counts Regen calls, so one call gives 1.
    classic.doc->Call("Regen", {0});
    EXPECT_EQ(classic.app->Get("TestRegenCount").toInt(), 1);

    for (Family family : {Family::BricsCad, Family::GstarCad}) {
        LocalFixture f(family);
        EXPECT_FALSE(ErrorOf([&] { f.app->Get("Library"); }).isEmpty());
    }
    // Built with the test members turned off, so TestPromptLog is refused.
    LocalApplication plain(Family::BricsCad, false);
    EXPECT_FALSE(ErrorOf([&] { plain.Get("TestPromptLog"); }).isEmpty());
}

TEST(AutomationLocal, PromptAndZoomAreRemembered) {
    LocalFixture f;
    Obj(f.doc, "utility")->Call("Prompt", {QString("Wybierz słupy\n")});
    Obj(f.doc, "Utility")->Call("prompt", {QString("Gotowe")});
    // Prompts are logged verbatim and in order, trailing newline included, whatever case the
    // Utility and Prompt names are written in.
    EXPECT_EQ(f.app->PromptLog(), (QStringList{"Wybierz słupy\n", "Gotowe"}));
    EXPECT_EQ(f.app->Get("TestPromptLog").toStringList(), f.app->PromptLog());
    f.app->Call("ZoomCenter", {QVariantList{10.0, 20.0, 0.0}, 50}, nullptr);
    // TestZoom holds the last ZoomCenter arguments: the center point followed by the second
    // argument, 50 here.
    const QVariantList zoom = f.app->Get("TestZoom").toList();
    EXPECT_EQ(zoom.value(0).toList(), (QVariantList{10.0, 20.0, 0.0}));
    EXPECT_EQ(zoom.value(1).toDouble(), 50.0);
}

TEST(AutomationLocal, FamilyOfProgId) {
    // The prefix and version of the ProgID pick the ZWCAD family: the "+" prefix maps to
    // ZwCad2015, version 2021 to ZwCad2017 and version 16 to ZwCadClassic. The ProgID of an
    // unrelated program maps to Unknown.
    const std::pair<const char*, Family> cases[] = {
        {"BricscadApp.AcadApplication.25.0", Family::BricsCad},
        {"AutoCAD.Application.24", Family::AutoCad},
        {"ZWCAD+.Application.2015", Family::ZwCad2015},
        {"ZWCAD.Application.2021", Family::ZwCad2017},
        {"ZWCAD.Application.16", Family::ZwCadClassic},
        {"Gcad.Application.20", Family::GstarCad},
        {"Excel.Application", Family::Unknown},
    };
    for (const auto& [progId, family] : cases) EXPECT_EQ(FamilyOfProgId(progId), family) << progId;
}

}  // namespace
