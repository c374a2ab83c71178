/*
 * Drives the host main window against an in-process automation model. Document tabs follow the
 * model's documents, and automation calls reach the command line and the active view. On-screen
 * selection waits on mouse and keyboard input, saving checks the file on disk first, and the
 * options dialog lists the profile's support path. Each rig builds a sandbox home, the model, a
 * server over that model and then the window, in that order, so every part exists before whatever
 * is built from it. Tests talk to the model through the same Get and Call members an automation
 * client uses.
 */
#include "automation/DxfFixture.h"
#include "cadhost/gui/HostWindow.h"
#include "dxf/Drawing.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace vantora;
using automation::FromObject;
using automation::ObjectPtr;
using automation::ToObject;

namespace {

// Two lines on layer UTT-A and one on layer OTHER.
QByteArray drawingBytes() {
    // Holds only an ENTITIES section with three LINEs, handles B1 to B3 in that order, so B2 sits
    // at index 1.
    const QStringList g = {
        "0", "SECTION", "2", "ENTITIES",
        "0", "LINE", "5", "B1", "8", "UTT-A", "10", "0", "20", "0", "11", "100", "21", "0",
        "0", "LINE", "5", "B2", "8", "UTT-A", "10", "0", "20", "50", "11", "100", "21", "50",
        "0", "LINE", "5", "B3", "8", "OTHER", "10", "0", "20", "100", "11", "100", "21", "100",
        "0", "ENDSEC", "0", "EOF"};
    return g.join('\n').toUtf8() + '\n';
}

struct WindowRig {
    test::SandboxHome home;
    automation::LocalApplication model{cadapi::Family::BricsCad};
    // The no-op deleter makes this pointer non-owning: model is a rig member and is destroyed with
    // the rig, not through the server.
    automation::AutomationServer server{automation::ObjectPtr(&model, [](automation::AutoObject*) {})};
    cadhost::HostWindow window{model, server, "BricscadApp.AcadApplication.25.0"};

    // Writes a fresh copy on each call and returns its sandbox path, which RecentFiles is then
    // expected to hold first.
    QString file() {
        const QString path = home.file("plan.dxf");
        test::writeFile(path, drawingBytes());
        return path;
    }
    ObjectPtr document() { return ToObject(model.Get("ActiveDocument")); }
};

}  // namespace

