/*
 * Checks how `TOrbCad2014` picks its CAD program, attaches to it, and reports failures through a
 * scripted prompter rather than real message boxes. Most tests build a `LinkRig`: a sandbox home,
 * a registry and a `TOrbAplMain` settings store shared with the link. The running program is an
 * in-process `automation::LocalApplication`, handed to the link by its `RunningObject` callback.
 * Two tests start a real host process instead and stop, kill or restart it to check how the link
 * drops and re-attaches. The messages a user would see are checked through `prompter.shown`, in
 * order of display.
 */
#include "cadhost/model/LocalModel.h"
#include "cadlink/OrbCad2014.h"
#include "cadlink/OrbCadConst.h"
#include "dxf/Drawing.h"
#include "support/TestSupport.h"

#include "../automation/DxfFixture.h"
#include "../automation/HostProcess.h"

#include <QDir>

#include <csignal>

using namespace vantora;
using automation::ObjectPtr;
using automation::ToObject;

namespace {

const QString kBricsCad = "BricscadApp.AcadApplication.25.0";

// A settings store, a registry with the CAD program's server keys, a
// scripted prompter and the link over an in-process CAD program.
struct LinkRig {
    // Owns the sandbox directory, which `bin/vantora` and the lisp folder are placed under.
    test::SandboxHome home;
    // The link and the settings store share this one registry, so the server keys written by
    // `registerServer` are the ones the link reads.
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    // Must be built before `cad`, which the declaration order guarantees; the constructor then
    // points `cad.OrbAplMain` at it.
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;
    TOrbCad2014 cad{&prompter, registry};
    // Null until `run` is called; while null the link behaves as if no CAD program were started.
    QSharedPointer<automation::LocalApplication> running;

    LinkRig() {
        apl.SetProgramFile(home.file("bin/vantora"));
        // Initialized before the link is wired to it, so the settings the tests set later land in
        // a ready store.
        apl.Initialize();
        cad.OrbAplMain = &apl;
        // Cleared so that no command-line id is picked up by accident; the tests that need an id
        // set `Arguments` themselves.
        cad.Arguments = {};
        cad.LispFolder = home.file("bin");
        // Created up front so tests can drop lisp files into it before `InitializeCad` looks for
        // them.
        QDir().mkpath(cad.LispFolder);
        // Replaces the lookup of a running program, so attaching only ever sees `running`.
        cad.RunningObject = [this](const QString& progId) -> ObjectPtr {
            // Throwing here, rather than returning null, models a program that is not started;
            // `ConnectCad` turns the error into the connection-problem message.
            if (!running) throw automation::AutomationError("no running object for ProgID " + progId);
            return running;
        };
    }
    void registerServer(const QString& progId, const QString& server) {
        // A registered server needs two keys: the ProgID maps to a CLSID, and that CLSID's
        // `LocalServer32` names the executable. Every registration here shares the same CLSID.
        registry->setValue(reg::Hive::ClassesRoot, progId + "\\CLSID", reg::Value::string("", "{1234}"));
        registry->setValue(reg::Hive::ClassesRoot, "CLSID\\{1234}\\LocalServer32",
                           reg::Value::string("", server));
    }
    // Each call replaces the running program with a fresh one of the given family, with no
    // documents in it yet.
    void run(cadapi::Family family) {
        running = QSharedPointer<automation::LocalApplication>::create(family, true);
    }
    // Returns an empty string when nothing was shown, so checks on the last message never index an
    // empty list.
    QString lastText() const { return prompter.shown.isEmpty() ? QString() : prompter.shown.last().text; }
};

}  // namespace

