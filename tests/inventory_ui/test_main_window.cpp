// The main window over a real data module and a real `cadhost --headless`
// holding the demo drawing: start-up, import, show, write-back, rights,
// tab filter, export names, language and the recent-drawings list.

#include "app/MainWindows.h"
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "forms/OrbList.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplPasswd.h"
#include "admin/EdDsSysUserReg.h"
#include "framework/ui/OrbLogin.h"
#include "inventory/MDane.h"
#include "inventory/MainCommands.h"
#include "inventory/ObjectCatalogue.h"
#include "inventory/ui/Main.h"
#include "inventory/ui/editors/EdUtt.h"
#include "inventory/ui/editors/LwBdTeryt.h"
#include "inventory/ui/editors/ObjectEditors.h"
#include "platform/data/MemTable.h"
#include "platform/registry/Registry.h"
#include "report/ui/PreviewWindow.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/CommandRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogTexts.h"
#include "widgets/GridView.h"
#include "widgets/Ribbon.h"
#include "widgets/StatusBar.h"
#include "framework/OrbThread_SprawdzaniaWersji.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include "../automation/HostProcess.h"
#include "../inventory/NetworkFixture.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

#include <sys/stat.h>

namespace vantora::test {
namespace {

// Registry key under the current-user hive where LoginRig::MakeDatabase writes the database
// settings (level, provider type and file name) before the data module starts.
const QString kReg = "\\software\\orbvantora\\vantora\\BC14";
// Automation program id under which `cadhost --register` makes itself known; OpenDemo and the
// reconnect test start the host under this id, so the data module attaches to it as the CAD
// program.
const QString kProgId = "BricscadApp.AcadApplication.25.0";

// Runs the command-line tool built at VANTORA_CLI_PATH; callers check the returned `code` for 0
// and print `err` when it is not.
ProgramRun cli(const QStringList& args) {
    return runProgram(VANTORA_CLI_PATH, args);
}

// Counts the grid levels whose tab is visible; with the filter button checked, only kinds with
// rows count, so the demo gives 14 and the copper drawing gives 1.
int VisibleTabs(const widgets::DataGrid& grid) {
    int n = 0;
    for (int i = 0; i < grid.LevelCount(); ++i) n += grid.LevelTabVisible(i) ? 1 : 0;
    return n;
}

// A sandbox with the build tree's default deployment (embedded Firebird,
// no logins) and cadhost registered as the CAD program.
struct MainRig {
    // Sandbox home; `home.file(name)` yields paths inside it for the drawing copy, fixture
    // drawings and exported files.
    SandboxHome home;
    // The cadhost process holding the drawing; tests attach to it to read automation properties or
    // kill and restart it.
    HostProcess host;
    // Scripted prompter shared by the data module and the window: it records each shown message in
    // `shown`, counts forms in `formsRun`, and answers forms, files and buttons with what the test
    // queued.
    ui::ScriptedPrompter prompter;
    // Application object; it outlives window and data module across Restart, so locale, values and
    // storage folders carry over.
    std::unique_ptr<TOrbAplMain> apl;
    std::unique_ptr<TDane> dane;
    // Destroyed before `dane` in the destructor and in Restart, because the window is built over
    // `*dane`.
    std::unique_ptr<TF_Main> main;
    // Sandbox path of the copied demo drawing; the recent-list checks compare against exactly this
    // path.
    QString drawing;

