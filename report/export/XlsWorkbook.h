#pragma once

// An Excel 97-2003 workbook (BIFF8 records in the "Workbook" stream of a
// compound document), written from cells given in order. Texts go to one
// shared string table, compressed to a byte per character when every
// character fits and in UTF-16 otherwise; numbers as RK or NUMBER records,
// dates as numbers under a date format, booleans as BOOLERR records.
//
// Cells become records at once, in chunks of bytes that never move: a cell
// costs 12 to 18 bytes and no allocation. Saving writes the compound file
// in order, the chunks going to the file as they are.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringView>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace vantora::report {

struct XlsFont {
    QString name = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const XlsFont&) const = default;
};

enum class XlsHAlign : quint8 { General = 0, Left = 1, Center = 2, Right = 3, Justify = 5 };
enum class XlsVAlign : quint8 { Top = 0, Center = 1, Bottom = 2 };

// What a cell looks like: one XF record of the workbook.
struct XlsCellStyle {
    int font = 0;    // XlsWorkbook::AddFont; 0 the default font (Arial 10)
    int format = 0;  // XlsWorkbook::AddFormat; 0 General
    XlsHAlign hAlign = XlsHAlign::General;
    XlsVAlign vAlign = XlsVAlign::Bottom;
    bool wrap = false;
    bool operator==(const XlsCellStyle&) const = default;
};

class XlsWorkbook;

// One worksheet. Cells go in row by row, rows ascending and columns
// ascending within a row; a cell outside the sheet's 65,536 rows and 256
// columns is dropped (callers that have more rows start a new sheet).
class XlsSheet {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    // Longer texts are cut to what a cell holds.
    static constexpr int kMaxTextLength = 32767;

    ~XlsSheet();
    QString Name() const { return name_; }

    void WriteNumber(int row, int column, double value, int style);
    void WriteText(int row, int column, QStringView text, int style);
    void WriteBool(int row, int column, bool value, int style);
    // Dates and times are numbers (days since 30 Dec 1899) under a date style.
    void WriteDate(int row, int column, const QDate& date, int style);
    void WriteDateTime(int row, int column, const QDateTime& time, int style);

    // Widths and heights in screen pixels (96 dpi); any time before saving.
    void SetColumnWidth(int column, int pixels);
    void SetRowHeight(int row, int pixels);
    // Cells [row..lastRow] x [column..lastColumn] show as one, with the
    // top-left cell's value.
    void MergeCells(int row, int column, int lastRow, int lastColumn);
    // The top rows stay in view while the rest scrolls.
    void FreezeRows(int rows) { frozenRows_ = rows; }

    // Rows written so far (the last row with a cell, plus one).
    int RowCount() const { return lastRow_ + 1; }

private:
    friend class XlsWorkbook;
public:
    class Chunks;  // where the cell records are kept, opaque

private:
    XlsSheet(XlsWorkbook* book, QString name);
    bool Place(int row, int column);
    char* Record(quint16 id, int length);
    // The sheet's records, BOF to EOF, to out (which counts or writes them);
    // selected: the sheet shown on opening.
    template <typename Out>
    void Emit(Out& out, bool selected) const;

    XlsWorkbook* book_;
    QString name_;
    // The cell records, in chunks that never move (no copying as they grow).
    std::unique_ptr<Chunks> cells_;
    // Offset into the cells where each block of 32 rows starts (ROW records go
    // before the cells of their block).
    std::vector<std::pair<int, qsizetype>> blocks_;
    std::map<int, quint16> columnWidths_;  // column -> width in 1/256 of a character
    std::map<int, quint16> rowHeights_;    // row -> height in twips
    std::vector<std::array<quint16, 4>> merged_;  // first row, last row, first column, last column
    int firstRow_ = -1, lastRow_ = -1;
    int firstColumn_ = kMaxColumns, lastColumn_ = -1;
    int currentRow_ = -1;
    int frozenRows_ = 0;
};

class XlsWorkbook {
public:
    XlsWorkbook();
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook&) = delete;
    XlsWorkbook& operator=(const XlsWorkbook&) = delete;

    // Fonts, number formats and cell styles; equal ones are shared.
    int AddFont(const XlsFont& font);
    // A number format code ("0.00", "dd.mm.yyyy"); "" and "General" give 0,
    // the built-in codes their built-in numbers.
    int AddFormat(const QString& code);
    int AddStyle(const XlsCellStyle& style);
    static constexpr int kDefaultStyle = 15;  // the first cell XF: General, default font
    // The built-in short date (14) and date with time (22), shown in the
    // reader's own date order.
    int DateStyle();
    int DateTimeStyle();

    // A new sheet; the name is made valid (at most 31 characters, none of
    // []:*?/\) and unique. The pointer lives as long as the workbook.
    XlsSheet* AddSheet(const QString& name);
    int SheetCount() const { return int(sheets_.size()); }
    XlsSheet* Sheet(int index) const { return sheets_[size_t(index)].get(); }

    // The whole file; a workbook without sheets gets an empty one.
    QByteArray ToBytes();
    // Through a temporary file beside path, put in place only when complete;
    // false with *error (English) on failure.
    bool Save(const QString& path, QString* error);

    // A sheet name as the format takes it: at most 31 characters, none of
    // []:*?/\ nor control characters (each becomes "_"), not starting or
    // ending with an apostrophe; "Sheet" when nothing is left.
    static QString ValidSheetName(const QString& name);

    // Days since 30 December 1899, the spreadsheet's serial date.
    static double DateSerial(const QDate& date);
    static double DateTimeSerial(const QDateTime& time);

private:
    friend class XlsSheet;
    // The index of a text in the shared string table.
    quint32 StringIndex(QStringView text);
    bool Write(QIODevice& device);
    void AppendStyles(QByteArray& out) const;
    void AppendSst(QByteArray& out) const;

    struct Strings;
    std::unique_ptr<Strings> strings_;
    std::vector<XlsFont> fonts_;
    std::vector<std::pair<int, QString>> formats_;  // custom formats, from 164
    std::vector<XlsCellStyle> styles_;              // cell XFs from kDefaultStyle on
    std::vector<std::unique_ptr<XlsSheet>> sheets_;
};

}  // namespace vantora::report
