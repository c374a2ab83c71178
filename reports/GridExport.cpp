/*
 * Writes the rows and columns a grid view currently shows into .xls or .xlsx spreadsheets. Both
 * exporters build one ColumnReader per visible column, which decides once how its cells are typed
 * and whether they can be read straight from an in-memory table. They then walk the view's seen
 * rows in order, ask each reader for a Cell and write it by its type. A sheet is filled up to the
 * format's row limit under a bold caption row, and further sheets carry the file's name plus a
 * part number. The .xls path hands the whole workbook to XlsWorkbook, while the .xlsx path streams
 * through libxlsxwriter into a temporary file that is renamed over the target only after every
 * write succeeded.
 */
#include "reports/GridExport.h"

#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "report/export/XlsWorkbook.h"
#include "widgets/ColorComboBox.h"
#include "widgets/GridModel.h"
#include "widgets/GridView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace vantora {

namespace {

using widgets::GridView;

// Views the UTF-16 data of a Qt string as char16_t without copying, so it can key or search the
// lookup map; the view lives only as long as the string it was taken from.
std::u16string_view U16(QStringView s) { return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())}; }

// A cell as the export writes it: what kind of value and the value. A text
// stays valid until the column reads its next cell.
struct Cell {
    enum Type { Empty, Number, Text, Bool, Date, DateTime };
    Type type = Empty;
    double number = 0;  // numbers, booleans (0/1), dates as serial days
    // Points into the reader's scratch buffer, the table's storage or the grid's lookup texts
    // without owning them; it is empty unless type is Text.
    QStringView text;
};

// The number format of a field's display format ("0.00", "#,##0.0000",
// "0.0 m") in the spreadsheet's terms: words around the digits quoted.
QString SpreadsheetNumberFormat(const QString& format) {
    // The characters of a number pattern: the first run of them is the numeric part, and
    // everything before and after it is treated as literal words.
    static const QString kPattern = QStringLiteral("0#.,");
    qsizetype start = 0;
    while (start < format.size() && !kPattern.contains(format[start])) ++start;
    qsizetype end = start;
    while (end < format.size() && kPattern.contains(format[end])) ++end;
    const QString run = format.mid(start, end - start);
    // A run without any digit placeholder gives an empty result: for "dd.mm" the run is the lone
    // ".".
    if (!run.contains(u'0') && !run.contains(u'#')) return {};
    // Drops any double quotes already in the words and quotes what is left, so "0.0 m" becomes
    // 0.0" m" and "kg #,##0" becomes "kg "#,##0; empty words stay empty.
    auto quoted = [](QString words) {
        words.remove(u'"');
        return words.isEmpty() ? words : u'"' + words + u'"';
    };
    return quoted(format.left(start)) + run + quoted(format.mid(end));
}

// Reads the cells of one grid column as the grid shows them. Columns of an
// in-memory table are read straight from its storage, other data sets
// through the view's values.
class ColumnReader {
public:
    enum class Kind { Text, Number, Boolean, Lookup, Colour };

    ColumnReader(const GridView& view, int column) : view_(view), column_(column) {
        const widgets::GridModel& model = *view.Model();
        // The order of these checks decides the kind: a lookup wins over colour, colour over
        // boolean and boolean over number, and anything else is read as text.
        if (model.IsLookup(column)) kind_ = Kind::Lookup;
        else if (model.IsColour(column)) kind_ = Kind::Colour;
        else if (model.IsBoolean(column)) kind_ = Kind::Boolean;
        else if (model.IsNumeric(column)) kind_ = Kind::Number;
        caption_ = model.Caption(column);
        // Only number columns carry a spreadsheet number format; the others keep an empty one.
        if (kind_ == Kind::Number) numberFormat_ = SpreadsheetNumberFormat(model.FieldDefOf(column).displayFormat);
        const auto* mem = qobject_cast<const data::MemTable*>(view.dataSet());
        // A row being edited shows its edit buffer, which only the data set's
        // values give.
        if (mem && mem->state() == data::DataSet::State::Browse) {
            // The fast path is chosen once per column: a MemTable in Browse state is read through
            // a CellReader bound to the column's field and type, which skips the view's per-cell
            // values.
            fast_ = true;
            reader_.ds = mem;
            reader_.mem = mem;
            reader_.field = model.FieldOf(column);
            reader_.type = model.FieldDefOf(column).type;
        }
        if (kind_ == Kind::Lookup) {
            // Keyed by views into the grid's own texts, so finding one copies nothing.
            lookupTexts_ = &model.LookupTexts(column);
            // Each key view points into the model's lookup hash, so that hash must stay unchanged
            // while this reader is used.
            for (auto it = lookupTexts_->cbegin(); it != lookupTexts_->cend(); ++it)
                lookup_.emplace(U16(it.key()), &it.value());
        }
    }

