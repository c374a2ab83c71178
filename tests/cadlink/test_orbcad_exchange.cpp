// Reading and writing whole drawings through the CAD link, against a real
// `cadhost --headless` of every family and the in-process model.

#include "cadhost/model/LocalModel.h"
#include "cadlink/OrbCad2014.h"
#include "cadlink/OrbCadConst.h"
#include "cli/ConsoleProgress.h"
#include "support/TestSupport.h"

#include "../automation/DxfFixture.h"
#include "../automation/HostProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <thread>

#include <unistd.h>

using namespace vantora;
using automation::ObjectPtr;
using automation::ToObject;

namespace {

// The application name the fixture's extended data is written under, and that every read passes to
// `ReadDrawing`.
const QString kApp = "OrbCADTeryt";

// Blocks that show the read and write rules; the filter below lets the
// first five through, GstarCAD (no filter) takes all seven.
QList<test::FixtureEntity> RuleEntities() {
    using E = test::FixtureEntity;
    // Fields in order: handle, entity type, layer, block name, two coordinates, attributes,
    // extended-data application and its groups. Entity 104's coordinates (5, 5) come back as the
    // zoom point in `WriteObjectByHandle`.
    return {
        // Layer in lower case: handled.
        E{"100", "INSERT", "utt-kanal", "KANAL", 1, 1, {{"NR", "K1"}, {"TYP", "A"}}, kApp, {{1000, "146501_1"}}},
        // "UTT" without "-": passes the filter but is not handled.
        E{"101", "INSERT", "UTTX", "KANAL", 2, 2, {{"NR", "X1"}}, kApp, {{1000, "skipped"}}},
        // No attributes: only its description.
        E{"102", "INSERT", "UTT-STUDNIA", "STUD", 3, 3, {}, kApp, {{1000, "opis studni"}}},
        // Only empty attributes: nothing read.
        E{"103", "INSERT", "UTT-KABEL", "KABEL", 4, 4, {{"NR", ""}, {"TYP", ""}}, {}, {}},
        // Duplicated tags: the later one wins in the tag list.
        E{"104", "INSERT", "UTT-KABEL", "KABEL", 5, 5, {{"NR", "1"}, {"nr", "2"}, {"TYP", "B"}}, {}, {}},
        // Not blocks, or outside the filter.
        E{"105", "LINE", "UTT-KABEL", {}, 6, 6, {}, kApp, {{1000, "opis linii"}}},
        E{"106", "INSERT", "0", "KANAL", 7, 7, {{"NR", "Z"}}, kApp, {{1000, "warstwa 0"}}},
    };
}

// A selection filter in DXF group codes: 0 is the entity type and 8 the layer, paired in order
// with `kValues`. The codes are stored as 16-bit integers.
const QVariantList kCodes{QVariant::fromValue<qint16>(0), QVariant::fromValue<qint16>(8)};
// Only `INSERT` entities on layers matching `UTT*` pass, which excludes the `LINE` (105) and the
// block on layer `0` (106).
const QVariantList kValues{QString("INSERT"), QString("UTT*")};

struct FamilyCase {
    int cadTypeId;
    cadapi::Family family;
};

// Each id is registered as its ProgID by `ExchangeRig`, and must map to the family paired with it
// here for the real-host test.
const FamilyCase kFamilies[] = {
    {10025, cadapi::Family::BricsCad},   {30016, cadapi::Family::ZwCadClassic},
    {40018, cadapi::Family::GstarCad},   {20020, cadapi::Family::AutoCad},
    {30015, cadapi::Family::ZwCad2015},  {30017, cadapi::Family::ZwCad2017},
};

// The link with a settings store and a registry that knows the program's
// server; the running program is either a cadhost or an in-process model.
struct ExchangeRig {
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;
    TOrbCad2014 cad{&prompter, registry};
    QString drawing;
    QSharedPointer<automation::LocalApplication> local;
    test::HostProcess host;
    // Set by `startHost` or `startLocal`; lets the test inspect the program without going through
    // the link.
    ObjectPtr app;  // the program as the link sees it

    QStringList xdataRead, attributesRead;
    // One pair per progress call: the last index, then the current one.
    QList<QPair<int, int>> progress;

