/*
 * Keeps an in-memory table's rows column by column. Each numeric or boolean column holds one array
 * entry per row plus a null bitmap of 64 rows per word. Each text column appends its characters to
 * one UTF-16 arena and keeps a begin and size per row. Append and PushCell grow every column by
 * one cell before rows_ is incremented, Update and SetCell overwrite cells in place, and Erase
 * removes a row from every column. Text that is replaced or erased counts as garbage, and Compact
 * repacks the arena once there is enough of it.
 */
#include "platform/data/ColumnStore.h"

#include "platform/data/DataError.h"
#include "platform/data/RowAccess.h"

#include <limits>

namespace vantora::data {

namespace {

// Arenas past this size are refused rather than wrapping the 32-bit offsets.
constexpr size_t kMaxArena = std::numeric_limits<quint32>::max() - 1;
// Compaction only pays once the dead characters are many and most of the arena.
constexpr size_t kCompactAtLeast = 1u << 16;

// Bitmap words needed for that many rows: 64 rows take 1 word, 65 take 2, and 0 take none.
size_t WordsFor(int rows) {
    return (size_t(rows) + 63) / 64;
}

// Normalized values hold their column's own type; read it without conversion.
double RealOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Double) return *static_cast<const double*>(v.constData());
    return v.toDouble();
}

qint64 IntegerOf(const QVariant& v) {
    // Int and LongLong are read in place; any other type goes through QVariant's own conversion.
    switch (v.metaType().id()) {
        case QMetaType::Int:
            return *static_cast<const int*>(v.constData());
        case QMetaType::LongLong:
            return *static_cast<const qlonglong*>(v.constData());
        default:
            return v.toLongLong();
    }
}

bool BoolOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Bool) return *static_cast<const bool*>(v.constData());
    return v.toBool();
}

}  // namespace

// Decimal and Float are kept as reals, Integer and LargeInt as integers, and Boolean as booleans;
// every other field type is kept as text.
CellKind CellKindOf(FieldType type) {
    switch (type) {
        case FieldType::Decimal:
        case FieldType::Float:
            return CellKind::Real;
        case FieldType::Integer:
        case FieldType::LargeInt:
            return CellKind::Integer;
        case FieldType::Boolean:
            return CellKind::Boolean;
        default:
            return CellKind::Text;
    }
}

void ColumnStore::Define(const QList<FieldDef>& defs) {
    columns_.clear();
    columns_.resize(size_t(defs.size()));
    for (qsizetype i = 0; i < defs.size(); ++i) {
        columns_[size_t(i)].type = defs[i].type;
        columns_[size_t(i)].kind = CellKindOf(defs[i].type);
    }
    rows_ = 0;
}

// Row 70 is bit 6 of word 1.
bool ColumnStore::Bit(const std::vector<quint64>& bits, int row) {
    return (bits[size_t(row) / 64] >> (row % 64)) & 1u;
}

void ColumnStore::SetBit(std::vector<quint64>& bits, int row, bool on) {
    const quint64 mask = quint64(1) << (row % 64);
    quint64& word = bits[size_t(row) / 64];
    word = on ? (word | mask) : (word & ~mask);
}

void ColumnStore::EraseBit(std::vector<quint64>& bits, int row, int rowCount) {
    // The bits above row move down by one, across word boundaries.
    const size_t w = size_t(row) / 64;
    const int b = row % 64;
    const quint64 low = bits[w] & ((quint64(1) << b) - 1);
    // When b is 63 there are no higher bits in the word, and a shift by 64 would be undefined, so
    // high is 0. For row 3, low keeps bits 0 to 2 and high moves bits 4 to 63 down to 3 to 62.
    const quint64 high = b == 63 ? 0 : (bits[w] >> (b + 1)) << b;
    bits[w] = low | high;
    // Each later word hands its lowest bit to the top of the word below, then shifts down by one.
    for (size_t i = w; i + 1 < bits.size(); ++i) {
        bits[i] |= (bits[i + 1] & 1u) << 63;
        bits[i + 1] >>= 1;
    }
    // rowCount is the count before the erase. With 65 rows, the second word held only row 64,
    // whose bit has now moved into word 0, so that word is dropped.
    bits.resize(WordsFor(rowCount - 1));
}

ColumnStore::Span ColumnStore::PutText(Column& c, QStringView text) {
    const size_t size = size_t(text.size());
    // An arena past the limit is compacted first; the store refuses the text only if the dead
    // characters did not free enough room.
    if (c.chars.size() + size > kMaxArena) {
        Compact(c);
        if (c.chars.size() + size > kMaxArena)
            throw DataError(QStringLiteral("too much text in one column"));
    }
    const Span span{quint32(c.chars.size()), quint32(size)};
    c.chars.insert(c.chars.end(), text.utf16(), text.utf16() + size);
    return span;
}