    // Window goes first, then the data module it is built on; the locale is put back to Polish
    // because LocaleService is a process-wide instance and the following tests compare Polish
    // texts.
    ~MainRig() {
        main.reset();
        dane.reset();
        LocaleService::instance().SetLocale(LocalePolish);
    }
    // Prepares the default deployment through the command-line tool (init, then the default
    // database) and registers cadhost as the CAD program; a non-zero exit fails with the tool's
    // error output.
    void Deploy() {
        ASSERT_EQ(cli({"deploy-init"}).code, 0);
        const ProgramRun r = cli({"db", "deploy-default"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        ASSERT_EQ(RunCadHost({"--register"}), 0);
    }
    // Copies the demo into the sandbox before starting the host, so write-back changes the copy
    // and not the build tree's drawing.
    void OpenDemo() {
        drawing = home.file("vantora-demo.dxf");
        ASSERT_TRUE(QFile::copy(VANTORA_DEMO_DRAWING, drawing));
        QString error;
        ASSERT_TRUE(host.Start(kProgId, {drawing}, &error)) << error.toStdString();
    }
    // Builds a fresh application object and data module on each call, so Restart and repeated
    // logins start from scratch; the login callback is empty unless a test drives a login window,
    // and the result is `dane->Start`'s.
    bool Start(std::function<bool(TF_OrbLogin&)> login = {}) {
        apl = std::make_unique<TOrbAplMain>();
        dane = std::make_unique<TDane>(*apl, &prompter);
        StartOptions options;
        options.prompter = &prompter;
        // The start-up arguments passed on every start; tests never vary them.
        options.arguments = {"CADID=10025"};
        options.login = std::move(login);
        return dane->Start(options);
    }
    // Default-constructed Windows plug in no windows, which leaves the commands that need them
    // disabled with a reason. The returned reference is valid until `main` is reset.
    TF_Main& Show(TF_Main::Windows windows = {}) {
        main = std::make_unique<TF_Main>(*dane, prompter, std::move(windows));
        main->show();
        // Shortcuts work in the active window.
        QApplication::setActiveWindow(main.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        return *main;
    }
    // Closing before destruction lets the window store its properties (the recent list among
    // them), which the new window then reads back; the application object is kept.
    void Restart() {
        if (main) main->close();
        main.reset();
        dane.reset();
        ASSERT_TRUE(Start());
        Show();
    }
    // Looks the action up by object name; callers call through the result without checking it.
    QAction* Action(const char* id) const { return main->Action(QString::fromLatin1(id)); }
    // Record count of the kind's table in the data module, looked up by kind code.
    int Rows(const char* code) const { return dane->ObjectTable(QString::fromLatin1(code))->RecordCount(); }
    // Maps a kind code to its grid level through FindKind and makes that level active; the
    // returned index is used to reach the level's view.
    int ActivateKind(const char* code) {
        const int level = inventory::FindKind(QString::fromLatin1(code))->index;
        main->Grid()->SetActiveLevel(level);
        return level;
    }
    // Texts of all messages shown since the last `prompter.shown.clear()`, in order; tests clear
    // between phases so each comparison sees only the latest messages.
    QStringList Texts() const {
        QStringList texts;
        for (const ui::Message& m : prompter.shown) texts << m.text;
        return texts;
    }
};

// One session end to end: start, warnings before any read, read, read again, columns, show,
// write-back, then a restart that keeps the recent list.
TEST(MainWindow, ImportShowWriteBackAndTheRecentList) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    // A failed start prints everything the prompter showed, which is where the data module's
    // reason ends up.
    ASSERT_TRUE(rig.Start()) << rig.Texts().join('\n').toStdString();
    TF_Main& main = rig.Show();
    ASSERT_TRUE(main.isVisible());
    // The grid stays hidden until the first read fills it.
    EXPECT_FALSE(main.GridShown());
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main.windowTitle(), rig.apl->AplProducer() + " " + rig.apl->AplName());
    EXPECT_EQ(main.dxRibbonStatusBar()->PanelText(TF_Main::PanelCad), "Bricscad 25");
    EXPECT_EQ(main.dxRibbonStatusBar()->PanelText(TF_Main::PanelDatabase), "Baza lokalna");

    // Nothing read yet: the commands on the grid warn.
    rig.Action("AcDane_Pokaz")->trigger();
    rig.Action("AcDane_ExportXLS")->trigger();
    rig.Action("AcDane_Drukuj")->trigger();
    EXPECT_EQ(rig.Texts(), (QStringList{"Nie ma rekordów do pokazania.", "Nie ma rekordów do eksportu.",
                                        "Nie ma rekordów do raportowania."}));
    // Cleared so the emptiness checks after the read see only messages from the read.
    rig.prompter.shown.clear();

    // Ctrl+D reads the drawing; the progress panel moved meanwhile.
    int progressSeen = 0;
    QObject::connect(main.dxRibbonStatusBar()->Progress(), &QProgressBar::valueChanged, [&](int) { ++progressSeen; });
    // Ctrl+D is AcDane_Czytaj's shortcut (checked in RibbonAndMenuFollowTheCommandTable); it
    // reaches the action only because Show made the window active.
    QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    EXPECT_TRUE(main.GridShown());
    EXPECT_FALSE(main.dxRibbonStatusBar()->Progress()->isVisible());
    EXPECT_GT(progressSeen, 0);
    // The title gains the drawing's file name without extension and " - ": "vantora-demo - "
    // followed by producer and name.
    EXPECT_EQ(main.windowTitle(), "vantora-demo - " + rig.apl->AplProducer() + " " + rig.apl->AplName());
    int filled = 0;
    // With the filter on by default, a kind's tab shows exactly when its table has rows, and each
    // view sees all rows of its table since no filter is typed.
    for (const inventory::ObjectKind& kind : inventory::ObjectKinds()) {
        const int rows = rig.dane->ObjectTable(kind.code)->RecordCount();
        filled += rows > 0;
        EXPECT_EQ(main.Grid()->LevelTabVisible(kind.index), rows > 0) << kind.code.toStdString();
        EXPECT_EQ(int(main.Grid()->View(kind.index)->SeenRows().size()), rows) << kind.code.toStdString();
    }
    // At least 11 kinds filled; the next test expects all 14 tabs for the demo.
    EXPECT_GT(filled, 10);
    EXPECT_EQ(main.RecentDrawings(), QStringList{rig.drawing});

    // The same drawing twice: the same rows, one recent entry.
    const int cables = rig.Rows("utt_kmx_kbop");
    rig.Action("AcDane_Czytaj")->trigger();
    EXPECT_EQ(rig.Rows("utt_kmx_kbop"), cables);
    EXPECT_EQ(main.RecentDrawings(), QStringList{rig.drawing});

    // Columns are labelled from the field labels; hidden columns stay hidden.
    const int level = rig.ActivateKind("utt_kmx_kbop");
    widgets::GridView* view = main.Grid()->View(level);
    EXPECT_FALSE(view->ColumnVisible(view->ColumnOfField("HANDLE")));
    EXPECT_TRUE(view->ColumnVisible(view->ColumnOfField("NRKAB")));
    // Only the wells and the pipe runs let their captions wrap.
    for (const inventory::ObjectKind& kind : inventory::ObjectKinds())
        EXPECT_EQ(main.Grid()->View(kind.index)->HeaderAutoHeight(),
                  kind.code == "utt_knx_stop" || kind.code == "utt_knx_rkop")
            << kind.code.toStdString();

    // Show: the CAD program zooms to the current row's insertion point.
    view->GoFirst();
    const QString handle = view->dataSet()->FieldByName("HANDLE")->asString();
    // The test attaches its own automation object to the host; TestZoom holds the host's last
    // zoom, so comparing it before and after Ctrl+R proves a zoom took place.
    const automation::ObjectPtr app = rig.host.Attach();
    const QVariant before = app->Get("TestZoom");
    QTest::keyClick(&main, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    const QVariantList zoom = app->Get("TestZoom").toList();
    EXPECT_NE(QVariant(zoom), before) << handle.toStdString();
    // The zoom record's second element is expected to be exactly 50.0.
    EXPECT_EQ(zoom.value(1).toDouble(), 50.0);

    // Write-back fills the description blocks: read again, both blocks of
    // the cable carry its values.
    rig.Action("AcDane_Wczytaj")->trigger();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    EXPECT_TRUE(main.GridShown());
    rig.Action("AcDane_Czytaj")->trigger();
    data::MemTable* table = rig.dane->ObjectTable("utt_kmx_kbop");
    // Counts rows whose NRKAB and DL both match; 2 means the cable and its description block both
    // carry the values.
    int matching = 0;
    for (int row = 0; row < table->RecordCount(); ++row)
        matching += table->RowValue(row, table->FieldIndex("NRKAB")).toString() == "KM-001" &&
                    table->RowValue(row, table->FieldIndex("DL")).toString() == "200K+12Z";
    EXPECT_EQ(matching, 2);

    // The recent list outlives the window; a click on it opens and reads.
    rig.Restart();
    TF_Main& again = *rig.main;
    EXPECT_EQ(again.RecentDrawings(), QStringList{rig.drawing});
    EXPECT_EQ(again.dxRibbon()->Menu()->RecentFiles(), QStringList{rig.drawing});
    EXPECT_FALSE(again.GridShown());
    // A click on a recent entry opens and reads that drawing; the equal cable count shows the same
    // drawing was read.
    again.dxBarApplicationMenuExtraPaneItemClick(rig.drawing);
    EXPECT_TRUE(again.GridShown());
    EXPECT_EQ(rig.Rows("utt_kmx_kbop"), cables);
}

TEST(MainWindow, FilterTabsExportNamesAndLanguage) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    // A drawing with copper cables only: a cable and its description block.
    const QString copper = rig.home.file("miedz.dxf");
    writeFile(copper, FixtureDxf(Network().mid(0, 2), {"ACAD", "ORBCADTERYT"}));
    ASSERT_TRUE(rig.Start());
    TF_Main& main = rig.Show();
    // The tab filter starts checked, so only kinds with rows get a tab.
    EXPECT_TRUE(rig.Action("dxBarButton_Filter")->isChecked());
    rig.Action("AcDane_Czytaj")->trigger();
    EXPECT_EQ(VisibleTabs(*main.Grid()), 14);  // the demo has every kind

    // Opening by path through the recent-menu handler also works for a drawing not yet in the
    // list; it is put in front, giving copper then the demo.
    main.dxBarApplicationMenuExtraPaneItemClick(copper);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    EXPECT_EQ(main.RecentDrawings(), (QStringList{copper, rig.drawing}));
    EXPECT_EQ(rig.Rows("utt_kmx_kbop"), 2);
    // Only the cables tab is left, and it becomes the active level.
    EXPECT_EQ(VisibleTabs(*main.Grid()), 1);
    EXPECT_EQ(main.Grid()->ActiveLevel(), inventory::FindKind("utt_kmx_kbop")->index);
    // Unchecking the filter shows all 14 kinds, checking it again hides the empty ones.
    rig.Action("dxBarButton_Filter")->trigger();
    EXPECT_FALSE(rig.Action("dxBarButton_Filter")->isChecked());
    EXPECT_EQ(VisibleTabs(*main.Grid()), 14);
    rig.Action("dxBarButton_Filter")->trigger();
    EXPECT_EQ(VisibleTabs(*main.Grid()), 1);

    // The export proposes the document and the tab's caption.
    rig.ActivateKind("utt_kmx_kbop");
        EXPECT_TRUE(main.ProposedExportFileName().endsWith("/miedz_Kable_miedziane.xls"));
    EXPECT_TRUE(main.ProposedExportFileName().startsWith(rig.apl->GetUserFolder(true, true)));
    // Answering the file request with nothing stands for a cancelled save dialog: the export
    // writes nothing and says nothing.
    rig.prompter.answerFile(std::nullopt);
    rig.Action("AcDane_ExportXLS")->trigger();
    // Exactly one save request, with the proposed name and "xls" as default extension.
    ASSERT_EQ(rig.prompter.fileRequests.size(), 1);
    EXPECT_EQ(rig.prompter.fileRequests[0].fileName, main.ProposedExportFileName());
    EXPECT_EQ(rig.prompter.fileRequests[0].defaultExt, "xls");
    EXPECT_TRUE(rig.prompter.shown.isEmpty());

    // English: captions, tabs and the export names follow; the dictionaries stay Polish.
    rig.apl->SetLocale(LocaleEnglish);
    EXPECT_EQ(rig.Action("AcDane_Czytaj")->text(), "Read data from the drawing");
    EXPECT_EQ(rig.Action("AcDane_Drukuj")->text(), "Print");
    EXPECT_EQ(rig.Action("AcSlownik_DsWarMapKolor")->text(), "Mapowanie kolorów");
    EXPECT_EQ(rig.Action("AcSlownik_DbWar")->text(), "Warstwy");
    EXPECT_EQ(main.dxRibbon()->Tab("dxRibbonTabMain")->Caption(), "DATA");
    EXPECT_EQ(main.dxRibbon()->Group("dxBarManagerBarSlMain")->Caption(), "Dictionaries");
    EXPECT_EQ(main.dxRibbon()->Menu()->RecentTitle(), "Drawings");
    EXPECT_EQ(main.dxRibbonStatusBar()->PanelText(TF_Main::PanelDatabase), "Local database");
    // The platform's dialogs follow the same one language.
    EXPECT_EQ(widgets::ButtonText(ui::BtnYes), "&Yes");
    // The demo is read again to get the fibre-optic kinds, whose English captions end with a
    // space.
    main.dxBarApplicationMenuExtraPaneItemClick(rig.drawing);
    rig.ActivateKind("utt_kox_kbop");
    {
        // Caption "Fiber optic cables " with its trailing space turns into "Fiber_optic_cables_"
        // in the proposed name, so the underscore mapping keeps the trailing space.
        EXPECT_EQ(main.Grid()->LevelCaption(main.Grid()->ActiveLevel()), "Fiber optic cables ");
        EXPECT_TRUE(main.ProposedExportFileName().endsWith("/vantora-demo_Fiber_optic_cables_.xls"))
            << main.ProposedExportFileName().toStdString();
    }
    // The two other fibre-optic kinds' captions also end with a space.
    for (const char* code : {"utt_kox_zlop", "utt_kox_zkop"}) {
        const int level = inventory::FindKind(code)->index;
        EXPECT_TRUE(main.Grid()->LevelCaption(level).endsWith(' ')) << code;
    }
    // Nothing to show in English.
    main.dxBarApplicationMenuExtraPaneItemClick(copper);
    rig.Action("dxBarButton_Filter")->trigger();
    rig.ActivateKind("utt_kxx_opis");
    rig.Action("AcDane_Pokaz")->trigger();
    EXPECT_EQ(rig.Texts(), QStringList{"There are no records to show."});
    // Back in Polish, the action text, the dialog button and tab and group captions follow.
    rig.apl->SetLocale(LocalePolish);
    EXPECT_EQ(rig.Action("AcDane_Drukuj")->text(), "Drukuj");
    EXPECT_EQ(widgets::ButtonText(ui::BtnYes), "&Tak");
    EXPECT_EQ(main.dxRibbon()->Tab("dxRibbonTabSlowniki")->Caption(), "SŁOWNIKI");
    EXPECT_EQ(main.dxRibbon()->Group("dxBarManagerBarTERYT")->Caption(), "GUS-TERYT");
}

// Commands whose windows come with later work cannot run and say why.
// "Edytuj dane" with the editors the program plugs in: the row current in
// the active view opens in its kind's editor, and the saved text reaches the
// block in the CAD program.
TEST(MainWindow, EditDataOpensTheKindsEditorAndWritesTheBlock) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    ASSERT_TRUE(rig.Start());
    // The editor hook opens the current object of the given kind with the window as parent;
    // without a hook AcDane_Edytuj stays disabled.
    TF_Main::Windows windows;
    windows.editor = [&rig](TF_Main& w, const inventory::ObjectKind& kind) {
        EditCurrentObject(*rig.dane, kind, rig.prompter, &w);
    };
    TF_Main& main = rig.Show(std::move(windows));
    // Nothing read yet: the same warning in every language.
    rig.apl->SetLocale(LocaleEnglish);
    rig.Action("AcDane_Edytuj")->trigger();
    rig.apl->SetLocale(LocalePolish);
    EXPECT_EQ(rig.Texts(), QStringList{"Nie ma rekordów do edycji."});
    EXPECT_EQ(rig.prompter.formsRun, 0);
    rig.prompter.shown.clear();