// Each case checks which id is chosen. A `CADID=` argument is matched case-insensitively and
// trimmed (" 30017 " gives 30017) and beats the setting. A non-numeric argument falls back to the
// setting (10020). With neither, the id comes from the lisp file found in `LispFolder`.
TEST(CadConnection, WhichCadProgram) {
    const struct {
        QStringList arguments;
        int setting;
        QString lispFile;
        int expected;
    } cases[] = {
        {{"x", "cadid= 30017 "}, 10020, "CadApl_40017.lsp", 30017},
        {{"CADID=abc"}, 10020, "CadApl_40017.lsp", 10020},
        {{}, 0, "CadApl_42018.lsp", 40018},
    };
    // Each case gets a fresh rig, so no setting or file leaks from one case into the next.
    for (const auto& c : cases) {
        LinkRig rig;
        // The lisp file only needs to exist; it is written empty.
        test::writeFile(rig.cad.LispFolder + "/" + c.lispFile, "");
        rig.apl.SetValue("CadTypeID", c.setting);
        rig.cad.Arguments = c.arguments;
        rig.cad.InitializeCad();
        // No server is registered, so the link reports id 0. The chosen id is still visible
        // through `CadComName` below; the streamed value only labels a failure.
        EXPECT_EQ(rig.cad.CadTypeID(), 0) << "no server registered: " << c.expected;
        EXPECT_EQ(rig.prompter.shown.value(0).text,
                  "Na komputerze nie wykryto wymaganej dla działania programu instalacji: " +
                      rig.cad.CadName());
        // `CadComName` follows the chosen id even though initialization failed, which is how this
        // test tells the cases apart.
        EXPECT_EQ(rig.cad.CadComName(), CadProgID(c.expected));
    }
}

TEST(CadConnection, ServerRegistrationAndCatalogueProperties) {
    LinkRig rig;
    // The text after the space is an argument of the server command; `CadComFileName` is expected
    // to drop it.
    rig.registerServer(kBricsCad, "/opt/cad/cadhost /automation");
    rig.cad.Arguments = {"CADID=10025"};
    rig.apl.SetValue("CADLayerPrefix", "UTT-");
    rig.cad.InitializeCad();
    // With a registered server and a catalogued id, `InitializeCad` shows nothing.
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
    EXPECT_EQ(rig.cad.CadTypeID(), 10025);
    EXPECT_EQ(rig.cad.CadName(), "Bricscad 25");
    EXPECT_EQ(rig.cad.CadComType(), 1);
    EXPECT_EQ(rig.cad.CadRegVer(), "BC25");
    EXPECT_EQ(rig.cad.CadComFileName(), "/opt/cad/cadhost");
    EXPECT_EQ(rig.cad.CadLayerPrefix(), "UTT-");
    // The setter writes through to the `CADLayerPrefix` setting in the shared store, not to a copy
    // held by the link.
    rig.cad.SetCadLayerPrefix("XYZ-");
    EXPECT_EQ(rig.apl.GetStr("CADLayerPrefix"), "XYZ-");

    // No id at all, and an id outside the catalogue.
    LinkRig none;
    // Neither an argument nor a setting gives an id: `InitializeCad` shows the configuration
    // message.
    none.cad.InitializeCad();
    EXPECT_EQ(none.lastText(), "Program nie posiada skonfigurowanego dostępu do środowiska CAD.");
    EXPECT_EQ(none.cad.CadName(), "Brak programu CAD");
    // An id not in the catalogue is accepted quietly at initialization: no name, COM type 0. It
    // fails only on first use, through `CheckActiveDocument`.
    LinkRig outside;
    outside.cad.Arguments = {"CADID=20026"};
    outside.cad.InitializeCad();
    EXPECT_TRUE(outside.prompter.shown.isEmpty());
    EXPECT_TRUE(outside.cad.CadName().isEmpty());
    EXPECT_EQ(outside.cad.CadComType(), 0);
    EXPECT_FALSE(outside.cad.CheckActiveDocument());
    EXPECT_TRUE(outside.lastText().startsWith("Problem z połączeniem z programem "));
}

