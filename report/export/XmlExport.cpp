/*
 * Writes a prepared report as one Excel 2003 XML Spreadsheet document. All pages share a single
 * worksheet whose cells come from a CellGrid. Rows are built first, and each distinct cell style
 * body is collected under a generated id along the way. The header, properties and style list are
 * then emitted ahead of the rows. Export writes the whole UTF-8 text at once.
 */
#include "report/export/XmlExport.h"

#include "report/export/CellGrid.h"
#include "report/export/ExportFiles.h"
#include "report/export/Markup.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vantora::report {

using namespace markup;

namespace {

// Points per report unit (1/96 inch).
constexpr double PointsPerUnit = 0.75;

// For HTML text, only <br> tags become line breaks, and only the listed formatting tags are
// removed; other markup is kept as text. For example, "a<br/>b<b>c</b>" gives "a\nbc".
QString PlainText(const PreparedObject& object) {
    if (!object.html) return object.text;
    static const QRegularExpression lineBreak(QStringLiteral("<\\s*br\\s*/?\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*(b|i|u|s|sub|sup|font(\\s[^>]*)?)\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString text = object.text;
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(tag, QString());
    return text;
}

// Gives #RRGGBB in upper case, with any alpha dropped.
QString XmlColor(const QColor& color) {
    return color.name(QColor::HexRgb).toUpper();
}

QString BorderStyle(LineStyle style) {
    switch (style) {
    case LineStyle::Solid: return QStringLiteral("Continuous");
    case LineStyle::Dash: return QStringLiteral("Dash");
    case LineStyle::Dot: return QStringLiteral("Dot");
    case LineStyle::DashDot: return QStringLiteral("DashDot");
    case LineStyle::DashDotDot: return QStringLiteral("DashDotDot");
    case LineStyle::Double: return QStringLiteral("Double");
    }
    // Reached only by a value outside the listed styles.
    return QStringLiteral("Continuous");
}

// A cell's type and data text; empty type: no data.
struct CellData {
    QString type;
    QString data;
    bool date = false;
    bool time = false;
};

// A value is typed natively only when the cell holds one object; otherwise the plain texts are
// joined line by line.
CellData DataOf(const std::vector<const PreparedObject*>& objects) {
    if (objects.size() == 1) {
        const PreparedObject& object = *objects.front();
        const QVariant& value = object.value;
        switch (value.typeId()) {
        case QMetaType::Bool:
            return {QStringLiteral("Boolean"), value.toBool() ? QStringLiteral("1") : QStringLiteral("0")};
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
            return {QStringLiteral("Number"), QString::number(value.toLongLong())};
        // ULongLong has its own case so values above the LongLong range keep their digits.
        case QMetaType::ULongLong: return {QStringLiteral("Number"), QString::number(value.toULongLong())};
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            // Uses the shortest digits that read back to the same double. NaN and infinities fall
            // through to text.
            if (std::isfinite(d))
                return {QStringLiteral("Number"), QString::number(d, 'g', QLocale::FloatingPointShortest)};
            break;
        }
        case QMetaType::QDate:
            if (value.toDate().isValid())
                return {QStringLiteral("DateTime"), value.toDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                                         QStringLiteral("T00:00:00.000"),
                        true};
            break;
        case QMetaType::QDateTime:
            if (value.toDateTime().isValid())
                return {QStringLiteral("DateTime"),
                        value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), true, true};
            break;
        case QMetaType::QTime:
            if (value.toTime().isValid())
                return {QStringLiteral("DateTime"),
                        QStringLiteral("1899-12-31T") + value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")), false,
                        true};
            break;
        default: break;
        }
    }
    QStringList texts;
    for (const PreparedObject* object : objects) texts << PlainText(*object);
    const QString text = texts.join(QLatin1Char('\n'));
    // Empty text returns an empty type, which makes the cell a bare styled cell with no Data
    // element.
    if (text.isEmpty()) return {};
    return {QStringLiteral("String"), text};
}

// The style of a cell as the XML of its <Style> children.
QString StyleBody(const PreparedObject& object, const CellData& data) {
    QString body;
    QString h;
    const Qt::Alignment horizontal = object.align & Qt::AlignHorizontal_Mask;
    // Justify is checked before right and centre, so a justify flag wins over them.
    if (horizontal & Qt::AlignJustify)
        h = QStringLiteral("Justify");
    else if (horizontal & Qt::AlignRight)
        h = QStringLiteral("Right");
    else if (horizontal & Qt::AlignHCenter)
        h = QStringLiteral("Center");
    else
        h = QStringLiteral("Left");
    const Qt::Alignment vertical = object.align & Qt::AlignVertical_Mask;
    const QString v = (vertical & Qt::AlignBottom)    ? QStringLiteral("Bottom")
                      : (vertical & Qt::AlignVCenter) ? QStringLiteral("Center")
                                                      : QStringLiteral("Top");
    body += QStringLiteral("<Alignment ss:Horizontal=\"%1\" ss:Vertical=\"%2\"%3/>")
                .arg(h, v, object.wordWrap ? QStringLiteral(" ss:WrapText=\"1\"") : QString());
    if (object.frame.sides && object.frame.width > 0) {
        // Width maps to weight: up to 1 is 1, up to 2 is 2, and more is 3. For example, 1.5 gives
        // 2. A width of 0 writes no borders at all.
        const int weight = object.frame.width <= 1 ? 1 : object.frame.width <= 2 ? 2 : 3;
        body += QStringLiteral("<Borders>");
        const std::pair<int, const char*> sides[] = {
            {FrameLeft, "Left"}, {FrameTop, "Top"}, {FrameRight, "Right"}, {FrameBottom, "Bottom"}};
        for (const auto& [bit, name] : sides) {
            if (!(object.frame.sides & bit)) continue;
            body += QStringLiteral("<Border ss:Position=\"%1\" ss:LineStyle=\"%2\" ss:Weight=\"%3\" ss:Color=\"%4\"/>")
                        .arg(QLatin1String(name), BorderStyle(object.frame.style), QString::number(weight),
                             XmlColor(object.frame.color));
        }
        body += QStringLiteral("</Borders>");
    }
    const FontSpec& font = object.font;
    QString fontXml = QStringLiteral("<Font ss:FontName=\"%1\" ss:Size=\"%2\" ss:Color=\"%3\"")
                          .arg(Escape(font.family), Number(font.pointSize), XmlColor(font.color));
    if (font.bold) fontXml += QStringLiteral(" ss:Bold=\"1\"");
    if (font.italic) fontXml += QStringLiteral(" ss:Italic=\"1\"");
    if (font.underline) fontXml += QStringLiteral(" ss:Underline=\"Single\"");
    if (font.strikeOut) fontXml += QStringLiteral(" ss:StrikeThrough=\"1\"");
    body += fontXml + QStringLiteral("/>");
    if (object.fill.isValid() && object.fill.alpha() > 0)
        body += QStringLiteral("<Interior ss:Color=\"%1\" ss:Pattern=\"Solid\"/>").arg(XmlColor(object.fill));
    // String cells ignore the object's number format. A DateTime without one gets a named format
    // from its flags: date and time, date only, or time only.
    QString format = data.type == QLatin1String("String") ? QString() : object.numberFormat;
    if (format.isEmpty() && data.type == QLatin1String("DateTime"))
        format = data.date && data.time ? QStringLiteral("General Date")
                 : data.date            ? QStringLiteral("Short Date")
                                        : QStringLiteral("Long Time");
    if (!format.isEmpty()) body += QStringLiteral("<NumberFormat ss:Format=\"%1\"/>").arg(EscapeBreaks(format));
    return body;
}

// Characters the sheet name forbids are dropped rather than replaced, and the name is cut to 31.
// An empty result becomes "Sheet1".
QString SheetName(const QString& title) {
    QString name;
    for (QChar c : title)
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20) name += c;
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

}  // namespace

