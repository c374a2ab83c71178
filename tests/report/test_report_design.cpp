// The designer's model: edits of small templates, each saved, read back
// through the engine, rendered and printed to PDF, where pdftotext must show
// the texts in their places; and every template of the shared corpus, when it
// is beside the checkout, opened and saved without a change.

#include "report/DataSource.h"
#include "report/Renderer.h"
#include "report/ReportModel.h"
#include "report/design/ReportDesign.h"
#include "report/export/PdfExport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace vantora::report;
using vantora::test::ProgramRun;
using vantora::test::runProgram;

namespace {

// Gives an empty string when the tool is not on the PATH, which is what SetUp tests before any PDF
// is made.
QString Tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Writes the document to .fr3 bytes and parses them again, so each check sees the template as it
// would be saved, not the tree in memory. A parse failure is recorded without stopping the test,
// and the returned Document is then whatever ReadFr3 left in it.
Document Reread(const Document& document) {
    Document out;
    QString error;
    EXPECT_TRUE(ReadFr3(WriteFr3(document), out, &error)) << error.toStdString();
    return out;
}

// A template's pages as pdftotext -layout prints them: saved, read again,
// rendered over the sources and exported to PDF.
QStringList PdfLines(const Document& design, std::vector<ReportDataSource*> sources = {}) {
    // Rereading first means a property the writer drops or the reader misreads shows up as a wrong
    // PDF, not only as a wrong tree.
    const Document document = Reread(design);
    RenderContext context;
    context.sources = std::move(sources);
    const PreparedReport report = Render(document, context);
    // The temporary directory and the PDF in it are removed when the function returns, after
    // pdftotext has read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("design.pdf"));
    PdfExport pdf;
    EXPECT_TRUE(pdf.Export(report, path)) << pdf.ErrorString().toStdString();
    // The output name "-" sends the text to standard output, captured in run.out. With -layout,
    // pdftotext keeps horizontal placement, so a column index follows an object's left edge.
    const ProgramRun run = runProgram(Tool("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    QStringList lines = run.out.split(QLatin1Char('\n'));
    // Blank lines and page breaks are dropped, so one index step is one printed text row. For
    // example, the two data rows in FieldDroppedOnADataBandPrintsEveryRow are expected on lines i
    // and i+1.
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty() || line.trimmed() == QStringLiteral("\f"); });
    return lines;
}

// Line and column of a text in pdftotext's output; (-1, -1) when absent.
std::pair<int, int> Place(const QStringList& lines, const QString& text) {
    // Only the first matching line and the first match within it count, and a substring matches:
    // "TYTUL" is also found inside "PODTYTUL".
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype at = lines[i].indexOf(text);
        if (at >= 0) return {i, int(at)};
    }
    return {-1, -1};
}

