/*
 * Tests that BuildGridReport turns a widgets::GridView into a report whose page, column header,
 * master data, footer and summary bands follow the view's visible columns, column order, editors
 * and filter. The fixture builds a view over the filled sample grid with the length column marked
 * as currency. Build runs a GridReportSource and BuildGridReport into a fresh Document, and Page
 * and Band walk that tree to the first page and to the first band of a given kind. One test checks
 * that GridReportSource reads rows in the view's seen order. The last test renders the report,
 * exports it to PDF and reads its text back through pdftotext.
 */
#include "reports/GridReport.h"

#include "report/ReportModel.h"
#include "widgets/GridModel.h"
#include "widgets/GridView.h"
#include "widgets/GridSample.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vantora;
using namespace vantora::report;
using vantora::test::GridSample;

namespace {

// The sample grid with a currency column.
struct GridReportTest : ::testing::Test {
    GridSample sample{GridSample::Rows::Filled};
    std::unique_ptr<widgets::GridView> view;

    void SetUp() override {
        QList<data::GridColumn> columns = sample.Columns();
        // Marking the length column as currency before the view is built is what
        // FormatsFollowTheColumnsEditors checks as a two-decimal numeric format.
        columns[vantora::test::kLength].currency = true;
        view = std::make_unique<widgets::GridView>(QStringLiteral("TV_report"), &sample.table, columns);
    }