    explicit ExchangeRig(int cadTypeId) {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        // Only the ProgID's CLSID is written, enough for both a started host and the in-process
        // model.
        registry->setValue(reg::Hive::ClassesRoot, CadProgID(cadTypeId) + "\\CLSID",
                           reg::Value::string("", "{1}"));
        cad.OrbAplMain = &apl;
        cad.Arguments = {QString("CADID=%1").arg(cadTypeId)};
        cad.InitializeCad();
        drawing = home.file("rules.dxf");
        // The two names are the applications the drawing registers; the second is `kApp`
        // upper-cased.
        test::writeFile(drawing, test::FixtureDxf(RuleEntities(), {"ACAD", "ORBCADTERYT"}));
        cad.OnOrbCadXdataOpisSetToDB = [this](TOrbCad2014&, const QString& layer, const QString& handle,
                                              const QString& aplName, const QString& opis) {
            xdataRead << layer + "|" + handle + "|" + aplName + "|" + opis;
        };
        cad.OnOrbCadAtrybutSetToDB = [this](TOrbCad2014&, const QString& bl, const QString& layer,
                                            const QString& handle, TOrbTagList& ld) {
            attributesRead << bl + "|" + layer + "|" + handle + "|" + ld.Lines().join(",");
        };
        cad.OnProgress = [this](int last, int current) { progress << qMakePair(last, current); };
    }

    bool startHost(QString* error) {
        // The host opens the rules drawing at start, so the link finds it as the active document.
        if (!host.Start(CadProgID(cad.CadTypeID()), {drawing}, error)) return false;
        // A second connection, the test's own, separate from the link's.
        app = host.Attach();
        return true;
    }
    void startLocal(cadapi::Family family) {
        local = QSharedPointer<automation::LocalApplication>::create(family, true);
        local->OpenDocument(drawing);
        app = local;
        // Every attach by the link returns `local`, whatever ProgID it asks for.
        cad.RunningObject = [this](const QString&) -> ObjectPtr { return local; };
    }
    ObjectPtr sets() const {
        return ToObject(ToObject(app->Get("ActiveDocument"))->Get("SelectionSets"));
    }
    // Clears all three logs first, so each read is checked on its own output.
    void read() {
        xdataRead.clear();
        attributesRead.clear();
        progress.clear();
        cad.ReadDrawing(kCodes, kValues, kApp);
    }
    QString lastText() const { return prompter.shown.isEmpty() ? QString() : prompter.shown.last().text; }
};

}  // namespace

