/*
 * Builds a CellGrid from a range of prepared pages in two passes. The first pass sorts each page's
 * objects into texts that show something and drawings, and gathers every text's left edge so that
 * one set of columns serves all pages. The second pass gives each page its own rows from the tops
 * of its texts and pictures and appends them below the previous page's rows. Each text then claims
 * a rectangle of free cells from its top-left corner, and each drawing is anchored to the cell
 * holding its corner. Finally the cells are put in row-major order.
 */
#include "report/export/CellGrid.h"

#include <algorithm>
#include <cmath>

namespace vantora::report {

namespace {

// Height of the one row an empty page still gets, so every page owns rows.
constexpr double EmptyPageRow = 20;

bool IsText(const PreparedObject& o) { return o.kind == PreparedObject::Kind::Text; }

// A text worth a cell: it shows something, a fill or a frame.
bool ShowsSomething(const PreparedObject& o) {
    return !o.text.isEmpty() || o.fill.isValid() || o.frame.sides != 0;
}

// Pictures count only when they hold an image, so an empty picture is neither a text nor a drawing
// and is left out of the grid.
bool IsDrawing(const PreparedObject& o) {
    switch (o.kind) {
    case PreparedObject::Kind::Picture: return !o.picture.isNull();
    case PreparedObject::Kind::Line:
    case PreparedObject::Kind::Shape: return true;
    case PreparedObject::Kind::Text: return false;
    }
    return false;
}

// Sorted values to edges: a value within snap of the last edge joins it.
std::vector<double> Edges(std::vector<double> values, double snap) {
    // Each value is compared with the last edge kept, not the previous value, so a run of close
    // values cannot drift. With snap 1, the values 10, 10.8 and 11.6 give edges 10 and 11.6: 10.8
    // merges into 10, and 11.6 lies 1.6 past it.
    std::sort(values.begin(), values.end());
    std::vector<double> edges;
    for (double v : values) {
        if (edges.empty() || v - edges.back() > snap) edges.push_back(v);
    }
    return edges;
}

// The edge a start position belongs to (the last edge not after it).
int EdgeOf(const std::vector<double>& edges, double x) {
    // upper_bound finds the first edge after x, and the edge before it is x's edge. With edges 10,
    // 40 and 90, x 45 gives 1. A position left of every edge, or an empty list, clamps to 0.
    auto it = std::upper_bound(edges.begin(), edges.end(), x);
    return std::max(0, int(it - edges.begin()) - 1);
}

// The last edge an object ending at `end` still covers.
int LastEdgeBefore(const std::vector<double>& edges, double end, double snap, int first) {
    // An end within snap past an edge does not reach into that edge's cell. With edges 10, 40 and
    // 90, an end of 40.5 and snap 1 looks up 39.5 and gives 0, so only column 0 is covered. The
    // result never falls below first, so every span is at least one cell.
    auto it = std::lower_bound(edges.begin(), edges.end(), end - snap);
    return std::max(first, int(it - edges.begin()) - 1);
}

std::vector<double> Widths(const std::vector<double>& edges, double end) {
    std::vector<double> widths;
    for (size_t i = 0; i < edges.size(); ++i) {
        // The last width runs to end. A width under one unit, including a negative one when end
        // lies left of the last edge, becomes 1. For example, edges 10 and 40 with end 100 give
        // widths 30 and 60.
        const double next = i + 1 < edges.size() ? edges[i + 1] : end;
        widths.push_back(std::max(1.0, next - edges[i]));
    }
    return widths;
}

// One page's objects split by how they are laid. The blank texts are appended after the worded
// ones before the cell pass.
struct PageObjects {
    std::vector<const PreparedObject*> texts;     // cells first to last
    std::vector<const PreparedObject*> drawings;
};

}  // namespace

CellGrid CellGrid::Build(const PreparedReport& report, int firstPage, int pageCount,
                         const CellGridOptions& options) {
    CellGrid grid;
    // The range is clamped to the report's pages, so a bad start or count yields fewer pages, down
    // to none. With none, the grid has one column and no rows.
    const int pageEnd = std::clamp(firstPage + pageCount, 0, int(report.pages.size()));
    firstPage = std::clamp(firstPage, 0, pageEnd);
    // A negative snap acts as zero, so only equal edges merge.
    const double snap = std::max(0.0, options.snap);

    std::vector<PageObjects> pages;
    std::vector<double> lefts;
    // These track the rightmost text edge and the horizontal span of the drawings across all laid
    // pages. The any flags seed them from the first object instead of from zero.
    double textRight = 0, drawingLeft = 0, drawingRight = 0;
    bool anyText = false, anyDrawing = false;
    for (int p = firstPage; p < pageEnd; ++p) {
        PageObjects page;
        std::vector<const PreparedObject*> blankTexts;
        for (const PreparedObject& o : report.pages[size_t(p)].objects) {
            if (!o.printable && !options.includeNotPrintable) continue;
            if (IsText(o) && ShowsSomething(o)) {
                const QRectF r = o.rect.normalized();
                lefts.push_back(r.left());
                textRight = anyText ? std::max(textRight, r.right()) : r.right();
                anyText = true;
                // Texts that only fill or frame yield their cell to texts with words.
                (o.text.isEmpty() ? blankTexts : page.texts).push_back(&o);
            } else if (IsDrawing(o)) {
                const QRectF r = o.rect.normalized();
                drawingLeft = anyDrawing ? std::min(drawingLeft, r.left()) : r.left();
                drawingRight = anyDrawing ? std::max(drawingRight, r.right()) : r.right();
                anyDrawing = true;
                page.drawings.push_back(&o);
            }
        }
        // Blank texts come last so that a worded text claims a shared top-left cell first; a blank
        // text reaching an owned cell is then dropped instead of hiding the words.
        page.texts.insert(page.texts.end(), blankTexts.begin(), blankTexts.end());
        pages.push_back(std::move(page));
    }

    // Columns, shared by every laid page.
    std::vector<double> columns = Edges(lefts, snap);
    // Drawings add one leading column only when they start more than snap left of the first text
    // column, so a far-left picture or line still has a cell to anchor to.
    if (anyDrawing && (columns.empty() || drawingLeft < columns.front() - snap))
        columns.insert(columns.begin(), drawingLeft);
    if (!columns.empty()) {
        grid.left = columns.front();
        // The last column reaches the rightmost text edge, or the rightmost drawing edge when
        // there are no texts.
        grid.columnWidths = Widths(columns, anyText ? textRight : drawingRight);
    } else {
        // With nothing to lay, one column keeps ColumnCount positive.
        grid.columnWidths = {EmptyPageRow};
    }
    const int columnCount = grid.ColumnCount();

    for (size_t i = 0; i < pages.size(); ++i) {
        const PageObjects& page = pages[i];
        const int pageIndex = firstPage + int(i);
        // Rows are appended page after page, so this page's rows start at the current row count.
        const int firstRow = grid.RowCount();
        grid.pageFirstRow.push_back(firstRow);

        // Rows of this page: the tops of its texts and pictures; lines and
        // shapes above them get a row of their own.
        std::vector<double> tops;
        // Lines and shapes can only add one leading row, while pictures add row edges as texts do.
        // bottom, the lowest edge of anything on the page, ends the last row.
        double bottom = 0, drawingTop = 0;
        bool anyObject = false, anyLoose = false;
        for (const PreparedObject* o : page.texts) {
            const QRectF r = o->rect.normalized();
            tops.push_back(r.top());
            bottom = anyObject ? std::max(bottom, r.bottom()) : r.bottom();
            anyObject = true;
        }
        for (const PreparedObject* o : page.drawings) {
            const QRectF r = o->rect.normalized();
            if (o->kind == PreparedObject::Kind::Picture) {
                tops.push_back(r.top());
            } else {
                drawingTop = anyLoose ? std::min(drawingTop, r.top()) : r.top();
                anyLoose = true;
            }
            bottom = anyObject ? std::max(bottom, r.bottom()) : r.bottom();
            anyObject = true;
        }
        std::vector<double> rows = Edges(tops, snap);
        if (anyLoose && (rows.empty() || drawingTop < rows.front() - snap)) rows.insert(rows.begin(), drawingTop);
        // A page with nothing laid still gets one row, with page top 0, so its pageFirstRow points
        // at a real row.
        if (rows.empty()) {
            grid.pageTop.push_back(0);
            grid.rowHeights.push_back(EmptyPageRow);
            continue;
        }
        grid.pageTop.push_back(rows.front());
        for (double h : Widths(rows, bottom)) grid.rowHeights.push_back(h);
        const int rowCount = int(rows.size());

        // Cells: each text takes the free cells from its top-left corner on.
        std::vector<int> owner(size_t(rowCount) * size_t(columnCount), -1);
        auto at = [&](int r, int c) -> int& { return owner[size_t(r) * size_t(columnCount) + size_t(c)]; };
        for (const PreparedObject* o : page.texts) {
            const QRectF r = o->rect.normalized();
            const int c0 = EdgeOf(columns, r.left());
            const int r0 = EdgeOf(rows, r.top());
            int cs = LastEdgeBefore(columns, r.right(), snap, c0) - c0 + 1;
            int rs = LastEdgeBefore(rows, r.bottom(), snap, r0) - r0 + 1;
            // An owned top-left cell means an earlier text covers it. A worded text then joins
            // that cell's alsoHere, and a blank one is dropped.
            if (const int taken = at(r0, c0); taken >= 0) {
                if (!o->text.isEmpty()) grid.cells[size_t(taken)].alsoHere.push_back(o);
                continue;
            }
            // The span shrinks first along the top row up to the first owned cell, then downward
            // until a row is not free across the whole width. A text wanting three columns whose
            // third top cell is taken keeps two.
            for (int c = c0 + 1; c < c0 + cs; ++c) {
                if (at(r0, c) >= 0) {
                    cs = c - c0;
                    break;
                }
            }
            for (int rr = r0 + 1; rr < r0 + rs; ++rr) {
                bool free = true;
                for (int c = c0; c < c0 + cs && free; ++c) free = at(rr, c) < 0;
                if (!free) {
                    rs = rr - r0;
                    break;
                }
            }
            // This index is the position before the final sort. It lives only in owner, which is
            // discarded after each page, so the sort leaves nothing stale.
            const int index = int(grid.cells.size());
            for (int rr = r0; rr < r0 + rs; ++rr)
                for (int c = c0; c < c0 + cs; ++c) at(rr, c) = index;
            GridCell cell;
            cell.object = o;
            cell.page = pageIndex;
            // The row is made global with the page's first row; the column needs no offset because
            // columns are shared.
            cell.row = firstRow + r0;
            cell.column = c0;
            cell.rowSpan = rs;
            cell.columnSpan = cs;
            grid.cells.push_back(std::move(cell));
        }

        for (const PreparedObject* o : page.drawings) {
            const QRectF r = o->rect.normalized();
            GridDrawing d;
            d.object = o;
            d.page = pageIndex;
            // Drawings claim no cells and may overlap texts. dx and dy clamp to zero when the
            // corner lies left of or above its cell, as with a drawing at 9.5 beside a column at
            // 10 with snap 1.
            d.column = EdgeOf(columns, r.left());
            const int r0 = EdgeOf(rows, r.top());
            d.row = firstRow + r0;
            d.dx = columns.empty() ? 0 : std::max(0.0, r.left() - columns[size_t(d.column)]);
            d.dy = std::max(0.0, r.top() - rows[size_t(r0)]);
            grid.drawings.push_back(d);
        }
    }

    // Top-left cells are never shared, so the order is fully row-major across all pages.
    std::stable_sort(grid.cells.begin(), grid.cells.end(), [](const GridCell& a, const GridCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return grid;
}

// Rebuilds from the spans what each page's owner array held. Spans never overlap, since each text
// claimed only free cells, so every entry is written by at most one text.
std::vector<int> CellGrid::CoverMap() const {
    const size_t columnCount = size_t(ColumnCount());
    std::vector<int> map(size_t(RowCount()) * columnCount, -1);
    for (size_t i = 0; i < cells.size(); ++i) {
        const GridCell& c = cells[i];
        for (int r = c.row; r < c.row + c.rowSpan; ++r)
            for (int k = c.column; k < c.column + c.columnSpan; ++k) map[size_t(r) * columnCount + size_t(k)] = int(i);
    }
    return map;
}

}  // namespace vantora::report
