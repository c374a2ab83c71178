/*
 * Writes the report as HTML 5. First every page's body is built, and on the way StyleSheet gathers
 * one numbered class per distinct text look and PictureSet collects the pictures. Only then are
 * the documents assembled, each with the full style sheet either inline or as a separate file, and
 * optionally with a navigation bar. All output files, including the CSS and picture files when
 * they are not embedded, go through one OutputFiles commit.
 */
#include "report/export/Html5Export.h"

#include "report/export/ExportFiles.h"
#include "report/export/Markup.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace vantora::report {

using namespace markup;

namespace {

// Markup with or without indentation; an element's text never gets blanks added.
class Writer {
public:
    explicit Writer(bool formatted) : formatted_(formatted) {}
    void Line(int depth, const QString& text) {
        // Two blanks per level. Unformatted output has neither indentation nor line breaks, so its
        // lines are simply joined.
        if (formatted_) text_ += QString(depth * 2, QLatin1Char(' '));
        text_ += text;
        if (formatted_) text_ += QLatin1Char('\n');
    }
    const QString& Text() const { return text_; }

private:
    bool formatted_;
    QString text_;
};

// One class per distinct look, numbered in order of first use.
class StyleSheet {
public:
    // The CSS text itself is the key, so objects share a class only when their CSS strings match
    // exactly; the first look gets s1, the next new one s2.
    QString ClassFor(const QString& css) {
        auto found = classes_.constFind(css);
        if (found != classes_.constEnd()) return found.value();
        const QString name = QStringLiteral("s%1").arg(order_.size() + 1);
        classes_.insert(css, name);
        order_.append(css);
        return name;
    }
    QStringList Rules() const {
        QStringList rules;
        // Rules come out in first-use order, so entry i carries class s(i+1), the name ClassFor
        // gave it.
        for (qsizetype i = 0; i < order_.size(); ++i)
            rules << QStringLiteral(".s%1{%2}").arg(i + 1).arg(order_[i]);
        return rules;
    }

private:
    QHash<QString, QString> classes_;
    QStringList order_;
};

QString FileUrl(const QString& fileName) {
    // toPercentEncoding also encodes '/', so it is applied to single names and slashes are added
    // outside it; a space becomes %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

}  // namespace

bool Html5Export::Export(const PreparedReport& report, const QString& path) {
    ClearError();
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("html") : info.suffix();
    const int pageCount = int(report.pages.size());
    // Page 1 keeps the given file name, and page n becomes "<base>.<n>.<suffix>": for
    // "report.html", index 2 gives "report.3.html".
    const auto pageFile = [&](int index) {
        return index == 0 ? info.fileName() : QStringLiteral("%1.%2.%3").arg(base, QString::number(index + 1), suffix);
    };
    const QString picturesFolder = PicturesFolder(path);
    const QString picturesFolderName = QFileInfo(picturesFolder).fileName();
    const QString cssName = base + QStringLiteral(".css");
    // pageTitle is used first, then exportTitle, then the report's name.
    const QString title = pageTitle.isEmpty() ? (exportTitle.isEmpty() ? report.name : exportTitle) : pageTitle;

    StyleSheet styles;
    PictureSet pictures(picturesAsPng, unifiedPictures);
    QStringList pictureRules;  // embedded unified pictures: a class each
    QHash<int, QString> pictureClass;

    // The body of each page, with the classes it uses collected on the way.
    std::vector<QString> pageBodies;
    // Bodies come before the head because the style classes and picture rules are only complete
    // once every page has been walked.
    for (int p = 0; p < pageCount; ++p) {
        const PreparedPage& page = report.pages[size_t(p)];
        Writer out(formatted);
        QString pageAttributes = QStringLiteral("class=\"page\"");
        // The navigation links point at these ids, so the ids are also written whenever navigation
        // is on.
        if (exportAnchors || navigation) pageAttributes += QStringLiteral(" id=\"page%1\"").arg(p + 1);
        out.Line(1, QStringLiteral("<div %1 style=\"width:%2px;height:%3px\">")
                        .arg(pageAttributes, Number(page.size.width()), Number(page.size.height())));
        for (const PreparedObject& object : page.objects) {
            if (!Exported(object, exportNotPrintable)) continue;
            switch (object.kind) {
            case PreparedObject::Kind::Text:
                out.Line(2, QStringLiteral("<div class=\"t %1\" style=\"%2\"><span>%3</span></div>")
                                .arg(styles.ClassFor(TextCss(object)), PlaceCss(object.rect),
                                     TextContent(object, true)));
                break;
            case PreparedObject::Kind::Line:
            case PreparedObject::Kind::Shape:
                out.Line(2, ShapeSvg(object, PlaceCss(ShapeBox(object))));
                break;
            case PreparedObject::Kind::Picture: {
                const int index = pictures.Add(object.picture);
                if (index < 0) break;
                const QString alt = Escape(object.name);
                // Each distinct picture becomes one class holding its data URI, and each box only
                // sizes and places it. With keepAspect the picture fits whole (contain); otherwise
                // it is stretched to the box.
                if (embedPictures && unifiedPictures) {
                    // The picture's data once in the style sheet, however often it shows.
                    if (!pictureClass.contains(index)) {
                        const QString name = QStringLiteral("i%1").arg(index + 1);
                        pictureClass.insert(index, name);
                        pictureRules << QStringLiteral(".%1{background-image:url(%2)}").arg(name, pictures.DataUri(index));
                    }
                    const QString size = object.keepAspect ? QStringLiteral("contain") : QStringLiteral("100% 100%");
                    const QString position = object.center ? QStringLiteral("center") : QStringLiteral("left top");
                    out.Line(2, QStringLiteral("<div class=\"pic %1\" role=\"img\" aria-label=\"%2\" "
                                               "style=\"%3;background-size:%4;background-position:%5\"></div>")
                                    .arg(pictureClass.value(index), alt, PlaceCss(object.rect), size, position));
                } else {
                    // Without unification, or when pictures go to files, each img refers to its
                    // source directly, and file links are relative to the HTML file.
                    const QString source = embedPictures ? pictures.DataUri(index)
                                                         : FileUrl(picturesFolderName) + QLatin1Char('/') +
                                                               pictures.FileName(index);
                    out.Line(2, QStringLiteral("<img src=\"%1\" alt=\"%2\" style=\"%3;%4\">")
                                    .arg(source, alt, PlaceCss(object.rect), PictureFitCss(object)));
                }
                break;
            }
            }
        }
        out.Line(1, QStringLiteral("</div>"));
        pageBodies.push_back(out.Text());
    }

    QStringList css;
    css << QStringLiteral("body{margin:0;padding:8px;background:#808080}");
    css << QStringLiteral(".page{position:relative;overflow:hidden;margin:0 auto 8px auto;background:#ffffff}");
    css << QStringLiteral(".t{") + TextBoxBaseCss() + QLatin1Char('}');
    css << QStringLiteral(".pic{position:absolute;background-repeat:no-repeat}");
    css << QStringLiteral(".page img{position:absolute}");
    css << QStringLiteral("nav{text-align:center;margin:0 0 8px 0;font-family:sans-serif}");
    css << QStringLiteral("nav a{color:#ffffff;margin:0 4px}");
    // Text and picture classes follow the base rules. With a file per page, every file carries the
    // whole list, including the rules for other pages' pictures.
    css << styles.Rules() << pictureRules;
    const QString separator = formatted ? QStringLiteral("\n") : QString();

    const auto navigationBar = [&](int current) {
        QStringList links;
        for (int p = 0; p < pageCount; ++p) {
            // In one file a link only jumps to the anchor; with a file per page it also names that
            // page's file.
            const QString target = singlePage ? QStringLiteral("#page%1").arg(p + 1)
                                              : FileUrl(pageFile(p)) + QStringLiteral("#page%1").arg(p + 1);
            // The current page is shown bold without a link. The single file passes -1, so every
            // page there is a link.
            if (p == current)
                links << QStringLiteral("<b>%1</b>").arg(p + 1);
            else
                links << QStringLiteral("<a href=\"%1\">%2</a>").arg(target, QString::number(p + 1));
        }
        return QStringLiteral("<nav>") + links.join(QLatin1Char(' ')) + QStringLiteral("</nav>");
    };
    // Builds a whole file from a range of page bodies. With no pages, document(0, -1) has an empty
    // body.
    const auto document = [&](int firstPage, int lastPage) {
        Writer out(formatted);
        out.Line(0, QStringLiteral("<!DOCTYPE html>"));
        out.Line(0, QStringLiteral("<html>"));
        out.Line(0, QStringLiteral("<head>"));
        out.Line(1, QStringLiteral("<meta charset=\"utf-8\">"));
        out.Line(1, QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
        out.Line(1, QStringLiteral("<title>%1</title>").arg(Escape(title)));
        if (embeddedCss)
            out.Line(1, QStringLiteral("<style>") + separator + css.join(separator) + separator +
                            QStringLiteral("</style>"));
        else
            out.Line(1, QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(FileUrl(cssName)));
        out.Line(0, QStringLiteral("</head>"));
        out.Line(0, QStringLiteral("<body>"));
        QString text = out.Text();
        for (int p = firstPage; p <= lastPage; ++p) {
            // The single file gets one bar above its first page; with a file per page, each file
            // gets its own bar.
            if (navigation && (!singlePage || p == firstPage)) {
                Writer nav(formatted);
                nav.Line(1, navigationBar(singlePage ? -1 : p));
                text += nav.Text();
            }
            text += pageBodies[size_t(p)];
        }
        Writer end(formatted);
        end.Line(0, QStringLiteral("</body>"));
        end.Line(0, QStringLiteral("</html>"));
        return text + end.Text();
    };

    OutputFiles files;
    // A report of one page goes to the given path even when singlePage is off.
    if (singlePage || pageCount <= 1) {
        files.Add(path, document(0, pageCount - 1).toUtf8());
    } else {
        for (int p = 0; p < pageCount; ++p) files.Add(folder + QLatin1Char('/') + pageFile(p), document(p, p).toUtf8());
    }
    // The CSS file and the picture files are added only when they are not embedded, and are
    // written in the same Commit as the pages.
    if (!embeddedCss) files.Add(folder + QLatin1Char('/') + cssName, (css.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!embedPictures) {
        for (int i = 0; i < pictures.Count(); ++i)
            files.Add(picturesFolder + QLatin1Char('/') + pictures.FileName(i), pictures.Bytes(i));
    }
    QString error;
    if (!files.Commit(&error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
