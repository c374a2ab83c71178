// The designer window offscreen: the keyboard and the mouse on its canvas, a
// field dropped through the window, the property panel, save and the question
// on closing with changes.

#include "platform/ui/Prompter.h"
#include "report/ReportModel.h"
#include "report/design/ReportDesign.h"
#include "report/ui/PreviewWindow.h"
#include "report/ui/ReportDesigner.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vantora;
using namespace vantora::report;

namespace {

// A report with a page header holding one text and an empty data band.
Document Sample() {
    // The template is built through the designer so its names match: Memo1 is the header text at
    // left 40, and the data band is the last band.
    ReportDesign d(NewReport());
    Node* header = d.AddBand(BandKind::PageHeader);
    d.AddBand(BandKind::MasterData);
    d.AddObject(ObjectKind::Memo, header, d.BandRect(header).topLeft() + QPointF(40, 0));
    d.SetText(QStringLiteral("Nagłówek"));
    Document out;
    // The root is cloned so the returned Document does not depend on `d`, which is destroyed on
    // return.
    out.root = d.Doc().root->Clone();
    return out;
}

class ReportDesignerTest : public ::testing::Test {
protected:
    ui::ScriptedPrompter prompter;
    // The second argument picks the language: false gives the Polish captions and question checked
    // below, and true the English ones. The data tree is built from the set DB_WAR with fields KOD
    // and NAZWA.
    ReportDesigner designer{prompter, false, Sample(),
                            {{QStringLiteral("DB_WAR"), {QStringLiteral("KOD"), QStringLiteral("NAZWA")}}},
                            {QStringLiteral("NAZWA_FIRMY")}};
    QList<QByteArray> saved;

    void SetUp() override {
        // The hook records each saved template and reports success. Tests replace it to simulate a
        // failed save.
        designer.saveTemplate = [this](const Document& document) {
            saved << WriteFr3(document);
            return true;
        };
        designer.show();
        // At zoom 100 one design unit maps to one canvas pixel, and the drag test relies on this.
        // Processing events lays the window out before canvas positions are computed.
        designer.SetZoom(100);
        QCoreApplication::processEvents();
    }

    ReportDesign& Design() { return designer.Design(); }
    Node* Find(const char* name) { return Design().Doc().root->Find(QString::fromLatin1(name)); }
    // Converts design coordinates to a widget point on the canvas for QTest events.
    QPoint At(const QPointF& design) { return designer.CanvasPos(design).toPoint(); }
};

TEST_F(ReportDesignerTest, KeyboardMovesResizesDeletesAndUndoesOnTheCanvas) {
    QWidget* canvas = designer.Canvas();
    Design().Select(Find("Memo1"));
    const QRectF start = GeometryOf(*Find("Memo1"));
    // These follow the same key rules as in the model: +4 left, +1 top, +4 width.
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    const QRectF moved = GeometryOf(*Find("Memo1"));
    EXPECT_DOUBLE_EQ(moved.left(), start.left() + 4);
    EXPECT_DOUBLE_EQ(moved.top(), start.top() + 1);
    EXPECT_DOUBLE_EQ(moved.width(), start.width() + 4);
    EXPECT_TRUE(designer.Modified());

    // Delete removes the memo. Ctrl+Z restores it with its moved geometry, and Ctrl+Y deletes it
    // again.
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_FALSE(Find("Memo1"));
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(Find("Memo1"));
    EXPECT_EQ(GeometryOf(*Find("Memo1")), moved);
    QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(Find("Memo1"));
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+A selects the objects only, here the single memo, and not the bands.
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Design().Selection().size(), 1);

    // Copied and pasted through the clipboard: a second text with its own name.
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(Find("Memo2"));
    EXPECT_EQ(MemoText(*Find("Memo2")), QStringLiteral("Nagłówek"));
    QTest::keyClick(canvas, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(Find("Memo2"));
}

TEST_F(ReportDesignerTest, SaveAsWritesAnFr3FileThatReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("szablon.fr3"));
    // The scripted prompter answers the next file request with this path.
    prompter.answerFile(path);
    Design().Select(Find("Memo1"));
    QTest::keyClick(designer.Canvas(), Qt::Key_Down);
    EXPECT_TRUE(designer.SaveAs());
    ASSERT_EQ(prompter.fileRequests.size(), 1);
    EXPECT_EQ(prompter.fileRequests.front().filter, QStringLiteral("Pliki raportów fr3 (*.fr3)"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), WriteFr3(Design().Doc()));
    // SaveAs writes a file but does not clear the modified flag.
    EXPECT_TRUE(designer.Modified());  // the template row is not saved by it
    // A dialog with no file chosen makes SaveAs return false.
    prompter.answerFile(std::nullopt);
    EXPECT_FALSE(designer.SaveAs());
}

