#include "report/export/XlsWorkbook.h"

#include "report/export/CompoundFile.h"

#include <QBuffer>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantora::report {

namespace {

// Record types.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kRow = 0x0208,
    kNumber = 0x0203,
    kRk = 0x027E,
    kLabelSst = 0x00FD,
    kBoolErr = 0x0205,
    kWindow2 = 0x023E,
    kPane = 0x0041,
    kSelection = 0x001D,
    kMergeCells = 0x00E5,
};

constexpr int kMaxRecordData = 8224;  // bytes after a record's 4-byte header
constexpr int kRowBlock = 32;          // rows per block of ROW records
constexpr int kFirstCustomFormat = 164;
constexpr int kStyleXfs = 15;  // XFs 0..14 are styles, cell XFs follow
constexpr int kMaxXfs = 4000;
constexpr int kMaxFonts = 500;
constexpr int kMaxSheetName = 31;

void Put8(char* p, quint8 v) { *p = char(v); }
void Put16(char* p, quint16 v) { qToLittleEndian(v, p); }
void Put32(char* p, quint32 v) { qToLittleEndian(v, p); }
void PutDouble(char* p, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian(bits, p);
}

// Appends to a buffer that doubles its room as it fills, so many small
// appends cost no reallocation each.
char* Grow(QByteArray& buffer, qsizetype length) {
    const qsizetype at = buffer.size();
    if (at + length > buffer.capacity()) buffer.reserve(std::max(buffer.capacity() * 2, at + length + 4096));
    buffer.resize(at + length);
    return buffer.data() + at;
}

// Records go to a growing byte array or to an output that counts or writes
// them in place (anything with Take(n) giving room for n bytes).
char* TakeBytes(QByteArray& out, qsizetype n) { return Grow(out, n); }
template <typename Out>
char* TakeBytes(Out& out, qsizetype n) {
    return out.Take(n);
}

template <typename Out>
char* AppendRecord(Out& out, quint16 id, int length) {
    char* p = TakeBytes(out, 4 + length);
    Put16(p, id);
    Put16(p + 2, quint16(length));
    return p + 4;
}

bool FitsInByte(QStringView text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// Characters of a text, a byte each when compressed, else UTF-16LE.
void PutChars(char* p, QStringView text, bool wide) {
    if (wide) {
        for (QChar c : text) {
            Put16(p, c.unicode());
            p += 2;
        }
    } else {
        for (QChar c : text) *p++ = char(c.unicode());
    }
}

// A text with a one-byte (short) or two-byte length, a flag byte and its characters.
void AppendUnicodeString(QByteArray& out, QStringView text, bool shortLength) {
    const bool wide = !FitsInByte(text);
    const int lengthBytes = shortLength ? 1 : 2;
    char* p = Grow(out, lengthBytes + 1 + text.size() * (wide ? 2 : 1));
    if (shortLength) Put8(p, quint8(text.size()));
    else Put16(p, quint16(text.size()));
    Put8(p + lengthBytes, wide ? 1 : 0);
    PutChars(p + lengthBytes + 1, text, wide);
}

// Writes a record whose body is built by fill(out) and patches its length.
template <typename Fill>
void Record(QByteArray& out, quint16 id, Fill fill) {
    const qsizetype start = out.size();
    AppendRecord(out, id, 0);
    fill(out);
    Put16(out.data() + start + 2, quint16(out.size() - start - 4));
}

template <typename Out>
void AppendBof(Out& out, quint16 kind) {
    char* p = AppendRecord(out, kBof, 16);
    std::memset(p, 0, 16);
    Put16(p, 0x0600);      // BIFF8
    Put16(p + 2, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    Put16(p + 4, 0x0DBB);  // build
    Put16(p + 6, 0x07CC);  // year
    Put32(p + 12, 0x06);   // lowest BIFF version that can read it
}

template <typename Out>
void AppendEof(Out& out) {
    AppendRecord(out, kEof, 0);
}

// The value as an RK number: a 30-bit integer or the top 30 bits of the
// double, either possibly divided by 100. False when it has no exact RK form.
bool ToRk(double v, quint32* rk) {
    constexpr double kMin = -536870912.0, kMax = 536870911.0;  // 30-bit signed
    if (!std::isfinite(v)) return false;
    if (v == std::floor(v) && v >= kMin && v <= kMax) {
        *rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        *rk = quint32(bits >> 32);
        return true;
    }
    const double h = v * 100;
    if (h == std::floor(h) && h >= kMin && h <= kMax && double(qint32(h)) / 100 == v) {
        *rk = (quint32(qint32(h)) << 2) | 3;
        return true;
    }
    return false;
}

}  // namespace

// ---- shared strings

namespace {

// A quick hash of UTF-16 text, four characters a step.
size_t HashText(QStringView text) {
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(text.size());
    const char16_t* p = text.utf16();
    qsizetype n = text.size();
    for (; n >= 4; n -= 4, p += 4) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; n > 0; --n, ++p) h = (h ^ *p) * 0x100000001B3ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 32));
}

}  // namespace