// Runs the same read, write, key-write and pick sequence against a real host of every family in
// `kFamilies`. `GstarCad` is the exception: its filter is not applied, so it sees all seven
// entities.
TEST(CadExchangeFamilies, ReadWriteAndPickOnARealHost) {
    for (const FamilyCase& f : kFamilies) {
        SCOPED_TRACE(f.cadTypeId);
        ExchangeRig rig(f.cadTypeId);
        ASSERT_EQ(rig.cad.CadTypeID(), f.cadTypeId);
        QString error;
        ASSERT_TRUE(rig.startHost(&error)) << error.toStdString();
        const bool gstar = f.family == cadapi::Family::GstarCad;

        // A set "ORB" left over from a failed run is deleted and made again.
        ToObject(rig.sets()->Call("Add", {QString("ORB")}));
        rig.read();
        EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.lastText().toStdString();
        // Only blocks on layers with the `UTT-` prefix (case-insensitive) are handled. `101` on
        // `UTTX` and `103`, which has no extended data, add nothing.
        QStringList xdata{"utt-kanal|100|OrbCADTeryt|146501_1", "UTT-STUDNIA|102|OrbCADTeryt|opis studni"};
        if (gstar) xdata << "UTT-KABEL|105|OrbCADTeryt|opis linii";
        EXPECT_EQ(rig.xdataRead, xdata);
        EXPECT_EQ(rig.attributesRead,
                  QStringList({"KANAL|utt-kanal|100|NR=K1,TYP=A", "KABEL|UTT-KABEL|104|NR=2,TYP=B"}));
        // Progress is reported once per selected entity: five pass the filter, seven without it.
        const int selected = gstar ? 7 : 5;
        ASSERT_EQ(rig.progress.size(), selected);
        EXPECT_EQ(rig.progress.first(), qMakePair(selected - 1, 0));
        // The pair is (last index, current index), so for five entities it runs from (4, 0) to (4,
        // 4).
        EXPECT_EQ(rig.progress.last(), qMakePair(selected - 1, selected - 1));
        EXPECT_EQ(rig.sets()->Get("Count").toInt(), 0);

        // Write-back by handle: an empty value keeps the text; blocks with
        // only empty attributes get the value; "UTTX" is left alone.
        QStringList asked;
        rig.cad.OnOrbCadAtrybutGetFromDB = [&](TOrbCad2014&, const QString&, const QString&,
                                               const QString& handle, TOrbTagList& ld) {
            asked << handle;
            ld.SetValue("TYP", "W");
            ld.SetValue("NR", "");
        };
        rig.cad.WriteDrawing(kCodes, kValues, false);
        // 101 is not handled and 102 has no attributes, so only 100, 103 and 104 are asked.
        EXPECT_EQ(asked, QStringList({"100", "103", "104"}));
        // The count of 3, one per written block, appears only for the `ZwCadClassic` family; the
        // others never regenerate here.
        EXPECT_EQ(rig.app->Get("TestRegenCount").toInt(), f.family == cadapi::Family::ZwCadClassic ? 3 : 0);
        rig.read();
        // 103's empty `NR` stays empty and is dropped from the read list, leaving only `TYP=W`.
        EXPECT_EQ(rig.attributesRead, QStringList({"KANAL|utt-kanal|100|NR=K1,TYP=W", "KABEL|UTT-KABEL|103|TYP=W",
                                                   "KABEL|UTT-KABEL|104|NR=2,TYP=W"}));

        // Write-back by key: the key's value is the first attribute with
        // that tag; a block without a key or with an empty key value is
        // not asked for.
        rig.cad.SetKeyAttribute("KABEL", "NR");
        QStringList keys;
        rig.cad.OnOrbCadAtrybutGetFromDBKey = [&](TOrbCad2014&, const QString& bl, const QString& layer,
                                                  const QString& key, const QString& value, TOrbTagList& ld) {
            keys << bl + "|" + layer + "|" + key + "=" + value;
            ld.SetValue("TYP", "K");
        };
        rig.cad.WriteDrawing(kCodes, kValues, true);
        // 104's key value is 1, its first `NR` attribute, not the 2 the tag list keeps. 103 is
        // skipped because its key is empty, and the `KANAL` block has no key.
        EXPECT_EQ(keys, QStringList({"KABEL|UTT-KABEL|NR=1"}));

        // The user's pick: the filter goes to the program, except GstarCAD's.
        rig.app->Call("TestQueuePick", {QStringList{"101", "106"}});
        rig.cad.SelectAndSetXData(kCodes, kValues, "gminy", "020101_1", kApp);
        EXPECT_EQ(rig.app->Get("TestPromptLog").toStringList().value(0),
                  "*** Wskaż elementy rysunku do wprowadzenia gminy ***");
        const auto description = [&](const char* handle) {
            return rig.cad.GetXDataDescription(kApp, ToObject(rig.cad.ActiveDocument()->Call(
                                                         "HandleToObject", {QString(handle)})));
        };
        EXPECT_EQ(description("101"), "020101_1");
        // 106 keeps its fixture description unless the filter was not applied in the program.
        EXPECT_EQ(description("106"), gstar ? "020101_1" : "warstwa 0");
        EXPECT_EQ(rig.sets()->Get("Count").toInt(), 0);
        EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.lastText().toStdString();
    }
}