TEST_F(ReportDesignerTest, MouseDragsAnObjectAndATextToolAddsOne) {
    QWidget* canvas = designer.Canvas();
    Node* memo = Find("Memo1");
    const QRectF start = GeometryOf(*memo);
    const QPoint grab = At(Design().ObjectRect(memo).center());
    // The 41-pixel move maps to 41 units. The memo's left of 40 gives 81 / 4 = 20.25, which rounds
    // to 20, so 80.
    QTest::mousePress(canvas, Qt::LeftButton, {}, grab);
    QTest::mouseMove(canvas, grab + QPoint(20, 0));
    QTest::mouseMove(canvas, grab + QPoint(41, 1));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, grab + QPoint(41, 1));
    EXPECT_DOUBLE_EQ(GeometryOf(*Find("Memo1")).left(), std::round((start.left() + 41) / 4) * 4);
    // The designer's undo stack starts empty, so the drag is its only step.
    EXPECT_EQ(Design().UndoStack().count(), 1);

    // The text tool: a click on the data band puts a text there.
    designer.FindAction(QStringLiteral("toolText"))->trigger();
    Node* data = Design().Bands().back();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At(Design().BandRect(data).topLeft() + QPointF(100, 2)));
    ASSERT_TRUE(Find("Memo2"));
    EXPECT_EQ(Find("Memo2")->Parent(), Design().Bands().back());
    EXPECT_TRUE(designer.FindAction(QStringLiteral("toolSelect"))->isChecked());
}