// Walks the link through three states: program not running, program busy with a pending pick, and
// a drawing open that is then closed.
TEST(CadConnection, AttachBusyAndActiveDrawing) {
    LinkRig rig;
    rig.registerServer(kBricsCad, "/opt/cad/cadhost");
    rig.cad.Arguments = {"CADID=10025"};
    rig.cad.InitializeCad();
    // `running` is still null, so the `RunningObject` callback throws and the connection-problem
    // text is shown.
    EXPECT_FALSE(rig.cad.ConnectCad());
    EXPECT_EQ(rig.lastText(), "Problem z połączeniem z programem Bricscad 25 . \r\nProgram Bricscad 25 "
                              "powinien być uruchomiony przed tym poleceniem.");

    rig.run(cadapi::Family::BricsCad);
    const QString path = test::WriteStandardDrawing(rig.home.path());
    rig.running->OpenDocument(path);
    // A pick waiting in the CAD program makes it busy.
    ObjectPtr sets = ToObject(ToObject(rig.running->Get("ActiveDocument"))->Get("SelectionSets"));
    // The test talks to the program directly, around the link, to leave a selection waiting for
    // the user.
    ObjectPtr set = ToObject(sets->Call("Add", {QString("USER")}));
    // With no pick queued, `SelectOnScreen` throws `InputPending` and leaves the program waiting
    // for input.
    EXPECT_THROW(set->Call("SelectOnScreen", {}), automation::InputPending);
    // While a pick is waiting the link refuses to attach and shows a warning rather than an error.
    EXPECT_FALSE(rig.cad.ConnectCad());
    EXPECT_EQ(rig.prompter.shown.last().type, ui::MsgType::Warning);
    EXPECT_TRUE(rig.lastText().startsWith("Program Bricscad 25 jest zajęty wykonywaniem poleceń"));
    // Queuing an empty pick and repeating `SelectOnScreen` ends the wait, so the program is free
    // again before the drawing checks below.
    rig.running->QueuePick({});
    set->Call("SelectOnScreen", {});

    ASSERT_TRUE(rig.cad.CheckActiveDocument());
    EXPECT_EQ(rig.cad.DwgName(), "poles.dxf");
    EXPECT_EQ(QDir::fromNativeSeparators(rig.cad.DwgPath()), rig.home.path());

    // The count of boxes shown so far, so the next call can be checked for showing none.
    const int boxes = int(rig.prompter.shown.size());
    // A handle present in the standard drawing is located without any message.
    rig.cad.LocateByHandle("1A0");
    EXPECT_EQ(rig.prompter.shown.size(), boxes);
    // A handle the drawing lacks fails at the find step, and names that step in the message.
    rig.cad.LocateByHandle("FFFF");
    EXPECT_EQ(rig.lastText(), "Program Bricscad 25 nie wykonał polecenia: \"znajdź element na rysunku.\"");
    // A line has no insertion point: the getter says so.
    rig.cad.LocateByHandle("1A3");
    EXPECT_EQ(rig.lastText(), "Program Bricscad 25 nie wykonał polecenia: \"pobierz punkt wstawienia.\"");

    // Closing the only document leaves no active drawing; `DwgName` is then cleared as well.
    rig.running->CloseDocument(0);
    EXPECT_FALSE(rig.cad.CheckActiveDocument());
    EXPECT_EQ(rig.lastText(), "Brak aktywnego rysunku w programie CAD: Bricscad 25");
    EXPECT_EQ(rig.cad.DwgName(), "");
}

