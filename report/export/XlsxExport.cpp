/*
 * Writes a prepared report as an XLSX workbook through libxlsxwriter. Text objects go into cells
 * laid out by a CellGrid; pictures, lines and shapes go in as images anchored over those cells.
 * Export first groups the pages into sheets, then a Writer writes each sheet. Writer keeps a
 * format cache and a byte store that live as long as the workbook. The workbook is built in a
 * temporary folder, and the finished file is then copied to the target path.
 */
#include "report/export/XlsxExport.h"

#include "platform/data/Field.h"
#include "report/PagePainter.h"

#include "report/export/CellGrid.h"
#include "report/export/OoxmlPackage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <deque>

namespace vantora::report {

namespace {

// Sheet limits of the XLSX format: rows, columns, characters per cell, and horizontal page breaks
// per sheet.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr int MaxCellText = 32767;
constexpr int MaxPageBreaks = 1023;

// Invalid colours fall back to black, and the channels are packed as 0xRRGGBB. For example, red
// (255,0,0) gives 0xFF0000. Pure black packs to 0, so it is swapped for the library's black
// constant.
lxw_color_t Rgb(const QColor& color) {
    const QColor c = color.isValid() ? color.toRgb() : QColor(Qt::black);
    const lxw_color_t rgb = lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;  // 0 means "no colour" to the library
}

uint8_t BorderStyle(const FrameSpec& frame) {
    const bool medium = frame.width > 1.5 && frame.width <= 2.5;
    const bool thick = frame.width > 2.5;
    switch (frame.style) {
    case LineStyle::Dash: return thick || medium ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case LineStyle::Dot: return LXW_BORDER_DOTTED;
    case LineStyle::DashDot: return thick || medium ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
    case LineStyle::DashDotDot: return thick || medium ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case LineStyle::Double: return LXW_BORDER_DOUBLE;
    case LineStyle::Solid: break;
    }
    return thick ? LXW_BORDER_THICK : medium ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
}

// Builds a text key from every font property that SetFont applies, so that equal fonts share a
// cached format. The colour goes through Rgb, so an invalid colour and black give the same key.
QString FontKey(const FontSpec& f) {
    return QStringLiteral("%1|%2|%3%4%5%6|%7")
        .arg(f.family)
        .arg(f.pointSize)
        .arg(int(f.bold))
        .arg(int(f.italic))
        .arg(int(f.underline))
        .arg(int(f.strikeOut))
        .arg(Rgb(f.color));
}

// A point size of 0 or less leaves the format's default size unchanged.
void SetFont(lxw_format* format, const FontSpec& f) {
    format_set_font_name(format, f.family.toUtf8().constData());
    if (f.pointSize > 0) format_set_font_size(format, f.pointSize);
    if (f.bold) format_set_bold(format);
    if (f.italic) format_set_italic(format);
    if (f.underline) format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (f.strikeOut) format_set_font_strikeout(format);
    format_set_font_color(format, Rgb(f.color));
}

// What a cell holds natively.
enum class ValueKind { Text, Number, DateTime, Boolean };

// Picks the native cell type, falling back to text when the value cannot be stored faithfully. NaN
// and infinities stay text. Dates and date-times outside the years 1900 to 9999 also stay text, so
// a date in 1850 is written as its text. Invalid times stay text as well.
ValueKind KindOf(const QVariant& value) {
    if (data::IsNumberValue(value)) return std::isfinite(value.toDouble()) ? ValueKind::Number : ValueKind::Text;
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() && d.year() >= 1900 && d.year() <= 9999 ? ValueKind::DateTime : ValueKind::Text;
    }
    case QMetaType::QDateTime: {
        const QDateTime d = value.toDateTime();
        return d.isValid() && d.date().year() >= 1900 && d.date().year() <= 9999 ? ValueKind::DateTime
                                                                                 : ValueKind::Text;
    }
    case QMetaType::QTime: return value.toTime().isValid() ? ValueKind::DateTime : ValueKind::Text;
    case QMetaType::Bool: return ValueKind::Boolean;
    default: return ValueKind::Text;
    }
}

