#pragma once

// The report engine's export filters as the application keeps them: one of
// each, with the settings the application fixes on them; the report set-up
// fills in the user's data and the file names.

#include "report/export/DocxExport.h"
#include "report/export/Html5Export.h"
#include "report/export/HtmlExport.h"
#include "report/export/JpegExport.h"
#include "report/export/MailExport.h"
#include "report/export/PdfExport.h"
#include "report/export/PptxExport.h"
#include "report/export/TiffExport.h"
#include "report/export/XlsExport.h"
#include "report/export/XlsxExport.h"
#include "report/export/XmlExport.h"

#include <QList>

namespace vantora {

struct ReportExports {
    ReportExports();
    ReportExports(const ReportExports&) = delete;
    ReportExports& operator=(const ReportExports&) = delete;

    report::PdfExport pdf;
    report::XlsxExport xlsx;
    report::XlsExport xls;
    report::DocxExport docx;
    report::PptxExport pptx;
    report::HtmlExport html;
    report::Html5Export html5;
    report::XmlExport xml;
    report::JpegExport jpeg;
    report::TiffExport tiff;
    report::MailExport mail;

    // The file exports in the order the preview offers them.
    QList<report::ExportFilter*> Files();
    // Every filter, the mail export last.
    QList<report::ExportFilter*> All();
};

}  // namespace vantora