// Used only in failure messages, so a failed placement check shows the whole page text.
std::string Dump(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// Each test gets its own ReportDesign built from NewReport(), so names such as Memo1 and
// ReportTitle1 start from 1 in every test.
class ReportDesignTest : public ::testing::Test {
protected:
    // Every test here that calls PdfLines needs pdftotext, so the check runs before any test body.
    void SetUp() override {
        if (Tool("pdftotext").isEmpty()) {
            VANTORA_REQUIRE_COMPONENT("poppler-utils");
        }
    }

    ReportDesign design{NewReport()};

    // The offsets are relative to the band's top-left corner. SetText has no target argument and
    // acts on the selection, which AddObject sets to the new object (see the Line1 check below).
    // The returned pointer can go stale after an undo or redo, which replace the tree.
    Node* Memo(Node* band, double left, const QString& text, double top = 0) {
        Node* memo = design.AddObject(ObjectKind::Memo, band, design.BandRect(band).topLeft() + QPointF(left, top));
        design.SetText(text);
        return memo;
    }
};

// The bands are added as header, data, title, footer, but Bands() lists them by kind. Object names
// take a counter per kind across the whole report.
TEST_F(ReportDesignTest, BandsStackInTheirKindsOrderAndObjectsGetUniqueNames) {
    Node* header = design.AddBand(BandKind::PageHeader);
    Node* data = design.AddBand(BandKind::MasterData);
    Node* title = design.AddBand(BandKind::ReportTitle);
    Node* footer = design.AddBand(BandKind::PageFooter);
    EXPECT_EQ(design.Bands(), (QList<Node*>{title, header, data, footer}));
    EXPECT_EQ(title->Name(), QStringLiteral("ReportTitle1"));
    EXPECT_LT(design.BandRect(title).bottom(), design.BandRect(header).top());

    // Memo1 and Memo2 sit in different bands but share one counter. The line gets its own counter,
    // Line1.
    Node* a = Memo(title, 0, QStringLiteral("A"));
    Node* b = Memo(header, 0, QStringLiteral("B"));
    design.AddObject(ObjectKind::Line, data, design.BandRect(data).topLeft());
    EXPECT_EQ(a->Name(), QStringLiteral("Memo1"));
    EXPECT_EQ(b->Name(), QStringLiteral("Memo2"));
    // The last added object is the selection.
    EXPECT_EQ(design.Selection().front()->Name(), QStringLiteral("Line1"));

    // Reordered: the data band above the page header, and back by undo.
    design.MoveBand(data, -1);
    // A delta of -1 moves the data band up by one place, above the page header.
    EXPECT_EQ(design.Bands(), (QList<Node*>{title, data, header, footer}));
    // After the undo, the check uses names and the band count rather than the old pointers,
    // because undo replaces the tree.
    design.Undo();
    EXPECT_EQ(design.Bands().size(), 4);
    EXPECT_EQ(design.Bands()[1]->Name(), QStringLiteral("PageHeader1"));
    // Undoing one step leaves the design still marked modified. Only SetUnmodified clears the flag
    // here.
    EXPECT_TRUE(design.Modified());
    design.SetUnmodified();
    EXPECT_FALSE(design.Modified());
}

// Arrows move by the grid step of 4, Ctrl makes the step 1 unit, and Shift resizes the width or
// height instead of moving.
TEST_F(ReportDesignTest, KeysMoveAndResizeByGridStepOrOneUnit) {
    Node* band = design.AddBand(BandKind::ReportTitle);
    Node* memo = Memo(band, 40, QStringLiteral("X"));
    const QRectF start = GeometryOf(*memo);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // The QRectF is used as four deltas: left is dx, top is dy, width is dw, height is dh.
        QRectF change;  // dx, dy, dw, dh
    } const cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {4, 0, 0, 0}},
        {Qt::Key_Down, Qt::NoModifier, {0, 4, 0, 0}},
        {Qt::Key_Left, Qt::ControlModifier, {-1, 0, 0, 0}},
        {Qt::Key_Up, Qt::ControlModifier, {0, -1, 0, 0}},
        {Qt::Key_Right, Qt::ShiftModifier, {0, 0, 4, 0}},
        {Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const QRectF before = GeometryOf(*memo);
        // KeyMove returns true only for a key it handles. A failure here would make the deltas
        // below meaningless.
        ASSERT_TRUE(design.KeyMove(c.key, c.modifiers));
        const QRectF after = GeometryOf(*memo);
        EXPECT_DOUBLE_EQ(after.left() - before.left(), c.change.left()) << c.key;
        EXPECT_DOUBLE_EQ(after.top() - before.top(), c.change.top()) << c.key;
        EXPECT_DOUBLE_EQ(after.width() - before.width(), c.change.width()) << c.key;
        EXPECT_DOUBLE_EQ(after.height() - before.height(), c.change.height()) << c.key;
    }
    // A letter key is not handled and returns false. The loop below undoes exactly six steps, one
    // per case.
    EXPECT_FALSE(design.KeyMove(Qt::Key_A, Qt::NoModifier));
    // Each key is one undo step.
    for (size_t i = 0; i < std::size(cases); ++i) design.Undo();
    // The node is taken from the selection rather than the old memo pointer, since undo replaces
    // the tree.
    EXPECT_EQ(GeometryOf(*design.Selection().front()), start);
}