// The shared string table: every distinct text once, kept in chunks that
// never move, found again through an open-addressing hash.
struct XlsWorkbook::Strings {
    static constexpr qsizetype kChunk = 1 << 18;  // characters
    std::vector<std::unique_ptr<char16_t[]>> chunks;
    std::vector<std::unique_ptr<char16_t[]>> large;  // long texts, each on its own
    qsizetype used = 0;  // in the last chunk
    std::vector<const char16_t*> text;
    std::vector<quint32> length;
    // Slots hold a string's index + 1 (0: free) and its hash, so that most
    // probes that miss never look at the text.
    struct Slot {
        quint32 index = 0;
        quint32 hash = 0;
    };
    std::vector<Slot> table = std::vector<Slot>(1 << 12);
    quint64 total = 0;  // references from cells

    QStringView At(quint32 i) const { return QStringView(text[i], length[i]); }

    quint32 Index(QStringView t) {
        ++total;
        const size_t hash = HashText(t);
        const size_t mask = table.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot& s = table[slot];
            if (s.index == 0) break;
            if (s.hash == quint32(hash) && length[s.index - 1] == quint32(t.size()) &&
                (t.isEmpty() || std::memcmp(text[s.index - 1], t.utf16(), size_t(t.size()) * 2) == 0))
                return s.index - 1;
        }
        const quint32 index = quint32(text.size());
        text.push_back(Store(t));
        length.push_back(quint32(t.size()));
        Put(index, hash);
        if (text.size() * 2 > table.size()) {
            std::vector<Slot> old(table.size() * 2);
            old.swap(table);
            for (const Slot& s : old)
                if (s.index) Put(s.index - 1, s.hash);
        }
        return index;
    }

    void Put(quint32 index, size_t hash) {
        const size_t mask = table.size() - 1;
        size_t slot = hash & mask;
        while (table[slot].index) slot = (slot + 1) & mask;
        table[slot] = {index + 1, quint32(hash)};
    }

    const char16_t* Store(QStringView t) {
        char16_t* at;
        if (t.size() > kChunk / 8) {
            large.emplace_back(new char16_t[size_t(t.size())]);
            at = large.back().get();
        } else {
            if (chunks.empty() || used + t.size() > kChunk) {
                chunks.emplace_back(new char16_t[kChunk]);
                used = 0;
            }
            at = chunks.back().get() + used;
            used += t.size();
        }
        if (!t.isEmpty()) std::memcpy(at, t.utf16(), size_t(t.size()) * 2);
        return at;
    }

};

// ---- sheet

