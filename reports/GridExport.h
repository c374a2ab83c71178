#pragma once

// A grid written to a spreadsheet file as the user sees it: the visible
// columns in their order with their captions in a bold first row, every row
// the view shows under its filter in its order (with every group expanded,
// whatever the user collapsed), lookups as the texts they show, numbers,
// booleans and dates in their own types, and the columns' widths.
//
// The file is written beside its name and put in place only when complete;
// on failure the old file stays and *error (English) says why.

#include <QString>

namespace vantora::widgets {
class GridView;
}

namespace vantora {

// Excel 97-2003 (.xls). A sheet holds 65,536 rows: the header and 65,535
// data rows; further rows go on over further sheets, each with the header.
bool ExportGridToXls(widgets::GridView& view, const QString& fileName, QString* error);

// Office Open XML (.xlsx), one sheet up to 1,048,576 rows, then further
// sheets the same way.
bool ExportGridToXlsx(widgets::GridView& view, const QString& fileName, QString* error);

}  // namespace vantora
