/*
 * Pushes the logged-in user's settings into the export filters the object refers to. InitExports
 * is the one-time set-up of sender data, default folder, print right and creator. SetReportTitle
 * and SetExportFileNames are called per report to set titles and file names. Mail is handled apart
 * from the ten file filters that FileFilters lists.
 */
#include "reports/OrbAplMainFrSetVariable.h"

#include "framework/OrbAplMain.h"
#include "framework/OrbAplPasswd.h"
#include "reports/DesktopTime.h"
#include "reports/ReportExports.h"

#include <QLocale>

#include <exception>

namespace vantora {

TOrbAplMainFrSetVariable::TOrbAplMainFrSetVariable(TOrbAplMain& main, ReportExports& exports)
    : OrbMain(&main),
      frxMailExport(&exports.mail),
      frxXLSXExport(&exports.xlsx),
      frxXLSExport(&exports.xls),
      frxPPTXExport(&exports.pptx),
      frxPDFExport(&exports.pdf),
      frxXMLExport(&exports.xml),
      frxDOCXExport(&exports.docx),
      frxHTML5DivExport(&exports.html5),
      frxHTMLExport(&exports.html),
      frxJPEGExport(&exports.jpeg),
      frxTIFFExport(&exports.tiff) {}

// Mail is left out. JPEG and TIFF are included, so they get the folder, print right and title like
// the document formats.
QList<report::ExportFilter*> TOrbAplMainFrSetVariable::FileFilters() const {
    return {frxXLSXExport, frxXLSExport,  frxPPTXExport,     frxPDFExport,  frxXMLExport,
            frxDOCXExport, frxHTML5DivExport, frxHTMLExport, frxJPEGExport, frxTIFFExport};
}

void TOrbAplMainFrSetVariable::InitExports() {
    if (!OrbMain) return;
    TOrbAplMain& main = *OrbMain;
    auto text = [&main](const char* name) { return main.GetStr(QString::fromLatin1(name)); };

    // The decipher error is held rather than thrown at once, so the folder, print and PDF settings
    // below are still made.
    std::exception_ptr cipherFailure;
    if (report::MailExport* mail = frxMailExport) {
        mail->fromAddress = text("UserEMailAdress");
        // The space is added even when a name part is empty.
        mail->fromName = text("UserFName") + QLatin1Char(' ') + text("UserLName");
        mail->fromCompany = text("UserCompanyName");
        mail->login = text("UserEMailLogin");
        mail->smtpServer = text("UserEMailServerSMTP");
        mail->smtpPort = main.GetInt(QStringLiteral("UserEMailPortSMTP"));
        // Deciphered only here, into the filter's memory.
        mail->password.clear();
        try {
            mail->password = DecryptEmailPassword(text("UserEMailPassword"));
        } catch (...) {
            cipherFailure = std::current_exception();
        }
    }

    // exportNotPrintable is true when the user has no print right.
    const bool notPrintable = !main.GetBool(QStringLiteral("UserCanPrint"));
    const QString folder = main.GetUserFolder(false, true);
    // The PDF author is the sender's full name, and is empty when there is no mail filter.
    const QString senderName = frxMailExport ? frxMailExport->fromName : QString();
    if (report::PdfExport* pdf = frxPDFExport) {
        pdf->defaultPath = folder;
        pdf->exportNotPrintable = notPrintable;
        pdf->author = senderName;
        pdf->creator = main.AplName();
        pdf->producer = main.AplName();
        pdf->outline = true;
    }
    // The other filters take the PDF's default path, which equals the user folder set above;
    // without a PDF filter they take the folder directly.
    const QString sharedFolder = frxPDFExport ? frxPDFExport->defaultPath : folder;
    for (report::ExportFilter* filter : FileFilters()) {
        // The PDF filter is skipped because its path and print flag are set above.
        if (!filter || filter == frxPDFExport) continue;
        filter->defaultPath = sharedFolder;
        filter->exportNotPrintable = notPrintable;
    }
    if (frxXMLExport) frxXMLExport->creator = main.AplName();
    // The held error is rethrown last, after every filter is configured.
    if (cipherFailure) std::rethrow_exception(cipherFailure);
}

void TOrbAplMainFrSetVariable::ClearMailText() {
    if (OrbMain && frxMailExport) frxMailExport->messageText.clear();
}

void TOrbAplMainFrSetVariable::SetReportTitle(const QString& title, const QString& subject) {
    if (!OrbMain) return;
    // Any message text from the previous report is dropped before the new title is set.
    ClearMailText();
    // An empty subject falls back to the title, for both the mail subject and the PDF subject.
    const QString topic = subject.isEmpty() ? title : subject;
    if (frxMailExport) {
        frxMailExport->subject = topic;
        frxMailExport->exportTitle = title;
    }
    if (frxPDFExport) {
        frxPDFExport->exportTitle = title;
        frxPDFExport->subject = topic;
        frxPDFExport->title = title;
    }
    for (report::ExportFilter* filter : FileFilters())
        if (filter && filter != frxPDFExport) filter->exportTitle = title;
    if (frxHTML5DivExport) frxHTML5DivExport->pageTitle = title;
}

void TOrbAplMainFrSetVariable::SetExportFileNames(const QString& base, bool addDateTime) {
    SetExportFileNames(base, addDateTime, QDateTime::currentDateTime());
}

namespace {

// The text without its separators: what is left of a date or time written
// in the locale's format once every non-alphanumeric character is gone.
QString WithoutSeparators(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c.isLetterOrNumber()) out += c;
    return out;
}

}  // namespace

void TOrbAplMainFrSetVariable::SetExportFileNames(const QString& base, bool addDateTime, const QDateTime& now) {
    if (!OrbMain) return;
    QString name = base;
    if (addDateTime) {
        // The default locale's short date and long time are appended with their separators
        // removed. Example: base "Stock" with a time shown as 14:07:09 gives "Stock_", then the
        // date's letters and digits, then "_140709" and the extension.
        const QLocale locale;
        name += QLatin1Char('_') + WithoutSeparators(locale.toString(now.date(), QLocale::ShortFormat)) +
                QLatin1Char('_') + WithoutSeparators(locale.toString(now.time(), LongTimeFormat(locale)));
    }
    const struct {
        report::ExportFilter* filter;
        const char* extension;
    } names[] = {{frxPDFExport, ".pdf"},   {frxXLSXExport, ".xlsx"},     {frxXLSExport, ".xls"},
                 {frxPPTXExport, ".pptx"}, {frxDOCXExport, ".docx"},     {frxXMLExport, ".xml"},
                 {frxHTMLExport, ".html"}, {frxHTML5DivExport, ".html"}, {frxJPEGExport, ".jpg"},
                 {frxTIFFExport, ".tiff"}};
    // HTML and HTML5 both take .html, so the two exports get the same file name.
    for (const auto& n : names)
        if (n.filter) n.filter->fileName = name + QString::fromLatin1(n.extension);
}

}  // namespace vantora
