/*
 * Reads and writes registry export text in the form regedit produces. parse decodes the bytes
 * (UTF-16LE with a byte-order mark, UTF-8 with or without one) and records the encoding and line
 * endings in the document's style. Parser then walks the lines: a header, section lines naming a
 * hive and key path, and value lines in string, dword or hex form, each turned into a type and the
 * raw bytes the registry keeps. Writing runs the other way: header, appendSections recursing
 * through a key tree, valueLines picking the plainest form that keeps the bytes, then encode
 * adding the chosen byte-order mark. Every error goes through fail, which throws RegistryError
 * with the file name and line in front.
 */
#include "platform/registry/RegFormat.h"

#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace vantora::reg::format {

namespace {

const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kHeader4 = QStringLiteral("REGEDIT4");

// Past this column a hex line is continued on the next one (regedit keeps its
// lines a little under 80 columns).
constexpr qsizetype kHexWrapColumn = 77;

struct Decoded {
    QStringList lines;
    TextStyle style;
};

Decoded decode(const QByteArray& bytes, const QString& fileName) {
    Decoded d;
    // The mark FF FE means UTF-16LE; each unit is built low byte first, so the bytes 41 00 give
    // 'A'.
    if (bytes.startsWith("\xFF\xFE")) {
        d.style.encoding = Encoding::Utf16Le;
        // An odd trailing byte is left out of the text and reported after the split, naming the
        // last line.
        const qsizetype units = (bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + 2;
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        d.lines = text.split(QLatin1Char('\n'));
        if ((bytes.size() - 2) % 2 != 0)
            fail(fileName, int(d.lines.size()),
                 QStringLiteral("odd number of bytes in a UTF-16 file"));
    } else {
        QByteArray body = bytes;
        if (body.startsWith("\xEF\xBB\xBF")) {
            d.style.encoding = Encoding::Utf8Bom;
            body.remove(0, 3);
        }
        const QList<QByteArray> raw = body.split('\n');
        d.lines.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A fresh decoder per line so that an error points at its line.
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString line = decoder(raw[i]);
            // Lines are counted from 1 here, matching the numbers Parser uses.
            if (decoder.hasError()) fail(fileName, int(i + 1), QStringLiteral("invalid UTF-8"));
            d.lines.append(line);
        }
    }
    // CRLF is judged by the first line alone, and only when there is more than one line; a
    // one-line file keeps the default.
    if (d.lines.size() > 1) d.style.crlf = d.lines.first().endsWith(QLatin1Char('\r'));
    // Every trailing CR is dropped whatever crlf says, so files with mixed endings parse alike.
    for (QString& line : d.lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return d;
}

bool isHexDigits(const QString& s, qsizetype maxLength) {
    if (s.isEmpty() || s.size() > maxLength) return false;
    // The ASCII test comes first because isxdigit is defined only for unsigned char values; empty
    // text or text longer than maxLength fails, so a dword of 9 digits is refused.
    for (QChar c : s)
        if (c.unicode() > 0x7f || !isxdigit(c.unicode())) return false;
    return true;
}

// Each unit is written low byte first, with no byte-order mark and no terminator; callers add
// those where needed.
QByteArray utf16le(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Keeps the decoded lines and a cursor next_ shared by run and hex, so continuation lines that hex
// consumes are never seen again by run.
class Parser {
public:
    Parser(const QByteArray& bytes, const QString& fileName) : fileName_(fileName) {
        Decoded d = decode(bytes, fileName);
        lines_ = std::move(d.lines);
        doc_.style = d.style;
    }

    Document run() {
        // A file of blank lines only, or of no bytes, is an empty document rather than a bad
        // header.
        if (std::all_of(lines_.begin(), lines_.end(),
                        [](const QString& l) { return l.trimmed().isEmpty(); })) {
            doc_.empty = true;
            return doc_;
        }
        const QString head = lines_.first().trimmed();
        // REGEDIT4 only changes how hex string data is read in value.
        if (head == kHeader4)
            regedit4_ = true;
        else if (head != kHeader5)
            fail(fileName_, 1, QStringLiteral("bad header"));

        next_ = 1;
        while (next_ < lines_.size()) {
            // The 1-based number of the line about to be read, used in every error for it.
            const int line = int(next_) + 1;
            const QString text = lines_[next_++].trimmed();
            if (text.isEmpty() || text.startsWith(QLatin1Char(';'))) continue;
            if (text.startsWith(QLatin1Char('['))) {
                doc_.sections.append(section(text, line));
            } else {
                if (doc_.sections.isEmpty())
                    fail(fileName_, line, QStringLiteral("value line outside a section"));
                doc_.sections.last().values.append(value(text, line));
            }
        }
        return doc_;
    }

private:
    // A reference: the caller's name must outlive the Parser, which parse builds and runs in one
    // expression.
    const QString& fileName_;
    QStringList lines_;
    qsizetype next_ = 0;
    bool regedit4_ = false;
    Document doc_;

    [[noreturn]] void error(int line, const char* what) const {
        fail(fileName_, line, QString::fromLatin1(what));
    }

    // Runs a check that throws RegistryError, naming the file and the line.
    template <typename Check>
    void withLine(int line, Check check) const {
        try {
            check();
        } catch (const RegistryError& e) {
            fail(fileName_, line, QString::fromUtf8(e.what()));
        }
    }

    Section section(const QString& text, int line) const {
        if (!text.endsWith(QLatin1Char(']'))) error(line, "malformed section line");
        Section s;
        s.line = line;
        // Brackets are stripped; a leading '-' marks the key for removal, e.g.
        // [-HKEY_CURRENT_USER\Software\X].
        QString inner = text.mid(1, text.size() - 2);
        if (inner.startsWith(QLatin1Char('-'))) {
            s.remove = true;
            inner.remove(0, 1);
        }
        // The text before the first backslash names the hive; without a backslash the path stays
        // empty.
        const qsizetype cut = inner.indexOf(QLatin1Char('\\'));
        const auto hive = hiveFromName(cut < 0 ? inner : inner.left(cut));
        if (!hive) error(line, "section names no known hive");
        s.hive = *hive;
        if (cut >= 0) s.path = splitKeyPath(inner.mid(cut + 1));
        withLine(line, [&] { checkKeyPath(s.path); });
        return s;
    }

    // Reads the quoted string that starts at s[pos]; returns the index after it.
    qsizetype quoted(const QString& s, qsizetype pos, QString& out, int line) const {
        for (++pos; pos < s.size(); ++pos) {
            const QChar c = s[pos];
            if (c == QLatin1Char('"')) return pos + 1;
            if (c == QLatin1Char('\\')) {
                // A backslash as the last character leaves the loop and is reported as an
                // unterminated string.
                if (++pos == s.size()) break;
                if (s[pos] != QLatin1Char('\\') && s[pos] != QLatin1Char('"'))
                    error(line, "bad escape in string");
            }
            out.append(s[pos]);
        }
        error(line, "unterminated string");
    }

    static qsizetype skipBlanks(const QString& s, qsizetype pos) {
        while (pos < s.size() && (s[pos] == QLatin1Char(' ') || s[pos] == QLatin1Char('\t'))) ++pos;
        return pos;
    }

    ValueEntry value(const QString& text, int line) {
        ValueEntry e;
        e.line = line;
        qsizetype pos = 0;
        // '@' is the default value; its name stays empty.
        if (text.startsWith(QLatin1Char('@')))
            pos = 1;
        else if (text.startsWith(QLatin1Char('"')))
            pos = quoted(text, 0, e.value.name, line);
        else
            error(line, "malformed value line");
        withLine(line, [&] { checkName(e.value.name, "value name"); });
        pos = skipBlanks(text, pos);
        if (pos == text.size() || text[pos] != QLatin1Char('='))
            error(line, "malformed value line");
        const QString data = text.mid(skipBlanks(text, pos + 1));

        if (data.startsWith(QLatin1Char('"'))) {
            QString content;
            const qsizetype end = quoted(data, 0, content, line);
            // Anything but blanks after the closing quote is an error.
            if (!data.mid(end).trimmed().isEmpty()) error(line, "malformed value line");
            e.value.type = RegSz;
            // Stored as UTF-16LE plus a two-byte NUL terminator: "ab" becomes 61 00 62 00 00 00.
            e.value.data = utf16le(content) + QByteArray(2, '\0');
        } else if (data == QLatin1String("-")) {
            e.remove = true;
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6).trimmed();
            if (!isHexDigits(digits, 8)) error(line, "bad dword");
            // Kept little-endian: dword:00000102 becomes the bytes 02 01 00 00.
            const quint32 n = digits.toUInt(nullptr, 16);
            e.value.type = RegDword;
            e.value.data = QByteArray(4, '\0');
            for (int i = 0; i < 4; ++i) e.value.data[i] = char((n >> (8 * i)) & 0xff);
        } else if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
            e.value.type = RegBinary;
            e.value.data = hex(data.mid(4), line);
        } else if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
            // Without "):" the code is empty and isHexDigits fails, so close is never used while
            // negative; "hex(2):" gives type 2.
            const qsizetype close = data.indexOf(QLatin1String("):"));
            const QString code = close < 0 ? QString() : data.mid(4, close - 4);
            if (!isHexDigits(code, 8)) error(line, "malformed value line");
            e.value.type = code.toUInt(nullptr, 16);
            e.value.data = hex(data.mid(close + 2), line);
            // REGEDIT4 files hold 8-bit strings; the registry keeps UTF-16LE.
            if (regedit4_ && (e.value.type == RegSz || e.value.type == RegExpandSz ||
                              e.value.type == RegMultiSz))
                e.value.data = utf16le(QString::fromUtf8(e.value.data));
        } else {
            error(line, "malformed value line");
        }
        return e;
    }