// Bytes appended in 1 MB chunks: a record never straddles two, and nothing
// is copied as the sheet grows.
class XlsSheet::Chunks {
public:
    char* Take(qsizetype n) {
        if (chunks_.empty() || used_ + n > kChunk) {
            chunks_.emplace_back(new char[kChunk]);
            starts_.push_back(total_);
            used_ = 0;
        }
        char* p = chunks_.back().get() + used_;
        used_ += n;
        total_ += n;
        return p;
    }
    qsizetype Size() const { return total_; }
    // Writes the bytes [from, to); false when the device refused them.
    bool WriteTo(qsizetype from, qsizetype to, QIODevice& device) const {
        size_t k = size_t(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin()) - 1;
        while (from < to) {
            const qsizetype end = std::min(to, k + 1 < starts_.size() ? starts_[k + 1] : total_);
            if (device.write(chunks_[k].get() + (from - starts_[k]), end - from) != end - from) return false;
            from = end;
            ++k;
        }
        return true;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<qsizetype> starts_;  // where each chunk's bytes start among all
    qsizetype used_ = 0;             // of the last chunk
    qsizetype total_ = 0;
};

namespace {

// Counts a sheet's bytes without keeping them.
struct CountingOut {
    qsizetype size = 0;
    char scratch[4 + kMaxRecordData];
    char* Take(qsizetype n) {
        size += n;
        return scratch;
    }
    void Copy(const XlsSheet::Chunks&, qsizetype from, qsizetype to) { size += to - from; }
};

// Writes a sheet's bytes to a device: small records gathered in a buffer,
// the cell chunks handed over as they are.
class DeviceOut {
public:
    explicit DeviceOut(QIODevice& device) : device_(device), buffer_(new char[kBuffer]) {}
    char* Take(qsizetype n) {
        // Records are never larger than the buffer.
        if (used_ + n > kBuffer) Flush();
        char* p = buffer_.get() + used_;
        used_ += n;
        return p;
    }
    void Copy(const XlsSheet::Chunks& chunks, qsizetype from, qsizetype to) {
        Flush();
        ok_ = ok_ && chunks.WriteTo(from, to, device_);
    }
    bool Finish() {
        Flush();
        return ok_;
    }

private:
    void Flush() {
        if (used_ > 0) ok_ = ok_ && device_.write(buffer_.get(), used_) == used_;
        used_ = 0;
    }

    static constexpr qsizetype kBuffer = 1 << 18;
    QIODevice& device_;
    std::unique_ptr<char[]> buffer_;
    qsizetype used_ = 0;
    bool ok_ = true;
};

}  // namespace

XlsSheet::XlsSheet(XlsWorkbook* book, QString name)
    : book_(book), name_(std::move(name)), cells_(std::make_unique<Chunks>()) {}

XlsSheet::~XlsSheet() = default;

bool XlsSheet::Place(int row, int column) {
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) return false;
    Q_ASSERT_X(row >= currentRow_, "XlsSheet", "cells must come in row order");
    if (row != currentRow_) {
        if (blocks_.empty() || blocks_.back().first != row / kRowBlock) blocks_.emplace_back(row / kRowBlock, cells_->Size());
        currentRow_ = row;
    }
    if (firstRow_ < 0) firstRow_ = row;
    lastRow_ = row;
    firstColumn_ = std::min(firstColumn_, column);
    lastColumn_ = std::max(lastColumn_, column);
    return true;
}

char* XlsSheet::Record(quint16 id, int length) { return AppendRecord(*cells_, id, length); }

void XlsSheet::WriteNumber(int row, int column, double value, int style) {
    if (!Place(row, column)) return;
    if (!std::isfinite(value)) {
        // No number stands for these; the cell shows #NUM!.
        char* p = Record(kBoolErr, 8);
        Put16(p, quint16(row));
        Put16(p + 2, quint16(column));
        Put16(p + 4, quint16(style));
        Put8(p + 6, 0x24);
        Put8(p + 7, 1);
        return;
    }
    quint32 rk;
    if (ToRk(value, &rk)) {
        char* p = Record(kRk, 10);
        Put16(p, quint16(row));
        Put16(p + 2, quint16(column));
        Put16(p + 4, quint16(style));
        Put32(p + 6, rk);
    } else {
        char* p = Record(kNumber, 14);
        Put16(p, quint16(row));
        Put16(p + 2, quint16(column));
        Put16(p + 4, quint16(style));
        PutDouble(p + 6, value);
    }
}

void XlsSheet::WriteText(int row, int column, QStringView text, int style) {
    if (!Place(row, column)) return;
    const quint32 index = book_->StringIndex(text.left(kMaxTextLength));
    char* p = Record(kLabelSst, 10);
    Put16(p, quint16(row));
    Put16(p + 2, quint16(column));
    Put16(p + 4, quint16(style));
    Put32(p + 6, index);
}

void XlsSheet::WriteBool(int row, int column, bool value, int style) {
    if (!Place(row, column)) return;
    char* p = Record(kBoolErr, 8);
    Put16(p, quint16(row));
    Put16(p + 2, quint16(column));
    Put16(p + 4, quint16(style));
    Put8(p + 6, value ? 1 : 0);
    Put8(p + 7, 0);
}