// A block on a paper-space layout is read, written back and picked like
// one in model space.
TEST(CadExchange, BlocksOnAPaperSpaceLayoutAreReadWrittenAndPicked) {
    // Adds a block on paper space (handle 200) and rewrites the drawing before the in-process
    // program loads it.
    ExchangeRig rig(10025);
    QList<test::FixtureEntity> entities = RuleEntities();
    test::FixtureEntity sheet{"200", "INSERT", "UTT-KANAL", "KANAL", 8, 8, {{"NR", "P1"}, {"TYP", "L"}},
                              kApp,  {{1000, "opis arkusza"}}};
    sheet.paperSpace = true;
    entities << sheet;
    test::writeFile(rig.drawing, test::FixtureDxf(entities, {"ACAD", "ORBCADTERYT"}));
    rig.startLocal(cadapi::Family::BricsCad);

    rig.read();
    EXPECT_TRUE(rig.xdataRead.contains("UTT-KANAL|200|OrbCADTeryt|opis arkusza")) << rig.xdataRead.join(' ').toStdString();
    EXPECT_TRUE(rig.attributesRead.contains("KANAL|UTT-KANAL|200|NR=P1,TYP=L"))
        << rig.attributesRead.join(' ').toStdString();

    QStringList asked;
    rig.cad.OnOrbCadAtrybutGetFromDB = [&](TOrbCad2014&, const QString&, const QString&, const QString& handle,
                                           TOrbTagList& ld) {
        asked << handle;
        ld.SetValue("TYP", "W");
    };
    rig.cad.WriteDrawing(kCodes, kValues, false);
    EXPECT_TRUE(asked.contains("200"));
    rig.read();
    EXPECT_TRUE(rig.attributesRead.contains("KANAL|UTT-KANAL|200|NR=P1,TYP=W"))
        << rig.attributesRead.join(' ').toStdString();

    rig.local->QueuePick({"200"});
    rig.cad.SelectAndSetXData(kCodes, kValues, "gminy", "020101_1", kApp);
    EXPECT_EQ(rig.cad.GetXDataDescription(
                  kApp, ToObject(rig.cad.ActiveDocument()->Call("HandleToObject", {QString("200")}))),
              "020101_1");
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.lastText().toStdString();
}

TEST(CadExchange, AFailedPickIsReportedAndItsSetRemovedByTheNextRead) {
    ExchangeRig rig(10025);
    rig.startLocal(cadapi::Family::BricsCad);
    // With this locale setting the messages come in English, as the expected text shows.
    rig.apl.SetValue("Locale", 1033);
    // In-process nobody can answer the pick: the selection fails.
    rig.cad.SelectAndSetXData(kCodes, kValues, "communes", "x", kApp);
    EXPECT_EQ(rig.lastText(), "Program Bricscad 25 no execute the command: \"add descriptive data XDATA.\"");
    EXPECT_EQ(rig.local->Get("TestPromptLog").toStringList().value(0),
              "*** Select the drawing elements to enter communes ***");
    EXPECT_EQ(rig.sets()->Get("Count").toInt(), 1);
    rig.read();
    // Two blocks read (100 and 104) shows the read ran normally despite the leftover set, which it
    // then removed.
    EXPECT_EQ(rig.attributesRead.size(), 2);
    EXPECT_EQ(rig.sets()->Get("Count").toInt(), 0);
}

TEST(CadExchange, WriteObjectByHandleAndMissingDrawing) {
    ExchangeRig rig(30016);
    rig.startLocal(cadapi::Family::ZwCadClassic);
    rig.cad.OnOrbCadAtrybutGetFromDB = [](TOrbCad2014&, const QString&, const QString&, const QString& handle,
                                          TOrbTagList& ld) { ld.SetValue("NR", "H" + handle); };
    // Writes the one block whose handle is given; the event builds `NR` from that handle.
    rig.cad.WriteObjectByHandle("104");
    EXPECT_EQ(rig.local->Get("TestRegenCount").toInt(), 1);
    // The view moved to the block.
    EXPECT_EQ(rig.local->Get("TestZoom").toList().value(0).toList().value(0).toDouble(), 5.0);
    rig.read();
    EXPECT_TRUE(rig.attributesRead.contains("KABEL|UTT-KABEL|104|NR=H104,TYP=B"));

    // A handle the drawing lacks: reported, nothing written.
    rig.cad.WriteObjectByHandle("FFF");
    EXPECT_EQ(rig.lastText(), "Program ZwCAD Classic nie wykonał polecenia: \"znajdź element na rysunku.\"");
    // Still 1: a missing handle writes nothing, so nothing is regenerated.
    EXPECT_EQ(rig.local->Get("TestRegenCount").toInt(), 1);

    // Without a drawing every operation stops at the same box.
    rig.local->CloseDocument(0);
    rig.prompter.shown.clear();
    // Read, write-all and write-one each stop with one box, so three boxes; no progress is
    // reported.
    rig.read();
    rig.cad.WriteDrawing(kCodes, kValues, false);
    rig.cad.WriteObjectByHandle("104");
    ASSERT_EQ(rig.prompter.shown.size(), 3);
    for (const auto& shown : rig.prompter.shown)
        EXPECT_EQ(shown.text, "Brak aktywnego rysunku w programie CAD: ZwCAD Classic");
    EXPECT_TRUE(rig.progress.isEmpty());
}