    // After the read, the first tab (wells) is active and keyboard focus is on its table, so the
    // key presses below go to its rows.
    QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(main.GridShown());
    EXPECT_TRUE(rig.Action("AcDane_Edytuj")->isEnabled());
    // After the read the keys go to the rows of the first tab (the wells).
    ASSERT_EQ(main.Grid()->ActiveLevel(), inventory::FindKind("utt_knx_stop")->index);
    EXPECT_EQ(QApplication::focusWidget(), main.Grid()->ActiveView()->Table());
    data::MemTable* wells = rig.dane->ObjectTable(QStringLiteral("utt_knx_stop"));
    // Home then Down moves to the second row, and the wells table's current row follows the view
    // to index 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(wells->CurrentRow(), 1);
    // The handle names the block in the drawing, used below to find the block after saving.
    const QString handle = wells->FieldByName("HANDLE")->asString();
    ASSERT_FALSE(handle.isEmpty());

    QString shownClass;
    // The queued answer checks which editor opened, types into NRSTUD and saves.
    rig.prompter.answerForm([&](QDialog& form) {
        shownClass = QString::fromLatin1(form.metaObject()->className());
        auto& editor = dynamic_cast<TFEdUtt&>(form);
        auto* number = qobject_cast<QLineEdit*>(editor.Control("NRSTUD"));
        EXPECT_TRUE(number);
        if (number) {
            number->setText("S-99");
            // setText alone does not emit textEdited, so it is emitted by hand for code connected
            // to user edits to see the change.
            emit number->textEdited(number->text());
        }
        // The dialog's result after the save click is returned as the form's result.
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
        return editor.result();
    });
    // Enter on the row is "Edytuj dane".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(rig.prompter.formsRun, 1);
    EXPECT_TRUE(shownClass.endsWith("TFEd_utt_knx_stop")) << shownClass.toStdString();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    // FindKey moves the table back to the edited row by handle before reading its field.
    ASSERT_TRUE(wells->FindKey(handle));
    EXPECT_EQ(wells->FieldByName("NRSTUD")->asString(), "S-99");
    // Through automation: ActiveDocument, then HandleToObject for the block, then its attributes;
    // the NRSTUD attribute's text must be the saved value.
    const automation::ObjectPtr doc = automation::ToObject(rig.host.Attach()->Get("ActiveDocument"));
    const automation::ObjectPtr block = automation::ToObject(doc->Call("HandleToObject", {handle}));
    QString written;
    for (const QVariant& a : block->Call("GetAttributes", {}).toList())
        if (automation::ToObject(a)->Get("tagstring").toString() == "NRSTUD") written = automation::ToObject(a)->Get("textstring").toString();
    EXPECT_EQ(written, "S-99");
}

// The CAD program stops and starts again: the read in between is told in
// the window's language and leaves no drawing on show; the next read
// attaches to the program that runs again.
TEST(MainWindow, TheCadProgramGoesAwayAndComesBack) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    ASSERT_TRUE(rig.Start());
    TF_Main& main = rig.Show();
    // Ctrl+D to the main window, repeated before the kill, after it and after the host starts
    // again.
    const auto read = [&] { QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier); };
    read();
    ASSERT_TRUE(main.GridShown());
    ASSERT_GT(rig.Rows("utt_knx_stop"), 0);
    // The ribbon's document name is the drawing's base name, cleared when a read fails.
    EXPECT_EQ(main.dxRibbon()->DocumentName(), "vantora-demo");

    // The host is killed and the test waits up to ten seconds for its end, so the next read meets
    // no running program.
    rig.host.Kill();
    ASSERT_TRUE(rig.host.WaitForEnd(10000));
    rig.prompter.shown.clear();
    read();
    // Exactly one message, beginning with the Polish connection-problem text; the grid is hidden,
    // the document name is empty and the wells table has no rows.
    ASSERT_EQ(rig.prompter.shown.size(), 1) << rig.Texts().join('\n').toStdString();
    EXPECT_TRUE(rig.prompter.shown[0].text.startsWith("Problem z połączeniem z programem")) << rig.Texts()[0].toStdString();
    EXPECT_FALSE(main.GridShown());
    EXPECT_EQ(main.dxRibbon()->DocumentName(), "");
    EXPECT_EQ(rig.Rows("utt_knx_stop"), 0);

    QString error;
    // The host starts again with the same drawing; the next read attaches to it with no message.
    ASSERT_TRUE(rig.host.Start(kProgId, {rig.drawing}, &error)) << error.toStdString();
    rig.prompter.shown.clear();
    read();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    EXPECT_TRUE(main.GridShown());
    EXPECT_GT(rig.Rows("utt_knx_stop"), 0);
    EXPECT_EQ(main.dxRibbon()->DocumentName(), "vantora-demo");
}

