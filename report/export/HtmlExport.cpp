/*
 * Writes the report as one fixed-layout HTML file. Document() builds the whole text with inline
 * styles and fills the PictureSet it is given. Export() then adds the picture files under
 * PicturesFolder and the HTML itself to one OutputFiles commit.
 */
#include "report/export/HtmlExport.h"

#include "report/export/ExportFiles.h"
#include "report/export/Markup.h"

#include <QFileInfo>
#include <QUrl>

namespace vantora::report {

using namespace markup;

namespace {

QString DocumentTitle(const ExportFilter& filter, const PreparedReport& report) {
    return filter.exportTitle.isEmpty() ? report.name : filter.exportTitle;
}

}  // namespace

QString HtmlExport::Document(const PreparedReport& report, const QString& picturesFolderName,
                             PictureSet& pictures) const {
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    html += QStringLiteral("<title>%1</title>\n").arg(Escape(DocumentTitle(*this, report)));
    html += QStringLiteral("<style>\n");
    html += background ? QStringLiteral("body{margin:0;padding:8px;background:#808080}\n")
                       : QStringLiteral("body{margin:0;padding:0}\n");
    QString page = QStringLiteral(".page{position:relative;overflow:hidden;margin:");
    page += centered ? QStringLiteral("0 auto 8px auto") : QStringLiteral("0 0 8px 0");
    if (background) page += QStringLiteral(";background:#ffffff;box-shadow:2px 2px 4px #404040");
    html += page + QStringLiteral("}\n");
    html += QStringLiteral(".page img{position:absolute}\n");
    html += QStringLiteral("</style>\n");
    if (printScript)
        html += QStringLiteral("<script>window.addEventListener('load',function(){window.print();});</script>\n");
    html += QStringLiteral("</head>\n<body>\n");

    const QString folderUrl = QString::fromLatin1(QUrl::toPercentEncoding(picturesFolderName));
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& pg = report.pages[p];
        // A width of zero or less counts as 1, so the shares below never divide by zero.
        const double pageWidth = pg.size.width() > 0 ? pg.size.width() : 1;
        // Off fixed width, horizontal places are shares of the page's width.
        const auto place = [&](const QRectF& r) {
            if (fixedWidth) return PlaceCss(r);
            return QStringLiteral("left:%1%;top:%2px;width:%3%;height:%4px")
                .arg(Number(r.left() * 100 / pageWidth), Number(r.top()), Number(r.width() * 100 / pageWidth),
                     Number(r.height()));
        };
        const QString pageSize =
            fixedWidth ? QStringLiteral("width:%1px;height:%2px").arg(Number(pg.size.width()), Number(pg.size.height()))
                       : QStringLiteral("width:100%;height:%1px").arg(Number(pg.size.height()));
        html += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"%2\">\n").arg(p + 1).arg(pageSize);
        for (const PreparedObject& object : pg.objects) {
            if (!Exported(object, exportNotPrintable)) continue;
            switch (object.kind) {
            case PreparedObject::Kind::Text:
                // Each text box carries its whole look inline: the base box CSS, then its place,
                // then its text style.
                html += QStringLiteral("<div style=\"%1;%2;%3\"><span>%4</span></div>\n")
                            .arg(TextBoxBaseCss(), place(object.rect), TextCss(object),
                                 TextContent(object, emptyLines));
                break;
            case PreparedObject::Kind::Line:
            case PreparedObject::Kind::Shape:
                html += ShapeSvg(object, place(ShapeBox(object))) + QLatin1Char('\n');
                break;
            case PreparedObject::Kind::Picture: {
                const int index = pictures.Add(object.picture);
                if (index < 0) break;
                // Pictures are always files here. The folder name is percent-encoded and joined
                // with '/' outside the encoding.
                html += QStringLiteral("<img src=\"%1/%2\" alt=\"%3\" style=\"%4;%5\">\n")
                            .arg(folderUrl, pictures.FileName(index), Escape(object.name), place(object.rect),
                                 PictureFitCss(object));
                break;
            }
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

bool HtmlExport::Export(const PreparedReport& report, const QString& path) {
    ClearError();
    const QString folder = PicturesFolder(path);
    PictureSet pictures(picturesAsPng);
    // Document fills pictures as it goes, so the picture files can only be added after it returns;
    // the pictures folder is only made when there are pictures.
    const QString html = Document(report, QFileInfo(folder).fileName(), pictures);
    OutputFiles files;
    for (int i = 0; i < pictures.Count(); ++i)
        files.Add(folder + QLatin1Char('/') + pictures.FileName(i), pictures.Bytes(i));
    files.Add(path, html.toUtf8());
    QString error;
    if (!files.Commit(&error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
