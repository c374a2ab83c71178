#include "cadlink/OrbCad2014.h"
#include "cadlink/OrbCadConst.h"
#include "platform/automation/LocalModel.h"
#include "support/TestSupport.h"

#include "../automation/DxfFixture.h"
#include "../automation/HostProcess.h"

#include <QDir>

using namespace vantora;
using automation::ObjectPtr;
using automation::ToObject;

namespace {

const QString kBricsCad = "BricscadApp.AcadApplication.25.0";

// A settings store, a registry with the CAD program's server keys, a
// scripted prompter and the link over an in-process CAD program.
struct LinkRig {
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;
    TOrbCad2014 cad{&prompter, registry};
    QSharedPointer<automation::LocalApplication> running;

    LinkRig() {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        cad.OrbAplMain = &apl;
        cad.Arguments = {};
        cad.LispFolder = home.file("bin");
        QDir().mkpath(cad.LispFolder);
        cad.RunningObject = [this](const QString& progId) -> ObjectPtr {
            if (!running) throw automation::AutomationError("no running object for ProgID " + progId);
            return running;
        };
    }
    void registerServer(const QString& progId, const QString& server) {
        registry->setValue(reg::Hive::ClassesRoot, progId + "\\CLSID", reg::Value::string("", "{1234}"));
        registry->setValue(reg::Hive::ClassesRoot, "CLSID\\{1234}\\LocalServer32",
                           reg::Value::string("", server));
    }
    void run(automation::Family family) {
        running = QSharedPointer<automation::LocalApplication>::create(family);
    }
    QString lastText() const { return prompter.shown.isEmpty() ? QString() : prompter.shown.last().text; }
};

}  // namespace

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
    for (const auto& c : cases) {
        LinkRig rig;
        test::writeFile(rig.cad.LispFolder + "/" + c.lispFile, "");
        rig.apl.SetValue("CadTypeID", c.setting);
        rig.cad.Arguments = c.arguments;
        rig.cad.InitializeCad();
        EXPECT_EQ(rig.cad.CadTypeID(), 0) << "no server registered: " << c.expected;
        EXPECT_EQ(rig.prompter.shown.value(0).text,
                  "Na komputerze nie wykryto wymaganej dla działania programu instalacji: " +
                      rig.cad.CadName());
        EXPECT_EQ(rig.cad.CadComName(), CadProgID(c.expected));
    }
}

TEST(CadConnection, ServerRegistrationAndCatalogueProperties) {
    LinkRig rig;
    rig.registerServer(kBricsCad, "/opt/cad/cadhost /automation");
    rig.cad.Arguments = {"CADID=10025"};
    rig.apl.SetValue("CADLayerPrefix", "UTT-");
    rig.cad.InitializeCad();
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
    EXPECT_EQ(rig.cad.CadTypeID(), 10025);
    EXPECT_EQ(rig.cad.CadName(), "Bricscad 25");
    EXPECT_EQ(rig.cad.CadComType(), 1);
    EXPECT_EQ(rig.cad.CadRegVer(), "BC25");
    EXPECT_EQ(rig.cad.CadComFileName(), "/opt/cad/cadhost");
    EXPECT_EQ(rig.cad.CadLayerPrefix(), "UTT-");
    rig.cad.SetCadLayerPrefix("XYZ-");
    EXPECT_EQ(rig.apl.GetStr("CADLayerPrefix"), "XYZ-");

    // No id at all, and an id outside the catalogue.
    LinkRig none;
    none.cad.InitializeCad();
    EXPECT_EQ(none.lastText(), "Program nie posiada skonfigurowanego dostępu do środowiska CAD.");
    EXPECT_EQ(none.cad.CadName(), "Brak programu CAD");
    LinkRig outside;
    outside.cad.Arguments = {"CADID=20026"};
    outside.cad.InitializeCad();
    EXPECT_TRUE(outside.prompter.shown.isEmpty());
    EXPECT_TRUE(outside.cad.CadName().isEmpty());
    EXPECT_EQ(outside.cad.CadComType(), 0);
    EXPECT_FALSE(outside.cad.CheckActiveDocument());
    EXPECT_TRUE(outside.lastText().startsWith("Problem z połączeniem z programem "));
}

