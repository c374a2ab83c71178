#pragma once

// Lays the objects of prepared pages on a grid of cells, for the exports that
// write cells (spreadsheets, word-processor tables). Columns begin at the
// distinct left edges of the text objects, rows at the distinct top edges of
// the texts and pictures; a text reaching over later edges spans those cells.
// Pages are laid one under another in the order given. Nothing here knows a
// file format: each export turns the grid into its own cells.

#include "report/Prepared.h"

#include <vector>

namespace vantora::report {

struct CellGridOptions {
    bool includeNotPrintable = false;  // also lay objects marked not printable
    double snap = 1.0;                 // edges closer than this (units) are one edge
};

// A text object in the grid: its top-left cell and how many cells it covers.
struct GridCell {
    const PreparedObject* object = nullptr;
    int page = 0;  // index into the report's pages
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    // Texts that start in the same cell as object, in painting order; a
    // cell-based format shows them as further lines of this cell.
    std::vector<const PreparedObject*> alsoHere;
};

// A picture, line or shape, anchored to the cell its top-left corner lies in.
struct GridDrawing {
    const PreparedObject* object = nullptr;
    int page = 0;
    int row = 0;
    int column = 0;
    double dx = 0;  // from the cell's left edge, units (never negative)
    double dy = 0;  // from the cell's top edge
};

class CellGrid {
public:
    // The grid of pages [firstPage, firstPage + pageCount) of report.
    static CellGrid Build(const PreparedReport& report, int firstPage, int pageCount,
                          const CellGridOptions& options = {});

    int RowCount() const { return int(rowHeights.size()); }
    int ColumnCount() const { return int(columnWidths.size()); }
    bool Empty() const { return cells.empty() && drawings.empty(); }

    // For every cell (row-major, RowCount() x ColumnCount()) the index into
    // cells of the text covering it, or -1.
    std::vector<int> CoverMap() const;

    std::vector<double> columnWidths;  // units
    std::vector<double> rowHeights;    // units
    double left = 0;                   // page x of column 0's left edge
    std::vector<int> pageFirstRow;     // per laid page: its first row
    std::vector<double> pageTop;       // per laid page: page y of its first row
    std::vector<GridCell> cells;       // ordered by row, then column
    std::vector<GridDrawing> drawings; // in painting order
};

}  // namespace vantora::report
