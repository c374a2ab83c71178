/*
 * Converts drawing text between bytes and QString. converterName maps a code page value to a Qt
 * converter name, setup builds a matching decoder and encoder with fallbacks, and decode and
 * encode use them. Pure ASCII takes a fast path both ways. On decode, \U+XXXX escapes become
 * characters, and on encode they are produced for characters the code page cannot hold.
 */
#include "Text.h"

#include <cstring>

namespace vantora::dxf::detail {

QByteArray converterName(const QString& dwgCodePage) {
    const QString cp = dwgCodePage.trimmed().toUpper();
    // Empty falls back to windows-1252; otherwise "dos437" gives "IBM437", "iso8859-2" gives
    // "ISO-8859-2", and unmatched values pass on upper-cased.
    if (cp.isEmpty()) return "windows-1252";
    if (cp.startsWith(u"ANSI_")) {
        const QString n = cp.mid(5);
        if (n == u"932") return "Shift_JIS";
        if (n == u"936") return "GBK";
        if (n == u"949") return "windows-949";
        if (n == u"950") return "Big5";
        if (n == u"1361") return "Johab";
        return "windows-" + n.toLatin1();
    }
    if (cp.startsWith(u"DOS")) {
        const QString n = cp.mid(3);
        if (n == u"932") return "Shift_JIS";
        return "IBM" + n.toLatin1();
    }
    if (cp.startsWith(u"ISO8859-")) return "ISO-8859-" + cp.mid(8).toLatin1();
    if (cp == u"UTF8" || cp == u"UTF-8") return "UTF-8";
    if (cp == u"MAC-ROMAN" || cp == u"MACINTOSH") return "macintosh";
    return cp.toLatin1();
}

void TextCodec::setup(bool utf8, const QString& dwgCodePage) {
    utf8_ = utf8;
    name_ = utf8 ? QByteArray("UTF-8") : converterName(dwgCodePage);
    decoder_ = QStringDecoder(name_.constData(), QStringConverter::Flag::Stateless);
    encoder_ = QStringEncoder(name_.constData(), QStringConverter::Flag::Stateless);
    // Either converter being invalid triggers the fallback, so decoder and encoder are always
    // built for the same code page, whose name stays in name_.
    if (!decoder_.isValid() || !encoder_.isValid()) {
        // An unknown code page: the common Western one reads most such files.
        name_ = "windows-1252";
        decoder_ = QStringDecoder(name_.constData(), QStringConverter::Flag::Stateless);
        encoder_ = QStringEncoder(name_.constData(), QStringConverter::Flag::Stateless);
        if (!decoder_.isValid() || !encoder_.isValid()) {
            name_ = "ISO-8859-1";
            decoder_ = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
            encoder_ = QStringEncoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
        }
    }
}

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An escape is a backslash, U or u, a plus and exactly four hex digits, seven characters
        // from i to i+6; anything else, such as "\U+12G4", is copied as it stands.
        if (s[i] == u'\\' && i + 6 < s.size() + 0 && (s[i + 1] == u'U' || s[i + 1] == u'u') &&
            s[i + 2] == u'+') {
            int v = 0;
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
                const int h = hexDigit(s[i + 3 + k]);
                if (h < 0) {
                    ok = false;
                    break;
                }
                v = v * 16 + h;
            }
            if (ok) {
                // The four digits form one UTF-16 unit, so "\U+00E9" becomes é, and i then skips
                // the six characters after the backslash.
                out += QChar(char16_t(v));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

}  // namespace

QString TextCodec::decode(const char* bytes, qsizetype size) const {
    QString s;
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        s = QString::fromLatin1(bytes, size);
    else if (utf8_)
        s = QString::fromUtf8(bytes, size);
    else
        s = decoder_.decode(QByteArrayView(bytes, size));
    // Seven bytes is the length of one escape, so shorter values and values without a backslash
    // skip the unescape pass.
    if (size >= 7 && std::memchr(bytes, '\\', size_t(size))) s = unescape(s);
    return s;
}

QByteArray TextCodec::encode(const QString& text) const {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.toLatin1();
    if (utf8_) return text.toUtf8();
    QByteArray out;
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        const QString one(c);
        QByteArray bytes = encoder_.encode(one);
        // Characters the code page lacks come back as something else.
        if (bytes.isEmpty() || QString(decoder_.decode(bytes)) != one)
            bytes =
                QStringLiteral("\\U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper().toLatin1();
        out += bytes;
    }
    return out;
}

}  // namespace vantora::dxf::detail