void XlsSheet::WriteDate(int row, int column, const QDate& date, int style) {
    if (date.isValid()) WriteNumber(row, column, XlsWorkbook::DateSerial(date), style);
}

void XlsSheet::WriteDateTime(int row, int column, const QDateTime& time, int style) {
    if (time.isValid()) WriteNumber(row, column, XlsWorkbook::DateTimeSerial(time), style);
}

void XlsSheet::SetColumnWidth(int column, int pixels) {
    if (column < 0 || column >= kMaxColumns) return;
    // Widths count characters of the default font (a digit of Arial 10 is 7
    // pixels wide), in 1/256 of one, the cell padding included.
    const long width = std::lround(std::max(0, pixels) * 256.0 / 7.0);
    columnWidths_[column] = quint16(std::min(width, 255L * 256));
}

void XlsSheet::MergeCells(int row, int column, int lastRow, int lastColumn) {
    lastRow = std::min(lastRow, kMaxRows - 1);
    lastColumn = std::min(lastColumn, kMaxColumns - 1);
    if (row < 0 || column < 0 || lastRow < row || lastColumn < column) return;
    if (lastRow == row && lastColumn == column) return;
    merged_.push_back({quint16(row), quint16(lastRow), quint16(column), quint16(lastColumn)});
}

void XlsSheet::SetRowHeight(int row, int pixels) {
    if (row < 0 || row >= kMaxRows) return;
    rowHeights_[row] = quint16(std::clamp(pixels * 15, 1, 8190));  // twips: 1/20 point, 0.75 point a pixel
}

template <typename Out>
void XlsSheet::Emit(Out& out, bool selected) const {
    AppendBof(out, 0x0010);
    Put16(AppendRecord(out, kDefColWidth, 2), 8);
    for (const auto& [column, width] : columnWidths_) {
        char* p = AppendRecord(out, kColInfo, 12);
        Put16(p, quint16(column));
        Put16(p + 2, quint16(column));
        Put16(p + 4, width);
        Put16(p + 6, XlsWorkbook::kDefaultStyle);
        Put16(p + 8, 0x0002);  // width set by the user
        Put16(p + 10, 0);
    }
    {
        char* p = AppendRecord(out, kDimensions, 14);
        const bool empty = firstRow_ < 0;
        Put32(p, empty ? 0 : quint32(firstRow_));
        Put32(p + 4, empty ? 0 : quint32(lastRow_ + 1));
        Put16(p + 8, empty ? 0 : quint16(firstColumn_));
        Put16(p + 10, empty ? 0 : quint16(lastColumn_ + 1));
        Put16(p + 12, 0);
    }

    // Blocks of 32 rows: the ROW records of rows with a height of their own,
    // then the cells of the block.
    auto heights = rowHeights_.cbegin();
    auto rowRecords = [&](int block) {
        for (; heights != rowHeights_.cend() && heights->first / kRowBlock <= block; ++heights) {
            char* p = AppendRecord(out, kRow, 16);
            Put16(p, quint16(heights->first));
            Put16(p + 2, lastColumn_ < 0 ? 0 : quint16(firstColumn_));
            Put16(p + 4, lastColumn_ < 0 ? 0 : quint16(lastColumn_ + 1));
            Put16(p + 6, heights->second);
            Put32(p + 8, 0);
            // Height set by hand; bit 8 is always on; the row's XF is the default.
            Put32(p + 12, 0x0140 | (quint32(XlsWorkbook::kDefaultStyle) << 16));
        }
    };
    for (size_t b = 0; b < blocks_.size(); ++b) {
        rowRecords(blocks_[b].first);
        const qsizetype from = blocks_[b].second;
        const qsizetype to = b + 1 < blocks_.size() ? blocks_[b + 1].second : cells_->Size();
        out.Copy(*cells_, from, to);
    }
    rowRecords(kMaxRows / kRowBlock);

    {
        char* p = AppendRecord(out, kWindow2, 18);
        std::memset(p, 0, 18);
        // Grid lines, headings, zeros, default header colour, outline symbols.
        quint16 flags = 0x00B6;
        if (selected) flags |= 0x0600;  // selected, shown
        if (frozenRows_ > 0) flags |= 0x0108;  // frozen panes without a split bar
        Put16(p, flags);
        Put16(p + 6, 0x40);  // header colour: the window text's
    }
    if (frozenRows_ > 0) {
        char* p = AppendRecord(out, kPane, 10);
        Put16(p, 0);                      // no columns frozen
        Put16(p + 2, quint16(frozenRows_));
        Put16(p + 4, quint16(frozenRows_));  // first row shown below the frozen ones
        Put16(p + 6, 0);
        Put8(p + 8, 2);  // the active pane: the lower one
        Put8(p + 9, 0);
        for (const auto& [pane, row] : {std::pair{3, 0}, std::pair{2, frozenRows_}}) {
            char* s = AppendRecord(out, kSelection, 15);
            Put8(s, quint8(pane));
            Put16(s + 1, quint16(row));
            Put16(s + 3, 0);
            Put16(s + 5, 0);
            Put16(s + 7, 1);
            Put16(s + 9, quint16(row));
            Put16(s + 11, quint16(row));
            Put8(s + 13, 0);
            Put8(s + 14, 0);
        }
    }
    // At most 1026 ranges a record.
    for (size_t from = 0; from < merged_.size(); from += 1026) {
        const size_t count = std::min<size_t>(1026, merged_.size() - from);
        char* p = AppendRecord(out, kMergeCells, 2 + 8 * int(count));
        Put16(p, quint16(count));
        p += 2;
        for (size_t i = from; i < from + count; ++i, p += 8)
            for (int k = 0; k < 4; ++k) Put16(p + 2 * k, merged_[i][size_t(k)]);
    }
    AppendEof(out);
}