// Traces how `OpenDrawing` counts documents. It opens once (1), then reactivates index 0 twice
// while new documents are added (2, 3). A differently cased file is opened as index 3 (4), and a
// missing file gives a new document (5).
TEST(CadConnection, OpenDrawingCases) {
    LinkRig rig;
    // Only the ProgID key is needed here: the program is in-process, so no `LocalServer32` is
    // written.
    rig.registerServer("AutoCAD.Application.24", "/opt/cad/cadhost");
    rig.cad.Arguments = {"CADID=20020"};
    rig.cad.InitializeCad();
    rig.run(cadapi::Family::AutoCad);
    const QString path = test::WriteStandardDrawing(rig.home.path(), "Plan.dxf");

    ASSERT_TRUE(rig.cad.OpenDrawing(path, false));
    // The first call opens the file, giving the program's only document.
    EXPECT_EQ(rig.running->DocumentCount(), 1);
    // An open drawing is activated, not opened again (names compared in
    // upper case; on this file system another case is another file).
    rig.running->NewDocument();
    // The second document is blank; reopening the path switches back to index 0 instead of adding
    // a document.
    ASSERT_TRUE(rig.cad.OpenDrawing(path, false));
    EXPECT_EQ(rig.running->DocumentCount(), 2);
    EXPECT_EQ(rig.running->ActiveDocumentIndex(), 0);

    // The same file under another spelling of its path is the open drawing;
    // another file whose name differs only in case is another drawing.
    rig.running->NewDocument();
    // The `/./` spelling is resolved to the same file, so the count stays at 3.
    ASSERT_TRUE(rig.cad.OpenDrawing(rig.home.path() + "/./Plan.dxf", false));
    EXPECT_EQ(rig.running->DocumentCount(), 3);
    EXPECT_EQ(rig.running->ActiveDocumentIndex(), 0);
    const QString other = test::WriteStandardDrawing(rig.home.path(), "PLAN.dxf");
    ASSERT_TRUE(rig.cad.OpenDrawing(other, false));
    EXPECT_EQ(rig.running->DocumentCount(), 4);
    EXPECT_EQ(rig.running->ActiveDocumentIndex(), 3);
    EXPECT_EQ(rig.cad.DwgName(), "PLAN.dxf");

    // A file that no longer exists gives a new drawing.
    ASSERT_TRUE(rig.cad.OpenDrawing(rig.home.file("gone.dxf"), false));
    EXPECT_EQ(rig.running->DocumentCount(), 5);
    // The new document takes its title from the program, so the expected name is read from the
    // program.
    EXPECT_EQ(rig.cad.DwgName(), rig.running->DocumentTitle(4));

    // A file that cannot be opened: two boxes and false.
    test::writeFile(rig.home.file("broken.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n");
    // Cleared so the two failure boxes are the only entries counted.
    rig.prompter.shown.clear();
    EXPECT_FALSE(rig.cad.OpenDrawing(rig.home.file("broken.dxf"), false));
    ASSERT_EQ(rig.prompter.shown.size(), 2);
    EXPECT_EQ(rig.prompter.shown[0].text, "Problem z otwarciem rysunku");
    EXPECT_EQ(rig.prompter.shown[1].text, "Nie został otwarty rysunek: " + rig.home.file("broken.dxf"));
}

// Checks the link against a real host process. It attaches through the ProgID's CLSID alone, with
// no `LocalServer32` key, because the host is already running.
TEST(CadConnection, RealHostAndADroppedConnection) {
    test::SandboxHome home;
    test::HostProcess host;
    QString error;
    const QString path = test::WriteStandardDrawing(home.path());
    // The host is started with the drawing open, so the link finds an active document on its first
    // check.
    ASSERT_TRUE(host.Start(kBricsCad, {path}, &error)) << error.toStdString();
    auto registry = std::make_shared<reg::Registry>();
    registry->setValue(reg::Hive::ClassesRoot, kBricsCad + "\\CLSID", reg::Value::string("", "{1}"));
    TOrbAplMain apl(registry);
    apl.SetProgramFile(home.file("bin/vantora"));
    apl.Initialize();
    ui::ScriptedPrompter prompter;
    TOrbCad2014 cad(&prompter, registry);
    cad.OrbAplMain = &apl;
    cad.Arguments = {"CADID=10025"};
    cad.InitializeCad();

    // On failure, the first box shown is streamed to explain why attaching failed.
    ASSERT_TRUE(cad.CheckActiveDocument()) << prompter.shown.value(0).text.toStdString();
    EXPECT_EQ(cad.DwgName(), "poles.dxf");
    // A handle that exists: no box may appear.
    cad.LocateByHandle("1A1");
    EXPECT_TRUE(prompter.shown.isEmpty());

    // The program closed after attaching: the next use fails and says so,
    // in the user's words instead of an error thrown at the caller; once it
    // runs again the link attaches anew.
    host.Kill();
    // Waits up to 10000 ms so the checks below run only after the process has really ended.
    ASSERT_TRUE(host.WaitForEnd(10000));
    // Starts true so that a call that throws, and so leaves it unassigned, would also fail the
    // check below.
    bool attached = true;
    EXPECT_NO_THROW(attached = cad.CheckActiveDocument());
    EXPECT_FALSE(attached);
    EXPECT_TRUE(cad.DwgName().isEmpty());
    // Exactly one box: the dead connection is reported once, not once per step.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Problem z połączeniem z programem"))
        << prompter.shown[0].text.toStdString();
    ASSERT_TRUE(host.Start(kBricsCad, {path}, &error)) << error.toStdString();
    // No new `InitializeCad` is needed; the next check attaches to the restarted host.
    EXPECT_TRUE(cad.CheckActiveDocument());
    EXPECT_EQ(cad.DwgName(), "poles.dxf");
}

// A program that stops answering (SIGSTOP) holds a command up only as long as
// the setting CadReplyTimeout says: then the window asks whether to go on
// waiting and a console command just fails. Given up, the command fails and
// the next one attaches anew.
TEST(CadConnection, ASilentProgramIsGivenUpAtTheLimit) {
    // Runs the same scenario with and without `MainWindow` set. With a window the link asks the
    // user; without one it gives up silently.
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "window" : "console");
        test::SandboxHome home;
        test::HostProcess host;
        QString error;
        const QString path = test::WriteStandardDrawing(home.path());
        ASSERT_TRUE(host.Start(kBricsCad, {path}, &error)) << error.toStdString();
        auto registry = std::make_shared<reg::Registry>();
        registry->setValue(reg::Hive::ClassesRoot, kBricsCad + "\\CLSID", reg::Value::string("", "{1}"));
        TOrbAplMain apl(registry);
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        // A limit of "1" second keeps each wait short and fixes the `1 s` shown in the question.
        apl.SetValue("CadReplyTimeout", "1");
        ui::ScriptedPrompter prompter;
        QObject mainWindow;
        TOrbCad2014 cad(&prompter, registry);
        cad.OrbAplMain = &apl;
        cad.Arguments = {"CADID=10025"};
        if (window) cad.MainWindow = &mainWindow;
        cad.InitializeCad();
        // Attaches while the host still answers, so the stop below hits a link that is already
        // connected.
        ASSERT_TRUE(cad.CheckActiveDocument());

        ::kill(pid_t(host.pid()), SIGSTOP);
        // The scripted answer to the "keep waiting?" question is No, which makes the link give up.
        // In console mode the answer is never used.
        prompter.answer(ui::BtnNo);
        QString failure;
        // The stopped host cannot answer, so this call is expected to throw once the limit is
        // reached.
        try {
            cad.CheckActiveDocument();
        } catch (const automation::AutomationError& e) {
            failure = e.message();
        }
        ::kill(pid_t(host.pid()), SIGCONT);
        EXPECT_TRUE(failure.contains("given up")) << failure.toStdString();
        if (window) {
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_EQ(prompter.shown[0].text, "Program CAD nie odpowiada od 1 s. Czekać dalej?");
            EXPECT_EQ(prompter.shown[0].buttons, ui::BtnYes | ui::BtnNo);
        } else {
            EXPECT_TRUE(prompter.shown.isEmpty());
        }
        // Cleared so that any message from the re-attach is the first entry, and streamed if the
        // check fails.
        prompter.shown.clear();
        EXPECT_TRUE(cad.CheckActiveDocument()) << prompter.shown.value(0).text.toStdString();
        EXPECT_EQ(cad.DwgName(), "poles.dxf");
    }
}