// The grid tells the truth: after a read every view stands on its first
// row at the top with its groups open; Enter in the filter row only filters;
// "Edytuj dane" and "Pokaż na rysunku" act on the row the user sees current,
// never on one the filter hides; best fit widens past the grid's width.
TEST(MainWindow, CommandsActOnTheRowTheGridShows) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    ASSERT_TRUE(rig.Start());
    // The editor hook records the handle current in the kind's table when it runs, without opening
    // a form.
    QStringList edited;  // the handle the editor would open on
    TF_Main::Windows windows;
    windows.editor = [&rig, &edited](TF_Main&, const inventory::ObjectKind& kind) {
        edited << rig.dane->ObjectTable(kind.code)->FieldByName("HANDLE")->asString();
    };
    TF_Main& main = rig.Show(std::move(windows));
    const int ducts = inventory::FindKind("utt_knx_kbop")->index;
    const int cables = inventory::FindKind("utt_kmx_kbop")->index;
    // Grouped before the first read (as a restored layout would be).
    widgets::GridView* cableView = main.Grid()->View(cables);
    // Grouping by OBSZAR is set before any data, as a restored layout would leave it.
    cableView->SetGrouping({cableView->ColumnOfField("OBSZAR")});

    // For every view with rows: the view's current row and its data set's current row are the
    // first seen row, and the vertical scroll is at 0; every group row of the grouped cable view
    // is expanded, with more than one group required.
    const auto expectTopAndOpen = [&](const char* when) {
        for (int level = 0; level < main.Grid()->LevelCount(); ++level) {
            widgets::GridView* view = main.Grid()->View(level);
            if (view->SeenRows().empty()) continue;
            EXPECT_EQ(view->CurrentRow(), view->SeenRows().front()) << when << " " << level;
            EXPECT_EQ(view->dataSet()->CurrentRow(), view->SeenRows().front()) << when << " " << level;
            EXPECT_EQ(view->Table()->verticalScrollBar()->value(), 0) << when << " " << level;
        }
        const widgets::GridModel* m = cableView->Model();
        ASSERT_GT(m->rowCount(), 1) << when;
        for (int g = 0; g < m->rowCount(); ++g)
            EXPECT_TRUE(cableView->Table()->isExpanded(m->index(g, 0))) << when << " group " << g;
    };
    QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(main.GridShown());
    expectTopAndOpen("first read");
    // ExpandAll before the second read; the read must leave the same state as the first.
    cableView->ExpandAll();
    rig.Action("AcDane_Czytaj")->trigger();
    expectTopAndOpen("second read");

    // Enter in the filter row filters and opens nothing.
    rig.ActivateKind("utt_knx_kbop");
    widgets::GridView* view = main.Grid()->View(ducts);
    // All rows seen before filtering, used in the filter status and after emptying the filter;
    // GoLast moves the current row to a row the filter will hide.
    const int all = int(view->SeenRows().size());
    view->GoLast();
    // The filter cell for a field is a QLineEdit in the header viewport named "filter_" followed
    // by the field.
    auto* filter = view->Table()->header()->viewport()->findChild<QLineEdit*>("filter_STUDOD");
    ASSERT_TRUE(filter);
    filter->setFocus();
    // Typing the filter then Return leaves one row seen and must not reach the edit command, so
    // `edited` stays empty.
    QTest::keyClicks(filter, "s-01");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_TRUE(edited.isEmpty()) << edited.join(' ').toStdString();
    ASSERT_EQ(view->SeenRows().size(), 1u);
    // Polish status reads "Filtr: 1 z " and the unfiltered count.
    EXPECT_TRUE(view->FilterStatus().startsWith(QString("Filtr: 1 z %1").arg(all))) << view->FilterStatus().toStdString();

    // No row current among those shown: both commands warn, in either language.
    ASSERT_EQ(view->CurrentRow(), -1);
    // Both commands warn in both locales; the edit warning stays Polish, the show warning follows
    // the locale, and the filter status is in English under the English locale.
    for (const int locale : {LocalePolish, LocaleEnglish}) {
        rig.apl->SetLocale(locale);
        rig.prompter.shown.clear();
        rig.Action("AcDane_Edytuj")->trigger();
        rig.Action("AcDane_Pokaz")->trigger();
        EXPECT_EQ(rig.Texts(), (QStringList{"Nie ma rekordów do edycji.", locale == LocaleEnglish
                                                                             ? "There are no records to show."
                                                                             : "Nie ma rekordów do pokazania."}));
        if (locale == LocaleEnglish) {
            EXPECT_TRUE(view->FilterStatus().startsWith(QString("Filter: 1 of %1").arg(all)));
        }
    }
    rig.apl->SetLocale(LocalePolish);
    EXPECT_TRUE(edited.isEmpty());

    // The row the user picks is the one edited.
    const QModelIndex shown = view->Model()->IndexOfSourceRow(view->SeenRows().front(), 1);
    QTest::mouseClick(view->Table()->viewport(), Qt::LeftButton, {}, view->Table()->visualRect(shown).center());
    const QString picked = view->SeenText(view->SeenRows().front(), view->ColumnOfField("STUDOD"));
    EXPECT_TRUE(picked.contains("S-01", Qt::CaseInsensitive)) << picked.toStdString();
    rig.prompter.shown.clear();
    // The edit hook sees the clicked row's handle, taken straight from the table at that row.
    rig.Action("AcDane_Edytuj")->trigger();
    ASSERT_EQ(edited.size(), 1);
    data::MemTable* table = rig.dane->ObjectTable("utt_knx_kbop");
    EXPECT_EQ(edited[0], table->RowValue(view->SeenRows().front(), table->FieldIndex("HANDLE")).toString());
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();

    // An emptied filter cell filters nothing, however it is left.
    const struct {
        const char* how;
        std::function<void()> leave;
    } leaving[] = {
        {"Enter", [&] { QTest::keyClick(filter, Qt::Key_Return); }},
        {"Tab", [&] { QTest::keyClick(filter, Qt::Key_Tab); }},
        {"click on the rows",
         [&] {
             QTest::mouseClick(view->Table()->viewport(), Qt::LeftButton, {},
                               view->Table()->visualRect(view->Model()->index(0, 1)).center());
         }},
    };
    // Each round filters to one row again, empties the cell with select-all and Backspace, leaves
    // it one way, and expects all rows, an empty filter text and an empty status.
    for (const auto& l : leaving) {
        filter->setFocus();
        filter->selectAll();
        QTest::keyClicks(filter, "s-01");
        QTest::keyClick(filter, Qt::Key_Return);
        ASSERT_EQ(view->SeenRows().size(), 1u) << l.how;
        filter->setFocus();
        filter->selectAll();
        QTest::keyClick(filter, Qt::Key_Backspace);
        l.leave();
        EXPECT_EQ(int(view->SeenRows().size()), all) << l.how;
        EXPECT_EQ(view->FilterText(view->ColumnOfField("STUDOD")), "") << l.how;
        EXPECT_EQ(view->FilterStatus(), "") << l.how;
    }

    // "Najlepsza szerokość" with shared widths: every column fits its texts
    // and the grid scrolls.
    ASSERT_TRUE(view->AutoWidth());
    rig.Action("AcDane_PokazSzerokosc")->trigger();
    EXPECT_FALSE(view->AutoWidth());
    // Every column must be wider than the advance of each of its shown texts in the table's font,
    // and the widths together must exceed the viewport, so the grid scrolls sideways.
    const QFontMetrics fm(view->Table()->font());
    int total = 0;
    for (int c : view->SeenColumns()) {
        total += view->ColumnWidth(c);
        for (int row : view->SeenRows())
            EXPECT_GT(view->ColumnWidth(c), fm.horizontalAdvance(view->SeenText(row, c)))
                << view->Model()->Columns()[c].field.toStdString() << " " << view->SeenText(row, c).toStdString();
    }
    EXPECT_GT(total, view->Table()->viewport()->width());
}

// "Dodaj informacje o gminach": the pick waits for the user in the CAD
// program while the window goes on handling its timers and paints; the
// commune reaches the picked entity.
TEST(MainWindow, CommuneAssignedWhileThePickWaitsForTheUser) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    ASSERT_TRUE(rig.Start());
    TF_Main::Windows windows;
    // The communes hook shows the commune list for the data module with the window as parent.
    windows.communes = [&rig](TF_Main& w) { ShowCommuneList(*rig.dane, rig.prompter, &w); };
    TF_Main& main = rig.Show(std::move(windows));
    QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
    data::MemTable* wells = rig.dane->ObjectTable(QStringLiteral("utt_knx_stop"));
    // Row index 6 is the seventh well, asserted to be S-07 and to have no commune yet.
    wells->MoveTo(6);
    const QString s07 = wells->FieldByName("HANDLE")->asString();
    ASSERT_EQ(wells->FieldByName("NRSTUD")->asString(), "S-07");
    ASSERT_EQ(wells->FieldByName("GMINATERYTID")->asString(), "");

    // The user picks in the CAD program a moment after the pick began; the
    // window's timer stands in for the time that passes.
    const automation::ObjectPtr user = rig.host.Attach();
    bool picking = false;
    int ticks = 0;
    std::atomic<bool> picked{false};
    QTimer clock;
    // Ticks come every 20 ms; on the third tick during the pick (about 60 ms in) the pick of S-07
    // is queued. Ticks only come while the window's event loop runs, so ticks ≥ 3 proves the
    // window kept handling events while the pick waited.
    clock.setInterval(20);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (picking && ++ticks == 3) {
            user->Call("TestQueuePick", {QStringList{s07}});
            picked = true;
        }
    });
    clock.start();
    // A window that stood still would wait for ever: the pick comes anyway after five seconds.
    std::thread late([&] {
        for (int i = 0; i < 250 && !picked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!picked) rig.host.Attach()->Call("TestQueuePick", {QStringList{s07}});
    });
    // The list locates the commune record, marks the pick as running, clicks Wybierz (which
    // returns once the pick arrives), then closes the list.
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFLw_BdTeryt&>(form);
        list.show();
        EXPECT_TRUE(rig.dane->VT_DBTERYTT().Locate("ID", QString("020101_1")));
        picking = true;
        QTest::mouseClick(list.BtWybierz(), Qt::LeftButton);
        picking = false;
        QTest::mouseClick(list.BClose(), Qt::LeftButton);
        return list.result();
    });
    // Ctrl+G starts the commune command, which runs the form above.
    QTest::keyClick(&main, Qt::Key_G, Qt::ControlModifier);
    // Set before join so the fallback thread leaves its loop and the join returns at once instead
    // of after up to five seconds.
    picked = true;
    late.join();
    EXPECT_EQ(rig.prompter.formsRun, 1);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    EXPECT_FALSE(main.dxRibbonStatusBar()->Progress()->isVisible());

    // The read fills the table from the drawing again, so the commune id found on the well was
    // stored on the picked entity.
    rig.Action("AcDane_Czytaj")->trigger();
    ASSERT_TRUE(wells->FindKey(s07));
    EXPECT_EQ(wells->FieldByName("GMINATERYTID")->asString(), "020101_1");
}

