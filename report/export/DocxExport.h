#pragma once

// The word-processor (DOCX) export: a section per page with the page's size;
// the texts of the page in a table laid out from the page's cell grid (so the
// texts stay text a reader can edit and find in order), pictures, lines and
// shapes anchored to the page where the report has them.

#include "report/ExportFilter.h"

namespace vantora::report {

class DocxExport : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("DOCX"); }
    QString NameFilter() const override { return QStringLiteral("DOCX (*.docx)"); }
    QString DefaultExtension() const override { return QStringLiteral(".docx"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    bool picturesAsPng = true;     // false: pictures without transparency as JPEG
    bool openAfterExport = false;  // for the caller: show the file once written
    QString creator;               // the document's creator; empty: the program's name
};

}  // namespace vantora::report