TEST_F(ReportDesignTest, MovedByKeysAndMouseThePrintedTextsAreInTheirNewPlaces) {
    Node* title = design.AddBand(BandKind::ReportTitle);
    Node* header = design.AddBand(BandKind::PageHeader);
    Memo(title, 0, QStringLiteral("LEWY"));
    Node* right = Memo(title, 0, QStringLiteral("PRAWY"));
    design.Select(right);
    // 100 presses of 4 units move the memo from left 0 to 400.
    for (int i = 0; i < 100; ++i) design.KeyMove(Qt::Key_Right, Qt::NoModifier);  // 400 units
    EXPECT_DOUBLE_EQ(GeometryOf(*right).left(), 400);

    // The mouse drags a title text down into the page header: one undo step,
    // snapped to the grid, and the text belongs to the header.
    Node* moved = Memo(title, 200, QStringLiteral("DOL"));
    // The header is made 60 units high so the dropped text, 8 units down, fits inside it.
    design.ResizeBand(header, 60);
    Memo(header, 0, QStringLiteral("NAGLOWEK"));
    design.Select(moved);
    // The count taken before the drag must grow by exactly one, however many UpdateDrag calls come
    // in between.
    const int steps = design.UndoStack().count();
    // The grab point is the object's centre. Only the pointer's offset from it matters.
    const QPointF grab = design.ObjectRect(moved).center();
    design.BeginDrag(ReportDesign::Handle::Move, grab);
    // An intermediate position: the final UpdateDrag alone sets where the object lands.
    design.UpdateDrag(grab + QPointF(10, 20));
    // Horizontally, 200 + 21.3 = 221.3. Vertically, the offset is the distance between the two
    // band tops plus 9.6, so the memo's top (0 in the title) lands 9.6 units into the header.
    design.UpdateDrag(grab + QPointF(21.3, design.BandRect(header).top() - design.BandRect(title).top() + 9.6));
    design.EndDrag();
    EXPECT_EQ(design.UndoStack().count(), steps + 1);
    // The moved node is taken again from the selection rather than reusing the old pointer.
    moved = design.Selection().front();
    EXPECT_EQ(moved->Parent()->Name(), header->Name());
    // With a grid of 4, 221.3 / 4 = 55.3 rounds to 55, which gives 220.
    EXPECT_DOUBLE_EQ(GeometryOf(*moved).left(), 220);  // 221.3 snapped
    // 9.6 / 4 = 2.4 rounds to 2, which gives 8.
    EXPECT_DOUBLE_EQ(GeometryOf(*moved).top(), 8);     // 9.6 into the header snapped to 8

    const QStringList lines = PdfLines(design.Doc());
    const auto left = Place(lines, QStringLiteral("LEWY"));
    const auto rightAt = Place(lines, QStringLiteral("PRAWY"));
    const auto header1 = Place(lines, QStringLiteral("NAGLOWEK"));
    const auto dropped = Place(lines, QStringLiteral("DOL"));
    ASSERT_GE(left.first, 0) << Dump(lines);
    EXPECT_EQ(rightAt.first, left.first) << Dump(lines);
    // 400 units between the two memos must give more than 15 characters of gap in the layout text.
    EXPECT_GT(rightAt.second, left.second + 15) << Dump(lines);
    // DOL sits 8 units into the header and NAGLOWEK at its top, so DOL prints on a later row.
    EXPECT_GT(dropped.first, header1.first) << Dump(lines);
    // DOL kept its left of 220, well right of LEWY at 0.
    EXPECT_GT(dropped.second, left.second + 10) << Dump(lines);

    // Undone, the text is back in the title, above the header.
    design.Undo();
    // The undone drag must print DOL back in the title, which comes above the page header.
    const QStringList undone = PdfLines(design.Doc());
    EXPECT_LT(Place(undone, QStringLiteral("DOL")).first, Place(undone, QStringLiteral("NAGLOWEK")).first)
        << Dump(undone);
}