TEST(HostWindow, TabsFollowTheDocuments) {
    WindowRig rig;
    EXPECT_EQ(rig.window.ViewCount(), 0);
    rig.window.OpenFile(rig.file());
    // A document made through the model rather than the window still gets a tab, and that tab
    // becomes the active one.
    rig.model.NewDocument();
    ASSERT_EQ(rig.window.ViewCount(), 2);
    EXPECT_EQ(rig.window.ActiveView()->Drawing(), rig.model.DocumentDrawing(1));
    EXPECT_EQ(rig.window.RecentFiles().value(0), rig.home.file("plan.dxf"));

    // Activating through the model switches the window's active view back to the first drawing.
    rig.model.ActivateDocument(0);
    EXPECT_EQ(rig.window.ActiveView()->Drawing(), rig.model.DocumentDrawing(0));
    rig.model.CloseDocument(1);
    EXPECT_EQ(rig.window.ViewCount(), 1);

    // A broken file is reported, not opened.
    test::writeFile(rig.home.file("broken.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n");
    // Queued before OpenFile, so it runs from inside the modal error box's event loop and closes
    // the box. Without it the test would wait on the box.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    rig.window.OpenFile(rig.home.file("broken.dxf"));
    // The failed open leaves the tab count as it was.
    EXPECT_EQ(rig.window.ViewCount(), 1);
}

TEST(HostWindow, PromptsZoomAndHighlight) {
    WindowRig rig;
    rig.window.OpenFile(rig.file());
    ObjectPtr utility = ToObject(rig.document()->Get("utility"));
    // A prompt sent through the document's utility object must show on the command line.
    utility->Call("Prompt", {QString("Wybierz obiekty")});
    EXPECT_TRUE(rig.window.CommandLineText().contains("Wybierz obiekty"));

    // Passes the world point as a three-number list and a height of 20; the active view must
    // centre on x 50.
    rig.model.Call("ZoomCenter", {QVariantList{50.0, 50.0, 0.0}, 20.0}, nullptr);
    EXPECT_NEAR(rig.window.ActiveView()->VisibleWorld().center().x(), 50, 1e-6);

    ObjectPtr line = ToObject(rig.document()->Call("HandleToObject", {QString("B2")}));
    // B2 is the second entity, so the view reports it highlighted at index 1.
    line->Call("Highlight", {true});
    EXPECT_TRUE(rig.window.ActiveView()->IsHighlighted(1));
}

TEST(HostWindow, UserPicksWhatTheFilterLets) {
    WindowRig rig;
    rig.window.OpenFile(rig.file());
    cadview::DrawingView* view = rig.window.ActiveView();
    // Sized and fitted here so that ToWidget below gives fixed pixels.
    view->resize(400, 400);
    view->ZoomExtents();
    ObjectPtr sets = ToObject(rig.document()->Get("SelectionSets"));
    ObjectPtr set = ToObject(sets->Call("Add", {QString("ORB")}));
    // Parallel lists of group codes and values. Group 8 matches the layer against the wildcard
    // UTT-*, which admits B1 and B2 but not B3 on layer OTHER.
    const QVariantList filter{QVariantList{8}, QVariantList{QString("UTT-*")}};
    // The first call cannot answer at once. It throws InputPending and leaves the view picking and
    // the model busy until the user finishes.
    EXPECT_THROW(set->Call("SelectOnScreen", filter), automation::InputPending);
    ASSERT_TRUE(view->Picking());
    EXPECT_FALSE(rig.model.IsQuiescent());

    // A window around everything takes only the UTT- lines.
    const QPoint from = view->ToWidget(QPointF(-10, 110)).toPoint();
    const QPoint to = view->ToWidget(QPointF(110, -10)).toPoint();
    // The drag runs left to right from world (-10,110) to (110,-10), so it takes lines wholly
    // inside, which is all three; the filter then keeps two.
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    // Return ends the pick and hands the chosen entities back to the waiting request.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(view->Picking());

    set->Call("SelectOnScreen", filter);  // the request again, now answered
    // Both UTT-A lines, B1 and B2.
    EXPECT_EQ(set->Get("count").toInt(), 2);
    EXPECT_TRUE(rig.model.IsQuiescent());

    // Esc gives an empty selection.
    ObjectPtr other = ToObject(sets->Call("Add", {QString("SECOND")}));
    EXPECT_THROW(other->Call("SelectOnScreen", filter), automation::InputPending);
    // Escape ends the pending pick with nothing chosen. The repeated call then returns without
    // throwing and the set stays empty.
    QTest::keyClick(view, Qt::Key_Escape);
    other->Call("SelectOnScreen", filter);
    EXPECT_EQ(other->Get("count").toInt(), 0);
}

namespace {

// A window whose yes/no questions a test answers.
class ScriptedWindow : public cadhost::HostWindow {
public:
    using HostWindow::HostWindow;
    // Returned to every question; each test sets it before it saves.
    bool answer = false;
    // Records each question in order, so a test can count them and check their wording.
    QStringList asked;

protected:
    bool AskYesNo(const QString& question) override {
        asked << question;
        return answer;
    }
};

}  // namespace

TEST(HostWindow, SavingOverAFileChangedOnDiskAsksFirst) {
    test::SandboxHome home;
    automation::LocalApplication model{cadapi::Family::BricsCad};
    automation::AutomationServer server{automation::ObjectPtr(&model, [](automation::AutoObject*) {})};
    ScriptedWindow window{model, server, "BricscadApp.AcadApplication.25.0"};
    // Writes the standard fixture drawing. Handle 1A0 is a block reference whose first attribute
    // is then edited in memory to "ours".
    const QString path = test::WriteStandardDrawing(home.path(), "plan.dxf");
    window.OpenFile(path);
    const ObjectPtr doc = ToObject(model.Get("ActiveDocument"));
    const ObjectPtr pole = ToObject(doc->Call("HandleToObject", {QString("1A0")}));
    const ObjectPtr nr = ToObject(pole->Call("GetAttributes", {}).toList().value(0));
    nr->Put("textstring", QString("ours"));

    // Someone else's version of the file.
    QList<test::FixtureEntity> entities = test::StandardEntities();
    // The same fixture with one attribute value changed, written over the opened file so that the
    // disk no longer matches what was read.
    entities[1].attributes[0].second = "theirs";
    const QByteArray theirs = test::FixtureDxf(entities, test::StandardApps());
    test::writeFile(path, theirs);

    // No: nothing is written.
    window.answer = false;
    // Refusing writes nothing: the file still holds the other content and the drawing stays
    // modified.
    window.SaveDrawing(false);
    ASSERT_EQ(window.asked.size(), 1);
    EXPECT_EQ(window.asked[0], "plan.dxf changed on disk since it was opened. Overwrite it?");
    EXPECT_EQ(test::readFile(path), theirs);
    EXPECT_TRUE(model.DocumentDrawing(0)->Modified());

    // Yes: the drawing is saved over it.
    window.answer = true;
    // Agreeing asks one more question, saves over the file and clears the modified flag.
    window.SaveDrawing(false);
    EXPECT_EQ(window.asked.size(), 2);
    EXPECT_FALSE(model.DocumentDrawing(0)->Modified());
    EXPECT_TRUE(test::readFile(path).contains("ours"));
    EXPECT_FALSE(test::readFile(path).contains("theirs"));

    // Unchanged on disk since: saved without a question. Automation's Save
    // still refuses once the file changes again.
    nr->Put("textstring", QString("again"));
    // After that save the disk matches the drawing again, so this save asks nothing and the count
    // stays at 2.
    window.SaveDrawing(false);
    EXPECT_EQ(window.asked.size(), 2);
    EXPECT_FALSE(model.DocumentDrawing(0)->Modified());
    test::writeFile(path, theirs);
    nr->Put("textstring", QString("third"));
    // The automation path asks no question. With the file changed on disk again, Save throws and
    // the file keeps the content written by the test.
    EXPECT_THROW(doc->Call("Save", {}), automation::AutomationError);
    EXPECT_EQ(test::readFile(path), theirs);
}

TEST(HostWindow, OptionsShowTheSupportPathOfTheProfile) {
    WindowRig rig;
    // Entries are joined by semicolons, one uses backslashes, and a separator trails the last
    // entry.
    rig.model.SetSupportPath("/opt/vantora/apl;/opt/vantora/bl;C:\\cad\\support;");
    QDialog* options = rig.window.ShowOptions();
    // Found by object name, so the dialog must name its list SupportPath.
    auto* list = options->findChild<QListWidget*>("SupportPath");
    ASSERT_TRUE(list);
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    // One row per entry, in order; the empty piece after the final semicolon gives no row.
    EXPECT_EQ(rows, (QStringList{"/opt/vantora/apl", "/opt/vantora/bl", "C:\\cad\\support"}));
    options->close();
}
