/*
 * Turns a prepared report into a Word .docx package. Export sets up an ooxml Package and hands it
 * to DocumentWriter, which builds word/document.xml one report page at a time. Each page becomes a
 * fixed-layout table taken from that page's CellGrid, followed by a tiny paragraph that ends the
 * page's section and carries the page's pictures, lines and shapes as page-anchored drawings.
 * Pictures are stored into the package as media while the document is written, and their
 * relationships are collected in the writer's public list, which Export must seed before Write and
 * save only after it. Styles and Settings produce fixed parts that do not depend on the report.
 */
#include "report/export/DocxExport.h"

#include "report/export/CellGrid.h"
#include "report/export/OoxmlPackage.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace vantora::report {

namespace {

using namespace ooxml;

// Namespace URIs bound to prefixes on the document root. TypeBase is the shared start of the
// content types, so TypeBase plus "styles+xml" names the styles part.
const char* const NsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const NsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const NsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char* const NsWps = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
const char* const NsMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const char* const TypeBase = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Twentieths of a point: 1440 per inch, the report's 96 units per inch.
int Twips(double units) { return int(std::lround(units * 15)); }
// Word's largest page side (22 inches).
constexpr int MaxPageTwips = 31680;

// Thin wrappers that let element and attribute names be passed as C strings through L.
void Attribute(QXmlStreamWriter& xml, const char* name, const QString& value) {
    xml.writeAttribute(L(name), value);
}
// A self-closing element with at most one attribute; a null attribute name writes the element
// bare.
void Empty(QXmlStreamWriter& xml, const char* name, const char* attribute = nullptr, const QString& value = {}) {
    xml.writeEmptyElement(L(name));
    if (attribute) xml.writeAttribute(L(attribute), value);
}
// A width element measured in twips ("dxa"); a negative width is written as 0.
void Width(QXmlStreamWriter& xml, const char* name, int twips) {
    xml.writeEmptyElement(L(name));
    xml.writeAttribute(L("w:w"), QString::number(std::max(0, twips)));
    xml.writeAttribute(L("w:type"), L("dxa"));
}

// Solid, and any style not listed here, falls through to a single line.
QString BorderValue(LineStyle style) {
    switch (style) {
    case LineStyle::Dash: return L("dashed");
    case LineStyle::Dot: return L("dotted");
    case LineStyle::DashDot: return L("dotDash");
    case LineStyle::DashDotDot: return L("dotDotDash");
    case LineStyle::Double: return L("double");
    case LineStyle::Solid: break;
    }
    return L("single");
}

// Writes the XML of document.xml into bytes_. xml_ is bound to bytes_ in the constructor, so
// bytes_ must stay declared before xml_. Output only accumulates, so each writer serves one Write.
class DocumentWriter {
public:
    DocumentWriter(Package& package, const DocxExport& filter) : package_(package), filter_(filter), xml_(&bytes_) {}

    // Returns the whole document part; pictures met along the way are already added to the package
    // and listed in relationships by the time it returns.
    QByteArray Write(const PreparedReport& report) {
        xml_.writeStartDocument(L("1.0"), true);
        xml_.writeStartElement(L("w:document"));
        // NsR and NsA come from the ooxml helpers; all seven prefixes are declared once here so
        // every later element can use them.
        const std::pair<const char*, const char*> namespaces[] = {
            {"xmlns:w", NsW}, {"xmlns:r", NsR},     {"xmlns:wp", NsWp}, {"xmlns:a", NsA},
            {"xmlns:pic", NsPic}, {"xmlns:wps", NsWps}, {"xmlns:mc", NsMc},
        };
        for (const auto& [name, uri] : namespaces) xml_.writeAttribute(L(name), L(uri));
        xml_.writeStartElement(L("w:body"));
        // Each page gets a grid of its own, and Page learns whether it is the last, because the
        // final section's properties go at body level instead of inside a paragraph.
        CellGridOptions options;
        options.includeNotPrintable = filter_.exportNotPrintable;
        const int pages = int(report.pages.size());
        for (int p = 0; p < pages; ++p) {
            const PreparedPage& page = report.pages[size_t(p)];
            const CellGrid grid = CellGrid::Build(report, p, 1, options);
            Page(page, grid, p + 1 == pages);
        }
        // A body needs at least one paragraph and a final sectPr, so an empty report becomes one
        // blank A4 page (210 by 297 mm in report units).
        if (pages == 0) {
            Empty(xml_, "w:p");
            SectionProperties(QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm), false, 0, 0, 0);
        }
        xml_.writeEndElement();  // body
        xml_.writeEndDocument();
        return bytes_;
    }