void ColumnStore::SetText(Column& c, int row, const QString* text) {
    Span& span = c.spans[size_t(row)];
    // A null cell owns no characters, so it adds nothing to the garbage.
    const size_t old = span.size == kNullSize ? 0 : span.size;
    if (!text) {
        c.garbage += old;
        span = Span{0, kNullSize};
    } else if (span.size != kNullSize && size_t(text->size()) <= old) {
        // Fits where the old text was.
        const QStringView view(*text);
        std::copy(view.utf16(), view.utf16() + view.size(), c.chars.begin() + span.begin);
        // The tail past the new text is dead: 10 characters overwritten by 4 leave 6 as garbage.
        c.garbage += old - size_t(text->size());
        span.size = quint32(text->size());
    } else {
        // A null cell, or text longer than before, goes to the end of the arena, and the old
        // characters become garbage.
        c.garbage += old;
        span = PutText(c, *text);
    }
    // Compacts only when at least 65536 characters are dead and they are also more than half the
    // arena. For example, 70000 dead of 120000 compacts, but 70000 of 150000 does not.
    if (c.garbage >= kCompactAtLeast && c.garbage * 2 > c.chars.size()) Compact(c);
}

// Copies the live spans in row order into a new arena and repoints them, so a QStringView returned
// by Text earlier no longer points into the store.
void ColumnStore::Compact(Column& c) {
    std::vector<char16_t> chars;
    chars.reserve(c.chars.size() - c.garbage);
    for (Span& span : c.spans) {
        if (span.size == kNullSize) continue;
        const quint32 begin = quint32(chars.size());
        chars.insert(chars.end(), c.chars.begin() + span.begin,
                     c.chars.begin() + span.begin + span.size);
        span.begin = begin;
    }
    c.chars = std::move(chars);
    c.garbage = 0;
}

bool ColumnStore::IsNull(int row, int column) const {
    const Column& c = columns_[size_t(column)];
    // Text columns mark null by the size sentinel and keep no bitmap.
    if (c.kind == CellKind::Text) return c.spans[size_t(row)].size == kNullSize;
    return Bit(c.nulls, row);
}

QStringView ColumnStore::Text(int row, int column) const {
    const Column& c = columns_[size_t(column)];
    const Span span = c.spans[size_t(row)];
    if (span.size == kNullSize) return {};
    return QStringView(c.chars.data() + span.begin, qsizetype(span.size));
}

double ColumnStore::Real(int row, int column) const {
    const Column& c = columns_[size_t(column)];
    return Bit(c.nulls, row) ? 0.0 : c.reals[size_t(row)];
}

qint64 ColumnStore::Integer(int row, int column) const {
    const Column& c = columns_[size_t(column)];
    return Bit(c.nulls, row) ? 0 : c.integers[size_t(row)];
}

// Integer fields give int and LargeInt fields give qlonglong; booleans are kept as 0 or 1 in the
// integer array.
QVariant ColumnStore::Value(int row, int column) const {
    const Column& c = columns_[size_t(column)];
    switch (c.kind) {
        case CellKind::Text: {
            const Span span = c.spans[size_t(row)];
            if (span.size == kNullSize) return {};
            // Empty text stays text, not null.
            if (span.size == 0) return QStringLiteral("");
            return QString(reinterpret_cast<const QChar*>(c.chars.data() + span.begin),
                           qsizetype(span.size));
        }
        case CellKind::Real:
            if (Bit(c.nulls, row)) return {};
            return c.reals[size_t(row)];
        case CellKind::Integer:
            if (Bit(c.nulls, row)) return {};
            if (c.type == FieldType::Integer) return int(c.integers[size_t(row)]);
            return qlonglong(c.integers[size_t(row)]);
        case CellKind::Boolean:
            if (Bit(c.nulls, row)) return {};
            return c.integers[size_t(row)] != 0;
    }
    return {};
}

QList<QVariant> ColumnStore::Record(int row) const {
    QList<QVariant> values;
    values.reserve(qsizetype(columns_.size()));
    for (int i = 0; i < ColumnCount(); ++i) values.append(Value(row, i));
    return values;
}

// Runs before rows_ is incremented, so rows_ is the new row's index. A bitmap word is added when
// it crosses a multiple of 64: at rows_ 64, WordsFor(65) is 2 while only one word exists.
void ColumnStore::PushCell(Column& c, const QVariant& value) {
    const bool null = !value.isValid();
    if (c.kind == CellKind::Text) {
        c.spans.push_back(null ? Span{0, kNullSize} : PutText(c, TextOf(value)));
        return;
    }
    if (c.nulls.size() < WordsFor(rows_ + 1)) c.nulls.push_back(0);
    SetBit(c.nulls, rows_, null);
    if (c.kind == CellKind::Real) {
        // A null number still pushes a 0, so every array keeps one entry per row and the indices
        // stay aligned.
        c.reals.push_back(null ? 0.0 : RealOf(value));
    } else if (c.kind == CellKind::Boolean) {
        c.integers.push_back(!null && BoolOf(value) ? 1 : 0);
    } else {
        c.integers.push_back(null ? 0 : IntegerOf(value));
    }
}