// With no windows plugged in, the commands that need one are disabled, carry a tooltip with the
// reason, and their ribbon tip description includes that tooltip; the others stay enabled.
TEST(MainWindow, CommandsWithoutTheirWindowsAreDisabledWithAReason) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start());
    TF_Main& main = rig.Show();
    for (const char* id : {"AcDane_Edytuj", "AcDane_Teryt", "AcSlownik_DsWarTyp", "AcSlownik_DbWar",
                           "AcUser_Users", "AcSystem_Konfiguracja"}) {
        EXPECT_FALSE(rig.Action(id)->isEnabled()) << id;
        EXPECT_FALSE(rig.Action(id)->toolTip().isEmpty()) << id;
        EXPECT_TRUE(main.dxRibbon()->Tips()->TipFor(rig.Action(id)).description.contains(rig.Action(id)->toolTip()))
            << id;
    }
    for (const char* id : {"AcDane_Czytaj", "AcDane_Pokaz", "AcDane_Wczytaj", "AcDane_ExportXLS", "AcDane_Drukuj",
                           "AcDane_PokazSzerokosc", "AcSystem_TipsList", "AcSystem_Koniec"})
        EXPECT_TRUE(rig.Action(id)->isEnabled()) << id;
    // The help button opens the configured address.
    QUrl opened;
    // OpenUrl is replaced so the help button's address is caught instead of handed to the system.
    main.OpenUrl = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    // The help button opens the HTTPHelp value current when it is pressed.
    rig.apl->SetValue("HTTPHelp", "https://example.org/pomoc");
    emit main.dxRibbon()->helpClicked();
    EXPECT_EQ(opened, QUrl("https://example.org/pomoc"));
    // Koniec closes the window.
    rig.Action("AcSystem_Koniec")->trigger();
    EXPECT_FALSE(main.isVisible());
}

// In the program every command finds its window (only the report
// templates wait for theirs), and each opens the window it names.
TEST(MainWindow, TheProgramsCommandsOpenTheirWindows) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start());
    // MainWindows plugs in the program's windows; MissingFor gives a non-empty reason for a
    // command still lacking its window, and here none may.
    TF_Main& main = rig.Show(MainWindows(*rig.dane, rig.prompter));
    QStringList waiting;
    for (const inventory::MainCommand& c : inventory::MainCommands())
        if (!main.MissingFor(c.action).isEmpty()) waiting << c.action;
    EXPECT_EQ(waiting, QStringList{});

    // Command id and the class name of the form it must open, compared with the className of the
    // form the prompter receives.
    const struct {
        const char *command, *window;
    } cases[] = {
        {"AcSlownik_DsWarMapKolor", "vantora::TFLe_DsWarMapKolor"},
        {"AcSlownik_DsWarMapLineType", "vantora::TFLe_DsWarMapLineType"},
        {"AcSlownik_DsWarElelemntyRysunku", "vantora::TFLe_DsWarElementyRysunku"},
        {"AcSlownik_DsWarElelemntySieci", "vantora::TFLe_DsWarElementySieci"},
        {"AcSlownik_DsWarGrupa", "vantora::TFLe_DsWarGrupa"},
        {"AcSlownik_DsWarPolozenie", "vantora::TFLe_DsWarPolozenie"},
        {"AcSlownik_DsWarStan", "vantora::TFLe_DsWarStan"},
        {"AcSlownik_DsWarTyp", "vantora::TFLe_DsWarTyp"},
        {"AcSlownik_DbWar", "vantora::TFLi_DbWar"},
        {"AcSlownik_DbBlock", "vantora::TFLe_DbBlokOpisowy"},
        {"AcSlownik_Eksport", "vantora::TFWy_Eksport"},
        {"AcSystem_Konfiguracja", "vantora::TFEd_KonfigDB"},
        {"AcUser_Users", "vantora::TFLi_DsSysUsers"},
        // The default deployment works without logins: the registry profile.
        {"AcUser_Dane", "vantora::TFEd_DsSysUserReg"},
        {"AcSystem_Etykiety", "vantora::TFLe_DsFieldsLabels"},
        {"AcSystem_TipsList", "vantora::TFLi_DsHint"},
        {"AcSystem_RaportyGen", "vantora::TFLe_DsReportTemplate"},
    };
    for (const auto& c : cases) {
        QString shown;
        // A fresh answer for each command records the form's class, shows and closes it, and
        // rejects it, so no dictionary changes.
        rig.prompter.answerForm([&shown](QDialog& form) {
            shown = QString::fromLatin1(form.metaObject()->className());
            form.show();
            form.close();
            return int(QDialog::Rejected);
        });
        rig.Action(c.command)->trigger();
        EXPECT_EQ(shown, c.window) << c.command;
        // No command may show a message on the way to its window.
        EXPECT_TRUE(rig.prompter.shown.isEmpty()) << c.command << ": " << rig.Texts().join('\n').toStdString();
        rig.prompter.shown.clear();
    }
}

// "Raport" previews the active tab's grid report and "Eksport (XLS)" writes
// its rows; a list window prints through the same report set-up.
TEST(MainWindow, ReportAndExportOfTheActiveTabAndOfAList) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    ASSERT_TRUE(rig.Start());
    rig.Show(MainWindows(*rig.dane, rig.prompter));
    rig.Action("AcDane_Czytaj")->trigger();
    rig.ActivateKind("utt_kmx_kbop");

    // The preview answer records the report name, page count, number of export entries, and
    // whether "KR-101" is found in the pages.
    int pages = 0, filters = 0;
    bool found = false;
    QString report;
    rig.prompter.answerForm([&](QDialog& form) {
        auto& preview = dynamic_cast<report::ReportPreview&>(form);
        report = preview.Report().name;
        pages = preview.PageCount();
        filters = int(preview.ExportMenu()->actions().size());
        found = preview.FindNext("KR-101");
        return int(QDialog::Rejected);
    });
    rig.Action("AcDane_Drukuj")->trigger();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    // The report of the active tab carries the tab's caption as its name.
    EXPECT_EQ(report, "Kable miedziane");
    EXPECT_GE(pages, 1);
    EXPECT_GE(filters, 10);
    EXPECT_TRUE(found);

    // The file answer picks the export path in the sandbox; the written file is checked by its
    // leading bytes only.
    const QString xls = rig.home.file("kable.xls");
    rig.prompter.answerFile(xls);
    rig.Action("AcDane_ExportXLS")->trigger();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    // A compound document: the workbook container's signature.
    EXPECT_TRUE(readFile(xls).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));

    // A file that cannot be written is told, in the user's language.
    rig.prompter.answerFile(rig.home.file("brak/folderu/kable.xls"));
    rig.Action("AcDane_ExportXLS")->trigger();
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_TRUE(rig.Texts().join('\n').contains("nie został zapisany")) << rig.Texts().join('\n').toStdString();
    rig.prompter.shown.clear();

    // The layer list prints its grid, titled with its caption.
    QString listReport;
    rig.prompter.answerForm([&](QDialog& form) {
        form.show();
        auto& list = dynamic_cast<TFOrbList&>(form);
        rig.prompter.answerForm([&](QDialog& preview) {
            listReport = dynamic_cast<report::ReportPreview&>(preview).Report().name;
            return int(QDialog::Rejected);
        });
        list.Print();
        form.close();
        return int(QDialog::Rejected);
    });
    rig.Action("AcSlownik_DbWar")->trigger();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    EXPECT_FALSE(listReport.isEmpty());
}

// "Lista podpowiedzi": the commands without a hint get one before the list
// opens, and a tip edited in the list is the command's screen tip once the
// list closes.
TEST(MainWindow, HintsEditedInTheListBecomeTheScreenTips) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start());
    TF_Main& main = rig.Show(MainWindows(*rig.dane, rig.prompter));
    int hintRows = 0;
    // The hint list's data set is edited directly: the F_Main/AcDane_Pokaz row gets new TIP and
    // HINT values, posted before the form closes.
    rig.prompter.answerForm([&hintRows](QDialog& form) {
        form.show();  // the list opens its rows when shown
        data::DataSet* hints = dynamic_cast<TFOrbList&>(form).DataSource();
        hintRows = hints->RecordCount();
        EXPECT_TRUE(hints->Locate("FORM;COMPONENT", {"F_Main", "AcDane_Pokaz"}));
        hints->Edit();
        hints->FieldByName("TIP")->setValue("Pokazuje zaznaczony obiekt w oknie CAD.");
        hints->FieldByName("HINT")->setValue("Pokaż obiekt");
        hints->Post();
        form.close();
        return int(QDialog::Rejected);
    });
    rig.Action("AcSystem_TipsList")->trigger();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.Texts().join('\n').toStdString();
    int ribbonCommands = 0;
    for (const inventory::MainCommand& c : inventory::MainCommands())
        ribbonCommands += c.isAction && !main.dxRibbon()->ButtonsFor(rig.Action(c.action.toLatin1())).isEmpty();
    EXPECT_GE(hintRows, ribbonCommands) << "every ribbon command has its hint row";
    // After the list closes, HINT becomes the screen tip's header and TIP its description.
    const widgets::ScreenTip tip = main.dxRibbon()->Tips()->TipFor(rig.Action("AcDane_Pokaz"));
    EXPECT_EQ(tip.header, "Pokaż obiekt");
    EXPECT_EQ(tip.description, "Pokazuje zaznaczony obiekt w oknie CAD.");
}