// Fields the value lacks stay zero: a QDate gives midnight, and a QTime leaves year, month and day
// at 0.
lxw_datetime DateTimeOf(const QVariant& value) {
    lxw_datetime dt{};
    QDate date;
    QTime time;
    if (value.typeId() == QMetaType::QDate) date = value.toDate();
    else if (value.typeId() == QMetaType::QTime) time = value.toTime();
    else {
        date = value.toDateTime().date();
        time = value.toDateTime().time();
    }
    if (date.isValid()) {
        dt.year = date.year();
        dt.month = date.month();
        dt.day = date.day();
    }
    if (time.isValid()) {
        dt.hour = time.hour();
        dt.min = time.minute();
        // Milliseconds become fractional seconds, so 12:30:05.250 gives sec = 5.25.
        dt.sec = time.second() + time.msec() / 1000.0;
    }
    return dt;
}

// Used only when the object has no number format of its own.
QString DefaultDateFormat(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate: return QStringLiteral("dd.mm.yyyy");
    case QMetaType::QTime: return QStringLiteral("hh:mm:ss");
    default: return QStringLiteral("dd.mm.yyyy hh:mm:ss");
    }
}

// A sheet name Excel takes: no []:*?/\, no apostrophe at either end, 31 characters at most.
QString SheetName(QString name) {
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar& ch : name)
        if (bad.contains(ch) || ch.unicode() < 0x20) ch = QLatin1Char(' ');
    // Trimming first lets the leading-apostrophe loop see a quote that followed spaces.
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
    // The cut to 31 characters comes before the trailing-apostrophe loop because the cut can leave
    // a new apostrophe at the end. For example, "'Q1: Sales'" becomes "Q1  Sales". An empty result
    // makes Sheet let the library pick a default name.
    name = name.left(31);
    while (name.endsWith(QLatin1Char('\''))) name.chop(1);
    return name.trimmed();
}