TEST_F(ReportDesignTest, MouseResizeSnapsAndAlignAndSpaceAreOneStepEach) {
    Node* band = design.AddBand(BandKind::ReportTitle);
    // The band is made 120 high so tops of 0, 40 and 80 all fit inside it.
    design.ResizeBand(band, 120);
    Node* a = Memo(band, 0, QStringLiteral("AAA"), 0);
    Node* b = Memo(band, 150, QStringLiteral("BBB"), 40);
    Node* c = Memo(band, 400, QStringLiteral("CCC"), 80);

    design.Select(c);
    const QRectF r = design.ObjectRect(c);
    // The right handle is dragged 33 right. The 5 units of vertical movement do not change the
    // width.
    design.BeginDrag(ReportDesign::Handle::Right, r.topRight());
    design.UpdateDrag(r.topRight() + QPointF(33, 5));
    design.EndDrag();
    // The right edge at 527.5 gives an original width of 94.5. Snapped to 528, the width becomes
    // 528 - 400 = 128, and the left edge stays where it was.
    EXPECT_DOUBLE_EQ(GeometryOf(*c).width(), 128);  // the right edge 527.5 snapped to 528
    EXPECT_DOUBLE_EQ(GeometryOf(*c).left(), 400);

    design.Select(a);
    // A true second argument adds to the selection instead of replacing it, which gives the
    // three-object selection checked below.
    design.Select(b, true);
    design.Select(c, true);
    EXPECT_EQ(design.Selection().size(), 3);
    // All three lefts become the leftmost one, 0, as the check after Redo shows.
    design.AlignSelection(ReportDesign::Align::Left);
    QStringList lines = PdfLines(design.Doc());
    EXPECT_EQ(Place(lines, QStringLiteral("AAA")).second, Place(lines, QStringLiteral("BBB")).second) << Dump(lines);
    EXPECT_EQ(Place(lines, QStringLiteral("AAA")).second, Place(lines, QStringLiteral("CCC")).second) << Dump(lines);

    // A single undo restores all three lefts, so the alignment was one step.
    design.Undo();
    lines = PdfLines(design.Doc());
    EXPECT_LT(Place(lines, QStringLiteral("AAA")).second, Place(lines, QStringLiteral("BBB")).second) << Dump(lines);
    EXPECT_LT(Place(lines, QStringLiteral("BBB")).second, Place(lines, QStringLiteral("CCC")).second) << Dump(lines);

    design.Redo();
    // Index 2 is the memo that was at 400. After redo it is at 0.
    EXPECT_DOUBLE_EQ(GeometryOf(*design.Selection()[2]).left(), 0);

    // Tops 0, 40, 80 made uneven, then spaced again: equal gaps, the ends kept.
    // Undo and redo replace the tree: the nodes are found again by name.
    design.Undo();
    // The node is found again by name because the undo replaced the tree. Moving it up 30 gives
    // tops of 0, 10 and 80.
    design.Select(design.Doc().root->Find(QStringLiteral("Memo2")));
    design.MoveSelection(QPointF(0, -30));
    // The band pointer is refetched for the same reason.
    band = design.Bands().front();
    design.SelectRect(design.BandRect(band), false);
    ASSERT_EQ(design.Selection().size(), 3);
    // The first and last tops stay at 0 and 80, and the middle one is placed at equal gaps, 40.
    // The checks assume the selection is ordered by top.
    design.SpaceEvenly(Qt::Vertical);
    const double ta = GeometryOf(*design.Selection()[0]).top();
    const double tb = GeometryOf(*design.Selection()[1]).top();
    const double tc = GeometryOf(*design.Selection()[2]).top();
    EXPECT_DOUBLE_EQ(ta, 0);
    EXPECT_DOUBLE_EQ(tc, 80);
    // EXPECT_NEAR allows for rounding in the computed middle position.
    EXPECT_NEAR(tb, 40, 1e-9);
}