    // Builds with a default title and fixed author and program strings. The source is local to
    // this call, so the printed-report test makes its own source to keep it alive through
    // rendering.
    Document Build(const QString& title = QStringLiteral("Ulice")) {
        GridReportSource source(*view);
        Document report;
        BuildGridReport(*view, report, source, title, QStringLiteral("Jan Kowalski"), QStringLiteral("Vantora"));
        return report;
    }
    static const Node* Page(const Document& d) {
        for (const auto& c : d.root->Children())
            if (KindOf(*c) == ObjectKind::ReportPage) return c.get();
        return nullptr;
    }
    // Needs a document that has a page, because Page's result is used directly. Returns the first
    // band of the kind, or null when there is none.
    static const Node* Band(const Document& d, BandKind kind) {
        for (const auto& c : Page(d)->Children())
            if (BandKindOf(*c) == kind) return c.get();
        return nullptr;
    }
};

// Each case shows a prefix of the five columns and splits the usable width evenly. One column gets
// 654, four get 654 / 4 = 163.5, and five switch to landscape with 983 / 5 = 196.6 each.
TEST_F(GridReportTest, ColumnsShareTheWidthAndTurnThePageFromFive) {
    const struct {
        int visible;
        bool landscape;
        double width;
    } cases[] = {{1, false, 654}, {4, false, 163.5}, {5, true, 983.0 / 5}};
    for (const auto& c : cases) {
        for (int column = 0; column < 5; ++column) view->SetColumnVisible(column, column < c.visible);
        const Document report = Build();
        const PageSetup setup = PageSetupOf(*Page(report));
        // Only the orientation follows the column count; paper size and margins stay the same in
        // every case.
        EXPECT_EQ(setup.landscape, c.landscape) << c.visible;
        EXPECT_EQ(setup.paperSize, 9);
        EXPECT_DOUBLE_EQ(setup.leftMargin, 20);
        EXPECT_DOUBLE_EQ(setup.rightMargin, 20);
        EXPECT_DOUBLE_EQ(setup.topMargin, 20);
        EXPECT_DOUBLE_EQ(setup.bottomMargin, 10);
        const Node* header = Band(report, BandKind::ColumnHeader);
        const Node* data = Band(report, BandKind::MasterData);
        ASSERT_TRUE(header && data);
        // There is one header memo and one data memo per visible column, in the same order, so
        // index i pairs a caption with its values.
        ASSERT_EQ(int(header->Children().size()), c.visible);
        ASSERT_EQ(int(data->Children().size()), c.visible);
        for (int i = 0; i < c.visible; ++i) {
            const QRectF h = GeometryOf(*header->Children()[size_t(i)]);
            const QRectF v = GeometryOf(*data->Children()[size_t(i)]);
            EXPECT_NEAR(h.width(), c.width, 0.01);
            // Columns sit edge to edge from zero: with four columns the third (i = 2) starts at 2
            // × 163.5 = 327.
            EXPECT_NEAR(h.left(), c.width * i, 0.01);
            EXPECT_EQ(h.left(), v.left());
            EXPECT_EQ(h.width(), v.width());
        }
        // The footer's three thirds.
        const Node* footer = Band(report, BandKind::PageFooter);
        ASSERT_EQ(footer->Children().size(), 3u);
        // The third footer part starts two thirds into the usable width: 2 × 654 / 3 = 436 in
        // portrait and 2 × 983 / 3 ≈ 655.33 in landscape.
        EXPECT_NEAR(GeometryOf(*footer->Children()[2]).left(), 2 * (c.landscape ? 983.0 : 654.0) / 3, 0.01);
    }
}

TEST_F(GridReportTest, AMovedColumnMovesItsHeaderAndItsValues) {
    view->MoveColumn(vantora::test::kCount, 0);
    const Document report = Build();
    const Node* header = Band(report, BandKind::ColumnHeader);
    const Node* data = Band(report, BandKind::MasterData);
    // Index 0 of both bands must be the moved column, so the layout follows the view's visual
    // order, not the model's column order.
    EXPECT_EQ(GeometryOf(*header->Children()[0]).left(), 0);
    EXPECT_EQ(data->Children()[0]->Prop(QStringLiteral("DataField")), QStringLiteral("ILOSC"));
    EXPECT_EQ(MemoText(*header->Children()[0]), view->Model()->Caption(vantora::test::kCount));
    EXPECT_EQ(data->Children()[1]->Prop(QStringLiteral("DataField")), QStringLiteral("ULICA"));
}

TEST_F(GridReportTest, FormatsFollowTheColumnsEditors) {
    const Document report = Build();
    const Node* data = Band(report, BandKind::MasterData);
    // Data memos are indexed by model column here, which matches their order only because no
    // column was moved or hidden.
    const DisplayFormat currency = DisplayFormatOf(*data->Children()[vantora::test::kLength]);
    EXPECT_EQ(currency.kind, DisplayFormat::Kind::Numeric);
    EXPECT_EQ(currency.format, QStringLiteral("%2.2f"));
    const DisplayFormat check = DisplayFormatOf(*data->Children()[vantora::test::kActive]);
    EXPECT_EQ(check.kind, DisplayFormat::Kind::Boolean);
    EXPECT_EQ(check.format, QStringLiteral("Nie,Tak"));
    EXPECT_EQ(DisplayFormatOf(*data->Children()[vantora::test::kStreet]).kind, DisplayFormat::Kind::Text);
    // A number right, a text left, each in the middle of its height.
    EXPECT_EQ(AlignmentOf(*data->Children()[vantora::test::kCount]), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(AlignmentOf(*data->Children()[vantora::test::kStreet]), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(GridReportTest, OnlyAFilteredViewGetsTheFilterLine) {
    // Without a filter no summary band is made at all, not even an empty one.
    EXPECT_EQ(Band(Build(), BandKind::ReportSummary), nullptr);
    view->SetFilterText(vantora::test::kStreet, QStringLiteral("L"));
    const Document report = Build();
    const Node* summary = Band(report, BandKind::ReportSummary);
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(summary->Children().size(), 1u);
    EXPECT_TRUE(MemoText(*summary->Children()[0]).startsWith(QStringLiteral("Zastosowano filtr: ")));
    EXPECT_EQ(MemoText(*summary->Children()[0]), QStringLiteral("Zastosowano filtr: ") + view->FilterDescription());
}

// With nothing visible, BuildGridReport must leave the document alone; the marker on the root
// shows it was neither replaced nor cleared.
TEST_F(GridReportTest, AViewWithoutVisibleColumnsLeavesTheReportAsItWas) {
    for (int column = 0; column < 5; ++column) view->SetColumnVisible(column, false);
    GridReportSource source(*view);
    Document report = NewReport();
    report.root->SetProp(QStringLiteral("Marker"), QStringLiteral("kept"));
    BuildGridReport(*view, report, source, QStringLiteral("T"), {}, {});
    EXPECT_EQ(report.root->Prop(QStringLiteral("Marker")), QStringLiteral("kept"));
}

TEST_F(GridReportTest, TheSourceGivesTheRowsAsSeenWithLookupTexts) {
    view->SetFilterText(vantora::test::kActive, QStringLiteral("True"));
    view->SetSort({{vantora::test::kStreet, Qt::AscendingOrder}});
    GridReportSource source(*view);
    // The source's row indexes are positions in SeenRows, after filter and sort, not rows of the
    // underlying table.
    ASSERT_EQ(source.RowCount(), int(view->SeenRows().size()));
    for (int row = 0; row < source.RowCount(); ++row) {
        const int seen = view->SeenRows()[size_t(row)];
        EXPECT_EQ(source.DisplayText(row, vantora::test::kStreet), view->SeenText(seen, vantora::test::kStreet));
        // The group value equals the view's display text, so the source gives the lookup text,
        // while the count keeps its int type.
        EXPECT_EQ(source.Value(row, vantora::test::kGroup).toString(), view->SeenText(seen, vantora::test::kGroup));
        EXPECT_EQ(source.Value(row, vantora::test::kCount).typeId(), QMetaType::Int);
    }
}

}  // namespace

// The report as printed: rendered and written to PDF, read back by poppler.
#include "report/Renderer.h"
#include "report/export/PdfExport.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs pdftotext with -layout, printing to stdout, waits up to 30 seconds and returns whatever
// stdout held by then.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(GridReportTest, ThePrintedReportHoldsEveryRowInOrderAndTheFooter) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("pdftotext (poppler-utils)");
    }
    view->SetSort({{vantora::test::kStreet, Qt::AscendingOrder}});
    view->SetFilterText(vantora::test::kCount, QStringLiteral("<7"));
    GridReportSource source(*view);
    report::Document document;
    // Brackets in a caption are text, not an expression.
    BuildGridReport(*view, document, source, QStringLiteral("Ulice [wszystkie]"), QStringLiteral("Jan Kowalski"),
                    QStringLiteral("Vantora"));
    report::RenderContext context;
    // The renderer gets the source by address, so the source must outlive Render.
    context.sources = {&source};
    const report::PreparedReport prepared = report::Render(document, context);
    QTemporaryDir dir;
    report::PdfExport pdf;
    const QString file = dir.filePath(QStringLiteral("ulice.pdf"));
    ASSERT_TRUE(pdf.Export(prepared, file)) << pdf.ErrorString().toStdString();
    const QString text = PdfText(file);

    EXPECT_TRUE(text.contains(QStringLiteral("Ulice [wszystkie]"))) << text.toStdString();
    qsizetype at = 0;
    // Each street is searched from the last match on, so the streets must appear in seen order. A
    // missing street gives -1, which std::max ignores.
    for (int row : view->SeenRows()) {
        const QString street = view->SeenText(row, vantora::test::kStreet);
        const qsizetype found = text.indexOf(street, at);
        EXPECT_GT(found, 0) << street.toStdString();
        at = std::max(at, found);
    }
    // Currency with two decimals, check boxes as words, lookups as their texts.
    EXPECT_TRUE(text.contains(QStringLiteral("10,50")) || text.contains(QStringLiteral("10.50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tak")));
    EXPECT_TRUE(text.contains(QStringLiteral("Nie")));
    EXPECT_TRUE(text.contains(QStringLiteral("Studnie")));
    // The filter line after the last row, the footer at the bottom.
    EXPECT_GT(text.indexOf(QStringLiteral("Zastosowano filtr:")), at);
    EXPECT_TRUE(text.contains(QStringLiteral("Autor wydruku: Jan Kowalski")));
    EXPECT_TRUE(text.contains(QStringLiteral("Vantora")));
    EXPECT_TRUE(text.contains(QStringLiteral("Data wydruku: ")));
    EXPECT_FALSE(text.contains(QStringLiteral("Lipowa")));  // filtered out: 7 is not below 7
}

}  // namespace