// The row exists already, so the bitmap is not grown; text goes through SetText so its old space
// can be reused.
void ColumnStore::SetCell(Column& c, int row, const QVariant& value) {
    const bool null = !value.isValid();
    if (c.kind == CellKind::Text) {
        if (null) {
            SetText(c, row, nullptr);
        } else {
            const QString text = TextOf(value);
            SetText(c, row, &text);
        }
        return;
    }
    SetBit(c.nulls, row, null);
    if (c.kind == CellKind::Real) {
        c.reals[size_t(row)] = null ? 0.0 : RealOf(value);
    } else if (c.kind == CellKind::Boolean) {
        c.integers[size_t(row)] = !null && BoolOf(value) ? 1 : 0;
    } else {
        c.integers[size_t(row)] = null ? 0 : IntegerOf(value);
    }
}

void ColumnStore::Append(const QList<QVariant>& values) {
    for (size_t i = 0; i < columns_.size(); ++i) PushCell(columns_[i], values[qsizetype(i)]);
    ++rows_;
}

// Draft cells carry their text and numbers already split out; a boolean cell goes into the integer
// array from cell.integer.
void ColumnStore::Append(const RowDraft& draft) {
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& c = columns_[i];
        const RowDraft::Cell& cell = draft.cells_[i];
        if (c.kind == CellKind::Text) {
            c.spans.push_back(cell.null ? Span{0, kNullSize} : PutText(c, cell.text));
            continue;
        }
        if (c.nulls.size() < WordsFor(rows_ + 1)) c.nulls.push_back(0);
        SetBit(c.nulls, rows_, cell.null);
        if (c.kind == CellKind::Real) {
            c.reals.push_back(cell.null ? 0.0 : cell.real);
        } else {
            c.integers.push_back(cell.null ? 0 : cell.integer);
        }
    }
    ++rows_;
}

void ColumnStore::Update(int row, const QList<QVariant>& values) {
    for (size_t i = 0; i < columns_.size(); ++i) SetCell(columns_[i], row, values[qsizetype(i)]);
}

// Every column is erased before rows_ drops, because EraseBit needs the old count. Removing a span
// shifts the later rows' spans down, but their characters stay where they are.
void ColumnStore::Erase(int row) {
    for (Column& c : columns_) {
        if (c.kind == CellKind::Text) {
            const Span span = c.spans[size_t(row)];
            if (span.size != kNullSize) c.garbage += span.size;
            c.spans.erase(c.spans.begin() + row);
            if (c.garbage >= kCompactAtLeast && c.garbage * 2 > c.chars.size()) Compact(c);
            continue;
        }
        EraseBit(c.nulls, row, rows_);
        if (c.kind == CellKind::Real) {
            c.reals.erase(c.reals.begin() + row);
        } else {
            c.integers.erase(c.integers.begin() + row);
        }
    }
    --rows_;
}

void ColumnStore::Clear() {
    for (Column& c : columns_) {
        // Swapped out, so the memory goes back rather than staying reserved.
        std::vector<double>().swap(c.reals);
        std::vector<qint64>().swap(c.integers);
        std::vector<quint64>().swap(c.nulls);
        std::vector<char16_t>().swap(c.chars);
        std::vector<Span>().swap(c.spans);
        c.garbage = 0;
    }
    rows_ = 0;
}

void ColumnStore::Reserve(int rows) {
    for (Column& c : columns_) {
        switch (c.kind) {
            case CellKind::Text:
                // Text reserves spans only, since the number of characters in rows to come is
                // unknown.
                c.spans.reserve(size_t(rows));
                break;
            case CellKind::Real:
                c.reals.reserve(size_t(rows));
                c.nulls.reserve(WordsFor(rows));
                break;
            default:
                c.integers.reserve(size_t(rows));
                c.nulls.reserve(WordsFor(rows));
                break;
        }
    }
}

// A null on either side matches only a null on the other. Reals are compared exactly, with no
// tolerance.
bool ColumnStore::Matches(int row, int column, const QVariant& wanted, bool caseInsensitive) const {
    const Column& c = columns_[size_t(column)];
    const bool null = IsNull(row, column);
    if (!wanted.isValid() || null) return !wanted.isValid() && null;
    switch (c.kind) {
        case CellKind::Text: {
            // Normalized values hold text already; no copy for them.
            QString converted;
            // This pointer is used only when the variant holds a QString; otherwise it is replaced
            // by the converted copy.
            const QString* text = static_cast<const QString*>(wanted.constData());
            if (wanted.metaType().id() != QMetaType::QString) {
                converted = TextOf(wanted);
                text = &converted;
            }
            const QStringView stored = Text(row, column);
            return caseInsensitive ? EqualIgnoringCase(stored, *text)
                                   : stored == QStringView(*text);
        }
        case CellKind::Real:
            return c.reals[size_t(row)] == RealOf(wanted);
        case CellKind::Integer:
            return c.integers[size_t(row)] == IntegerOf(wanted);
        case CellKind::Boolean:
            return (c.integers[size_t(row)] != 0) == BoolOf(wanted);
    }
    return false;
}

}  // namespace vantora::data
