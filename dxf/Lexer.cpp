/*
 * Splits DXF bytes into groups without copying: readTag hands off to the ASCII reader, built for
 * LF or for lone-CR line ends, or to the binary reader, and each fills a Tag with offsets into the
 * caller's buffer. Callers step through the data by passing tag.end back as pos until readTag
 * returns false. realValue and intValue then read a Tag's bytes in one of two ways: in binary
 * files as little-endian fields whose width comes from the code's type, otherwise as text.
 */
#include "Lexer.h"

#include <charconv>

namespace vantora::dxf::detail {

namespace {

// Lines end at LF, which also ends CR LF lines (the CR counts as a blank
// after a code and is cut off a value), or in old Mac files at a lone CR.
template <bool CrOnly>
inline bool blank(char c) {
    return c == ' ' || c == '\t' || (!CrOnly && c == '\r');
}

template <bool CrOnly>
bool readAscii(const char* data, qint64 size, qint64 pos, Tag& tag) {
    constexpr char kEol = CrOnly ? '\r' : '\n';
    if (pos >= size) return false;
    tag.begin = pos;
    const char* p = data + pos;
    const char* end = data + size;
    // Code lines are a few digits: read them in place rather than search.
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    int code = 0;
    int digits = 0;
    bool neg = false;
    if (p < end && *p == '-') {
        neg = true;
        ++p;
    }
    while (p < end && *p >= '0' && *p <= '9') {
        code = code * 10 + (*p - '0');
        // More than five digits is rejected while reading, so code stays at most 99999 before the
        // type table check.
        if (++digits > 5) throw LexError{pos, "bad group code"};
        ++p;
    }
    while (p < end && blank<CrOnly>(*p)) ++p;
    if (p >= end) throw LexError{pos, "group code without a value (file truncated)"};
    // A leading minus is consumed and then rejected here, and any byte other than blanks between
    // the digits and the line end also fails.
    if (*p != kEol || digits == 0 || neg) throw LexError{pos, "bad group code"};
    if (valueType(code) == ValueType::Invalid) throw LexError{pos, "unknown group code"};
    tag.code = code;
    const char* v = p + 1;
    // A code line at the very end of data counts as truncated. For "  0\r\nSECTION\r\n" at pos 0,
    // the value starts at 5 and the LF is at 13. The CR before the LF is cut, so valueEnd is 12,
    // and end is 14. A last value line without a line end runs to size.
    if (v >= end) throw LexError{pos, "group code without a value (file truncated)"};
    const char* vnl = static_cast<const char*>(std::memchr(v, kEol, size_t(end - v)));
    const char* ve = vnl ? vnl : end;
    tag.valueBegin = v - data;
    tag.valueEnd = (!CrOnly && ve > v && ve[-1] == '\r') ? (ve - 1 - data) : (ve - data);
    tag.end = vnl ? (vnl + 1 - data) : size;
    return true;
}

bool readBinary(const char* data, qint64 size, qint64 pos, const Format& fmt, Tag& tag) {
    if (pos >= size) return false;
    tag.begin = pos;
    const auto u8 = reinterpret_cast<const unsigned char*>(data);
    qint64 p = pos;
    int code;
    // Truncation errors report p, where the missing field starts, rather than the start of the
    // group.
    auto need = [&](qint64 n, const char* what) {
        if (n > size - p) throw LexError{p, what};
    };
    // With one-byte codes a byte of 255 introduces a two-byte little-endian code; that first byte
    // needs no check because pos < size.
    if (fmt.codeWidth == 1) {
        code = u8[p++];
        if (code == 255) {
            need(2, "group code cut off (file truncated)");
            code = qint16(u8[p] | (u8[p + 1] << 8));
            p += 2;
        }
    } else {
        need(2, "group code cut off (file truncated)");
        code = qint16(u8[p] | (u8[p + 1] << 8));
        p += 2;
    }
    const ValueType type = valueType(code);
    if (type == ValueType::Invalid) throw LexError{pos, "unknown group code"};
    tag.code = code;
    switch (type) {
        case ValueType::String: {
            const void* z = std::memchr(data + p, 0, size_t(size - p));
            if (!z) throw LexError{p, "string without terminator (file truncated)"};
            tag.valueBegin = p;
            tag.valueEnd = static_cast<const char*>(z) - data;
            tag.end = tag.valueEnd + 1;
            return true;
        }
        // A chunk is one length byte and then that many bytes, so it holds at most 255; with no
        // terminator, end equals valueEnd.
        case ValueType::Chunk: {
            need(1, "binary chunk cut off (file truncated)");
            const int len = u8[p++];
            need(len, "binary chunk cut off (file truncated)");
            tag.valueBegin = p;
            tag.valueEnd = p + len;
            tag.end = p + len;
            return true;
        }
        default:
            break;
    }
    // For example, code 10 read with two-byte codes at pos 100 is Real, so valueBegin is 102 and
    // valueEnd and end are 110.
    const int width = type == ValueType::Real || type == ValueType::Int64 ? 8
                      : type == ValueType::Int32                          ? 4
                      : type == ValueType::Int16                          ? 2
                                                                          : 1;
    need(width, "number cut off (file truncated)");
    tag.valueBegin = p;
    tag.valueEnd = p + width;
    tag.end = p + width;
    return true;
}

}  // namespace

bool readTag(const char* data, qint64 size, qint64 pos, const Format& fmt, Tag& tag) {
    if (fmt.binary) return readBinary(data, size, pos, fmt, tag);
    return fmt.cr ? readAscii<true>(data, size, pos, tag) : readAscii<false>(data, size, pos, tag);
}

// Only spaces and tabs are trimmed, and the match is case-sensitive and of exact length: " SECTION
// " matches "SECTION", but "SECTIONS" does not.
bool valueIs(const char* data, const Tag& t, const char* word) {
    qint64 b = t.valueBegin, e = t.valueEnd;
    while (b < e && (data[b] == ' ' || data[b] == '\t')) ++b;
    while (e > b && (data[e - 1] == ' ' || data[e - 1] == '\t')) --e;
    const size_t n = std::strlen(word);
    return size_t(e - b) == n && std::memcmp(data + b, word, n) == 0;
}

namespace {

template <typename T>
T readLe(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // little-endian host (x86-64, arm64)
    return v;
}

}  // namespace

// Where the digits of an ASCII number begin: past blanks and a plus sign,
// which from_chars does not take.
static const char* numberStart(const char* data, const Tag& t) {
    const char* b = data + t.valueBegin;
    const char* e = data + t.valueEnd;
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    if (b < e && *b == '+') ++b;
    return b;
}

double realValue(const char* data, const Tag& t, const Format& fmt) {
    if (fmt.binary) {
        // In binary only Real codes hold a double; integer codes are widened through intValue, and
        // string or chunk values fall through to being parsed as text.
        switch (valueType(t.code)) {
            case ValueType::Real:
                return readLe<double>(data + t.valueBegin);
            case ValueType::String:
            case ValueType::Chunk:
                break;
            default:
                return double(intValue(data, t, fmt));
        }
    }
    const char* b = numberStart(data, t);
    const char* e = data + t.valueEnd;
    double v = 0;
    // from_chars leaves v at 0 when no number can be read and stops at the first byte past the
    // number, so trailing text is ignored.
    std::from_chars(b, e, v);
    return v;
}

qint64 intValue(const char* data, const Tag& t, const Format& fmt) {
    if (fmt.binary) {
        const char* p = data + t.valueBegin;
        switch (valueType(t.code)) {
            case ValueType::Int16:
                return readLe<qint16>(p);
            case ValueType::Int32:
                return readLe<qint32>(p);
            case ValueType::Int64:
                return readLe<qint64>(p);
            case ValueType::Bool:
                return qint64(static_cast<unsigned char>(*p));
            case ValueType::Real: {
                const double d = readLe<double>(p);
                // Truncated toward zero; magnitudes of 9e18 or more would not fit qint64 and give
                // 0.
                return (d > -9.0e18 && d < 9.0e18) ? qint64(d) : 0;
            }
            default:
                break;
        }
    }
    const char* b = numberStart(data, t);
    const char* e = data + t.valueEnd;
    qint64 v = 0;
    auto r = std::from_chars(b, e, v);
    // A failed parse, or one stopping at '.', is redone as a double and truncated, so "1.0" gives
    // 1 and "-2.7" gives -2.
    if (r.ec != std::errc() || (r.ptr < e && *r.ptr == '.')) {
        // Some writers put "1.0" where an integer belongs.
        double d = 0;
        std::from_chars(b, e, d);
        v = (d > -9.0e18 && d < 9.0e18) ? qint64(d) : 0;
    }
    return v;
}

}  // namespace vantora::dxf::detail