// ---- workbook

XlsWorkbook::XlsWorkbook() : strings_(std::make_unique<Strings>()) {
    fonts_.push_back(XlsFont());
    styles_.push_back(XlsCellStyle());
}

XlsWorkbook::~XlsWorkbook() = default;

quint32 XlsWorkbook::StringIndex(QStringView text) { return strings_->Index(text); }

int XlsWorkbook::AddFont(const XlsFont& font) {
    const auto it = std::find(fonts_.begin(), fonts_.end(), font);
    if (it != fonts_.end()) return int(it - fonts_.begin());
    if (int(fonts_.size()) >= kMaxFonts) return 0;
    fonts_.push_back(font);
    return int(fonts_.size()) - 1;
}

int XlsWorkbook::AddFormat(const QString& code) {
    static const char* const kBuiltIn[][2] = {
        {"General", "0"}, {"0", "1"},      {"0.00", "2"},      {"#,##0", "3"},  {"#,##0.00", "4"},
        {"0%", "9"},      {"0.00%", "10"}, {"0.00E+00", "11"}, {"# ?/?", "12"}, {"# ?\?/?\?", "13"},
        {"@", "49"},
    };
    if (code.isEmpty()) return 0;
    for (const auto& b : kBuiltIn)
        if (code == QLatin1String(b[0])) return QByteArray(b[1]).toInt();
    for (const auto& [index, existing] : formats_)
        if (existing == code) return index;
    const int index = kFirstCustomFormat + int(formats_.size());
    formats_.emplace_back(index, code);
    return index;
}

int XlsWorkbook::AddStyle(const XlsCellStyle& style) {
    const auto it = std::find(styles_.begin(), styles_.end(), style);
    if (it != styles_.end()) return kStyleXfs + int(it - styles_.begin());
    if (kStyleXfs + int(styles_.size()) >= kMaxXfs) return kDefaultStyle;
    styles_.push_back(style);
    return kStyleXfs + int(styles_.size()) - 1;
}

int XlsWorkbook::DateStyle() { return AddStyle({.format = 14}); }

int XlsWorkbook::DateTimeStyle() { return AddStyle({.format = 22}); }

XlsSheet* XlsWorkbook::AddSheet(const QString& name) {
    const QString valid = ValidSheetName(name);
    QString unique = valid;
    for (int n = 2;; ++n) {
        const bool taken = std::any_of(sheets_.begin(), sheets_.end(), [&](const auto& s) {
            return s->Name().compare(unique, Qt::CaseInsensitive) == 0;
        });
        if (!taken) break;
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        unique = valid.left(kMaxSheetName - suffix.size()) + suffix;
    }
    sheets_.push_back(std::unique_ptr<XlsSheet>(new XlsSheet(this, unique)));
    return sheets_.back().get();
}