// The ribbon, the quick-access bar and the application menu are laid out
// from the command table as the window is designed; every command has its
// picture.
TEST(MainWindow, RibbonAndMenuFollowTheCommandTable) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start());
    TF_Main& main = rig.Show();
    widgets::Ribbon& ribbon = *main.dxRibbon();
    QStringList tabs;
    for (const widgets::RibbonTab* tab : ribbon.Tabs()) tabs << tab->Id();
    EXPECT_EQ(tabs, (QStringList{"dxRibbonTabMain", "dxRibbonTabSlowniki", "dxRibbonTabAdmin"}));
    // Each group is written as "id: buttons", a "*" marking a button shown without its caption;
    // empty groups keep their place in the list.
    QStringList layout;
    for (const widgets::RibbonTab* tab : ribbon.Tabs())
        for (const widgets::RibbonGroup* group : tab->Groups()) {
            QStringList buttons;
            for (const widgets::RibbonButton* b : group->Buttons())
                buttons << b->action()->objectName() + (b->ShowsCaption() ? "" : "*");
            layout << group->Id() + ": " + buttons.join(' ');
        }
    EXPECT_EQ(layout, (QStringList{
                          "dxBarManagerBarDane: AcDane_Czytaj* AcDane_Edytuj* AcDane_Pokaz AcDane_Wczytaj",
                          "dxBarManagerBarEmpty1: ",
                          "dxBarManagerBarTERYT: AcDane_Teryt",
                          "dxBarManagerBarEksport: AcDane_ExportXLS AcDane_Drukuj",
                          "dxBarManagerBarWidok: AcDane_PokazSzerokosc dxBarButton_Filter",
                          "dxBarManagerBarSlMap: AcSlownik_DsWarMapKolor AcSlownik_DsWarMapLineType",
                          "dxBarManagerBarSlLayers: AcSlownik_DsWarElelemntyRysunku AcSlownik_DsWarElelemntySieci "
                          "AcSlownik_DsWarGrupa AcSlownik_DsWarPolozenie AcSlownik_DsWarStan AcSlownik_DsWarTyp",
                          "dxBarManagerBarEmpty2: ",
                          "dxBarManagerBarSlMain: AcSlownik_DbWar AcSlownik_DbBlock AcSlownik_Eksport",
                          "dxBarManagerBarAdminKonfig: AcSystem_Konfiguracja",
                          "dxBarManagerBarAdminUser: AcUser_Dane AcUser_Users",
                          "dxBarManagerBarRaportyGenerator: AcSystem_RaportyGen AcSystem_Etykiety AcSystem_TipsList",
                      }));
    // The quick-access bar holds exactly one button, the one for AcSystem_Koniec.
    ASSERT_EQ(ribbon.QuickAccessButtons().size(), 1);
    EXPECT_EQ(ribbon.QuickAccessButtons()[0]->action(), rig.Action("AcSystem_Koniec"));

    widgets::ApplicationMenu& menu = *ribbon.Menu();
    QStringList items;
    for (const QToolButton* item : menu.Items()) items << item->text();
    EXPECT_EQ(items, (QStringList{"Czytaj dane z rysunku", "Edytuj dane", "Pokaż na rysunku", "Wczytaj na rysunek",
                                  "Drukuj", "Eksport (XLS)", "Dodaj informacje o gminach", "Użytkownik", "System",
                                  "Koniec"}));
    // Lists a submenu's actions by object name, with "-" for each separator.
    const auto names = [](const QMenu* submenu) {
        QStringList n;
        for (const QAction* a : submenu->actions()) n << (a->isSeparator() ? "-" : a->objectName());
        return n;
    };
    ASSERT_NE(menu.Submenu("dxBarSubItemUsers"), nullptr);
    ASSERT_NE(menu.Submenu("dxBarSubItemSystem"), nullptr);
    EXPECT_EQ(names(menu.Submenu("dxBarSubItemUsers")), (QStringList{"AcUser_Users", "-", "AcUser_Dane"}));
    EXPECT_EQ(names(menu.Submenu("dxBarSubItemSystem")), (QStringList{"AcSystem_Konfiguracja", "AcSystem_Koniec"}));
    QStringList footer;
    for (const QToolButton* b : menu.FooterButtons()) footer << b->text();
    EXPECT_EQ(footer, (QStringList{"Konfiguracja bazy", "Koniec"}));

    // Every command in the table has an action with a non-null icon.
    for (const inventory::MainCommand& c : inventory::MainCommands()) {
        QAction* action = main.Action(c.action);
        ASSERT_NE(action, nullptr) << c.action.toStdString();
        EXPECT_FALSE(action->icon().isNull()) << c.action.toStdString();
    }
    EXPECT_EQ(rig.Action("AcDane_Czytaj")->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_TRUE(rig.Action("dxBarButton_Filter")->isCheckable());
}

// An error a command's handler raises is shown once, in an error box, and
// the window goes on.
TEST(MainWindow, AHandlersErrorIsShownOnce) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start());
    TF_Main::Windows windows;
    // Both handlers throw; each error is expected once, as an error box with the exception's text,
    // and the window stays open.
    windows.fieldLabels = [](TF_Main&) { throw std::runtime_error("etykiety niedostępne"); };
    windows.forms.insert("AcSlownik_DbWar", [](TF_Main&) { throw std::runtime_error("brak warstw"); });
    TF_Main& main = rig.Show(std::move(windows));
    rig.Action("AcSystem_Etykiety")->trigger();
    rig.Action("AcSlownik_DbWar")->trigger();
    // Two messages for two failing commands, so neither error is shown twice.
    ASSERT_EQ(rig.prompter.shown.size(), 2);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(rig.Texts(), (QStringList{"etykiety niedostępne", "brak warstw"}));
    EXPECT_TRUE(main.isVisible());
}

// Without logins "Moje dane" is the profile form, whose values go to the
// registry and at once into the user panel.
TEST(MainWindow, WithoutLoginsMyDataIsTheRegistryProfile) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start()) << rig.Texts().join('\n').toStdString();
    // The default deployment runs without logins.
    ASSERT_TRUE(rig.apl->GetBool("DbNoAuth"));
    TF_Main::Windows windows;
    // Profile hook shows the registry profile form; the user-editor hook fails the test if called,
    // since without logins only the profile may open.
    windows.userProfile = [&rig](TF_Main& w) { ShowUserProfile(*rig.apl, rig.prompter, &w); };
    windows.userEditor = [](TF_Main&, const QVariant&) { ADD_FAILURE() << "the user editor needs a login"; };
    TF_Main& main = rig.Show(std::move(windows));
    EXPECT_TRUE(rig.Action("AcUser_Dane")->isEnabled());
    // The answer fills first name, last name and e-mail and saves.
    rig.prompter.answerForm([](QDialog& form) {
        auto& profile = dynamic_cast<TFEd_DsSysUserReg&>(form);
        profile.Edit("UserFName")->setText("Ewa");
        profile.Edit("UserLName")->setText("Nowak");
        profile.Edit("UserEMailAdress")->setText("ewa@example.pl");
        profile.BtZapisz()->click();
        return profile.result();
    });
    rig.Action("AcUser_Dane")->trigger();
    EXPECT_EQ(rig.prompter.formsRun, 1);
    // The user panel shows first and last name joined by a space right after saving.
    EXPECT_EQ(main.dxRibbonStatusBar()->PanelText(TF_Main::PanelUser), "Ewa Nowak");
    QStringList stored;
    // Values under the application's registry key for the current user whose names begin with
    // "User", collected as "name=text".
    for (const reg::Value& v : reg::Registry().values(reg::Hive::CurrentUser, rig.apl->AplReg()))
        if (v.name.startsWith("User")) stored << v.name + "=" + v.text();
    EXPECT_TRUE(stored.contains("UserFName=Ewa")) << stored.join(' ').toStdString();
    EXPECT_TRUE(stored.contains("UserLName=Nowak"));
    EXPECT_TRUE(stored.contains("UserEMailAdress=ewa@example.pl"));
}

