/*
 * Lays the prepared report objects on a cell grid and writes them into an XlsWorkbook. Export
 * builds a CellGrid per page or one for all pages, and writeGrid spreads each grid over sheets of
 * at most kMaxRows rows. SheetWriter sets the column widths and row heights, merges spanned cells,
 * and writes each cell as a typed value or as text. Each cell gets a style registered in the
 * shared workbook, and the book is saved at the end.
 */
#include "report/export/XlsExport.h"

#include "platform/data/Field.h"

#include "report/export/CellGrid.h"
#include "report/export/XlsWorkbook.h"

#include <QTextDocumentFragment>

#include <cmath>

namespace vantora::report {

namespace {

// Right wins over centre, and centre over justify: AlignRight | AlignHCenter gives Right.
XlsHAlign HAlignOf(Qt::Alignment a) {
    if (a & Qt::AlignRight) return XlsHAlign::Right;
    if (a & Qt::AlignHCenter) return XlsHAlign::Center;
    if (a & Qt::AlignJustify) return XlsHAlign::Justify;
    return XlsHAlign::Left;
}

// Any other vertical flag, AlignBaseline included, gives Top.
XlsVAlign VAlignOf(Qt::Alignment a) {
    if (a & Qt::AlignBottom) return XlsVAlign::Bottom;
    if (a & Qt::AlignVCenter) return XlsVAlign::Center;
    return XlsVAlign::Top;
}

QString PlainText(const PreparedObject& o) {
    if (!o.html) return o.text;
    QString html = o.text;
    // Newlines become <br> before parsing, because HTML parsing would otherwise fold them into
    // spaces.
    html.replace(u'\n', QStringLiteral("<br>"));
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

// Writes the cells of one grid, rows [firstRow, firstRow + rowCount), on a sheet.
class SheetWriter {
public:
    explicit SheetWriter(XlsWorkbook& book) : book_(book) {}

    void Write(const CellGrid& grid, int firstRow, int rowCount, XlsSheet* sheet) {
        for (int c = 0; c < grid.ColumnCount(); ++c) sheet->SetColumnWidth(c, int(std::lround(grid.columnWidths[size_t(c)])));
        for (int r = 0; r < rowCount; ++r)
            sheet->SetRowHeight(r, int(std::lround(grid.rowHeights[size_t(firstRow + r)])));
        for (const GridCell& cell : grid.cells) {
            // Grid rows become sheet rows, and cells outside this part are skipped.
            const int row = cell.row - firstRow;
            if (row < 0 || row >= rowCount) continue;
            const PreparedObject& o = *cell.object;
            const bool shows = !o.text.isEmpty() || o.value.isValid();
            // Empty objects are not merged, and a merge is cut at the sheet's last row. Example:
            // row 10 with a row span of 3 merges rows 10 to 12.
            if (shows && (cell.rowSpan > 1 || cell.columnSpan > 1))
                sheet->MergeCells(row, cell.column, std::min(row + cell.rowSpan, rowCount) - 1,
                                  cell.column + cell.columnSpan - 1);
            // Stacked objects always become wrapped text, so the first object's typed value is not
            // written.
            if (!cell.alsoHere.empty()) {
                // Texts sharing a corner become lines of one cell.
                QString text = PlainText(o);
                for (const PreparedObject* more : cell.alsoHere) text += u'\n' + PlainText(*more);
                sheet->WriteText(row, cell.column, text, Style(o, QString(), 0, true));
                continue;
            }
            WriteValue(sheet, row, cell.column, o);
        }
    }

private:
    void WriteValue(XlsSheet* sheet, int row, int column, const PreparedObject& o) {
        const QVariant& v = o.value;
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            sheet->WriteBool(row, column, v.toBool(), Style(o, o.numberFormat, 0));
            return;
        case QMetaType::QDate:
            // The built-in formats 14, 22 and 21 apply only when the object has no number format.
            sheet->WriteDate(row, column, v.toDate(), Style(o, o.numberFormat, 14));
            return;
        case QMetaType::QDateTime:
            sheet->WriteDateTime(row, column, v.toDateTime(), Style(o, o.numberFormat, 22));
            return;
        case QMetaType::QTime:
            if (v.toTime().isValid()) {
                // A time is written as a fraction of a day: 12:00 gives 43200000 / 86400000 = 0.5.
                sheet->WriteNumber(row, column, v.toTime().msecsSinceStartOfDay() / 86400000.0,
                                   Style(o, o.numberFormat, 21));
                return;
            }
            // An invalid time falls through and is written as text.
            break;
        default:
            if (data::IsNumberValue(v)) {
                sheet->WriteNumber(row, column, v.toDouble(), Style(o, o.numberFormat, 0));
                return;
            }
        }
        const QString text = PlainText(o);
        // Empty text writes no cell at all.
        if (!text.isEmpty()) sheet->WriteText(row, column, text, Style(o, QString(), 0));
    }

    // The cell style of an object: its font and alignment, with format (or
    // the built-in format when none is given).
    int Style(const PreparedObject& o, const QString& format, int builtIn, bool wrap = false) {
        XlsFont font;
        font.name = o.font.family;
        font.points = o.font.pointSize;
        font.bold = o.font.bold;
        font.italic = o.font.italic;
        font.underline = o.font.underline;
        font.strikeOut = o.font.strikeOut;
        XlsCellStyle style;
        style.font = book_.AddFont(font);
        // AddFormat returns the index of an existing format when the same code was added before.
        style.format = format.isEmpty() ? builtIn : book_.AddFormat(format);
        style.hAlign = HAlignOf(o.align);
        style.vAlign = VAlignOf(o.align);
        // Wrapping is forced for joined texts; otherwise it needs wordWrap and a line break in the
        // text.
        style.wrap = wrap || (o.wordWrap && o.text.contains(u'\n'));
        // Equal styles share a single XF index.
        return book_.AddStyle(style);
    }

    XlsWorkbook& book_;
};

}  // namespace

bool XlsExport::Export(const PreparedReport& report, const QString& path) {
    ClearError();
    XlsWorkbook book;
    SheetWriter writer(book);
    CellGridOptions options;
    options.includeNotPrintable = exportNotPrintable;
    QString base = exportTitle.isEmpty() ? report.name : exportTitle;
    if (base.isEmpty()) base = QStringLiteral("Sheet");
    // 24 characters leave room for the " (n)" and page suffixes within the sheet-name limit.
    base = base.left(24);  // room for a page number

    // A grid with more rows than a sheet holds goes on over further sheets.
    auto writeGrid = [&](const CellGrid& grid, const QString& name) {
        // An empty grid still gets one sheet.
        const int rows = std::max(1, grid.RowCount());
        // Example: a grid of 2 * kMaxRows + 5 rows fills sheets named "name", "name (2)" and "name
        // (3)".
        for (int first = 0, part = 1; first < rows; first += XlsSheet::kMaxRows, ++part) {
            XlsSheet* sheet = book.AddSheet(part == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(part));
            writer.Write(grid, first, std::min(XlsSheet::kMaxRows, grid.RowCount() - first), sheet);
        }
    };
    const int pages = int(report.pages.size());
    // A report with a single page takes the else branch, even when sheetPerPage is on.
    if (sheetPerPage && pages > 1) {
        for (int p = 0; p < pages; ++p)
            writeGrid(CellGrid::Build(report, p, 1, options), QStringLiteral("%1 %2").arg(base).arg(p + 1));
    } else {
        writeGrid(CellGrid::Build(report, 0, pages, options), base);
    }
    QString error;
    // The save error text becomes this filter's error.
    if (!book.Save(path, &error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