    std::vector<Relationship> relationships;

private:
    void Page(const PreparedPage& page, const CellGrid& grid, bool last) {
        // For example, an A4 width of about 793.7 units times 15 rounds to 11906 twips; larger
        // pages are capped at Word's limit.
        const int pageWidth = std::min(Twips(page.size.width()), MaxPageTwips);
        const int pageHeight = std::min(Twips(page.size.height()), MaxPageTwips);
        std::vector<int> columns, rows;
        // Every column and row gets at least 1 twip, so none is written with a zero size.
        for (double w : grid.columnWidths) columns.push_back(std::max(1, Twips(w)));
        for (double h : grid.rowHeights) rows.push_back(std::max(1, Twips(h)));
        int tableWidth = 0;
        for (int w : columns) tableWidth += w;
        // The grid's offset becomes the left and top margins, clamped to the page. The right
        // margin takes what the table leaves over, or 0 when the table is wider than the page.
        const int left = std::clamp(Twips(grid.left), 0, pageWidth);
        const int top = std::clamp(grid.pageTop.empty() ? 0 : Twips(grid.pageTop[0]), 0, pageHeight);
        const int right = std::max(0, pageWidth - left - tableWidth);

        // The table and the small paragraph after it stay on their page: the
        // last row gives up what would push them over the bottom edge.
        int tableHeight = 0;
        for (int h : rows) tableHeight += h;
        // 40 twips are kept for the closing paragraph. For example, a 16838-twip page with top 567
        // and rows summing to 16300 gives an excess of 16300 + 40 - 16271 = 69, so the last row
        // shrinks by 69 twips, but never below 1.
        const int excess = tableHeight + 40 - (pageHeight - top);
        if (excess > 0 && !rows.empty()) rows.back() = std::max(1, rows.back() - excess);

        // A page without cells gets no table, only the closing paragraph with its drawings.
        if (!grid.cells.empty()) Table(grid, columns, rows);

        // The paragraph that ends the page's section and holds its drawings.
        xml_.writeStartElement(L("w:p"));
        // An exact 20-twip line and a 1-point mark keep the paragraph close to the 40 twips
        // reserved above.
        xml_.writeStartElement(L("w:pPr"));
        xml_.writeEmptyElement(L("w:spacing"));
        Attribute(xml_, "w:before", L("0"));
        Attribute(xml_, "w:after", L("0"));
        Attribute(xml_, "w:line", L("20"));
        Attribute(xml_, "w:lineRule", L("exact"));
        xml_.writeStartElement(L("w:rPr"));
        Empty(xml_, "w:sz", "w:val", L("2"));
        xml_.writeEndElement();
        if (!last) SectionProperties(page.size, page.landscape, left, top, right);
        xml_.writeEndElement();  // pPr
        // The drawings are runs of this paragraph, positioned on the page rather than in the text
        // flow.
        for (const GridDrawing& d : grid.drawings) Drawing(*d.object);
        xml_.writeEndElement();  // p
        if (last) SectionProperties(page.size, page.landscape, left, top, right);
    }

    // Each section starts a new page. The bottom, header and footer margins are 0 because Page
    // already fits the table's height to the page.
    void SectionProperties(const QSizeF& size, bool landscape, int left, int top, int right) {
        xml_.writeStartElement(L("w:sectPr"));
        Empty(xml_, "w:type", "w:val", L("nextPage"));
        xml_.writeEmptyElement(L("w:pgSz"));
        Attribute(xml_, "w:w", QString::number(std::min(Twips(size.width()), MaxPageTwips)));
        Attribute(xml_, "w:h", QString::number(std::min(Twips(size.height()), MaxPageTwips)));
        if (landscape) Attribute(xml_, "w:orient", L("landscape"));
        xml_.writeEmptyElement(L("w:pgMar"));
        Attribute(xml_, "w:top", QString::number(top));
        Attribute(xml_, "w:right", QString::number(right));
        Attribute(xml_, "w:bottom", L("0"));
        Attribute(xml_, "w:left", QString::number(left));
        Attribute(xml_, "w:header", L("0"));
        Attribute(xml_, "w:footer", L("0"));
        Attribute(xml_, "w:gutter", L("0"));
        xml_.writeEndElement();
    }