// The update check's panel: searching in red while "Koniec" waits, then the
// offer in bold on a raised panel; the record's help address enables the
// help button. A window closed while the server hangs does not wait for it.
TEST(MainWindow, TheUpdatePanelAndTheHelpButton) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start()) << rig.Texts().join('\n').toStdString();
    // The pointer path answers with the record's address; the record offers a version one above
    // the build's own, a version text and a help address, and is held until Release.
    LoopbackHttpServer server;
    server.Serve("/pointer", {200, server.Url("/rec.json").toUtf8()});
    LoopbackHttpServer::Response record;
    record.body = "[{\"HTTPSETPVER\":\"" + QByteArray::number(projectVersionNumber() + 1) +
                  "\",\"WERSJA\":\"99.1\",\"HTTPHelp\":\"http:\\/\\/help.example\\/vantora\"}]";
    record.held = true;
    server.Serve("/rec.json", record);
    rig.apl->SetValue("HTTPConfig", server.Url("/pointer"));
    // HTTPHelp is emptied so the help button starts disabled, with a tooltip naming the setting.
    rig.apl->SetValue("HTTPHelp", QString(""));
    QList<QUrl> opened;

    TF_Main& main = rig.Show();
    main.OpenUrl = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    widgets::StatusBar* bar = main.dxRibbonStatusBar();
    widgets::StatusPanel* panel = bar->Panel(TF_Main::PanelUpdate);
    QAction* koniec = rig.Action("AcSystem_Koniec");
    QToolButton* help = main.dxRibbon()->HelpButton();
    EXPECT_FALSE(help->isEnabled());
    EXPECT_TRUE(help->toolTip().contains("HTTPHelp")) << help->toolTip().toStdString();
    // Two requests (pointer, then the held record) mean the check is waiting; meanwhile Koniec is
    // disabled, the panel reads the searching text in red and the thread is still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 2; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !koniec->isEnabled(); }, 30000));
    EXPECT_EQ(bar->PanelText(TF_Main::PanelUpdate), "Trwa wyszukiwanie aktualizacji");
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(main.UpdateCheck()->isFinished());

    // Once released, Koniec comes back and the panel offers "99.1" in bold on a raised frame, no
    // longer red.
    server.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return koniec->isEnabled(); }, 30000));
    EXPECT_EQ(bar->PanelText(TF_Main::PanelUpdate), "Pobierz aktualizację (99.1)");
    EXPECT_NE(panel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(panel->font().bold());
    EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
    // The record's help address, with its JSON-escaped slashes read back as plain ones, replaces
    // HTTPHelp and enables the help button.
    EXPECT_EQ(rig.apl->GetStr("HTTPHelp"), "http://help.example/vantora");
    EXPECT_TRUE(help->isEnabled());
    help->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://help.example/vantora")});

    // The next start finds the server silent; closing the window ends the check.
    LoopbackHttpServer::Response silent;
    silent.silent = true;
    server.Serve("/pointer", silent);
    rig.main.reset();
    rig.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 3; }, 30000));
    // A QPointer becomes null when its object is destroyed, so a null pointer right after the
    // reset shows that destroying the window ended the check rather than leaving it waiting.
    QPointer<TThread_SprawdzaniaWersji> check = rig.main->UpdateCheck();
    ASSERT_FALSE(check.isNull());
    rig.main->close();
    rig.main.reset();
    EXPECT_TRUE(check.isNull());
}

// A database with logins: the login window, and what levels 20 and 100 see.
struct LoginRig : MainRig {
    // SQLite file for the database with logins, inside the sandbox.
    QString file = home.file("config.db");
    void MakeDatabase() {
        // Points the current-user settings at the SQLite file, then builds the schema, delivered
        // content and two administrator accounts; the second is lowered to level 20 and given
        // names.
        std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
        registry->setValues(reg::Hive::CurrentUser, kReg,
                            {reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", 5),
                             reg::Value::string("DbName", file)});
        db::ConnectionSettings s;
        s.engine = db::Engine::SQLite;
        s.database = file;
        {
            const QSqlDatabase made = db::OpenConnection(s, "made-by-the-test");
            db::CreateSchema(made, db::Engine::SQLite);
            db::LoadDeliveredContent(made);
            db::AddAdministrator(made, "Admin", "Tajne");
            db::AddAdministrator(made, "jan", "haslo");
            QSqlQuery q(made);
            ASSERT_TRUE(q.exec("UPDATE DS_USERS SET USERLEVEL = 20, USERFNAME = 'Jan', USERLNAME = 'Kowalski' "
                               "WHERE USERLOGIN = 'jan'"));
        }
        db::CloseConnection("made-by-the-test");
    }
    // The login window filled and "Zaloguj" pressed.
    void LogInAs(const QString& login, const QString& password) {
        // Queues one answer that fills login and password and presses Zaloguj; a wrong password
        // opens the window again and needs another queued answer.
        prompter.answerForm([login, password](QDialog& dialog) {
            auto& window = dynamic_cast<TF_OrbLoginWindow&>(dialog);
            window.EdLogin()->setText(login);
            window.EdPassword()->setText(password);
            window.BtZaloguj()->click();
            return dialog.result();
        });
    }
};

TEST(MainWindow, RightsOfANormalUserAndAnAdministrator) {
    // Both login tests need the Qt SQLite driver; without it they are reported as missing that
    // component.
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    const struct {
        const char* login;
        const char* password;
        int level;
        const char* user;
    } cases[] = {{"jan", "haslo", 20, "Jan Kowalski"}, {"ADMIN", "tajne", 100, "Administrator Vantora"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        // Each case gets a new sandbox and database, so the first login leaves nothing for the
        // second.
        LoginRig rig;
        rig.MakeDatabase();
        ASSERT_EQ(RunCadHost({"--register"}), 0);
        // An empty password is refused in the window, which stays open.
        rig.prompter.answerForm([&c](QDialog& dialog) {
            auto& window = dynamic_cast<TF_OrbLoginWindow&>(dialog);
            window.EdLogin()->setText(c.login);
            window.EdPassword()->clear();
            window.BtZaloguj()->click();
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            window.EdPassword()->setText(c.password);
            window.BtZaloguj()->click();
            return dialog.result();
        });
        ASSERT_TRUE(rig.Start(LoginWindowInteract(rig.prompter))) << rig.Texts().join('\n').toStdString();
        EXPECT_TRUE(rig.Texts().contains("Nie zostało podane hasło."));
        TF_Main& main = rig.Show();
        EXPECT_EQ(main.dxRibbonStatusBar()->PanelText(TF_Main::PanelUser), c.user);
        // Level 100 or more counts as administrator: the admin tab, the map and layer groups and
        // the admin-only actions are visible only then.
        const bool admin = c.level >= 100;
        widgets::Ribbon& ribbon = *main.dxRibbon();
        EXPECT_TRUE(ribbon.IsTabShown("dxRibbonTabMain"));
        EXPECT_TRUE(ribbon.IsTabShown("dxRibbonTabSlowniki"));
        EXPECT_EQ(ribbon.IsTabShown("dxRibbonTabAdmin"), admin);
        EXPECT_TRUE(ribbon.Group("dxBarManagerBarSlMain")->ShouldShow());
        EXPECT_EQ(ribbon.Group("dxBarManagerBarSlMap")->ShouldShow(), admin);
        EXPECT_EQ(ribbon.Group("dxBarManagerBarSlLayers")->ShouldShow(), admin);
        for (const char* id : {"AcDane_Czytaj", "AcDane_Edytuj", "AcDane_Pokaz", "AcDane_Wczytaj", "AcDane_Teryt",
                               "AcDane_ExportXLS", "AcDane_Drukuj", "AcUser_Dane", "AcSystem_Koniec",
                               "AcSlownik_DbWar"})
            EXPECT_TRUE(rig.Action(id)->isVisible()) << id;
        for (const char* id : {"AcUser_Users", "AcSystem_RaportyGen", "AcSystem_Konfiguracja", "AcSystem_Etykiety",
                               "AcSlownik_DsWarTyp"})
            EXPECT_EQ(rig.Action(id)->isVisible(), admin) << id;
        // "Zmiana hasła" is for no level, and has no place to be pressed.
        EXPECT_FALSE(rig.Action("AcUser_Haslo")->isVisible());
        EXPECT_TRUE(ribbon.ButtonsFor(rig.Action("AcUser_Haslo")).isEmpty());
        // The application menu's submenus follow: "Użytkownicy" only for the administrator.
        const QMenu* users = ribbon.Menu()->Submenu("dxBarSubItemUsers");
        ASSERT_NE(users, nullptr);
        // The first action of the users submenu is visible only for the administrator.
        EXPECT_EQ(users->actions().first()->isVisible(), admin);
    }
}

// "Zmiana hasła" stores the new hash in the user's row; the next start logs
// in with the new password only.
TEST(MainWindow, ThePasswordChangeServesTheNextLogin) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    LoginRig rig;
    rig.MakeDatabase();
    ASSERT_EQ(RunCadHost({"--register"}), 0);
    rig.LogInAs("jan", "haslo");
    ASSERT_TRUE(rig.Start(LoginWindowInteract(rig.prompter))) << rig.Texts().join('\n').toStdString();
    TF_Main::Windows windows;
    // The new-password hook returns these in turn: an empty string first, which is a cancel, then
    // the hash of "nowe".
    QStringList answers = {QString(), PasswordHash("nowe")};
    windows.newPassword = [&answers](TF_Main&) { return answers.takeFirst(); };
    rig.Show(std::move(windows));
    rig.prompter.shown.clear();
    rig.Action("AcUser_Haslo")->trigger();  // Cancel: nothing stored, nothing said
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
    // The second call stores the hash and shows one message with this caption, text and expanded
    // text.
    rig.Action("AcUser_Haslo")->trigger();
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].caption, "Zmiana hasła");
    EXPECT_EQ(rig.prompter.shown[0].text, "Hasło zostało poprawnie zmienione");
    EXPECT_EQ(rig.prompter.shown[0].expandedText, "Nowe hasło bedzie obowiązywało przy następnym uruchomieniu program");

    // Each start closes and destroys window and data module first; the old password must fail and
    // "Nowe" must log in, which the test expects to match the hash made from "nowe".
    for (const auto& [password, works] : {std::pair{"haslo", false}, std::pair{"Nowe", true}}) {
        SCOPED_TRACE(password);
        if (rig.main) rig.main->close();
        rig.main.reset();
        rig.dane.reset();
        // Three answers because failed logins reopen the window up to three times (three wrong
        // passwords run three forms in FailedStartUpsEndWithoutTheWindow).
        rig.LogInAs("jan", password);
        rig.LogInAs("jan", password);
        rig.LogInAs("jan", password);
        EXPECT_EQ(rig.Start(LoginWindowInteract(rig.prompter)), works);
        if (works) rig.Show();
    }
}