// A line or shape drawn on a transparent picture; *origin receives where the
// picture's top-left corner lies on the page.
QImage DrawingImage(const PreparedObject& o, QPointF* origin) {
    // The box is padded by the pen width on every side so that a stroke centred on the edge is not
    // clipped. For example, a 100x20 rect at (10,10) with width 0.5 uses pen 1, giving a 102x22
    // image whose origin is (9,9).
    const double pen = std::max(1.0, o.frame.width);
    const QRectF box = o.rect.normalized();
    const QRectF area = box.adjusted(-pen, -pen, pen, pen);
    QImage image(int(std::ceil(area.width())), int(std::ceil(area.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    *origin = area.topLeft();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-area.topLeft());
    // Drawn as the preview and the PDF draw it.
    PaintObject(painter, o, 1.0);
    return image;
}

// Writes sheets into one workbook. It shares a format cache and a byte store across all sheets, so
// it must live until workbook_close.
class Writer {
public:
    Writer(lxw_workbook* workbook, const XlsxExport& filter) : workbook_(workbook), filter_(filter) {}

    // Writes one sheet from a grid of pages; false with *error on failure.
    bool Sheet(const PreparedReport& report, const CellGrid& grid, int firstPage, const QString& name,
               QString* error);

private:
    lxw_format* CellFormat(const PreparedObject& o, const FontSpec& font, const QString& numberFormat, bool wrap);
    lxw_format* RunFormat(const ooxml::TextRun& run);
    lxw_error WriteCell(lxw_worksheet* sheet, int row, int col, const GridCell& cell, lxw_format* format);
    lxw_error InsertPicture(lxw_worksheet* sheet, int row, int col, QPointF offset, const QImage& image,
                            QSizeF size);
    // Returns a pointer into the stored UTF-8 bytes. A std::deque keeps existing elements in place
    // on push_back, so earlier pointers stay valid while more texts are added.
    const char* Keep(const QString& text) {
        strings_.push_back(text.toUtf8());
        return strings_.back().constData();
    }

    lxw_workbook* workbook_;
    const XlsxExport& filter_;
    // Formats are created by the workbook and reused by key. "cell|" and "run|" prefixes keep the
    // two kinds of key apart in this single hash.
    QHash<QString, lxw_format*> formats_;
    std::deque<QByteArray> strings_;  // texts and pictures the library reads until the workbook closes
};

lxw_format* Writer::CellFormat(const PreparedObject& o, const FontSpec& font, const QString& numberFormat,
                               bool wrap) {
    const Qt::Alignment h = o.align & Qt::AlignHorizontal_Mask;
    const Qt::Alignment v = o.align & Qt::AlignVertical_Mask;
    // The key covers everything the format applies below: font, fill, frame sides, colour and
    // style, alignment, wrap, rotation and number format. Two cells that differ in any of these
    // therefore get separate formats.
    const QString key = QStringLiteral("cell|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(FontKey(font), o.fill.isValid() ? QString::number(Rgb(o.fill)) : QString())
                            .arg(o.frame.sides)
                            .arg(QStringLiteral("%1/%2").arg(Rgb(o.frame.color)).arg(BorderStyle(o.frame)))
                            .arg(int(h))
                            .arg(int(v))
                            .arg(int(wrap))
                            .arg(o.rotation)
                            .arg(numberFormat);
    if (lxw_format* known = formats_.value(key)) return known;
    lxw_format* format = workbook_add_format(workbook_);
    SetFont(format, font);
    if (o.fill.isValid() && o.fill.alpha() > 0) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, Rgb(o.fill));
    }
    if (o.frame.sides) {
        const uint8_t style = BorderStyle(o.frame);
        const lxw_color_t color = Rgb(o.frame.color);
        if (o.frame.sides & FrameLeft) format_set_left(format, style), format_set_left_color(format, color);
        if (o.frame.sides & FrameRight) format_set_right(format, style), format_set_right_color(format, color);
        if (o.frame.sides & FrameTop) format_set_top(format, style), format_set_top_color(format, color);
        if (o.frame.sides & FrameBottom) format_set_bottom(format, style), format_set_bottom_color(format, color);
    }
    // Horizontal flags are checked in the order centre, right, justify. Left is the default when
    // none of them is set.
    format_set_align(format, h & Qt::AlignHCenter   ? LXW_ALIGN_CENTER
                             : h & Qt::AlignRight   ? LXW_ALIGN_RIGHT
                             : h & Qt::AlignJustify ? LXW_ALIGN_JUSTIFY
                                                    : LXW_ALIGN_LEFT);
    format_set_align(format, v & Qt::AlignVCenter  ? LXW_ALIGN_VERTICAL_CENTER
                             : v & Qt::AlignBottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                   : LXW_ALIGN_VERTICAL_TOP);
    if (wrap) format_set_text_wrap(format);
    // Normalises the angle into 0..359. For example, -90 gives 270, which is written as -90. Only
    // 90 and 270 are applied; any other angle leaves the text unrotated.
    const int rotation = ((o.rotation % 360) + 360) % 360;
    if (rotation == 90) format_set_rotation(format, 90);
    else if (rotation == 270) format_set_rotation(format, -90);
    if (!numberFormat.isEmpty()) format_set_num_format(format, numberFormat.toUtf8().constData());
    formats_.insert(key, format);
    return format;
}

lxw_format* Writer::RunFormat(const ooxml::TextRun& run) {
    // The vertical script is part of the key, so the same font as superscript and as normal text
    // get separate formats.
    const QString key = QStringLiteral("run|%1|%2").arg(FontKey(run.font)).arg(int(run.script));
    if (lxw_format* known = formats_.value(key)) return known;
    lxw_format* format = workbook_add_format(workbook_);
    SetFont(format, run.font);
    if (run.script == ooxml::TextRun::Script::Super) format_set_font_script(format, LXW_FONT_SUPERSCRIPT);
    if (run.script == ooxml::TextRun::Script::Sub) format_set_font_script(format, LXW_FONT_SUBSCRIPT);
    formats_.insert(key, format);
    return format;
}

// Returns the first libxlsxwriter error, or LXW_NO_ERROR. The format is applied to whatever is
// written.
lxw_error Writer::WriteCell(lxw_worksheet* sheet, int row, int col, const GridCell& cell, lxw_format* format) {
    const PreparedObject& o = *cell.object;
    // A native value or rich text is possible only when no other object shares the cell.
    if (cell.alsoHere.empty()) {
        switch (KindOf(o.value)) {
        case ValueKind::Number: return worksheet_write_number(sheet, row, col, o.value.toDouble(), format);
        case ValueKind::DateTime: {
            lxw_datetime dt = DateTimeOf(o.value);
            return worksheet_write_datetime(sheet, row, col, &dt, format);
        }
        case ValueKind::Boolean: return worksheet_write_boolean(sheet, row, col, o.value.toBool(), format);
        case ValueKind::Text: break;
        }
        if (o.html) {
            const std::vector<ooxml::TextRun> runs = ooxml::TextRuns(o);
            if (runs.size() > 1) {
                std::vector<lxw_rich_string_tuple> tuples(runs.size());
                std::vector<lxw_rich_string_tuple*> list;
                int length = 0;
                for (size_t i = 0; i < runs.size(); ++i) {
                    // Each run is clipped so the whole string stays within MaxCellText. For
                    // example, runs of 32000 and 1000 characters keep 32000 and 767. Later runs
                    // become empty and are left out of the list.
                    const QString piece = runs[i].text.left(std::max(0, MaxCellText - length));
                    length += int(piece.size());
                    tuples[i].format = RunFormat(runs[i]);
                    tuples[i].string = const_cast<char*>(Keep(piece));
                    if (!piece.isEmpty()) list.push_back(&tuples[i]);
                }
                // The tuple list is null-terminated. At least two non-empty pieces plus the
                // terminator are needed; otherwise the plain-text path below is used.
                list.push_back(nullptr);
                if (list.size() > 2) return worksheet_write_rich_string(sheet, row, col, list.data(), format);
            }
        }
    }
    // Objects that share the cell are appended on new lines after the cell's own text.
    QString text = ooxml::PlainText(o);
    for (const PreparedObject* other : cell.alsoHere) text += QLatin1Char('\n') + ooxml::PlainText(*other);
    if (text.size() > MaxCellText) text.truncate(MaxCellText);
    // A blank cell still carries the format, so fill and borders remain visible.
    if (text.isEmpty()) return worksheet_write_blank(sheet, row, col, format);
    return worksheet_write_string(sheet, row, col, Keep(text), format);
}

lxw_error Writer::InsertPicture(lxw_worksheet* sheet, int row, int col, QPointF offset, const QImage& image,
                                QSizeF size) {
    // An empty image or a zero-sized target is skipped without an error.
    if (image.isNull() || size.width() <= 0 || size.height() <= 0) return LXW_NO_ERROR;
    const ooxml::EncodedPicture encoded = ooxml::EncodePicture(image, filter_.picturesAsPng);
    // The encoded bytes join the byte store so the buffer stays alive until the workbook closes.
    strings_.push_back(encoded.bytes);
    lxw_image_options options{};
    options.x_offset = std::max(0, int(std::lround(offset.x())));
    options.y_offset = std::max(0, int(std::lround(offset.y())));
    // Scaling maps the image's pixels to the target size. For example, a 400 px wide image shown
    // 200 units wide gets x_scale 0.5.
    options.x_scale = size.width() / image.width();
    options.y_scale = size.height() / image.height();
    options.object_position = LXW_OBJECT_MOVE_AND_SIZE;
    return worksheet_insert_image_buffer_opt(sheet, row, col,
                                             reinterpret_cast<const unsigned char*>(strings_.back().constData()),
                                             size_t(strings_.back().size()), &options);
}

bool Writer::Sheet(const PreparedReport& report, const CellGrid& grid, int firstPage, const QString& name,
                   QString* error) {
    const QString sheetName = SheetName(name);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, sheetName.isEmpty() ? nullptr : Keep(sheetName));
    if (!sheet) {
        *error = QStringLiteral("Cannot add the sheet %1").arg(sheetName);
        return false;
    }
    lxw_error result = LXW_NO_ERROR;
    // Keeps only the first error and lets writing continue, so one bad cell does not stop the rest
    // of the sheet.
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && result == LXW_NO_ERROR) result = e;
    };

    // Column widths and row heights are rounded to whole pixels, with at least 1.
    for (int c = 0; c < grid.ColumnCount(); ++c)
        check(worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c),
                                          uint32_t(std::max(1L, std::lround(grid.columnWidths[size_t(c)]))), nullptr));
    for (int r = 0; r < grid.RowCount(); ++r)
        check(worksheet_set_row_pixels(sheet, lxw_row_t(r), uint32_t(std::max(1L, std::lround(grid.rowHeights[size_t(r)]))),
                                       nullptr));

    // Each page starts a printed page, on paper like the report's.
    std::vector<lxw_row_t> breaks;
    // The first page starts at row 0 and needs no break. At most 1023 breaks are kept.
    for (size_t i = 1; i < grid.pageFirstRow.size() && breaks.size() < size_t(MaxPageBreaks); ++i)
        breaks.push_back(lxw_row_t(grid.pageFirstRow[i]));
    if (!breaks.empty()) {
        // libxlsxwriter reads the break list up to a 0 terminator.
        breaks.push_back(0);
        check(worksheet_set_h_pagebreaks(sheet, breaks.data()));
    }
    const PreparedPage& page = report.pages[size_t(firstPage)];
    // Only codes that fit the library's 8-bit paper field are applied; 0 and out-of-range values
    // keep the default paper.
    if (page.paperSize > 0 && page.paperSize < 256) worksheet_set_paper(sheet, uint8_t(page.paperSize));
    if (page.landscape) worksheet_set_landscape(sheet);
    // The page's own left and top margins; on the right no more than on the
    // left, so a narrow table is not pushed off by a wide empty margin.
    double width = 0;
    for (double w : grid.columnWidths) width += w;
    // Margins are given in inches at 96 units per inch. For example, a 794-wide page with left 38
    // and 500 of columns leaves 256 on the right, which is capped to 38. The bottom margin is
    // fixed at 0.2 inch.
    const double right = std::max(0.0, page.size.width() - grid.left - width);
    worksheet_set_margins(sheet, grid.left / 96.0, std::min(right, grid.left) / 96.0,
                          (grid.pageTop.empty() ? 0 : grid.pageTop[0]) / 96.0, 0.2);

    for (const GridCell& cell : grid.cells) {
        const PreparedObject& o = *cell.object;
        QString numberFormat;
        // A cell is native only when it holds a single object whose value KindOf keeps out of
        // text. Only native cells take the object's number format or a default date format.
        const bool native = cell.alsoHere.empty() && KindOf(o.value) != ValueKind::Text;
        if (native) {
            numberFormat = o.numberFormat;
            if (numberFormat.isEmpty() && KindOf(o.value) == ValueKind::DateTime)
                numberFormat = DefaultDateFormat(o.value);
        }
        // Non-native cells also wrap when their text has line breaks or they combine several
        // objects, so the joined lines show.
        const bool wrap = o.wordWrap || (!native && (o.text.contains(QLatin1Char('\n')) || !cell.alsoHere.empty()));
        // A text whose tags make one look throughout takes that look for the cell.
        FontSpec font = o.font;
        if (o.html && !native) {
            const std::vector<ooxml::TextRun> runs = ooxml::TextRuns(o);
            if (runs.size() == 1) font = runs.front().font;
        }
        lxw_format* format = CellFormat(o, font, numberFormat, wrap);
        // worksheet_merge_range fills the range with an empty string. WriteCell therefore runs
        // after it, to put the real value into the top-left cell.
        if (cell.rowSpan > 1 || cell.columnSpan > 1)
            check(worksheet_merge_range(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column),
                                        lxw_row_t(cell.row + cell.rowSpan - 1),
                                        lxw_col_t(cell.column + cell.columnSpan - 1), "", format));
        check(WriteCell(sheet, cell.row, cell.column, cell, format));
    }

    for (const GridDrawing& d : grid.drawings) {
        const PreparedObject& o = *d.object;
        // cellCorner is the page position of the anchor cell's top-left corner, found by
        // subtracting the object's offset within that cell. Picture offsets are measured from this
        // corner.
        const QPointF cellCorner = o.rect.normalized().topLeft() - QPointF(d.dx, d.dy);
        if (o.kind == PreparedObject::Kind::Picture) {
            const QRectF target = ooxml::PictureRect(o);
            check(InsertPicture(sheet, d.row, d.column, target.topLeft() - cellCorner, o.picture, target.size()));
        } else {
            QPointF origin;
            const QImage image = DrawingImage(o, &origin);
            check(InsertPicture(sheet, d.row, d.column, origin - cellCorner, image, QSizeF(image.size())));
        }
    }
    // Reports the first recorded error after the whole sheet has been attempted.
    if (result != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

}  // namespace