QString XmlExport::Workbook(const PreparedReport& report) const {
    CellGridOptions options;
    options.includeNotPrintable = exportNotPrintable;
    const CellGrid grid = CellGrid::Build(report, 0, int(report.pages.size()), options);
    const QString title = exportTitle.isEmpty() ? report.name : exportTitle;

    // Cells first, so the styles they use can be listed before the worksheet.
    QHash<QString, QString> styleIds;
    QStringList styles;
    QString table;
    // Cells must come grouped by row in grid order, because this index only moves forward. A row
    // with no cells is written as an empty Row element.
    size_t next = 0;  // the first cell not yet written
    for (int row = 0; row < grid.RowCount(); ++row) {
        // Report units become points at 0.75, so a 20-unit row is 15 points high.
        table += QStringLiteral("<Row ss:Height=\"%1\"").arg(Number(grid.rowHeights[size_t(row)] * PointsPerUnit));
        if (next >= grid.cells.size() || grid.cells[next].row != row) {
            table += QStringLiteral("/>\n");
            continue;
        }
        table += QLatin1Char('>');
        int nextColumn = 0;
        for (; next < grid.cells.size() && grid.cells[next].row == row; ++next) {
            const GridCell& cell = grid.cells[next];
            std::vector<const PreparedObject*> objects{cell.object};
            objects.insert(objects.end(), cell.alsoHere.begin(), cell.alsoHere.end());
            const CellData data = DataOf(objects);
            const QString body = StyleBody(*cell.object, data);
            QString id = styleIds.value(body);
            // Identical style bodies share one id, and ids run s1, s2 and so on in order of first
            // use.
            if (id.isEmpty()) {
                id = QStringLiteral("s%1").arg(styleIds.size() + 1);
                styleIds.insert(body, id);
                styles << QStringLiteral("<Style ss:ID=\"%1\">%2</Style>").arg(id, body);
            }
            table += QStringLiteral("<Cell");
            // ss:Index is 1-based and is needed only after a gap, since a cell otherwise follows
            // the previous cell's span.
            if (cell.column != nextColumn) table += QStringLiteral(" ss:Index=\"%1\"").arg(cell.column + 1);
            if (cell.columnSpan > 1) table += QStringLiteral(" ss:MergeAcross=\"%1\"").arg(cell.columnSpan - 1);
            if (cell.rowSpan > 1) table += QStringLiteral(" ss:MergeDown=\"%1\"").arg(cell.rowSpan - 1);
            table += QStringLiteral(" ss:StyleID=\"%1\"").arg(id);
            if (data.type.isEmpty())
                table += QStringLiteral("/>");
            else
                table += QStringLiteral("><Data ss:Type=\"%1\">%2</Data></Cell>").arg(data.type, EscapeBreaks(data.data));
            nextColumn = cell.column + cell.columnSpan;
        }
        table += QStringLiteral("</Row>\n");
    }

    QString xml;
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n");
    xml += QStringLiteral(
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n");
    // The schema's Author is the document's creator.
    xml += QStringLiteral("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">\n");
    // An empty title writes no Title element. An empty creator writes neither Author nor
    // LastAuthor.
    if (!title.isEmpty()) xml += QStringLiteral("<Title>%1</Title>\n").arg(Escape(title));
    if (!creator.isEmpty()) {
        xml += QStringLiteral("<Author>%1</Author>\n").arg(Escape(creator));
        xml += QStringLiteral("<LastAuthor>%1</LastAuthor>\n").arg(Escape(creator));
    }
    // The creation time is the current UTC time.
    xml += QStringLiteral("<Created>%1</Created>\n")
               .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    xml += QStringLiteral("</DocumentProperties>\n");
    xml += QStringLiteral("<Styles>\n<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Top\"/>"
                          "<Font ss:FontName=\"Arial\" ss:Size=\"10\"/></Style>\n");
    for (const QString& style : styles) xml += style + QLatin1Char('\n');
    xml += QStringLiteral("</Styles>\n");
    xml += QStringLiteral("<Worksheet ss:Name=\"%1\">\n<Table>\n").arg(Escape(SheetName(title)));
    for (double width : grid.columnWidths)
        xml += QStringLiteral("<Column ss:Width=\"%1\"/>\n").arg(Number(width * PointsPerUnit));
    xml += table;
    xml += QStringLiteral("</Table>\n</Worksheet>\n</Workbook>\n");
    return xml;
}

bool XmlExport::Export(const PreparedReport& report, const QString& path) {
    ClearError();
    QString error;
    // The document is built in memory and written in one step, and a write failure is reported
    // through Fail.
    if (!WriteFileAtomically(path, Workbook(report).toUtf8(), &error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