TEST_F(ReportDesignerTest, FieldDroppedOnABandMakesABoundText) {
    Node* data = Design().Bands().back();
    // The point is given in canvas coordinates. The new memo's left of 200 is already on the grid.
    EXPECT_TRUE(designer.DropField(QStringLiteral("DB_WAR"), QStringLiteral("NAZWA"),
                                   designer.CanvasPos(Design().BandRect(data).topLeft() + QPointF(200, 1))));
    Node* memo = Find("Memo2");
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Parent()->Name(), Design().Bands().back()->Name());
    EXPECT_EQ(MemoText(*memo), QStringLiteral("[DB_WAR.\"NAZWA\"]"));
    EXPECT_EQ(memo->Prop(QStringLiteral("DataSetName")), QStringLiteral("DB_WAR"));
    EXPECT_EQ(memo->Prop(QStringLiteral("DataField")), QStringLiteral("NAZWA"));
    EXPECT_DOUBLE_EQ(GeometryOf(*memo).left(), 200);

    // Dragged from the data tree: its drag data dropped on the canvas.
    QTreeWidget* tree = designer.DataTree();
    const QList<QTreeWidgetItem*> items = tree->findItems(QStringLiteral("KOD"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    // The drag data is built by the tree's model for the KOD item, as a real drag from the tree
    // would be.
    std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->indexFromItem(items.front())}));
    ASSERT_TRUE(mime);
    const QPointF target = designer.CanvasPos(Design().BandRect(Design().Bands().back()).topLeft() + QPointF(8, 1));
    // The canvas must accept the drag enter before the drop is delivered. Memo3 then holds the KOD
    // field expression.
    QDragEnterEvent enter(target.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(designer.Canvas(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(target, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(designer.Canvas(), &drop);
    ASSERT_TRUE(Find("Memo3"));
    EXPECT_EQ(MemoText(*Find("Memo3")), QStringLiteral("[DB_WAR.\"KOD\"]"));
    // A data set's own row carries nothing to drop.
    std::unique_ptr<QMimeData> none(tree->model()->mimeData({tree->indexFromItem(tree->topLevelItem(0))}));
    EXPECT_FALSE(none && none->hasFormat(QStringLiteral("application/x-vantora-report-field")));
    // Below the bands there is nothing to drop on.
    EXPECT_FALSE(designer.DropField(QStringLiteral("DB_WAR"), QStringLiteral("KOD"),
                                    designer.CanvasPos(QPointF(100, Design().LayoutBottom() + 30))));
}

TEST_F(ReportDesignerTest, PropertyPanelChangesTheSelection) {
    Design().Select(Find("Memo1"));
    // The panel is rebuilt for the new selection only after events are processed.
    QCoreApplication::processEvents();
    auto* wrap = designer.PropertyPanel()->findChild<QCheckBox*>(QStringLiteral("wordWrap"));
    ASSERT_TRUE(wrap);
    EXPECT_TRUE(wrap->isChecked());
    // Clicking the check box switches word wrap off on the selected memo.
    wrap->click();
    EXPECT_FALSE(Find("Memo1")->Bool(QStringLiteral("WordWrap"), true));

    // Text and display format; Enter in the format presses no button of the panel.
    QCoreApplication::processEvents();
    auto* text = designer.PropertyPanel()->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    ASSERT_TRUE(text);
    text->setPlainText(QStringLiteral("[DB_WAR.\"KOD\"]"));
    // The edited text reaches the memo only through the apply button.
    designer.PropertyPanel()->findChild<QPushButton*>(QStringLiteral("applyText"))->click();
    EXPECT_EQ(MemoText(*Find("Memo1")), QStringLiteral("[DB_WAR.\"KOD\"]"));
    QCoreApplication::processEvents();
    auto* format = designer.PropertyPanel()->findChild<QLineEdit*>(QStringLiteral("formatText"));
    ASSERT_TRUE(format);
    format->setFocus();
    QTest::keyClicks(format, QStringLiteral("%2.2f"));
    // Return in the format field applies the format. formsRun staying 0 and the text staying
    // unchanged show that Return triggered no other button or dialog.
    QTest::keyClick(format, Qt::Key_Return);
    EXPECT_EQ(DisplayFormatOf(*Find("Memo1")).format, QStringLiteral("%2.2f"));
    EXPECT_EQ(prompter.formsRun, 0);
    EXPECT_EQ(MemoText(*Find("Memo1")), QStringLiteral("[DB_WAR.\"KOD\"]"));

    Design().Select(Design().Bands().back());
    QCoreApplication::processEvents();
    // With a band selected, the panel shows band properties such as keepTogether.
    auto* keep = designer.PropertyPanel()->findChild<QCheckBox*>(QStringLiteral("keepTogether"));
    ASSERT_TRUE(keep);
    keep->click();
    EXPECT_TRUE(Design().Bands().back()->Bool(QStringLiteral("KeepTogether")));
}

TEST_F(ReportDesignerTest, SaveCallsTheHookAndClosingWithChangesAsks) {
    Design().Select(Find("Memo1"));
    // Moves Memo1 from left 40 to 44 and marks the designer modified.
    QTest::keyClick(designer.Canvas(), Qt::Key_Right);

    // Cancel: the window stays with its changes.
    prompter.answer(ui::BtnCancel);
    // Closing with changes asks the question. Cancel keeps the window open and calls no hook.
    designer.reject();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.back().text, QStringLiteral("Zapisać zmiany w szablonie?"));
    EXPECT_EQ(prompter.shown.back().buttons, unsigned(ui::BtnYes | ui::BtnNo | ui::BtnCancel));
    EXPECT_TRUE(designer.isVisible());
    EXPECT_TRUE(saved.isEmpty());

    // Save from the tool bar: the hook gets the template as edited.
    designer.FindAction(QStringLiteral("save"))->trigger();
    ASSERT_EQ(saved.size(), 1);
    Document back;
    QString error;
    ASSERT_TRUE(ReadFr3(saved.front(), back, &error));
    EXPECT_DOUBLE_EQ(GeometryOf(*back.root->Find(QStringLiteral("Memo1"))).left(), 44);
    EXPECT_FALSE(designer.Modified());
    // With no changes, closing does not ask, so the count of questions stays at 1.
    designer.reject();  // nothing to ask
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_FALSE(designer.isVisible());

    // Yes saves and closes; a hook that fails keeps the window open.
    designer.show();
    QTest::keyClick(designer.Canvas(), Qt::Key_Right);
    // A hook that returns false makes Yes keep the window open and leaves the changes unsaved.
    designer.saveTemplate = [](const Document&) { return false; };
    prompter.answer(ui::BtnYes);
    designer.reject();
    EXPECT_TRUE(designer.isVisible());
    EXPECT_TRUE(designer.Modified());
    designer.saveTemplate = [this](const Document& document) {
        saved << WriteFr3(document);
        return true;
    };
    // With a working hook, Yes saves (the second saved template) and closes.
    prompter.answer(ui::BtnYes);
    designer.reject();
    EXPECT_FALSE(designer.isVisible());
    EXPECT_EQ(saved.size(), 2);

    // No closes without saving.
    designer.show();
    QTest::keyClick(designer.Canvas(), Qt::Key_Left);
    // No closes the window, and the hook is not called.
    prompter.answer(ui::BtnNo);
    designer.reject();
    EXPECT_FALSE(designer.isVisible());
    EXPECT_EQ(saved.size(), 2);
}

TEST_F(ReportDesignerTest, PreviewShowsTheRenderedTemplate) {
    int pages = 0;
    QStringList texts;
    // The callback receives each dialog the designer runs. Only a ReportPreview is inspected, and
    // its first page's texts are collected.
    prompter.answerForm([&](QDialog& form) {
        auto* preview = qobject_cast<ReportPreview*>(&form);
        if (!preview) return int(QDialog::Rejected);
        pages = preview->PageCount();
        for (const PreparedObject& o : preview->Report().pages.front().objects) texts << o.text;
        return int(QDialog::Accepted);
    });
    designer.FindAction(QStringLiteral("preview"))->trigger();
    // The sample has one page, and the header text prints on it.
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Nagłówek")));
}

TEST(ReportDesignerLanguage, EnglishQuestionAndCaptions) {
    ui::ScriptedPrompter prompter;
    // Passing true gives English captions and the English closing question.
    ReportDesigner designer(prompter, true, Sample(), {}, {});
    EXPECT_EQ(designer.FindAction(QStringLiteral("save"))->text(), QStringLiteral("Save"));
    EXPECT_EQ(designer.FindAction(QStringLiteral("addBandMasterData"))->text(), QStringLiteral("Master data"));
    designer.Design().SelectAll();
    // A key move in the model alone is enough to make closing ask.
    designer.Design().KeyMove(Qt::Key_Up, Qt::NoModifier);
    prompter.answer(ui::BtnNo);
    designer.reject();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.front().text, QStringLiteral("Save the changes to the template?"));
}

}  // namespace