// Flow: build the full grid, plan sheets, write them into a temporary workbook, close it, then
// copy the result to path. Each failure returns through Fail with a message.
bool XlsxExport::Export(const PreparedReport& report, const QString& path) {
    ClearError();
    CellGridOptions options;
    options.includeNotPrintable = exportNotPrintable;
    const int pageCount = int(report.pages.size());
    // The grid of all pages is built up front to check the column limit before anything is
    // written. It is reused when everything fits on one sheet.
    const CellGrid all = CellGrid::Build(report, 0, pageCount, options);
    if (all.ColumnCount() > MaxColumns)
        return Fail(QStringLiteral("The report needs %1 columns, more than a sheet holds (%2)")
                        .arg(all.ColumnCount())
                        .arg(MaxColumns));

    // Pages to sheets.
    const int rowLimit = chunkSize > 0 ? std::min(chunkSize, MaxRows) : MaxRows;
    std::vector<std::pair<int, int>> sheets;  // first page, page count
    int rows = 0;
    for (int p = 0; p < pageCount; ++p) {
        // A page's rows run from its first row to the next page's first row, or to the grid's end
        // for the last page.
        const int next = p + 1 < pageCount ? all.pageFirstRow[size_t(p + 1)] : all.RowCount();
        const int pageRows = next - all.pageFirstRow[size_t(p)];
        if (pageRows > MaxRows)
            return Fail(QStringLiteral("Page %1 needs %2 rows, more than a sheet holds (%3)")
                            .arg(p + 1)
                            .arg(pageRows)
                            .arg(MaxRows));
        // Starts a new sheet for the first page, for every page in sheet-per-page mode, or when
        // the page would overflow rowLimit. For example, with chunkSize 100 and pages of 60, 50
        // and 30 rows, the result is sheet one with page 1 and sheet two with pages 2 and 3.
        if (sheets.empty() || sheetPerPage || rows + pageRows > rowLimit) {
            sheets.emplace_back(p, 0);
            rows = 0;
        }
        ++sheets.back().second;
        rows += pageRows;
    }

    // The library writes into the temporary folder, and the folder is deleted with this object
    // when Export returns.
    QTemporaryDir work;
    if (!work.isValid()) return Fail(QStringLiteral("Cannot create a temporary folder: %1").arg(work.errorString()));
    const QByteArray tmpDir = QFile::encodeName(work.path());
    const QByteArray file = QFile::encodeName(work.filePath(QStringLiteral("report.xlsx")));
    lxw_workbook_options workbookOptions{};
    workbookOptions.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &workbookOptions);
    if (!workbook) return Fail(QStringLiteral("Cannot start the workbook"));

    // Title and author are passed through XmlSafe before they go into the workbook properties.
    const QString author = creator.isEmpty() ? QCoreApplication::applicationName() : creator;
    const QByteArray title = ooxml::XmlSafe(exportTitle).toUtf8();
    const QByteArray authorText = ooxml::XmlSafe(author).toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.constData());
    properties.author = const_cast<char*>(authorText.constData());
    workbook_set_properties(workbook, &properties);

    Writer writer(workbook, *this);
    QString error;
    bool ok = true;
    for (const auto& [first, count] : sheets) {
        QString name;
        // A single sheet is named after the title or the report. Otherwise sheets are named by
        // 1-based page, for example "3" or "2-3".
        if (sheets.size() == 1) name = exportTitle.isEmpty() ? report.name : exportTitle;
        else if (count == 1) name = QString::number(first + 1);
        else name = QStringLiteral("%1-%2").arg(first + 1).arg(first + count);
        // Each chunk gets its own grid, built from only its pages.
        const CellGrid grid = sheets.size() == 1 ? all : CellGrid::Build(report, first, count, options);
        if (!writer.Sheet(report, grid, first, name, &error)) {
            ok = false;
            break;
        }
    }
    // With no pages, one empty sheet is added before the close.
    if (sheets.empty()) workbook_add_worksheet(workbook, nullptr);  // a workbook has at least one sheet
    // The workbook is closed even after a failed sheet, so its resources are released. A sheet
    // error is reported in preference to a close error.
    const lxw_error closed = workbook_close(workbook);
    if (!ok) return Fail(QStringLiteral("Cannot write %1: %2").arg(path, error));
    if (closed != LXW_NO_ERROR)
        return Fail(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(closed))));

    QFile written(QString::fromLocal8Bit(file));
    if (!written.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("Cannot read the written workbook: %1").arg(written.errorString()));
    // Only a fully written workbook reaches the target path, and the copy goes through
    // WriteFileAtomically.
    if (!WriteFileAtomically(path, written.readAll(), &error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
