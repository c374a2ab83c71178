/*
 * Paints each prepared page into an in-memory PDF through Qt's writer, giving every page its own
 * layout, then hands the bytes to the incremental-update step, which adds the Info dictionary,
 * bookmarks and viewer preferences. ExportToBytes does all the work and leaves *bytes untouched on
 * any failure. Export only writes the finished bytes to a file. The XMP packet and the Info
 * dictionary are both built from the same DocumentInfo, so their title, author and date agree.
 */
#include "report/export/PdfExport.h"

#include "report/PagePainter.h"
#include "report/export/Markup.h"
#include "report/export/PdfUpdate.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace vantora::report {

namespace {

// Converts the page size from report units to millimetres. The paper is always described portrait,
// shorter side first, and the turn goes into the orientation instead: a 297 × 210 mm page becomes
// 210 × 297 mm landscape, while a square page stays portrait. Margins are zero, so painting starts
// at the paper's corner.
QPageLayout LayoutOf(const PreparedPage& page) {
    const double width = page.size.width() / UnitsPerMm;
    const double height = page.size.height() / UnitsPerMm;
    const bool landscape = width > height;
    const QPageSize size(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// XMP metadata saying what the Info dictionary says (PDF/A wants both to agree).
QByteArray Xmp(const pdf::DocumentInfo& info, bool pdfA) {
    using markup::Escape;
    QString x;
    x += QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    x += QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n");
    x += QStringLiteral("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
    x += QStringLiteral("<dc:format>application/pdf</dc:format>\n");
    // Empty fields are left out of the packet rather than written as empty elements, the same rule
    // AppendUpdate follows for the Info dictionary.
    if (!info.title.isEmpty())
        x += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
                 .arg(Escape(info.title));
    if (!info.subject.isEmpty())
        x += QStringLiteral(
                 "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
                 .arg(Escape(info.subject));
    if (!info.author.isEmpty())
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(Escape(info.author));
    x += QStringLiteral("</rdf:Description>\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
    if (!info.creator.isEmpty()) x += QStringLiteral("<xmp:CreatorTool>%1</xmp:CreatorTool>\n").arg(Escape(info.creator));
    // The same moment as the Info dictionary's date, with its offset.
    const QDateTime created = info.created.toOffsetFromUtc(info.created.offsetFromUtc());
    x += QStringLiteral("<xmp:CreateDate>%1</xmp:CreateDate>\n").arg(created.toString(Qt::ISODate));
    x += QStringLiteral("</rdf:Description>\n");
    if (!info.producer.isEmpty())
        x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">"
                            "<pdf:Producer>%1</pdf:Producer></rdf:Description>\n")
                 .arg(Escape(info.producer));
    // Written only for PDF/A, matching the PDF/A-1b version that ExportToBytes sets on the writer.
    if (pdfA)
        x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
                            "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
                            "</rdf:Description>\n");
    x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

}  // namespace

bool PdfExport::ExportToBytes(const PreparedReport& report, QByteArray* bytes) {
    ClearError();
    if (report.pages.empty()) return Fail(QStringLiteral("The report has no pages to export"));

    pdf::Update update;
    pdf::DocumentInfo& info = update.info;
    // Falls back from the filter's own title to the export title and then to the report's name;
    // the first non-empty one wins.
    info.title = !title.isEmpty() ? title : !exportTitle.isEmpty() ? exportTitle : report.name;
    info.subject = subject;
    info.author = author;
    info.creator = creator;
    info.producer = producer;
    // Whole seconds: the Info dictionary and the metadata must say the same time.
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds, so 10:15:07.482 becomes 10:15:07.000.
    info.created = now.addMSecs(-now.time().msec());
    if (outline) update.outline = report.outline;
    QByteArrayList preferences;
    // Each entry is written only when it departs from the viewer's default. A hidden toolbar with
    // fit-window on gives "/HideToolbar true /FitWindow true". All defaults give an empty string,
    // and AppendUpdate then writes no /ViewerPreferences.
    if (!showToolbar) preferences << "/HideToolbar true";
    if (!showMenubar) preferences << "/HideMenubar true";
    if (!showWindowUI) preferences << "/HideWindowUI true";
    if (fitWindow) preferences << "/FitWindow true";
    if (centerWindow) preferences << "/CenterWindow true";
    if (!printScaling) preferences << "/PrintScaling /None";
    update.viewerPreferences = preferences.join(' ');

    // The inner block ends the writer's and buffer's lifetimes before out is read and extended by
    // AppendUpdate, so nothing is still writing into it.
    QByteArray out;
    {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        if (pdfA) writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setDocumentXmpMetadata(Xmp(info, pdfA));
        // The first page's layout must be set before the painter begins; later pages set theirs
        // just before newPage.
        writer.setPageLayout(LayoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer)) return Fail(QStringLiteral("Cannot start the PDF document"));
        PaintOptions options;
        options.nonPrintable = exportNotPrintable;
        options.background = background;
        // The painter's coordinates are multiplied by Resolution / 96, which is 12.5 here.
        const double scale = Resolution / 96.0;
        for (size_t i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                // The next page's size and orientation take effect at newPage().
                writer.setPageLayout(LayoutOf(report.pages[i]));
                writer.newPage();
            }
            if (htmlTags) {
                PaintPage(painter, report.pages[i], scale, options);
            } else {
                // With tags off, a copy of the page has its objects' html flag cleared, so the
                // painter draws the markup as written text. The report itself is left unchanged.
                PreparedPage page = report.pages[i];
                for (PreparedObject& object : page.objects) object.html = false;
                PaintPage(painter, page, scale, options);
            }
        }
        if (!painter.end()) return Fail(QStringLiteral("Cannot finish the PDF document"));
    }
    QString error;
    // The update is appended only after painting has ended. On failure out is discarded and *bytes
    // stays as it was.
    if (!pdf::AppendUpdate(out, update, &error)) return Fail(error);
    *bytes = std::move(out);
    return true;
}

bool PdfExport::Export(const PreparedReport& report, const QString& path) {
    QByteArray bytes;
    // The file is touched only once the whole document exists in memory, so a failed export writes
    // nothing at path.
    if (!ExportToBytes(report, &bytes)) return false;
    QString error;
    if (!WriteFileAtomically(path, bytes, &error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