    const QString& Caption() const { return caption_; }
    const QString& NumberFormat() const { return numberFormat_; }
    int Column() const { return column_; }

    // Takes a source row of the data set (an entry of SeenRows, not a position in the view). The
    // fast path always covers numbers and booleans, and covers text and lookups only when the
    // CellReader gives text in place; colours and every other case fall through to the view's
    // SeenValue.
    Cell Read(int row) {
        Cell cell;
        if (fast_) {
            switch (kind_) {
            case Kind::Number:
                if (!reader_.IsNull(row)) {
                    cell.type = Cell::Number;
                    cell.number = reader_.Number(row);
                }
                return cell;
            case Kind::Boolean:
                if (!reader_.IsNull(row)) {
                    cell.type = Cell::Bool;
                    // Any non-zero stored value counts as true and is stored as 1.
                    cell.number = reader_.Number(row) != 0 ? 1 : 0;
                }
                return cell;
            case Kind::Text:
                if (reader_.TextInPlace()) return TextCell(reader_.Text(row, scratch_));
                break;
            case Kind::Lookup:
                if (reader_.TextInPlace()) {
                    if (reader_.IsNull(row)) return cell;
                    // The stored key is searched in the grid's lookup texts; a key with no text
                    // there leaves the cell empty, as a null key does.
                    const auto it = lookup_.find(U16(reader_.Text(row, scratch_)));
                    return it == lookup_.end() ? cell : TextCell(*it->second);
                }
                break;
            case Kind::Colour: break;
            }
        }
        // The value as the view shows it, including the edit buffer of a row being edited; an
        // invalid or null value gives an empty cell.
        const QVariant v = view_.SeenValue(row, column_);
        if (!v.isValid() || v.isNull()) return cell;
        switch (kind_) {
        case Kind::Number:
            cell.type = Cell::Number;
            cell.number = v.toDouble();
            return cell;
        case Kind::Boolean:
            cell.type = Cell::Bool;
            cell.number = v.toBool() ? 1 : 0;
            return cell;
        case Kind::Colour:
            // A colour number is written as its colour name, kept in scratch_ so the returned view
            // stays valid.
            scratch_ = widgets::ColorName(v.toLongLong());
            return TextCell(scratch_);
        case Kind::Lookup:
        case Kind::Text: break;
        }
        // Text and lookup columns are typed by the value itself: valid dates and date-times become
        // spreadsheet serial numbers, invalid ones stay empty, and everything else is converted to
        // text.
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            if (!v.toDate().isValid()) return cell;
            cell.type = Cell::Date;
            cell.number = report::XlsWorkbook::DateSerial(v.toDate());
            return cell;
        case QMetaType::QDateTime:
            if (!v.toDateTime().isValid()) return cell;
            cell.type = Cell::DateTime;
            cell.number = report::XlsWorkbook::DateTimeSerial(v.toDateTime());
            return cell;
        default:
            scratch_ = data::TextOf(v);
            return TextCell(scratch_);
        }
    }

private:
    // An empty text is written as no cell at all rather than as an empty string.
    static Cell TextCell(QStringView text) {
        Cell cell;
        if (!text.isEmpty()) {
            cell.type = Cell::Text;
            cell.text = text;
        }
        return cell;
    }

    const GridView& view_;
    int column_;
    Kind kind_ = Kind::Text;
    QString caption_;
    QString numberFormat_;
    bool fast_ = false;
    widgets::CellReader reader_;
    const QHash<QString, QString>* lookupTexts_ = nullptr;
    std::unordered_map<std::u16string_view, const QString*> lookup_;
    QString scratch_;
};

// One reader for each visible column, in the view's order, so reader index c is spreadsheet column
// c in both exporters.
std::vector<ColumnReader> ReadersOf(const GridView& view) {
    std::vector<ColumnReader> readers;
    for (int column : view.SeenColumns()) readers.emplace_back(view, column);
    return readers;
}

// The sheet's name: the file's name without its extension.
QString SheetBaseName(const QString& fileName) {
    // The name is cut to 24 characters, so with the suffix PartName adds it stays short: 24
    // characters plus " (12)" give 29.
    return report::XlsWorkbook::ValidSheetName(QFileInfo(fileName).completeBaseName()).left(24);
}

