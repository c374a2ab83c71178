/*
 * Fixes the application's settings on each report export filter once, in the constructor, and
 * hands out the filters as lists: the file exports in a fixed order, and the same list with the
 * mail export appended.
 */
#include "reports/ReportExports.h"

namespace vantora {

ReportExports::ReportExports() {
    // All() includes the mail export, so these four common settings reach every filter, mail
    // included, before the format-specific settings below.
    for (report::ExportFilter* filter : All()) {
        filter->useFileCache = true;
        filter->showProgress = true;
        filter->overwritePrompt = false;
        filter->dataOnly = false;
    }
    pdf.quality = 95;
    pdf.printOptimized = false;
    pdf.background = false;
    pdf.htmlTags = true;
    pdf.transparency = false;
    pdf.pdfA = false;
    html.fixedWidth = true;
    html.background = false;
    html.centered = false;
    html.emptyLines = true;
    html.printScript = false;
    html.picturesAsPng = true;
    html5.singlePage = true;
    html5.formatted = false;
    html5.picturesAsPng = true;
    html5.unifiedPictures = true;
    html5.embedPictures = true;
    html5.navigation = false;
    html5.exportAnchors = true;
    html5.embeddedCss = true;
    xlsx.chunkSize = 0;
    xlsx.picturesAsPng = true;
    pptx.picturesAsPng = true;
    docx.picturesAsPng = true;
    docx.openAfterExport = false;
    mail.showDialog = true;
    mail.smtpPort = 25;
    mail.timeoutSeconds = 60;
    mail.readConfirmation = false;
    // The mail carries the report as a PDF file.
    mail.attachment = &pdf;
}

QList<report::ExportFilter*> ReportExports::Files() {
    // Each call builds a new list of pointers into this object's members. The pointers stay valid
    // only while this ReportExports lives, which is why copying is deleted in the header.
    return {&pdf, &xlsx, &xls, &docx, &pptx, &html, &html5, &xml, &jpeg, &tiff};
}

QList<report::ExportFilter*> ReportExports::All() {
    QList<report::ExportFilter*> all = Files();
    all << &mail;
    return all;
}

}  // namespace vantora
