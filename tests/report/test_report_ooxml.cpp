// The cell grid the cell-based exports share, and the XLSX, DOCX and PPTX
// exports read back by independent readers (openpyxl, python-docx,
// LibreOffice, pdftotext).

#include "report/export/CellGrid.h"

#include <gtest/gtest.h>

namespace vantora::report {
namespace {

PreparedObject Text(const QString& text, double x, double y, double w, double h) {
    PreparedObject o;
    o.kind = PreparedObject::Kind::Text;
    o.text = text;
    o.rect = QRectF(x, y, w, h);
    return o;
}

PreparedPage Page(std::vector<PreparedObject> objects) {
    PreparedPage page;
    page.size = QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm);
    page.objects = std::move(objects);
    return page;
}

const GridCell* CellOf(const CellGrid& grid, const QString& text) {
    for (const GridCell& c : grid.cells)
        if (c.object->text == text) return &c;
    return nullptr;
}

TEST(CellGrid, ColumnsAndRowsComeFromTheTextEdgesAndWideTextsSpan) {
    PreparedReport report;
    report.pages.push_back(Page({
        Text(QStringLiteral("Title"), 40, 30, 300, 20),
        Text(QStringLiteral("Name"), 40, 60, 100, 18),
        Text(QStringLiteral("Sum"), 140.4, 60, 80, 18),  // within the snap of 140
        Text(QStringLiteral("Kowalski"), 40, 78, 100, 18),
        Text(QStringLiteral("12"), 140, 78, 80, 18),
        Text(QStringLiteral("Note"), 220, 78, 120, 40),
    }));
    const CellGrid grid = CellGrid::Build(report, 0, 1);

    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_DOUBLE_EQ(grid.left, 40);
    EXPECT_DOUBLE_EQ(grid.columnWidths[0], 100);
    EXPECT_DOUBLE_EQ(grid.columnWidths[1], 80);
    EXPECT_DOUBLE_EQ(grid.columnWidths[2], 120);  // to the rightmost text edge
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_DOUBLE_EQ(grid.rowHeights[0], 30);
    EXPECT_DOUBLE_EQ(grid.rowHeights[2], 40);  // to the lowest bottom

    const GridCell* title = CellOf(grid, QStringLiteral("Title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->row, 0);
    EXPECT_EQ(title->columnSpan, 3);
    const GridCell* sum = CellOf(grid, QStringLiteral("Sum"));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->column, 1);
    EXPECT_EQ(sum->columnSpan, 1);
    EXPECT_EQ(CellOf(grid, QStringLiteral("Note"))->row, 2);
    // Ordered by row, then column.
    for (size_t i = 1; i < grid.cells.size(); ++i) {
        const GridCell& a = grid.cells[i - 1];
        const GridCell& b = grid.cells[i];
        EXPECT_TRUE(a.row < b.row || (a.row == b.row && a.column < b.column));
    }
}

TEST(CellGrid, OverlapsNeverShareACellAndNoTextIsLost) {
    PreparedObject box = Text(QString(), 10, 10, 200, 60);  // a framed background first
    box.frame.sides = FrameAll;
    PreparedReport report;
    report.pages.push_back(Page({
        box,
        Text(QStringLiteral("A"), 10, 10, 200, 20),
        Text(QStringLiteral("B"), 10, 10, 50, 20),  // the same corner as A
        Text(QStringLiteral("C"), 110, 30, 100, 20),
        Text(QStringLiteral("D"), 60, 30, 150, 40),  // runs into C's cell
    }));
    const CellGrid grid = CellGrid::Build(report, 0, 1);

    const GridCell* a = CellOf(grid, QStringLiteral("A"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->alsoHere.size(), 1u);
    EXPECT_EQ(a->alsoHere[0]->text, QStringLiteral("B"));
    EXPECT_FALSE(CellOf(grid, QStringLiteral("B")));
    EXPECT_FALSE(CellOf(grid, QString()));  // the blank box found its corner taken

    const GridCell* d = CellOf(grid, QStringLiteral("D"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->columnSpan, 1);  // stops before C
    // Every grid cell belongs to one text at most.
    std::vector<int> seen(size_t(grid.RowCount() * grid.ColumnCount()), 0);
    for (const GridCell& c : grid.cells)
        for (int r = c.row; r < c.row + c.rowSpan; ++r)
            for (int k = c.column; k < c.column + c.columnSpan; ++k) ++seen[size_t(r * grid.ColumnCount() + k)];
    for (int n : seen) EXPECT_LE(n, 1);
}

TEST(CellGrid, PagesStackAndDrawingsKeepTheirOffsets) {
    PreparedObject picture;
    picture.kind = PreparedObject::Kind::Picture;
    picture.picture = QImage(4, 4, QImage::Format_RGB32);
    picture.rect = QRectF(70, 100, 40, 40);
    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    line.rect = QRectF(5, 5, 300, 0);  // above and left of every text
    PreparedObject hidden = Text(QStringLiteral("hidden"), 500, 500, 10, 10);
    hidden.printable = false;

    PreparedReport report;
    report.pages.push_back(Page({Text(QStringLiteral("p1"), 20, 20, 50, 20), picture, hidden}));
    report.pages.push_back(Page({}));
    report.pages.push_back(Page({Text(QStringLiteral("p3"), 20, 40, 50, 20), line}));
    const CellGrid grid = CellGrid::Build(report, 0, 3);

    ASSERT_EQ(grid.pageFirstRow.size(), 3u);
    EXPECT_EQ(grid.pageFirstRow[0], 0);
    EXPECT_EQ(grid.pageFirstRow[1], 2);  // p1's text row and its picture row
    EXPECT_EQ(grid.pageFirstRow[2], 3);  // the empty page still owns a row
    EXPECT_FALSE(CellOf(grid, QStringLiteral("hidden")));
    EXPECT_EQ(CellOf(grid, QStringLiteral("p3"))->page, 2);
    EXPECT_EQ(CellOf(grid, QStringLiteral("p3"))->row, 4);  // under the line's own row

    ASSERT_EQ(grid.drawings.size(), 2u);
    EXPECT_EQ(grid.drawings[0].row, 1);
    EXPECT_DOUBLE_EQ(grid.drawings[0].dx, 50);  // from the column at 20
    EXPECT_EQ(grid.drawings[1].row, 3);
    EXPECT_EQ(grid.drawings[1].column, 0);
    EXPECT_DOUBLE_EQ(grid.left, 5);

    CellGridOptions all;
    all.includeNotPrintable = true;
    EXPECT_TRUE(CellOf(CellGrid::Build(report, 0, 1, all), QStringLiteral("hidden")));
}

}  // namespace
}  // namespace vantora::report