    // Comma separated bytes; a line ending in a backslash continues on the next.
    QByteArray hex(QString piece, int line) {
        QByteArray out;
        for (;;) {
            piece = piece.trimmed();
            const bool more = piece.endsWith(QLatin1Char('\\'));
            if (more) piece.chop(1);
            QStringList tokens = piece.split(QLatin1Char(','));
            // A trailing comma before the backslash leaves an empty last token, dropped here:
            // "01,02,\" yields 01 02; "hex:" alone yields no bytes.
            if (tokens.last().trimmed().isEmpty()) tokens.removeLast();
            for (const QString& token : tokens) {
                const QString t = token.trimmed();
                if (!isHexDigits(t, 2)) error(line, "bad hex data");
                out.append(char(t.toUInt(nullptr, 16)));
            }
            if (!more) return out;
            if (next_ == lines_.size()) error(line, "hex data continues past the end of the file");
            piece = lines_[next_++];
            // After the increment next_ is the 1-based number of the continuation line, so a bad
            // byte there names its own line.
            line = int(next_);
        }
    }
};

// The inverse of quoted: only backslash and quote get a backslash in front.
QString quote(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out.append(QLatin1Char('"'));
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// The text of REG_SZ data when a quoted string carries it without loss:
// UTF-16LE ending in one NUL, no other NUL, no line break, no lone surrogate.
std::optional<QString> plainText(const QByteArray& data) {
    if (data.size() < 2 || data.size() % 2 != 0 || !data.endsWith(QByteArray(2, '\0')))
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    // The count leaves out the terminating NUL unit.
    const qsizetype units = data.size() / 2 - 1;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i) text[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    // A NUL before the end, a line break or an unpaired surrogate makes the value go out in hex
    // form instead.
    for (qsizetype i = 0; i < units; ++i) {
        const QChar c = text[i];
        if (c.isNull() || c == QLatin1Char('\n') || c == QLatin1Char('\r')) return std::nullopt;
        if (c.isHighSurrogate()) {
            if (i + 1 == units || !text[i + 1].isLowSurrogate()) return std::nullopt;
            ++i;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

QString hexLines(QString line, const QByteArray& data, const QString& eol) {
    QString out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (line.size() + 3 > kHexWrapColumn) {
            out += line + QLatin1Char('\\') + eol;
            line = QStringLiteral("  ");
        }
        line += QStringLiteral("%1").arg(uchar(data[i]), 2, 16, QLatin1Char('0'));
        if (i + 1 < data.size()) line += QLatin1Char(',');
    }
    // Empty data gives just the head and the line end.
    return out + line + eol;
}

QString valueLines(const Value& v, const QString& eol) {
    checkName(v.name, "value name");
    // A line break in a name would split the value line, so it cannot be written.
    if (hasLineBreak(v.name))
        throw RegistryError("a value name cannot hold a line break: " + v.name.toStdString());
    const QString head =
        (v.name.isEmpty() ? QStringLiteral("@") : quote(v.name)) + QLatin1Char('=');
    // When plainText refuses the data, a REG_SZ value falls through to the hex form below.
    if (v.type == RegSz) {
        if (const auto text = plainText(v.data)) return head + quote(*text) + eol;
    }
    // Only exactly 4 bytes use the dword form, rebuilt little-endian; other sizes go out as hex
    // with their type.
    if (v.type == RegDword && v.data.size() == 4) {
        quint32 n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | uchar(v.data[i]);
        return head + QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0')) + eol;
    }
    const QString prefix = v.type == RegBinary ? QStringLiteral("hex:")
                                               : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
    return hexLines(head + prefix, v.data, eol);
}

}  // namespace

void fail(const QString& fileName, int line, const QString& what) {
    throw RegistryError(
        QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(what).toStdString());
}

Document parse(const QByteArray& bytes, const QString& fileName) {
    return Parser(bytes, fileName).run();
}

// Always the version 5 header followed by a blank line, even for a document read from REGEDIT4.
QString header(const QString& eol) {
    return kHeader5 + eol + eol;
}

void appendSections(QString& out, Hive hive, const QStringList& path, const Key& key,
                    bool withEmptyTop, const QString& eol) {
    // A key is written only when it holds values or withEmptyTop is set; children always pass
    // true, so every descendant key appears even when empty.
    if (withEmptyTop || !key.values.isEmpty()) {
        QString name = hiveName(hive);
        for (const QString& part : path) name += QLatin1Char('\\') + part;
        out += QLatin1Char('[') + name + QLatin1Char(']') + eol;
        for (const Value& v : key.values) out += valueLines(v, eol);
        out += eol;
    }
    // A child one level below the limit raises the error for its whole path.
    if (!key.children.isEmpty() && path.size() >= MaxKeyDepth)
        checkKeyPath(path + QStringList{key.children.first().name});
    for (const Key& child : key.children) {
        checkName(child.name, "key name");
        // Empty names, backslashes (the path separator) and line breaks cannot be read back as one
        // key name.
        if (child.name.isEmpty() || child.name.contains(QLatin1Char('\\')) ||
            hasLineBreak(child.name))
            throw RegistryError("not a valid key name: \"" + child.name.toStdString() + '"');
        appendSections(out, hive, path + QStringList{child.name}, child, true, eol);
    }
}

QByteArray encode(const QString& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16Le:
            return QByteArray("\xFF\xFE") + utf16le(text);
        case Encoding::Utf8Bom:
            return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        case Encoding::Utf8:
            break;
    }
    return text.toUtf8();
}

}  // namespace vantora::reg::format