    // The cover map holds, for each row-major slot, the index into grid.cells of the cell covering
    // it, or a negative value for an empty slot.
    void Table(const CellGrid& grid, const std::vector<int>& columns, const std::vector<int>& rows) {
        const int columnCount = grid.ColumnCount();
        const std::vector<int> cover = grid.CoverMap();
        int tableWidth = 0;
        for (int w : columns) tableWidth += w;

        xml_.writeStartElement(L("w:tbl"));
        xml_.writeStartElement(L("w:tblPr"));
        Width(xml_, "w:tblW", tableWidth);
        Width(xml_, "w:tblInd", 0);
        // A fixed layout makes Word keep the gridCol widths instead of fitting columns to content.
        // The table's cell margins are zeroed here, and Cell sets real margins per cell.
        Empty(xml_, "w:tblLayout", "w:type", L("fixed"));
        xml_.writeStartElement(L("w:tblCellMar"));
        for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) Width(xml_, side, 0);
        xml_.writeEndElement();
        xml_.writeEndElement();  // tblPr
        xml_.writeStartElement(L("w:tblGrid"));
        for (int w : columns) Empty(xml_, "w:gridCol", "w:w", QString::number(w));
        xml_.writeEndElement();

        // Rows have an exact height and cannot split, so each row stays the height it has in the
        // report.
        for (int r = 0; r < grid.RowCount(); ++r) {
            xml_.writeStartElement(L("w:tr"));
            xml_.writeStartElement(L("w:trPr"));
            Empty(xml_, "w:cantSplit");
            xml_.writeEmptyElement(L("w:trHeight"));
            Attribute(xml_, "w:val", QString::number(rows[size_t(r)]));
            Attribute(xml_, "w:hRule", L("exact"));
            xml_.writeEndElement();
            // The column index jumps past a cell's span. For example, a cell at column 2 spanning
            // 3 columns sums widths 2 to 4 and moves c to 5. A cell covering several rows is met
            // again in each of them, and cell.row == r tells its first row from the rest.
            for (int c = 0; c < columnCount;) {
                const int owner = cover[size_t(r) * size_t(columnCount) + size_t(c)];
                if (owner < 0) {
                    EmptyCell(columns[size_t(c)]);
                    ++c;
                    continue;
                }
                const GridCell& cell = grid.cells[size_t(owner)];
                int width = 0;
                for (int k = cell.column; k < cell.column + cell.columnSpan; ++k) width += columns[size_t(k)];
                Cell(cell, width, cell.row == r);
                c = cell.column + cell.columnSpan;
            }
            xml_.writeEndElement();  // tr
        }
        xml_.writeEndElement();  // tbl
    }

    // A table cell must contain at least one paragraph, hence the empty w:p even for a blank slot.
    void EmptyCell(int width) {
        xml_.writeStartElement(L("w:tc"));
        xml_.writeStartElement(L("w:tcPr"));
        Width(xml_, "w:tcW", width);
        xml_.writeEndElement();
        Empty(xml_, "w:p");
        xml_.writeEndElement();
    }

    // A text's cell; in the rows under its first one, the continuation of a
    // vertical merge.
    void Cell(const GridCell& cell, int width, bool first) {
        const PreparedObject& o = *cell.object;
        xml_.writeStartElement(L("w:tc"));
        xml_.writeStartElement(L("w:tcPr"));
        Width(xml_, "w:tcW", width);
        // Horizontal spans use gridSpan. A vertical span starts with vMerge "restart" in its first
        // row and continues with a bare vMerge below it.
        if (cell.columnSpan > 1) Empty(xml_, "w:gridSpan", "w:val", QString::number(cell.columnSpan));
        if (cell.rowSpan > 1) {
            if (first) Empty(xml_, "w:vMerge", "w:val", L("restart"));
            else Empty(xml_, "w:vMerge");
        }
        // Only the sides set in the frame bitmask are written; the others stay without a border.
        if (o.frame.sides & FrameAll) {
            xml_.writeStartElement(L("w:tcBorders"));
            const std::pair<const char*, int> sides[] = {
                {"w:top", FrameTop}, {"w:left", FrameLeft}, {"w:bottom", FrameBottom}, {"w:right", FrameRight}};
            for (const auto& [name, side] : sides) {
                if (!(o.frame.sides & side)) continue;
                xml_.writeEmptyElement(L(name));
                // The size after this is in eighths of a point, and one report unit is 0.75 point,
                // which gives the factor 6. It is clamped to 2 to 96, so a width of 1 gives 6 and
                // a width of 0.2 rounds to 1, then rises to 2.
                Attribute(xml_, "w:val", BorderValue(o.frame.style));
                // Eighths of a point.
                Attribute(xml_, "w:sz", QString::number(std::clamp(int(std::lround(o.frame.width * 6)), 2, 96)));
                Attribute(xml_, "w:space", L("0"));
                Attribute(xml_, "w:color", HexColor(o.frame.color));
            }
            xml_.writeEndElement();
        }
        // Shading is written only for a valid colour that is not fully transparent.
        if (o.fill.isValid() && o.fill.alpha() > 0) {
            xml_.writeEmptyElement(L("w:shd"));
            Attribute(xml_, "w:val", L("clear"));
            Attribute(xml_, "w:color", L("auto"));
            Attribute(xml_, "w:fill", HexColor(o.fill));
        }
        if (!o.wordWrap) Empty(xml_, "w:noWrap");
        xml_.writeStartElement(L("w:tcMar"));
        // The text's gaps become the cell's own margins, overriding the table's zero defaults.
        Width(xml_, "w:top", Twips(o.gapY));
        Width(xml_, "w:left", Twips(o.gapX));
        Width(xml_, "w:bottom", Twips(o.gapY));
        Width(xml_, "w:right", Twips(o.gapX));
        xml_.writeEndElement();
        // The angle is folded into 0 to 359, so -90 becomes (-90 + 360) % 360 = 270. Only 90 and
        // 270 turn the text; any other angle leaves it horizontal.
        const int rotation = ((o.rotation % 360) + 360) % 360;
        if (rotation == 90) Empty(xml_, "w:textDirection", "w:val", L("btLr"));
        else if (rotation == 270) Empty(xml_, "w:textDirection", "w:val", L("tbRl"));
        // VCenter is tested before Bottom; with neither flag set the text sits at the top.
        const Qt::Alignment v = o.align & Qt::AlignVertical_Mask;
        Empty(xml_, "w:vAlign", "w:val",
              v & Qt::AlignVCenter ? L("center") : v & Qt::AlignBottom ? L("bottom") : L("top"));
        xml_.writeEndElement();  // tcPr

        // Continuation rows of a vertical merge get only an empty paragraph. The first row holds
        // the text, followed by the texts of any other objects recorded in alsoHere for the same
        // cell.
        if (!first) {
            Empty(xml_, "w:p");
        } else {
            Paragraphs(o);
            for (const PreparedObject* other : cell.alsoHere) Paragraphs(*other);
        }
        xml_.writeEndElement();  // tc
    }

    // A text's lines as paragraphs of its alignment.
    void Paragraphs(const PreparedObject& o) {
        // HCenter is tested first, then Right, then Justify; anything else, including no flag at
        // all, aligns left.
        const std::vector<std::vector<TextRun>> paragraphs = TextParagraphs(o);
        const Qt::Alignment h = o.align & Qt::AlignHorizontal_Mask;
        const QString align = h & Qt::AlignHCenter    ? L("center")
                              : h & Qt::AlignRight   ? L("right")
                              : h & Qt::AlignJustify ? L("both")
                                                     : L("left");
        for (const std::vector<TextRun>& paragraph : paragraphs) {
            xml_.writeStartElement(L("w:p"));
            xml_.writeStartElement(L("w:pPr"));
            xml_.writeEmptyElement(L("w:spacing"));
            Attribute(xml_, "w:before", L("0"));
            Attribute(xml_, "w:after", L("0"));
            Empty(xml_, "w:jc", "w:val", align);
            RunProperties(o.font, TextRun::Script::Normal);  // the paragraph mark's
            xml_.writeEndElement();
            for (const TextRun& run : paragraph) Run(run);
            xml_.writeEndElement();
        }
    }

    // One family fills all four script slots. The size is in half-points, clamped to 2 to 3276, so
    // 10.5 pt becomes 21.
    void RunProperties(const FontSpec& font, TextRun::Script script) {
        xml_.writeStartElement(L("w:rPr"));
        xml_.writeEmptyElement(L("w:rFonts"));
        const QString family = XmlSafe(font.family);
        for (const char* name : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"}) Attribute(xml_, name, family);
        if (font.bold) Empty(xml_, "w:b");
        if (font.italic) Empty(xml_, "w:i");
        if (font.strikeOut) Empty(xml_, "w:strike");
        Empty(xml_, "w:color", "w:val", HexColor(font.color));
        const QString halfPoints = QString::number(std::clamp(int(std::lround(font.pointSize * 2)), 2, 3276));
        Empty(xml_, "w:sz", "w:val", halfPoints);
        Empty(xml_, "w:szCs", "w:val", halfPoints);
        if (font.underline) Empty(xml_, "w:u", "w:val", L("single"));
        if (script == TextRun::Script::Super) Empty(xml_, "w:vertAlign", "w:val", L("superscript"));
        if (script == TextRun::Script::Sub) Empty(xml_, "w:vertAlign", "w:val", L("subscript"));
        xml_.writeEndElement();
    }

    void Run(const TextRun& run) {
        xml_.writeStartElement(L("w:r"));
        RunProperties(run.font, run.script);
        // Tabs become w:tab elements between the pieces, and empty pieces write no text. So
        // "a\t\tb" gives a, tab, tab, b. xml:space "preserve" keeps leading and trailing spaces.
        const QStringList pieces = run.text.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) Empty(xml_, "w:tab");
            if (pieces[i].isEmpty()) continue;
            xml_.writeStartElement(L("w:t"));
            Attribute(xml_, "xml:space", L("preserve"));
            xml_.writeCharacters(pieces[i]);
            xml_.writeEndElement();
        }
        xml_.writeEndElement();
    }

    // A picture, line or shape anchored to the page, behind the texts.
    void Drawing(const PreparedObject& o) {
        // Line objects and diagonal objects are drawn as lines; LineOf supplies their box and the
        // flips that give the line its direction. Pictures take the box from PictureRect, and any
        // other kind uses its normalized rect.
        const bool picture = o.kind == PreparedObject::Kind::Picture;
        const bool line = o.kind == PreparedObject::Kind::Line || IsDiagonal(o);
        LineGeometry geometry;
        if (line) geometry = LineOf(LineOfObject(o));
        else geometry.box = picture ? PictureRect(o) : o.rect.normalized();

        QString imageId;
        if (picture) {
            // media_ numbers the files image1, image2 and so on. The id is one past the list's
            // size, so with rId1 and rId2 seeded by Export the first picture gets rId3.
            const EncodedPicture encoded = EncodePicture(o.picture, filter_.picturesAsPng);
            const QString media = QStringLiteral("image%1.%2").arg(++media_).arg(encoded.extension);
            package_.AddDefault(encoded.extension, encoded.contentType);
            package_.Add(L("word/media/") + media, encoded.bytes);
            imageId = QStringLiteral("rId%1").arg(relationships.size() + 1);
            relationships.push_back({imageId, L(rel::Image), L("media/") + media});
        }

        xml_.writeStartElement(L("w:r"));
        // Shapes and lines are wrapped in an AlternateContent choice that requires the wps prefix
        // declared on the root; pictures are written without it.
        if (!picture) {
            xml_.writeStartElement(L("mc:AlternateContent"));
            xml_.writeStartElement(L("mc:Choice"));
            Attribute(xml_, "Requires", L("wps"));
        }
        xml_.writeStartElement(L("w:drawing"));
        xml_.writeStartElement(L("wp:anchor"));
        for (const char* name : {"distT", "distB", "distL", "distR"}) Attribute(xml_, name, L("0"));
        Attribute(xml_, "simplePos", L("0"));
        // The running count makes each later drawing stack above earlier ones, and behindDoc puts
        // all of them behind the table text. The same count also gives each drawing its docPr id.
        Attribute(xml_, "relativeHeight", QString::number(251658240 + ++drawingCount_));
        Attribute(xml_, "behindDoc", L("1"));
        Attribute(xml_, "locked", L("0"));
        Attribute(xml_, "layoutInCell", L("1"));
        Attribute(xml_, "allowOverlap", L("1"));
        xml_.writeEmptyElement(L("wp:simplePos"));
        Attribute(xml_, "x", L("0"));
        Attribute(xml_, "y", L("0"));
        // Both offsets are measured from the page's edge and converted by Emu.
        const std::pair<const char*, double> positions[] = {{"wp:positionH", geometry.box.left()},
                                                            {"wp:positionV", geometry.box.top()}};
        for (const auto& [name, at] : positions) {
            xml_.writeStartElement(L(name));
            Attribute(xml_, "relativeFrom", L("page"));
            xml_.writeTextElement(L("wp:posOffset"), QString::number(Emu(at)));
            xml_.writeEndElement();
        }
        // A negative width or height is written as a zero extent.
        const QString cx = QString::number(std::max<qint64>(0, Emu(geometry.box.width())));
        const QString cy = QString::number(std::max<qint64>(0, Emu(geometry.box.height())));
        xml_.writeEmptyElement(L("wp:extent"));
        Attribute(xml_, "cx", cx);
        Attribute(xml_, "cy", cy);
        xml_.writeEmptyElement(L("wp:effectExtent"));
        for (const char* name : {"l", "t", "r", "b"}) Attribute(xml_, name, L("0"));
        Empty(xml_, "wp:wrapNone");
        xml_.writeEmptyElement(L("wp:docPr"));
        Attribute(xml_, "id", QString::number(drawingCount_));
        // An unnamed object is called "Drawing" followed by its count.
        Attribute(xml_, "name", o.name.isEmpty() ? QStringLiteral("Drawing %1").arg(drawingCount_) : XmlSafe(o.name));
        Empty(xml_, "wp:cNvGraphicFramePr");
        xml_.writeStartElement(L("a:graphic"));
        xml_.writeStartElement(L("a:graphicData"));
        // The shape's own geometry starts at the origin, because the anchor already places the
        // drawing on the page.
        const QRectF local(QPointF(0, 0), geometry.box.size());
        if (picture) {
            Attribute(xml_, "uri", L(NsPic));
            xml_.writeStartElement(L("pic:pic"));
            xml_.writeStartElement(L("pic:nvPicPr"));
            xml_.writeEmptyElement(L("pic:cNvPr"));
            Attribute(xml_, "id", QString::number(drawingCount_));
            Attribute(xml_, "name", QStringLiteral("image%1").arg(media_));
            Empty(xml_, "pic:cNvPicPr");
            xml_.writeEndElement();
            xml_.writeStartElement(L("pic:blipFill"));
            Empty(xml_, "a:blip", "r:embed", imageId);
            xml_.writeStartElement(L("a:stretch"));
            Empty(xml_, "a:fillRect");
            xml_.writeEndElement();
            xml_.writeEndElement();
            xml_.writeStartElement(L("pic:spPr"));
            WriteTransform(xml_, local);
            WritePresetGeometry(xml_, L("rect"));
            // A picture gets an outline only when all four frame sides are set, whereas shapes and
            // lines below always get one.
            if ((o.frame.sides & FrameAll) == FrameAll) WriteOutline(xml_, o.frame.color, o.frame.width, o.frame.style);
            xml_.writeEndElement();
            xml_.writeEndElement();  // pic
        } else {
            Attribute(xml_, "uri", L(NsWps));
            xml_.writeStartElement(L("wps:wsp"));
            Empty(xml_, "wps:cNvSpPr");
            xml_.writeStartElement(L("wps:spPr"));
            WriteTransform(xml_, local, geometry.flipH, geometry.flipV);
            WritePresetGeometry(xml_, line ? L("line") : PresetOf(o.shape));
            // Lines get no fill; other shapes take the object's fill.
            if (line) xml_.writeEmptyElement(L("a:noFill"));
            else WriteFill(xml_, o.fill);
            WriteOutline(xml_, o.frame.color, o.frame.width, o.frame.style);
            xml_.writeEndElement();
            Empty(xml_, "wps:bodyPr");
            xml_.writeEndElement();  // wsp
        }
        xml_.writeEndElement();  // graphicData
        xml_.writeEndElement();  // graphic
        xml_.writeEndElement();  // anchor
        xml_.writeEndElement();  // drawing
        if (!picture) {
            xml_.writeEndElement();  // Choice
            xml_.writeEndElement();  // AlternateContent
        }
        xml_.writeEndElement();  // r
    }

    Package& package_;
    const DocxExport& filter_;
    QByteArray bytes_;
    QXmlStreamWriter xml_;
    int media_ = 0;
    int drawingCount_ = 0;
};