// Tag names are matched case-insensitively and stored upper-cased. A later value replaces an
// earlier one, and an empty value drops the tag, so of five calls only `NR=2` is left.
TEST(CadTagList, NamesUpperCasedEmptyValuesAbsent) {
    TOrbTagList ld;
    ld.SetValue("nr", "1");
    ld.SetValue("Typ", "A");
    ld.SetValue("NR", "2");  // a later tag overwrites
    ld.SetValue("TYP", "");  // an empty value removes the line
    ld.SetValue("EMPTY", "");
    EXPECT_EQ(ld.Lines(), QStringList({"NR=2"}));
    EXPECT_EQ(ld.Value("Nr"), "2");
    // A tag that is absent reads as an empty string.
    EXPECT_EQ(ld.Value("TYP"), "");
}

// Exercises the single-entity calls (attributes, extended data, key attributes) on the
// `ZwCadClassic` family in-process.
TEST(CadExchange, AttributesExtendedDataAndKeys) {
    LinkRig rig;
    rig.registerServer("ZWCAD.Application.16", "/opt/cad/cadhost");
    rig.cad.Arguments = {"CADID=30016"};
    rig.cad.InitializeCad();
    rig.run(cadapi::Family::ZwCadClassic);
    rig.running->OpenDocument(test::WriteStandardDrawing(rig.home.path()));
    ASSERT_TRUE(rig.cad.CheckActiveDocument());
    // Looks an entity up by handle through the link's own active document.
    const auto entity = [&](const char* h) {
        return ToObject(rig.cad.ActiveDocument()->Call("HandleToObject", {QString(h)}));
    };

    // Reading: one event per block with attributes, tags upper-cased.
    QStringList read;
    rig.cad.OnOrbCadAtrybutSetToDB = [&](TOrbCad2014&, const QString& bl, const QString& layer,
                                         const QString& handle, TOrbTagList& ld) {
        read << bl + "|" + layer + "|" + handle + "|" + ld.Lines().join(",");
    };
    // Handle `1A0` is a block with attributes and fires the event once; `1A2` has none and fires
    // nothing.
    EXPECT_TRUE(rig.cad.ReadAttributes(entity("1A0")));
    EXPECT_FALSE(rig.cad.ReadAttributes(entity("1A2")));  // no attributes
    EXPECT_EQ(read, QStringList({"SLUP|POLE|1A0|NR=1,TYP=A"}));

    // Extended data: read by the first 1000 group; writing registers the application.
    EXPECT_EQ(rig.cad.GetXDataDescription("VANTORA", entity("1A0")), "id-1");
    // The application name is given in mixed case, but it is registered in the drawing
    // upper-cased, as checked below.
    EXPECT_TRUE(rig.cad.SetXDataDescription("OrbCADTeryt", "146501_1", entity("1A1")));
    EXPECT_EQ(rig.cad.GetXDataDescription("OrbCADTeryt", entity("1A1")), "146501_1");
    EXPECT_TRUE(rig.running->DocumentDrawing(0)->RegisteredApplications().contains("ORBCADTERYT"));

    // Writing by handle: an empty value leaves the attribute as it is; ZwCAD
    // Classic regenerates the drawing.
    rig.cad.OnOrbCadAtrybutGetFromDB = [](TOrbCad2014&, const QString&, const QString&, const QString&,
                                          TOrbTagList& ld) { ld.SetValue("NR", "10"); };
    // No entity is passed; the handle alone selects `1A1`. Only `NR` is set by the event, so `TYP`
    // keeps `B`.
    EXPECT_TRUE(rig.cad.WriteAttributesByHandle({}, "1A1"));
    // The count of 1 is the single regeneration this family does after the write.
    EXPECT_EQ(rig.running->Get("TestRegenCount").toInt(), 1);
    read.clear();
    rig.cad.ReadAttributes(entity("1A1"));
    EXPECT_EQ(read, QStringList({"SLUP|POLE|1A1|NR=10,TYP=B"}));

    // Writing by key: only blocks with a key attribute that holds a value.
    rig.cad.SetKeyAttribute("slup", "nr");
    EXPECT_EQ(rig.cad.GetKeyAttribute("SLUP"), "NR");
    QStringList asked;
    rig.cad.OnOrbCadAtrybutGetFromDBKey = [&](TOrbCad2014&, const QString& bl, const QString&,
                                              const QString& key, const QString& value, TOrbTagList& ld) {
        asked << bl + ":" + key + "=" + value;
        ld.SetValue("TYP", "Z");
    };
    // The event gets the block, the key tag and the key's current value, here `NR=1` from block
    // `1A0`.
    EXPECT_TRUE(rig.cad.WriteAttributesByKey(entity("1A0")));
    EXPECT_EQ(asked, QStringList({"SLUP:NR=1"}));
    // Clearing the key makes the block keyless, so the write returns false without calling the
    // event again.
    rig.cad.SetKeyAttribute("SLUP", "");
    EXPECT_FALSE(rig.cad.WriteAttributesByKey(entity("1A0")));
    EXPECT_EQ(asked.size(), 1);

    // A null entity gives an empty layer rather than an error.
    EXPECT_EQ(rig.cad.GetEntityLayer({}), "");
    EXPECT_TRUE(rig.cad.GetInsertionPoint(entity("1A0")).isValid());
}
