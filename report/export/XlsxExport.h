#pragma once

// The spreadsheet (XLSX) export: the text objects of the pages laid in cells
// by their positions, native values where the renderer kept them, pictures,
// lines and shapes as pictures over the cells.

#include "report/ExportFilter.h"

namespace vantora::report {

class XlsxExport : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("XLSX"); }
    QString NameFilter() const override { return QStringLiteral("XLSX (*.xlsx)"); }
    QString DefaultExtension() const override { return QStringLiteral(".xlsx"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    // Rows per sheet: a new sheet starts before a page that would take the
    // sheet past this many rows (a page is never split). 0: no chunking; a
    // sheet still never passes the spreadsheet's row limit.
    int chunkSize = 0;
    bool picturesAsPng = true;  // false: pictures without transparency as JPEG
    bool sheetPerPage = false;  // a sheet per page instead of all pages on one sheet
    QString creator;            // the workbook's author; empty: the program's name
};

}  // namespace vantora::report
