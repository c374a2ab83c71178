#pragma once

// The report set-up: fills the export filters with the logged-in user's data,
// the default folder and the file names, and gives every export the report's
// title. Every operation skips a filter that is not set and does nothing while
// OrbMain is not set.

#include "forms/OrbListHooks.h"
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

#include <QDateTime>
#include <QString>

namespace vantora {

class TOrbAplMain;
struct ReportExports;

class TOrbAplMainFrSetVariable : public TOrbReportSetup {
public:
    TOrbAplMainFrSetVariable() = default;
    // Refers to every filter of the set.
    TOrbAplMainFrSetVariable(TOrbAplMain& main, ReportExports& exports);

    TOrbAplMain* OrbMain = nullptr;
    report::MailExport* frxMailExport = nullptr;
    report::XlsxExport* frxXLSXExport = nullptr;
    report::XlsExport* frxXLSExport = nullptr;
    report::PptxExport* frxPPTXExport = nullptr;
    report::PdfExport* frxPDFExport = nullptr;
    report::XmlExport* frxXMLExport = nullptr;
    report::DocxExport* frxDOCXExport = nullptr;
    report::Html5Export* frxHTML5DivExport = nullptr;
    report::HtmlExport* frxHTMLExport = nullptr;
    report::JpegExport* frxJPEGExport = nullptr;
    report::TiffExport* frxTIFFExport = nullptr;

    // The user's sender data, folder and print right into the filters. A
    // stored mail password that cannot be deciphered leaves the password
    // empty; the other settings are made, then the cipher's error is thrown.
    void InitExports();
    void SetReportTitle(const QString& title, const QString& subject) override;
    void SetExportFileNames(const QString& base, bool addDateTime) override;
    // The file names with the date and time of `now` (tests give their own).
    void SetExportFileNames(const QString& base, bool addDateTime, const QDateTime& now);
    void ClearMailText();

private:
    // The filters other than mail, each once; skipped ones are null.
    QList<report::ExportFilter*> FileFilters() const;
};

}  // namespace vantora