QString PartName(const QString& base, int part) {
    // Part 1 keeps the plain name; part 3 of "Orders" becomes "Orders (3)".
    return part == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(part);
}

}  // namespace

bool ExportGridToXls(GridView& view, const QString& fileName, QString* error) {
    using report::XlsCellStyle;
    using report::XlsSheet;
    report::XlsWorkbook book;
    std::vector<ColumnReader> readers = ReadersOf(view);
    // The styles are made once before any sheet: a bold header style, the workbook's date and
    // date-time styles, and one number style per reader, indexed like the readers.
    const int headerStyle = book.AddStyle({.font = book.AddFont({.bold = true})});
    const int dateStyle = book.DateStyle();
    const int dateTimeStyle = book.DateTimeStyle();
    std::vector<int> numberStyles;
    for (const ColumnReader& r : readers) numberStyles.push_back(book.AddStyle({.format = book.AddFormat(r.NumberFormat())}));

    const std::vector<int>& rows = view.SeenRows();
    const QString base = SheetBaseName(fileName);
    constexpr int kRowsPerSheet = XlsSheet::kMaxRows - 1;  // under the header row
    // Columns beyond the format's limit are left out; their readers are built but never read.
    const int columns = std::min<int>(int(readers.size()), XlsSheet::kMaxColumns);
    size_t next = 0;
    // The part == 1 test makes at least one sheet, so a grid with no rows still exports its
    // caption row. With 65,535 data rows per sheet, 70,000 rows fill sheet 1 with 65,535 and sheet
    // "name (2)" with 4,465.
    for (int part = 1; part == 1 || next < rows.size(); ++part) {
        XlsSheet* sheet = book.AddSheet(PartName(base, part));
        for (int c = 0; c < columns; ++c) {
            sheet->SetColumnWidth(c, view.ColumnWidth(readers[size_t(c)].Column()));
            sheet->WriteText(0, c, readers[size_t(c)].Caption(), headerStyle);
        }
        sheet->FreezeRows(1);
        // next carries on across sheets, so each sheet takes the following slice of SeenRows,
        // while row restarts at 1 below the header.
        const size_t end = std::min(rows.size(), next + kRowsPerSheet);
        for (int row = 1; next < end; ++next, ++row) {
            const int source = rows[next];
            for (int c = 0; c < columns; ++c) {
                const Cell cell = readers[size_t(c)].Read(source);
                switch (cell.type) {
                case Cell::Empty: break;
                case Cell::Number: sheet->WriteNumber(row, c, cell.number, numberStyles[size_t(c)]); break;
                case Cell::Text: sheet->WriteText(row, c, cell.text, report::XlsWorkbook::kDefaultStyle); break;
                case Cell::Bool: sheet->WriteBool(row, c, cell.number != 0, report::XlsWorkbook::kDefaultStyle); break;
                case Cell::Date: sheet->WriteNumber(row, c, cell.number, dateStyle); break;
                case Cell::DateTime: sheet->WriteNumber(row, c, cell.number, dateTimeStyle); break;
                }
            }
        }
    }
    // Whether the file lands in place and what *error says is left to XlsWorkbook::Save.
    return book.Save(fileName, error);
}