QString XlsWorkbook::ValidSheetName(const QString& name) {
    QString s = name;
    for (QChar& c : s)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20) c = u'_';
    while (s.startsWith(u'\'')) s.remove(0, 1);
    s = s.left(kMaxSheetName);
    while (s.endsWith(u'\'')) s.chop(1);
    if (s.trimmed().isEmpty()) s = QStringLiteral("Sheet");
    return s;
}

double XlsWorkbook::DateSerial(const QDate& date) {
    // Day 0 is 30 December 1899, which makes the serials of every date from
    // March 1900 on agree with the spreadsheet's own (which counts a 29
    // February 1900 that never was).
    return double(QDate(1899, 12, 30).daysTo(date));
}

double XlsWorkbook::DateTimeSerial(const QDateTime& time) {
    return DateSerial(time.date()) + time.time().msecsSinceStartOfDay() / 86400000.0;
}

void XlsWorkbook::AppendStyles(QByteArray& out) const {
    // Font 4 does not exist in the format: the fifth FONT record is font 5.
    // The first four are always written so readers find the ones they expect.
    auto fontIndex = [](int font) { return quint16(font < 4 ? font : font + 1); };
    const int fontRecords = std::max<int>(4, int(fonts_.size()));
    for (int i = 0; i < fontRecords; ++i) {
        const XlsFont& f = fonts_[size_t(i) < fonts_.size() ? size_t(i) : 0];
        Record(out, kFont, [&](QByteArray& o) {
            char* p = Grow(o, 14);
            Put16(p, quint16(std::clamp(std::lround(f.points * 20), 20L, 8191L)));
            // Bit 0 repeats the weight's boldness for older readers.
            Put16(p + 2, quint16((f.bold ? 0x0001 : 0) | (f.italic ? 0x0002 : 0) | (f.strikeOut ? 0x0008 : 0)));
            Put16(p + 4, 0x7FFF);  // the window text colour
            Put16(p + 6, f.bold ? 700 : 400);
            Put16(p + 8, 0);
            Put8(p + 10, f.underline ? 1 : 0);
            Put8(p + 11, 0);  // family: any
            Put8(p + 12, 0);  // character set: the texts are Unicode anyway
            Put8(p + 13, 0);
            AppendUnicodeString(o, QStringView(f.name).left(255), true);
        });
    }
    for (const auto& [index, code] : formats_) {
        Record(out, kFormat, [&](QByteArray& o) {
            Put16(Grow(o, 2), quint16(index));
            AppendUnicodeString(o, QStringView(code).left(255), false);
        });
    }
    // XF 0 is the Normal style, 1 to 14 the other style table every file has,
    // then the cell XFs; a cell XF uses all of its own attributes.
    auto xf = [&](quint16 font, quint16 format, quint16 typeAndParent, quint8 align, quint8 used) {
        char* p = AppendRecord(out, kXf, 20);
        std::memset(p, 0, 20);
        Put16(p, font);
        Put16(p + 2, format);
        Put16(p + 4, typeAndParent);
        Put8(p + 6, align);
        Put8(p + 9, used);
        Put16(p + 18, 0x20C0);  // pattern colours: window text on window background
    };
    for (int i = 0; i < kStyleXfs; ++i) xf(0, 0, 0xFFF5, 0x20, i == 0 ? 0x00 : 0xF4);
    for (const XlsCellStyle& s : styles_) {
        const quint8 align = quint8(quint8(s.hAlign) | (s.wrap ? 0x08 : 0) | (quint8(s.vAlign) << 4));
        xf(fontIndex(s.font), quint16(s.format), 0x0001, align, 0xFC);
    }
    char* p = AppendRecord(out, kStyle, 4);
    Put16(p, 0x8000);  // built-in style on XF 0
    Put8(p + 2, 0);    // Normal
    Put8(p + 3, 0xFF);
}