TEST_F(ReportDesignTest, FieldDroppedOnADataBandPrintsEveryRow) {
    Node* data = design.AddBand(BandKind::MasterData);
    design.Select(data);
    // Acts on the selected band and binds it to the data set named in the dropped field.
    design.SetBandDataSet(QStringLiteral("WARSTWY"));
    Memo(data, 0, QStringLiteral("Nr"));
    // The drop point is 100 units right of the band's corner. The result is a memo whose text is
    // the field expression, with both binding properties set.
    Node* memo = design.DropField(data, design.BandRect(data).topLeft() + QPointF(100, 0),
                                  QStringLiteral("WARSTWY"), QStringLiteral("NAZWA"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(MemoText(*memo), QStringLiteral("[WARSTWY.\"NAZWA\"]"));
    EXPECT_EQ(memo->Prop(QStringLiteral("DataSetName")), QStringLiteral("WARSTWY"));
    EXPECT_EQ(memo->Prop(QStringLiteral("DataField")), QStringLiteral("NAZWA"));

    // A single-column table with two rows, so the data band must print twice.
    TableDataSource rows(QStringLiteral("WARSTWY"), {QStringLiteral("NAZWA")});
    rows.AddRow({QStringLiteral("Kanalizacja")});
    rows.AddRow({QStringLiteral("Studnie")});
    // The source is passed as a raw pointer. `rows` outlives the render because it lives until the
    // end of the test.
    const QStringList lines = PdfLines(design.Doc(), {&rows});
    const auto first = Place(lines, QStringLiteral("Kanalizacja"));
    const auto second = Place(lines, QStringLiteral("Studnie"));
    ASSERT_GE(first.first, 0) << Dump(lines);
    // Consecutive rows of the band give consecutive text lines in the same column.
    EXPECT_EQ(second.first, first.first + 1) << Dump(lines);
    EXPECT_EQ(second.second, first.second) << Dump(lines);
    // The Nr memo is at left 0 and the field at 100, so the field prints to the right.
    EXPECT_GT(first.second, Place(lines, QStringLiteral("Nr")).second + 2) << Dump(lines);
}

TEST_F(ReportDesignTest, BandDeletedWithItsObjectsAndBroughtBackByUndo) {
    Node* title = design.AddBand(BandKind::ReportTitle);
    Node* header = design.AddBand(BandKind::PageHeader);
    Memo(title, 0, QStringLiteral("TYTUL"));
    Memo(title, 200, QStringLiteral("PODTYTUL"));
    Memo(header, 0, QStringLiteral("NAGLOWEK"));
    design.Select(title);
    // Deleting a selected band also deletes its objects. Memo1 (TYTUL) is no longer in the tree.
    design.DeleteSelection();
    EXPECT_EQ(design.Bands().size(), 1);
    EXPECT_FALSE(design.Doc().root->Find(QStringLiteral("Memo1")));
    QStringList lines = PdfLines(design.Doc());
    // PODTYTUL is deleted too, so the substring match in Place cannot find TYTUL inside it.
    EXPECT_EQ(Place(lines, QStringLiteral("TYTUL")).first, -1) << Dump(lines);
    EXPECT_GE(Place(lines, QStringLiteral("NAGLOWEK")).first, 0) << Dump(lines);

    // One undo brings back the band together with both of its memos, on the same row above the
    // header.
    design.Undo();
    lines = PdfLines(design.Doc());
    EXPECT_LT(Place(lines, QStringLiteral("TYTUL")).first, Place(lines, QStringLiteral("NAGLOWEK")).first) << Dump(lines);
    EXPECT_EQ(Place(lines, QStringLiteral("PODTYTUL")).first, Place(lines, QStringLiteral("TYTUL")).first) << Dump(lines);
}

TEST_F(ReportDesignTest, PastedObjectsGetFreshNamesAndKeepTheirProperties) {
    Node* title = design.AddBand(BandKind::ReportTitle);
    Node* footer = design.AddBand(BandKind::ReportSummary);
    Node* memo = Memo(title, 100, QStringLiteral("KOPIA"));
    FontSpec bold;
    bold.bold = true;
    // Acts on the just-added memo, which is the selection.
    design.SetFontOf(bold);
    design.Select(memo);
    // The copied bytes are an .fr3 fragment holding the selected memo with its properties.
    const QByteArray fragment = design.CopyFragment();
    ASSERT_TRUE(fragment.contains("TfrxMemoView"));
    // Each paste selects the pasted copy, so the following MoveSelection moves only that copy: to
    // 300, then to 500.
    ASSERT_TRUE(design.PasteFragment(fragment, footer));
    design.MoveSelection(QPointF(200, 0));
    ASSERT_TRUE(design.PasteFragment(fragment, footer));
    design.MoveSelection(QPointF(400, 0));
    ASSERT_EQ(design.Selection().size(), 1);
    // The two pastes got Memo2 and Memo3 instead of reusing Memo1.
    EXPECT_EQ(design.Selection().front()->Name(), QStringLiteral("Memo3"));
    EXPECT_TRUE(FontOf(*design.Selection().front()).bold);
    EXPECT_EQ(ReportDesign::ObjectsOf(footer).size(), 2);
    // Bytes that are not a report fragment are rejected with false.
    EXPECT_FALSE(design.PasteFragment("not a report", footer));

    // Cut from the title and pasted in the summary.
    design.Select(design.Doc().root->Find(QStringLiteral("Memo1")));
    // Copy followed by delete acts as a cut. The original goes back into the summary at its own
    // left of 100.
    const QByteArray cut = design.CopyFragment();
    design.DeleteSelection();
    ASSERT_TRUE(design.PasteFragment(cut, footer));
    EXPECT_TRUE(ReportDesign::ObjectsOf(title).isEmpty());
    const QStringList lines = PdfLines(design.Doc());
    // One line, three copies side by side.
    ASSERT_EQ(lines.filter(QStringLiteral("KOPIA")).size(), 1) << Dump(lines);
    EXPECT_EQ(lines.filter(QStringLiteral("KOPIA")).front().count(QStringLiteral("KOPIA")), 3) << Dump(lines);
}

TEST_F(ReportDesignTest, PropertiesOfTheSelectionGoThroughTheModelsSetters) {
    Node* title = design.AddBand(BandKind::ReportTitle);
    Node* data = design.AddBand(BandKind::MasterData);
    Node* memo = Memo(title, 0, QStringLiteral("x"));
    // Each setter changes the current selection, here the memo, and adds one undo step.
    design.SetText(QStringLiteral("[Date]"));
    design.SetAlignmentOf(Qt::AlignRight | Qt::AlignVCenter);
    design.SetWordWrap(false);
    design.SetStretchOf(StretchMode::ActualHeight);
    design.SetDisplayFormatOf({DisplayFormat::Kind::Numeric, QStringLiteral("%2.2f"), {}});
    design.SetFrameOf({FrameLeft | FrameBottom, Qt::red, 2, LineStyle::Dash});
    design.SetFillOf(QColor(Qt::yellow));
    design.SetDataField(QStringLiteral("DS"), QStringLiteral("F"));
    EXPECT_EQ(MemoText(*memo), QStringLiteral("[Date]"));
    EXPECT_EQ(AlignmentOf(*memo), Qt::AlignRight | Qt::AlignVCenter);
    // The default of true is what an absent WordWrap property reads as.
    EXPECT_FALSE(memo->Bool(QStringLiteral("WordWrap"), true));
    EXPECT_EQ(StretchOf(*memo), StretchMode::ActualHeight);
    EXPECT_EQ(DisplayFormatOf(*memo).format, QStringLiteral("%2.2f"));
    EXPECT_EQ(FrameOf(*memo).sides, FrameLeft | FrameBottom);
    EXPECT_EQ(FillOf(*memo), QColor(Qt::yellow));
    EXPECT_EQ(memo->Prop(QStringLiteral("DataSetName")), QStringLiteral("DS"));

    design.Select(data);
    design.SetBandDataSet(QStringLiteral("DS"));
    design.SetCondition(QStringLiteral("<DS.\"F\">"));
    design.SetKeepTogether(true);
    EXPECT_EQ(data->Prop(QStringLiteral("DataSetName")), QStringLiteral("DS"));
    EXPECT_TRUE(data->Bool(QStringLiteral("KeepTogether")));

    // All undone, one step each, back to the memo as added.
    for (int i = 0; i < 11; ++i) design.Undo();
    // The memo is found again by name because undo replaced the tree.
    memo = design.Doc().root->Find(QStringLiteral("Memo1"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(MemoText(*memo), QStringLiteral("x"));
    EXPECT_TRUE(memo->Bool(QStringLiteral("WordWrap"), true));
    // The undo removes the property entirely instead of leaving an empty value.
    EXPECT_FALSE(design.Doc().root->Find(QStringLiteral("MasterData1"))->Has(QStringLiteral("DataSetName")));
}

TEST_F(ReportDesignTest, UnknownObjectsAreKeptMovedAndDeleted) {
    // A title band holding an object type the model has no kind for, plus an ordinary memo to
    // check it is not affected.
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage Name=\"Page1\">"
        "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"60\" Top=\"20\">"
        "<TfrxChartView Name=\"Chart1\" Left=\"8\" Top=\"4\" Width=\"100\" Height=\"40\" SeriesData=\"abc\"/>"
        "<TfrxMemoView Name=\"Memo1\" Left=\"300\" Top=\"0\" Width=\"100\" Height=\"20\" Text=\"OBOK\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    Document document;
    QString error;
    ASSERT_TRUE(ReadFr3(text, document, &error)) << error.toStdString();
    ReportDesign unknown(std::move(document));
    // A point 20,10 into the band falls inside the chart, which spans 8 to 108 horizontally and 4
    // to 44 vertically.
    Node* chart = unknown.ObjectAt(unknown.BandRect(unknown.Bands().front()).topLeft() + QPointF(20, 10));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Type(), QStringLiteral("TfrxChartView"));
    // With no view of its own, the object shows its type name as the design-time text.
    EXPECT_EQ(DesignViewOf(*chart, {}).text, QStringLiteral("TfrxChartView"));
    unknown.Select(chart);
    // One grid step moves the chart's left from 8 to 12, which the reread document must keep.
    unknown.KeyMove(Qt::Key_Right, Qt::NoModifier);
    const Document saved = Reread(unknown.Doc());
    const Node* read = saved.root->Find(QStringLiteral("Chart1"));
    ASSERT_TRUE(read);
    // An attribute the model does not know survives a save and reread unchanged.
    EXPECT_EQ(read->Prop(QStringLiteral("SeriesData")), QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(GeometryOf(*read).left(), 12);
    // Deletes the chart, which is still selected, and only the chart.
    unknown.DeleteSelection();
    EXPECT_FALSE(unknown.Doc().root->Find(QStringLiteral("Chart1")));
    EXPECT_TRUE(unknown.Doc().root->Find(QStringLiteral("Memo1")));
}

// Every template of the shared corpus: opened in the designer and saved
// without a change it gives the same bytes; a round of edits undone gives
// them again, and it renders the same pages with the same texts.
TEST(ReportDesignCorpus, EveryTemplateSavedUnchangedAndAfterUndoneEdits) {
    // The corpus directory is fixed at build time. When it has no .fr3 files, the whole test is
    // skipped.
    const QDir dir(QStringLiteral(VANTORA_FR3_CORPUS));
    const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) GTEST_SKIP() << "the shared corpus of .fr3 templates is not beside the checkout";
    // Collects the text objects in page order, with a marker after each page, so text that moves
    // to another page changes the list.
    auto texts = [](const PreparedReport& report) {
        QStringList out;
        for (const PreparedPage& page : report.pages) {
            for (const PreparedObject& object : page.objects)
                if (object.kind == PreparedObject::Kind::Text) out << object.text;
            out << QStringLiteral("--page--");
        }
        return out;
    };
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Two independent parses of the same bytes: `plain` stays as the reference, and `opened`
        // is handed to the designer.
        Document plain, opened;
        QString error;
        ASSERT_TRUE(ReadFr3(bytes, plain, &error)) << error.toStdString();
        ASSERT_TRUE(ReadFr3(bytes, opened, &error)) << error.toStdString();
        // The reference is the writer's output for the unedited parse, not the file bytes, so only
        // changes made by the designer can fail the comparison.
        const QByteArray expected = WriteFr3(plain);
        RenderContext context;
        // The page limit bounds rendering time for large templates, and both renders use the same
        // limit.
        context.pageLimit = 50;
        const PreparedReport before = Render(plain, context);

        ReportDesign design(std::move(opened));
        // Opening a template in the designer must not change its saved bytes.
        EXPECT_EQ(WriteFr3(design.Doc()), expected);
        // Edits are tried only when the template has a page to hold them.
        if (design.PageCount() > 0) {
            design.SelectAll();
            design.KeyMove(Qt::Key_Right, Qt::NoModifier);
            design.AddBand(BandKind::ReportSummary);
            // The band list can still be empty here, so the memo is added only when there is a
            // band.
            if (!design.Bands().isEmpty()) design.AddObject(ObjectKind::Memo, design.Bands().front(), design.PrintArea().topLeft());
            design.SelectAll();
            design.DeleteSelection();
            while (design.UndoStack().canUndo()) design.Undo();
        }
        // Undoing every step returns to the state as opened, so the design is no longer modified.
        // This differs from the single undo in the first test.
        EXPECT_FALSE(design.Modified());
        EXPECT_EQ(WriteFr3(design.Doc()), expected);
        const PreparedReport after = Render(design.Doc(), context);
        EXPECT_EQ(after.pages.size(), before.pages.size());
        EXPECT_EQ(texts(after), texts(before));
    }
}

}  // namespace