bool ExportGridToXlsx(GridView& view, const QString& fileName, QString* error) {
    auto fail = [error](const QString& message) {
        if (error) *error = message;
        return false;
    };
    // libxlsxwriter writes the file itself: into a temporary file beside the
    // target, renamed over it once complete.
    const QFileInfo target(fileName);
    // The temporary file is made in the target's own directory with a random suffix, so the final
    // rename stays within one file system.
    QTemporaryFile temp(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX")));
    // (A name too long to have one added gives an open file without a name.)
    if (!temp.open() || temp.fileName().isEmpty())
        return fail(QStringLiteral("Cannot write %1: %2")
                        .arg(fileName, temp.errorString().isEmpty() ? QStringLiteral("no temporary file can be made beside it")
                                                                    : temp.errorString()));
    // The name is taken before closing: the closed file stays on disk, and libxlsxwriter writes to
    // it by this name.
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    // libxlsxwriter keeps its own temporary files for constant-memory mode in the system's
    // temporary directory.
    const QByteArray tempDir = QFile::encodeName(QDir::tempPath());
    // Readable by others like any file the user saves, not private as a temporary one.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    temp.close();

    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;  // rows go straight to disk, in order
    options.tmpdir = const_cast<char*>(tempDir.constData());
    // ZIP64 lets the archive grow past the plain ZIP size limits for very large grids.
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(tempName.constData(), &options);
    // A null workbook means the file could not be opened; temp still removes its file when it goes
    // out of scope.
    if (!book) return fail(QStringLiteral("Cannot write %1").arg(fileName));

    std::vector<ColumnReader> readers = ReadersOf(view);
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    lxw_format* date = workbook_add_format(book);
    // Dates and date-times use built-in number formats by index, so no format string is needed.
    format_set_num_format_index(date, 14);
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format_index(dateTime, 22);
    std::vector<lxw_format*> numberFormats;
    for (const ColumnReader& r : readers) {
        // A column with no number format keeps a null format, so its numbers are written in the
        // default style.
        lxw_format* f = nullptr;
        if (!r.NumberFormat().isEmpty()) {
            f = workbook_add_format(book);
            format_set_num_format(f, r.NumberFormat().toUtf8().constData());
        }
        numberFormats.push_back(f);
    }

    // Texts are encoded into one reused buffer.
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray utf8;
    // Encodes into utf8, which grows only when a text needs more room than any before it. The
    // returned pointer is valid only until the next call, so each string is written before the
    // next one is encoded.
    auto encode = [&](QStringView text) {
        const qsizetype need = encoder.requiredSpace(text.size()) + 1;
        if (utf8.size() < need) utf8.resize(need);
        char* end = encoder.appendToBuffer(utf8.data(), text);
        *end = '\0';
        return utf8.constData();
    };

    const std::vector<int>& rows = view.SeenRows();
    const QString base = SheetBaseName(fileName);
    // LXW_ROW_MAX rows per sheet minus the header row; columns beyond LXW_COL_MAX are dropped.
    constexpr int kRowsPerSheet = LXW_ROW_MAX - 1;
    const int columns = std::min<int>(int(readers.size()), LXW_COL_MAX);
    lxw_error status = LXW_NO_ERROR;
    size_t next = 0;
    // Every loop also tests status, so the first failed write stops the whole export. Rows go out
    // strictly in increasing order, header first, as constant-memory mode needs.
    for (int part = 1; status == LXW_NO_ERROR && (part == 1 || next < rows.size()); ++part) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, PartName(base, part).toUtf8().constData());
        // A sheet that cannot be added ends the export with an error status, so nothing is written
        // to a null sheet.
        if (!sheet) {
            status = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            break;
        }
        for (int c = 0; c < columns; ++c)
            worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(view.ColumnWidth(readers[size_t(c)].Column())), nullptr);
        worksheet_freeze_panes(sheet, 1, 0);
        for (int c = 0; c < columns && status == LXW_NO_ERROR; ++c)
            status = worksheet_write_string(sheet, 0, lxw_col_t(c), encode(readers[size_t(c)].Caption()), header);
        const size_t end = std::min(rows.size(), next + kRowsPerSheet);
        for (lxw_row_t row = 1; next < end && status == LXW_NO_ERROR; ++next, ++row) {
            const int source = rows[next];
            for (int c = 0; c < columns && status == LXW_NO_ERROR; ++c) {
                const Cell cell = readers[size_t(c)].Read(source);
                const lxw_col_t col = lxw_col_t(c);
                switch (cell.type) {
                case Cell::Empty: break;
                case Cell::Number: status = worksheet_write_number(sheet, row, col, cell.number, numberFormats[size_t(c)]); break;
                case Cell::Text:
                    // Texts are cut to the sheet format's maximum length, counted in UTF-16 units,
                    // before encoding.
                    status = worksheet_write_string(sheet, row, col, encode(cell.text.left(report::XlsSheet::kMaxTextLength)), nullptr);
                    break;
                case Cell::Bool: status = worksheet_write_boolean(sheet, row, col, cell.number != 0, nullptr); break;
                case Cell::Date: status = worksheet_write_number(sheet, row, col, cell.number, date); break;
                case Cell::DateTime: status = worksheet_write_number(sheet, row, col, cell.number, dateTime); break;
                }
            }
        }
    }
    const lxw_error closed = workbook_close(book);  // frees the workbook whatever happened
    // A write error takes precedence over whatever closing reports.
    if (status == LXW_NO_ERROR) status = closed;
    if (status != LXW_NO_ERROR) {
        // On any failure the partial temporary file is removed and the old target stays untouched.
        QFile::remove(temp.fileName());
        return fail(QStringLiteral("Cannot write %1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(status))));
    }
    // The complete file replaces the target under its name; if the rename fails, errno's message
    // is reported.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp.fileName());
        return fail(QStringLiteral("Cannot write %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return true;
}

}  // namespace vantora