// A fixed styles part. It sets Arial at 10 pt (20 half-points) and pl-PL as document defaults,
// with no space after paragraphs and single line spacing (240, auto), plus a Normal paragraph
// style and a Normal Table style with zero cell margins.
QByteArray Styles() {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(L("1.0"), true);
    xml.writeStartElement(L("w:styles"));
    xml.writeAttribute(L("xmlns:w"), L(NsW));
    xml.writeStartElement(L("w:docDefaults"));
    xml.writeStartElement(L("w:rPrDefault"));
    xml.writeStartElement(L("w:rPr"));
    xml.writeEmptyElement(L("w:rFonts"));
    for (const char* name : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"}) xml.writeAttribute(L(name), L("Arial"));
    Empty(xml, "w:sz", "w:val", L("20"));
    Empty(xml, "w:szCs", "w:val", L("20"));
    Empty(xml, "w:lang", "w:val", L("pl-PL"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(L("w:pPrDefault"));
    xml.writeStartElement(L("w:pPr"));
    xml.writeEmptyElement(L("w:spacing"));
    xml.writeAttribute(L("w:after"), L("0"));
    xml.writeAttribute(L("w:line"), L("240"));
    xml.writeAttribute(L("w:lineRule"), L("auto"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();  // docDefaults

    xml.writeStartElement(L("w:style"));
    xml.writeAttribute(L("w:type"), L("paragraph"));
    xml.writeAttribute(L("w:default"), L("1"));
    xml.writeAttribute(L("w:styleId"), L("Normal"));
    Empty(xml, "w:name", "w:val", L("Normal"));
    xml.writeEndElement();
    xml.writeStartElement(L("w:style"));
    xml.writeAttribute(L("w:type"), L("table"));
    xml.writeAttribute(L("w:default"), L("1"));
    xml.writeAttribute(L("w:styleId"), L("TableNormal"));
    Empty(xml, "w:name", "w:val", L("Normal Table"));
    xml.writeStartElement(L("w:tblPr"));
    Width(xml, "w:tblInd", 0);
    xml.writeStartElement(L("w:tblCellMar"));
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) Width(xml, side, 0);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// A settings part that only sets the compatibility mode to 15.
QByteArray Settings() {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(L("1.0"), true);
    xml.writeStartElement(L("w:settings"));
    xml.writeAttribute(L("xmlns:w"), L(NsW));
    xml.writeStartElement(L("w:compat"));
    xml.writeEmptyElement(L("w:compatSetting"));
    xml.writeAttribute(L("w:name"), L("compatibilityMode"));
    xml.writeAttribute(L("w:uri"), L("http://schemas.microsoft.com/office/word"));
    xml.writeAttribute(L("w:val"), L("15"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace

// The relationships are seeded before Write because picture ids are numbered from the list's size.
// The .rels part is added after Write so that it also lists the pictures stored while the document
// was written. A failed package write is reported through Fail with the package's message.
bool DocxExport::Export(const PreparedReport& report, const QString& path) {
    ClearError();
    Package package;
    // With no creator set, the application's name is recorded as the author.
    const QString author = creator.isEmpty() ? QCoreApplication::applicationName() : creator;
    package.AddStandardParts(L("word/document.xml"), exportTitle, author);

    DocumentWriter writer(package, *this);
    writer.relationships = {{L("rId1"), L(RelBase) + L("styles"), L("styles.xml")},
                            {L("rId2"), L(RelBase) + L("settings"), L("settings.xml")}};
    const QByteArray document = writer.Write(report);
    package.Add(L("word/document.xml"), document, L(TypeBase) + L("document.main+xml"));
    package.Add(L("word/_rels/document.xml.rels"), Relationships(writer.relationships));
    package.Add(L("word/styles.xml"), Styles(), L(TypeBase) + L("styles+xml"));
    package.Add(L("word/settings.xml"), Settings(), L(TypeBase) + L("settings+xml"));

    QString error;
    if (!package.Write(path, &error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
