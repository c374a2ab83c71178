#pragma once

// Prepared pages as an Excel 97-2003 workbook (.xls): the text objects laid
// on cells by their edges (CellGrid), native values written as numbers,
// dates and booleans under their number formats, other texts as texts,
// fonts and alignment kept. Lines, shapes and pictures are left out.

#include "report/ExportFilter.h"

namespace vantora::report {

class XlsExport : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("XLS"); }
    QString NameFilter() const override { return QStringLiteral("Excel 97-2003 (*.xls)"); }
    QString DefaultExtension() const override { return QStringLiteral(".xls"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    // A sheet per page; off: every page on one sheet, one under another.
    bool sheetPerPage = false;
};

}  // namespace vantora::report