TEST(CadConnection, AttachBusyAndActiveDrawing) {
    LinkRig rig;
    rig.registerServer(kBricsCad, "/opt/cad/cadhost");
    rig.cad.Arguments = {"CADID=10025"};
    rig.cad.InitializeCad();
    EXPECT_FALSE(rig.cad.ConnectCad());
    EXPECT_EQ(rig.lastText(), "Problem z połączeniem z programem Bricscad 25 . \r\nProgram Bricscad 25 "
                              "powinien być uruchomiony przed tym poleceniem.");

    rig.run(automation::Family::BricsCad);
    const QString path = test::WriteStandardDrawing(rig.home.path());
    rig.running->OpenDocument(path);
    // A pick waiting in the CAD program makes it busy.
    ObjectPtr sets = ToObject(ToObject(rig.running->Get("ActiveDocument"))->Get("SelectionSets"));
    ObjectPtr set = ToObject(sets->Call("Add", {QString("USER")}));
    EXPECT_THROW(set->Call("SelectOnScreen", {}), automation::InputPending);
    EXPECT_FALSE(rig.cad.ConnectCad());
    EXPECT_EQ(rig.prompter.shown.last().type, ui::MsgType::Warning);
    EXPECT_TRUE(rig.lastText().startsWith("Program Bricscad 25 jest zajęty wykonywaniem poleceń"));
    rig.running->QueuePick({});
    set->Call("SelectOnScreen", {});

    ASSERT_TRUE(rig.cad.CheckActiveDocument());
    EXPECT_EQ(rig.cad.DwgName(), "poles.dxf");
    EXPECT_EQ(QDir::fromNativeSeparators(rig.cad.DwgPath()), rig.home.path());

    const int boxes = int(rig.prompter.shown.size());
    rig.cad.LocateByHandle("1A0");
    EXPECT_EQ(rig.prompter.shown.size(), boxes);
    rig.cad.LocateByHandle("FFFF");
    EXPECT_EQ(rig.lastText(), "Program Bricscad 25 nie wykonał polecenia: \"znajdź element na rysunku.\"");

    rig.running->CloseDocument(0);
    EXPECT_FALSE(rig.cad.CheckActiveDocument());
    EXPECT_EQ(rig.lastText(), "Brak aktywnego rysunku w programie CAD: Bricscad 25");
    EXPECT_EQ(rig.cad.DwgName(), "");
}

TEST(CadConnection, OpenDrawingCases) {
    LinkRig rig;
    rig.registerServer("AutoCAD.Application.24", "/opt/cad/cadhost");
    rig.cad.Arguments = {"CADID=20020"};
    rig.cad.InitializeCad();
    rig.run(automation::Family::AutoCad);
    const QString path = test::WriteStandardDrawing(rig.home.path(), "Plan.dxf");

    ASSERT_TRUE(rig.cad.OpenDrawing(path, false));
    EXPECT_EQ(rig.running->DocumentCount(), 1);
    // An open drawing is activated, not opened again (names compared in
    // upper case; on this file system another case is another file).
    rig.running->NewDocument();
    ASSERT_TRUE(rig.cad.OpenDrawing(path, false));
    EXPECT_EQ(rig.running->DocumentCount(), 2);
    EXPECT_EQ(rig.running->ActiveDocumentIndex(), 0);

    // A file that no longer exists gives a new drawing.
    ASSERT_TRUE(rig.cad.OpenDrawing(rig.home.file("gone.dxf"), false));
    EXPECT_EQ(rig.running->DocumentCount(), 3);
    EXPECT_EQ(rig.cad.DwgName(), rig.running->DocumentTitle(2));

    // A file that cannot be opened: two boxes and false.
    test::writeFile(rig.home.file("broken.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n");
    rig.prompter.shown.clear();
    EXPECT_FALSE(rig.cad.OpenDrawing(rig.home.file("broken.dxf"), false));
    ASSERT_EQ(rig.prompter.shown.size(), 2);
    EXPECT_EQ(rig.prompter.shown[0].text, "Problem z otwarciem rysunku");
    EXPECT_EQ(rig.prompter.shown[1].text, "Nie został otwarty rysunek: " + rig.home.file("broken.dxf"));
}

TEST(CadConnection, RealHostAndADroppedConnection) {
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
    ui::ScriptedPrompter prompter;
    TOrbCad2014 cad(&prompter, registry);
    cad.OrbAplMain = &apl;
    cad.Arguments = {"CADID=10025"};
    cad.InitializeCad();

    ASSERT_TRUE(cad.CheckActiveDocument()) << prompter.shown.value(0).text.toStdString();
    EXPECT_EQ(cad.DwgName(), "poles.dxf");
    cad.LocateByHandle("1A1");
    EXPECT_TRUE(prompter.shown.isEmpty());

    // The program closed after attaching: the next use fails and says so.
    host.Kill();
    EXPECT_ANY_THROW(cad.CheckActiveDocument());
}