namespace {

class ProgressWindow : public QObject {
public:
    QList<QPair<int, int>> notices;
    // Takes only the link's progress event type; every other event is passed on to `QObject`.
    bool event(QEvent* e) override {
        if (e->type() != TOrbCadProgressEvent::EventType()) return QObject::event(e);
        const auto* p = static_cast<TOrbCadProgressEvent*>(e);
        notices << qMakePair(p->Last, p->Current);
        return true;
    }
};

}  // namespace

TEST(CadExchange, ProgressReachesTheMainWindowAndAConsoleBar) {
    ExchangeRig rig(20020);
    rig.startLocal(cadapi::Family::AutoCad);
    ProgressWindow window;
    rig.cad.MainWindow = &window;
    QByteArray console;
    {
        cli::ConsoleProgress bar([&](const QByteArray& bytes) { console += bytes; });
        rig.cad.OnProgress = [&](int last, int current) { bar.Show(last, current); };
        // The bar lives only in this block, so any final output it writes on destruction is in
        // `console` before the checks.
        rig.read();
    }
    // Delivered while the loop ran, not afterwards.
    EXPECT_EQ(window.notices, (QList<QPair<int, int>>{{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}));
    // Position (4, 0) is item 1 of 5, so 20%, which is 6 of the 30 marks.
    EXPECT_TRUE(console.startsWith("\r[######                        ]  20% 1/5")) << console.toStdString();
    EXPECT_TRUE(console.endsWith("\r[##############################] 100% 5/5\n")) << console.toStdString();

    // Not a terminal: nothing drawn.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // A duplicate descriptor, so that `fclose` below does not close the temporary file's own
    // handle.
    std::FILE* stream = fdopen(dup(file.handle()), "w");
    {
        cli::ConsoleProgress bar(stream);
        bar.Show(9, 3);
    }
    std::fclose(stream);
    // Output to a non-terminal stream is suppressed, so the file stays empty.
    EXPECT_EQ(QFile(file.fileName()).size(), 0);
}

TEST(CadExchange, RealHostNotRunningThenBusyWithAPick) {
    ExchangeRig rig(10025);
    EXPECT_FALSE(rig.cad.ConnectCad());
    EXPECT_TRUE(rig.lastText().startsWith("Problem z połączeniem z programem Bricscad 25 ."));

    QString error;
    ASSERT_TRUE(rig.startHost(&error)) << error.toStdString();
    // Another program waits for the user's pick in the host.
    std::thread user([&] {
        try {
            const ObjectPtr own = rig.host.Attach();
            const ObjectPtr set = ToObject(ToObject(ToObject(own->Get("ActiveDocument"))->Get("SelectionSets"))
                                               ->Call("Add", {QString("USER")}));
            set->Call("SelectOnScreen", {});
        } catch (const std::exception&) {
        }
    });
    const auto quiescent = [&] {
        return ToObject(rig.app->Invoke("GetAcadState"))->Get("IsQuiescent").toBool();
    };
    // Polls every 10 ms, at most 1000 times, until the host stops being quiescent, meaning the
    // user's pick is waiting.
    for (int i = 0; i < 1000 && quiescent(); ++i) QThread::msleep(10);
    EXPECT_FALSE(rig.cad.ConnectCad());
    EXPECT_EQ(rig.prompter.shown.last().type, ui::MsgType::Warning);
    EXPECT_TRUE(rig.lastText().startsWith("Program Bricscad 25 jest zajęty wykonywaniem poleceń"));
    // An empty pick ends the user's wait; after `join` the host is free and the link attaches.
    rig.app->Call("TestQueuePick", {QStringList{}});
    user.join();
    EXPECT_TRUE(rig.cad.ConnectCad());
}