void XlsWorkbook::AppendSst(QByteArray& out) const {
    const Strings& st = *strings_;
    const quint32 unique = quint32(st.text.size());
    // EXTSST points to every dsst-th string, in at most 128 buckets.
    const quint32 dsst = std::max<quint32>(8, (unique + 127) / 128);
    std::vector<std::pair<quint32, quint16>> buckets;

    qsizetype recordStart = out.size();
    AppendRecord(out, kSst, 0);
    char* head = Grow(out, 8);
    Put32(head, quint32(std::min<quint64>(st.total, 0xFFFFFFFF)));
    Put32(head + 4, unique);
    auto room = [&] { return kMaxRecordData - int(out.size() - recordStart - 4); };
    auto close = [&] { Put16(out.data() + recordStart + 2, quint16(out.size() - recordStart - 4)); };
    auto continueRecord = [&] {
        close();
        recordStart = out.size();
        AppendRecord(out, kContinue, 0);
    };
    for (quint32 i = 0; i < unique; ++i) {
        const QStringView text = st.At(i);
        const bool wide = !FitsInByte(text);
        const int unit = wide ? 2 : 1;
        // A string's length and flags never split, nor does a character; the
        // rest of a split string follows its own flag byte in a CONTINUE.
        if (room() < 3 + (text.isEmpty() ? 0 : unit)) continueRecord();
        if (i % dsst == 0) buckets.emplace_back(quint32(out.size()), quint16(out.size() - recordStart));
        char* p = Grow(out, 3);
        Put16(p, quint16(text.size()));
        Put8(p + 2, wide ? 1 : 0);
        qsizetype done = 0;
        while (done < text.size()) {
            const qsizetype fit = std::min<qsizetype>(room() / unit, text.size() - done);
            if (fit > 0) {
                PutChars(Grow(out, fit * unit), text.mid(done, fit), wide);
                done += fit;
            }
            if (done < text.size()) {
                continueRecord();
                Put8(Grow(out, 1), wide ? 1 : 0);
            }
        }
    }
    close();

    char* p = AppendRecord(out, kExtSst, 2 + 8 * int(buckets.size()));
    Put16(p, quint16(dsst));
    p += 2;
    for (const auto& [position, offset] : buckets) {
        Put32(p, position);
        Put16(p + 4, offset);
        Put16(p + 6, 0);
        p += 8;
    }
}

bool XlsWorkbook::Write(QIODevice& device) {
    if (sheets_.empty()) AddSheet(QStringLiteral("Sheet1"));
    QByteArray stream;
    AppendBof(stream, 0x0005);
    Put16(AppendRecord(stream, kCodepage, 2), 1200);  // UTF-16
    {
        char* p = AppendRecord(stream, kWindow1, 18);
        std::memset(p, 0, 18);
        Put16(p + 4, 0x3A00);  // window width and height, twips
        Put16(p + 6, 0x2000);
        Put16(p + 8, 0x0038);  // scroll bars and sheet tabs shown
        Put16(p + 14, 1);      // one sheet selected
        Put16(p + 16, 600);    // tab bar: 60% of the scroll bar's width
    }
    Put16(AppendRecord(stream, kDateMode, 2), 0);  // dates count from 1900
    AppendStyles(stream);
    std::vector<qsizetype> positionAt;
    for (const auto& sheet : sheets_) {
        Record(stream, kBoundSheet, [&](QByteArray& o) {
            positionAt.push_back(o.size());
            char* p = Grow(o, 6);
            Put32(p, 0);  // the sheet's BOF, filled in below
            Put8(p + 4, 0);  // visible
            Put8(p + 5, 0);  // worksheet
            AppendUnicodeString(o, sheet->Name(), true);
        });
    }
    AppendSst(stream);
    AppendEof(stream);

    // The sheets follow the globals; their sizes tell where each begins.
    qsizetype total = stream.size();
    for (size_t i = 0; i < sheets_.size(); ++i) {
        Put32(stream.data() + positionAt[i], quint32(total));
        CountingOut counter;
        sheets_[i]->Emit(counter, i == 0);
        total += counter.size;
    }

    // Written once, straight to the device.
    CompoundFile file;
    file.AddStream(QStringLiteral("Workbook"), qint64(total));
    return file.Write(device, [&](int, QIODevice& d) {
        if (d.write(stream) != stream.size()) return false;
        DeviceOut out(d);
        for (size_t i = 0; i < sheets_.size(); ++i) sheets_[i]->Emit(out, i == 0);
        return out.Finish();
    });
}

QByteArray XlsWorkbook::ToBytes() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return Write(buffer) ? bytes : QByteArray();
}

bool XlsWorkbook::Save(const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !Write(file) || !file.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace vantora::report