TEST(MainWindow, FailedStartUpsEndWithoutTheWindow) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    {
        // No database configured at all.
        MainRig rig;
        // Only deploy-init, with no database deployed: the start fails, the window built anyway
        // stays hidden, and the message says the program is not set up for a database.
        ASSERT_EQ(cli({"deploy-init"}).code, 0);
        EXPECT_FALSE(rig.Start());
        TF_Main& main = rig.Show();
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(rig.Texts().join('\n').contains("nie został skonfigurowany do pracy z bazą danych"))
            << rig.Texts().join('\n').toStdString();
    }
    {
        // A file that is no database: the offer to restore the defaults.
        LoginRig rig;
        rig.MakeDatabase();
        // The database file is overwritten with 4096 bytes of 'x'; the start asks to restore the
        // defaults, is answered No, and fails.
        writeFile(rig.file, QByteArray(4096, 'x'));
        rig.prompter.answer(ui::BtnNo);
        EXPECT_FALSE(rig.Start());
        ASSERT_FALSE(rig.prompter.shown.isEmpty());
        EXPECT_TRUE(rig.prompter.shown[0].text.endsWith("Przywrócić ustawienia domyślne?"));
        TF_Main& main = rig.Show();
        EXPECT_FALSE(main.isVisible());
    }
    {
        // The login window closed with "Porzuć".
        LoginRig rig;
        rig.MakeDatabase();
        // Porzuć on the first login form ends the start after one form.
        rig.prompter.answerForm([](QDialog& dialog) {
            dynamic_cast<TF_OrbLoginWindow&>(dialog).BtPorzuc()->click();
            return dialog.result();
        });
        EXPECT_FALSE(rig.Start(LoginWindowInteract(rig.prompter)));
        EXPECT_EQ(rig.prompter.formsRun, 1);
        TF_Main& main = rig.Show();
        EXPECT_FALSE(main.isVisible());
    }
    {
        // Three wrong passwords.
        LoginRig rig;
        rig.MakeDatabase();
        // Three wrong passwords run the login form three times and the start fails.
        for (int i = 0; i < 3; ++i) rig.LogInAs("jan", "zle");
        EXPECT_FALSE(rig.Start(LoginWindowInteract(rig.prompter)));
        EXPECT_EQ(rig.prompter.formsRun, 3);
    }
}

// The property store keeps at most sixteen drawings, newest first.
TEST(MainWindow, RecentListHoldsSixteen) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    ASSERT_TRUE(rig.Start());
    // The window's property store in the application's storage folder; the test writes sixteen
    // recent entries there before the window reads it.
    const QString store = rig.apl->GetStorageFolder() + "F_Main.ini";
    QStringList sixteen;
    for (int i = 0; i < 16; ++i) sixteen << rig.home.file(QString("old%1.dxf").arg(i));
    {
        // The QSettings object is scoped so its destruction writes the entries to disk before
        // Show.
        QSettings settings(store, QSettings::IniFormat);
        settings.setValue("F_Main/Recent", sixteen);
    }
    TF_Main& main = rig.Show();
    EXPECT_EQ(main.RecentDrawings(), sixteen);
    // A read puts the demo drawing in front and drops the oldest: the first 15 old entries plus
    // the new one make sixteen again.
    main.Action("AcDane_Czytaj")->trigger();
    QStringList expected = sixteen.mid(0, 15);
    expected.prepend(rig.drawing);
    EXPECT_EQ(main.RecentDrawings(), expected);
    // Closing writes the list and the window state "wsMaximized" to the store.
    main.close();
    QSettings settings(store, QSettings::IniFormat);
    EXPECT_EQ(settings.value("F_Main/Recent").toStringList(), expected);
    EXPECT_EQ(settings.value("F_Main/WindowState").toString(), "wsMaximized");
    // The recent drawings' paths are the user's alone, even in a file that
    // was made before with a wider mode; so are the grids' layouts.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const QString grids = rig.apl->GetGridConfigFile();
    ASSERT_EQ(::stat(QFile::encodeName(grids).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A store the window makes itself is 0600 from the start.
TEST(MainWindow, PropertyStoreIsTheUsersAlone) {
    MainRig rig;
    rig.Deploy();
    rig.OpenDemo();
    ASSERT_TRUE(rig.Start());
    const QString store = rig.apl->GetStorageFolder() + "F_Main.ini";
    // Removed first so the window creates the store itself on close.
    QFile::remove(store);
    TF_Main& main = rig.Show();
    main.close();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A fifo in place of the property store neither stops the window from
// showing nor from closing; it is left as it is.
TEST(MainWindow, AFifoInPlaceOfThePropertyStoreIsPassedBy) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start());
    const QString store = rig.apl->GetStorageFolder() + "F_Main.ini";
    QFile::remove(store);
    // A fifo in the store's place: opening one for reading waits for a writer, yet the window must
    // show and close.
    ASSERT_EQ(::mkfifo(QFile::encodeName(store).constData(), 0600), 0);
    TF_Main& main = rig.Show();
    EXPECT_TRUE(main.isVisible());
    main.close();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
    // After close the path is still a fifo, so the window did not replace it with a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A double-click on the update panel downloads the offered installer; the
// window closes only when the installer was handed to the system.
TEST(MainWindow, UpdatePanelDownloadsAndClosesAfterTheInstallerStarts) {
    MainRig rig;
    rig.Deploy();
    ASSERT_TRUE(rig.Start());
    TF_Main& main = rig.Show();
    LoopbackHttpServer server;
    // A 70000-byte installer served under the setup name with ".deb"; HTTPSetup, the extension and
    // its SHA-256 in hex tell the window where to fetch it and what to check it against.
    const QByteArray installer(70000, 'v');
    LoopbackHttpServer::Response offered;
    offered.body = installer;
    server.Serve("/" + rig.apl->GetSetupName().toLatin1() + ".deb", offered);
    rig.apl->SetValue("HTTPSetup", server.Url("/"));
    rig.apl->SetValue("HTTPSETUPEXT", ".deb");
    rig.apl->SetValue("HTTPSETUPSHA256",
                      QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()));
    QList<QUrl> opened;
    main.OpenUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };

    // With No as the answer, the double-click on panel 0 opens a local folder and the window stays
    // open.
    rig.prompter.answer(ui::BtnNo);
    emit main.dxRibbonStatusBar()->panelDoubleClicked(0);
    ASSERT_EQ(opened.size(), 1) << rig.Texts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).isDir());
    EXPECT_TRUE(main.isVisible());

    // With Yes, the installer file named setup name plus ".deb" is handed to OpenUrl and the
    // window closes.
    rig.prompter.answer(ui::BtnYes);
    emit main.dxRibbonStatusBar()->panelDoubleClicked(0);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QFileInfo(opened[1].toLocalFile()).fileName(), rig.apl->GetSetupName() + ".deb");
    EXPECT_FALSE(main.isVisible());
}

}  // namespace
}  // namespace vantora::test
