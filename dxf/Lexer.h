#pragma once

// Reads group codes and values from ASCII or binary DXF bytes without copying.

#include <QByteArray>
#include <QString>

#include <cstring>

namespace vantora::dxf::detail {

enum class ValueType { String, Real, Int16, Int32, Int64, Bool, Chunk, Invalid };

// Value type of a group code as binary DXF stores it.
constexpr ValueType computeType(int code) {
    if (code < 0) return ValueType::Invalid;
    if (code <= 9) return ValueType::String;
    if (code <= 59) return ValueType::Real;
    if (code <= 79) return ValueType::Int16;
    if (code <= 89) return ValueType::Invalid;
    if (code <= 99) return ValueType::Int32;
    if (code == 100 || code == 101 || code == 102 || code == 105) return ValueType::String;
    if (code >= 110 && code <= 149) return ValueType::Real;
    if (code >= 160 && code <= 169) return ValueType::Int64;
    if (code >= 170 && code <= 179) return ValueType::Int16;
    if (code >= 210 && code <= 239) return ValueType::Real;
    if (code >= 270 && code <= 289) return ValueType::Int16;
    if (code >= 290 && code <= 299) return ValueType::Bool;
    if (code >= 300 && code <= 309) return ValueType::String;
    if (code >= 310 && code <= 319) return ValueType::Chunk;
    if (code >= 320 && code <= 369) return ValueType::String;
    if (code >= 370 && code <= 389) return ValueType::Int16;
    if (code >= 390 && code <= 399) return ValueType::String;
    if (code >= 400 && code <= 409) return ValueType::Int16;
    if (code >= 410 && code <= 419) return ValueType::String;
    if (code >= 420 && code <= 429) return ValueType::Int32;
    if (code >= 430 && code <= 439) return ValueType::String;
    if (code >= 440 && code <= 459) return ValueType::Int32;
    if (code >= 460 && code <= 469) return ValueType::Real;
    if (code >= 470 && code <= 481) return ValueType::String;
    if (code == 999) return ValueType::String;
    if (code >= 1000 && code <= 1009) return code == 1004 ? ValueType::Chunk : ValueType::String;
    if (code >= 1010 && code <= 1059) return ValueType::Real;
    if (code >= 1060 && code <= 1070) return ValueType::Int16;
    if (code == 1071) return ValueType::Int32;
    return ValueType::Invalid;
}

struct TypeTable {
    ValueType t[1072];
    constexpr TypeTable() : t() {
        for (int c = 0; c < 1072; ++c) t[c] = computeType(c);
    }
};
inline constexpr TypeTable kTypes;

inline ValueType valueType(int code) {
    return code >= 0 && code < 1072 ? kTypes.t[code] : ValueType::Invalid;
}

struct Format {
    bool binary = false;
    int codeWidth = 2;                             // binary: 1 (R12, 255 escapes wider codes) or 2
    bool crlf = false;                             // ASCII line ends CR LF
    bool cr = false;                               // ASCII line ends a lone CR (old Mac files)
    bool codePad = true;                           // ASCII codes right-aligned in three columns
    char eol() const { return cr ? '\r' : '\n'; }  // the byte ending a line
    const char* lineEnd() const { return cr ? "\r" : crlf ? "\r\n" : "\n"; }
};

struct Tag {
    int code = -1;
    qint64 begin = 0;                     // first byte of the group code
    qint64 valueBegin = 0, valueEnd = 0;  // value bytes (ASCII: line without its end;
                                          // binary: without terminator or length byte)
    qint64 end = 0;                       // first byte of the next group
};

// Why a group could not be read; reported by the caller with file and position.
struct LexError {
    qint64 pos;
    const char* what;
};

// Reads the group at pos; false at the end of data. Throws LexError.
bool readTag(const char* data, qint64 size, qint64 pos, const Format& fmt, Tag& tag);

inline QByteArray valueBytes(const char* data, const Tag& t) {
    return QByteArray(data + t.valueBegin, int(t.valueEnd - t.valueBegin));
}

// Value compared with an ASCII keyword, ignoring surrounding blanks.
bool valueIs(const char* data, const Tag& t, const char* word);

double realValue(const char* data, const Tag& t, const Format& fmt);
qint64 intValue(const char* data, const Tag& t, const Format& fmt);

}  // namespace vantora::dxf::detail
