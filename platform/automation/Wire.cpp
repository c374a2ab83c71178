/*
 * Converts values between QVariant and CBOR for the automation connection in two ways: through
 * QCborValue trees (Encode, Decode, ParseMessage) and through a byte-level writer and reader
 * (CborOut, CborIn, Write, Read). Frames are a four-byte big-endian body length followed by the
 * CBOR body. CborIn checks heads, lengths, item counts and nesting depth against the bytes left
 * and raises MalformedMessage on failure. ReadReply, ChunkOfFrame and ReadObjectParts build on it
 * to read "r"/"e" replies, "c" stream chunks and objects with their shapes. Objects pass through
 * caller-supplied encoders and readers, so ids and shapes are resolved outside this code.
 */
#include "Wire.h"

#include <QCborArray>
#include <QCborMap>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace vantora::automation::wire {

MalformedMessage::MalformedMessage(const QString& why) : AutomationError(why) {}

namespace {

// Every reading failure goes through here; [[noreturn]] lets functions such as ParseValue end on a
// call to it without a return.
[[noreturn]] void Malformed(const char* why) {
    throw MalformedMessage(QString::fromLatin1(why));
}

// IEEE half precision: 5 exponent bits, 10 mantissa bits. Subnormals are mantissa·2^-24; normal
// values add the hidden bit, e.g. 0x3c00 has exponent 15 and mantissa 0, giving 1024·2^(15-25) =
// 1.0. Exponent 31 is infinity or NaN. The sign is applied last, so 0x8000 gives -0.0.
double HalfToDouble(quint16 half) {
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    double value;
    if (exponent == 0)
        value = std::ldexp(mantissa, -24);
    else if (exponent != 31)
        value = std::ldexp(mantissa + 1024, exponent - 25);
    else
        value = mantissa == 0 ? std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::quiet_NaN();
    return (half & 0x8000) ? -value : value;
}

}  // namespace

QCborValue Encode(const QVariant& value, const ObjectEncoder& objects) {
    // A valid null QString becomes an empty string; other valid null values fall through to the
    // switch and are encoded by type; only an invalid variant becomes CBOR null.
    if (!value.isValid() || value.isNull()) {
        // A null string is still a string to the receiver.
        if (value.metaType().id() == QMetaType::QString) return QString();
        if (!value.isValid()) return QCborValue(QCborValue::Null);
    }
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            return value.toLongLong();
        case QMetaType::ULongLong:
            return qint64(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString:
            return value.toString();
        case QMetaType::QByteArray:
            return value.toByteArray();
        case QMetaType::QStringList: {
            QCborArray a;
            for (const QString& s : value.toStringList()) a.append(s);
            return a;
        }
        case QMetaType::QVariantList: {
            QCborArray a;
            for (const QVariant& v : value.toList()) a.append(Encode(v, objects));
            return a;
        }
        case QMetaType::QVariantMap: {
            QCborMap m;
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                m.insert(it.key(), Encode(it.value(), objects));
            return m;
        }
        default:
            break;
    }
    // Omitted arguments travel as a tag over null so Decode can return OmittedArgument rather than
    // an empty value.
    if (IsOmitted(value)) return QCborValue(QCborTag(kOmittedTag), QCborValue(QCborValue::Null));
    // A null object pointer is sent as plain null; otherwise the caller's encoder supplies the
    // tagged content.
    if (value.metaType() == QMetaType::fromType<ObjectPtr>()) {
        const ObjectPtr object = ToObject(value);
        if (!object) return QCborValue(QCborValue::Null);
        return QCborValue(QCborTag(kObjectTag), objects(object));
    }
    // Anything else goes as its text, the way a late-bound caller would see it.
    return value.toString();
}

// Integers that fit in int come back as int and larger ones as qint64, e.g. 3000000000 decodes to
// qint64. Unknown tags are dropped and their payload decoded; types not listed yield an invalid
// QVariant.
QVariant Decode(const QCborValue& value, const ObjectDecoder& objects) {
    switch (value.type()) {
        case QCborValue::Null:
        case QCborValue::Undefined:
            return QVariant();
        case QCborValue::False:
            return false;
        case QCborValue::True:
            return true;
        case QCborValue::Integer: {
            const qint64 n = value.toInteger();
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return int(n);
            return n;
        }
        case QCborValue::Double:
            return value.toDouble();
        case QCborValue::String:
            return value.toString();
        case QCborValue::ByteArray:
            return value.toByteArray();
        case QCborValue::Array: {
            const QCborArray a = value.toArray();
            QVariantList list;
            list.reserve(a.size());
            for (const QCborValue& v : a) list << Decode(v, objects);
            return list;
        }
        case QCborValue::Map: {
            QVariantMap map;
            const QCborMap m = value.toMap();
            for (auto it = m.begin(); it != m.end(); ++it)
                map.insert(it.key().toString(), Decode(it.value(), objects));
            return map;
        }
        case QCborValue::Tag:
            if (value.tag() == QCborTag(kOmittedTag)) return OmittedArgument();
            if (value.tag() == QCborTag(kObjectTag)) return objects(value.taggedValue().toArray());
            return Decode(value.taggedValue(), objects);
        default:
            break;
    }
    return QVariant();
}

// The first byte holds the major type in its top three bits and the argument in its low five;
// values under 24 sit inline, larger ones use 24..27 for 1, 2, 4 or 8 big-endian bytes. A 300-byte
// text gives major 3, 0x79, then 0x01 0x2c.
void CborOut::head(quint8 major, quint64 n) {
    const char m = char(major << 5);
    if (n < 24) {
        out_.append(char(m | char(n)));
    } else if (n <= 0xff) {
        out_.append(char(m | 24));
        out_.append(char(n));
    } else if (n <= 0xffff) {
        char b[3] = {char(m | 25)};
        qToBigEndian<quint16>(quint16(n), b + 1);
        out_.append(b, 3);
    } else if (n <= 0xffffffffu) {
        char b[5] = {char(m | 26)};
        qToBigEndian<quint32>(quint32(n), b + 1);
        out_.append(b, 5);
    } else {
        char b[9] = {char(m | 27)};
        qToBigEndian<quint64>(n, b + 1);
        out_.append(b, 9);
    }
}

// Reals are always written as 8-byte doubles (0xfb), never in a shorter form; the bits are copied
// through memcpy.
void CborOut::real(double d) {
    char b[9] = {char(0xfb)};
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    qToBigEndian<quint64>(bits, b + 1);
    out_.append(b, 9);
}

// The length is the UTF-8 byte count, not the QString length: "é" is one QChar but two bytes.
void CborOut::text(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    head(3, quint64(utf8.size()));
    out_.append(utf8);
}

void CborOut::bytes(const QByteArray& b) {
    head(2, quint64(b.size()));
    out_.append(b);
}

// Guards nesting depth for one level. The increment is undone before throwing because a destructor
// does not run when its constructor throws.
CborIn::Nest::Nest(CborIn& in) : in_(in) {
    if (++in_.depth_ > kMaxDepth) {
        --in_.depth_;
        Malformed("nested too deep");
    }
}

// Each item needs at least bytesEach bytes, so a larger count cannot be real and is refused before
// any reserve. Dividing avoids overflowing items·bytesEach; e.g. 10 bytes left and 1000 items
// claimed fails.
void CborIn::checkItems(quint64 items, quint64 bytesEach) const {
    if (items > remaining() / bytesEach) Malformed("a count larger than the message");
}

// Each read is preceded by need(), so a truncated head throws instead of reading past end_. Major
// 7 with info 25..27 are half, single and double floats, flagged isReal; other major 7 values keep
// their simple-value number in n (20 false, 21 true).
CborIn::Head CborIn::head() {
    const auto need = [&](qsizetype n) {
        if (end_ - p_ < n) Malformed("the message ends early");
    };
    need(1);
    Head h;
    const uchar first = *p_++;
    h.major = first >> 5;
    const uchar info = first & 0x1f;
    if (h.major == 7 && info >= 25 && info <= 27) {
        h.isReal = true;
        if (info == 25) {
            need(2);
            h.real = HalfToDouble(qFromBigEndian<quint16>(p_));
            p_ += 2;
        } else if (info == 26) {
            need(4);
            const quint32 bits = qFromBigEndian<quint32>(p_);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            h.real = f;
            p_ += 4;
        } else {
            need(8);
            const quint64 bits = qFromBigEndian<quint64>(p_);
            std::memcpy(&h.real, &bits, sizeof bits);
            p_ += 8;
        }
        return h;
    }
    if (info < 24) {
        h.n = info;
    } else if (info == 24) {
        need(1);
        h.n = *p_++;
    } else if (info == 25) {
        need(2);
        h.n = qFromBigEndian<quint16>(p_);
        p_ += 2;
    } else if (info == 26) {
        need(4);
        h.n = qFromBigEndian<quint32>(p_);
        p_ += 4;
    } else if (info == 27) {
        need(8);
        h.n = qFromBigEndian<quint64>(p_);
        p_ += 8;
    } else {
        // Indefinite lengths and reserved values are never written.
        Malformed("an indefinite length or a reserved value");
    }
    return h;
}

// The length is checked before any bytes are touched. The bytes are not checked for valid UTF-8
// here; QString::fromUtf8 substitutes replacement characters.
QString CborIn::text(quint64 length) {
    if (remaining() < length) Malformed("a text longer than the message");
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(p_), qsizetype(length));
    p_ += length;
    return s;
}

QByteArray CborIn::bytes(quint64 length) {
    if (remaining() < length) Malformed("bytes longer than the message");
    const QByteArray b(reinterpret_cast<const char*>(p_), qsizetype(length));
    p_ += length;
    return b;
}

// Streams the same encoding as Encode straight into CborOut without building a QCborValue. An
// invalid variant becomes null, and a valid null string is written as empty text. Objects are left
// entirely to the ObjectWriter.
void Write(CborOut& w, const QVariant& value, const ObjectWriter& objects) {
    switch (value.metaType().id()) {
        case QMetaType::UnknownType:
            w.null();
            return;
        case QMetaType::Bool:
            w.boolean(value.toBool());
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            w.integer(value.toLongLong());
            return;
        case QMetaType::ULongLong:
            w.integer(qint64(value.toULongLong()));
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            w.real(value.toDouble());
            return;
        case QMetaType::QString:
            w.text(value.toString());
            return;
        case QMetaType::QByteArray:
            w.bytes(value.toByteArray());
            return;
        case QMetaType::QStringList: {
            const QStringList list = value.toStringList();
            w.array(list.size());
            for (const QString& s : list) w.text(s);
            return;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            w.array(list.size());
            for (const QVariant& v : list) Write(w, v, objects);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            w.map(map.size());
            for (auto it = map.begin(); it != map.end(); ++it) {
                w.text(it.key());
                Write(w, it.value(), objects);
            }
            return;
        }
        default:
            break;
    }
    if (IsOmitted(value)) {
        w.tag(kOmittedTag);
        w.null();
        return;
    }
    if (value.metaType() == QMetaType::fromType<ObjectPtr>()) {
        const ObjectPtr object = ToObject(value);
        if (object)
            objects(w, object);
        else
            w.null();
        return;
    }
    w.text(value.toString());
}

QString ReadText(CborIn& in) {
    const CborIn::Head h = in.head();
    if (h.major != 3) Malformed("a text expected");
    return in.text(h.n);
}

QVariant Read(CborIn& in, const ObjectReader& objects) {
    return ReadAfter(in, in.head(), objects);
}

// Takes a head already read, so a caller that peeked at it (as the tag case does) can carry on
// from there.
QVariant ReadAfter(CborIn& in, const CborIn::Head& h, const ObjectReader& objects) {
    switch (h.major) {
        case 0:
        case 1: {
            // Integers past 64 bits with a sign are never written; a number
            // they still stand for is kept as a double.
            if (h.n > quint64(std::numeric_limits<qint64>::max()))
                return h.major == 0 ? double(h.n) : -1.0 - double(h.n);
            const qint64 n = h.major == 0 ? qint64(h.n) : -1 - qint64(h.n);
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return int(n);
            return n;
        }
        case 2:
            return in.bytes(h.n);
        case 3:
            return in.text(h.n);
        // The depth guard is taken before the count check, so both limits hold while the items are
        // read.
        case 4: {
            const CborIn::Nest nest(in);
            in.checkItems(h.n);
            QVariantList list;
            list.reserve(qsizetype(h.n));
            for (quint64 i = 0; i < h.n; ++i) list << Read(in, objects);
            return list;
        }
        case 5: {
            const CborIn::Nest nest(in);
            in.checkItems(h.n, 2);
            QVariantMap map;
            for (quint64 i = 0; i < h.n; ++i) {
                // Map keys may be any value and are turned into text; a repeated key keeps the
                // last value.
                const QString key = Read(in, objects).toString();
                map.insert(key, Read(in, objects));
            }
            return map;
        }
        case 6: {
            const CborIn::Nest nest(in);
            const CborIn::Head inner = in.head();
            // The omitted tag's payload is read and thrown away so the position stays on the next
            // value.
            if (h.n == kOmittedTag) {
                ReadAfter(in, inner, objects);
                return OmittedArgument();
            }
            // Object tags with an array payload go to the reader with the tag and item count; the
            // reader must consume exactly inner.n values. An object tag over anything else is
            // decoded as its payload.
            if ((h.n == kObjectTag || h.n == kShapedObjectTag) && inner.major == 4) {
                const CborIn::Nest array(in);
                in.checkItems(inner.n);
                return objects(in, h.n, inner.n);
            }
            return ReadAfter(in, inner, objects);
        }
        default:
            break;
    }
    // Leftover major 7 values: reals, 20 false, 21 true; null, undefined and other simple values
    // give an invalid QVariant.
    if (h.isReal) return h.real;
    if (h.n == 20) return false;
    if (h.n == 21) return true;
    return QVariant();
}

// The payload is [id, shape, values...], and a shaped object adds the class name and key array
// after the shape, so the shape is defined before its values are read. items counts payload
// elements and is reduced by two per read pair, leaving the number of values.
ObjectParts ReadObjectParts(CborIn& in, quint64 tag, quint64 items, qint64 knownShapes,
                            const ShapeDefiner& define, const ObjectReader& objects) {
    const bool shaped = tag == kShapedObjectTag;
    // Shaped objects need id, shape, class name and keys: at least four items.
    if (items < (shaped ? 4u : 2u)) Malformed("an object without its id and shape");
    const QVariant id = Read(in, objects);
    const QVariant shape = Read(in, objects);
    const auto isInteger = [](const QVariant& v) {
        return v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong;
    };
    if (!isInteger(id) || !isInteger(shape)) Malformed("an object's id or shape is not a number");
    ObjectParts parts;
    parts.id = id.toLongLong();
    parts.shape = shape.toLongLong();
    items -= 2;
    // Shapes are numbered in the order they are sent; a new one comes next
    // or takes the place of one the host forgot after a failed reply.
    if (parts.shape < 0 || parts.shape > knownShapes || (!shaped && parts.shape == knownShapes))
        Malformed("an object of an unknown shape");
    if (shaped) {
        const QString className = ReadText(in);
        const CborIn::Head keysHead = in.head();
        if (keysHead.major != 4) Malformed("a shape without its keys");
        const CborIn::Nest nest(in);
        in.checkItems(keysHead.n);
        QStringList keys;
        keys.reserve(qsizetype(keysHead.n));
        for (quint64 i = 0; i < keysHead.n; ++i) keys << ReadText(in);
        items -= 2;
        define(parts.shape, className, keys);
    }
    // The count is checked again now that it counts only values.
    in.checkItems(items);
    parts.values.reserve(qsizetype(items));
    for (quint64 i = 0; i < items; ++i) parts.values << Read(in, objects);
    return parts;
}

// Writes the head of a two-element array and its "c" marker; the caller then writes the chunk
// value as the second element.
void StartChunk(CborOut& out) {
    out.array(2);
    out.text(QStringLiteral("c"));
}

// A frame that is not a chunk returns false without throwing, so the caller can read it as a
// reply; once "c" is seen, a wrong length is malformed. The view covers every byte after the
// marker, is not checked as one value, and lives only as long as body.
bool ChunkOfFrame(const QByteArray& body, QByteArrayView* chunk) {
    CborIn in(body.constData(), body.size());
    const CborIn::Head top = in.head();
    if (top.major != 4 || top.n < 1) return false;
    const CborIn::Head kind = in.head();
    if (kind.major != 3 || in.text(kind.n) != QLatin1String("c")) return false;
    if (top.n != 2) Malformed("a chunk frame of the wrong length");
    const qsizetype rest = qsizetype(in.remaining());
    *chunk = QByteArrayView(body.constData() + body.size() - rest, rest);
    return true;
}

// An "e" reply is raised as AutomationError carrying the host's text; an "r" reply returns the
// elements after the kind, e.g. ["r", 5, [], []] gives [5, [], []]. Trailing bytes are refused.
QVariantList ReadReply(const QByteArray& body, const ObjectReader& objects) {
    CborIn in(body.constData(), body.size());
    const CborIn::Head top = in.head();
    if (top.major != 4 || top.n < 1) Malformed("a reply that is not an array");
    in.checkItems(top.n);
    const CborIn::Nest nest(in);
    const QString kind = ReadText(in);
    if (kind == QLatin1String("e")) {
        if (top.n != 2) Malformed("an error reply of the wrong length");
        throw AutomationError(ReadText(in));
    }
    if (kind != QLatin1String("r")) Malformed("a reply of an unknown kind");
    QVariantList reply;
    for (quint64 i = 1; i < top.n; ++i) reply << Read(in, objects);
    if (in.remaining() != 0) Malformed("bytes after the reply");
    return reply;
}

namespace {

// Builds a QCborValue tree from a request. budget counts every value, map keys and tag payloads
// included, across the whole recursion. Stricter than Read: integers outside qint64, text that is
// not UTF-8 and unknown simple values are refused, and tags are kept.
QCborValue ParseValue(CborIn& in, qint64& budget) {
    if (--budget < 0) Malformed("too many values");
    const CborIn::Head h = in.head();
    switch (h.major) {
        case 0:
            if (h.n > quint64(std::numeric_limits<qint64>::max())) Malformed("an integer out of range");
            return QCborValue(qint64(h.n));
        case 1:
            if (h.n > quint64(std::numeric_limits<qint64>::max())) Malformed("an integer out of range");
            return QCborValue(-1 - qint64(h.n));
        case 2:
            return QCborValue(in.bytes(h.n));
        case 3: {
            if (in.remaining() < h.n) Malformed("a text longer than the message");
            const QByteArray utf8 = in.bytes(h.n);
            if (!QByteArrayView(utf8).isValidUtf8()) Malformed("a text that is not UTF-8");
            return QCborValue(QString::fromUtf8(utf8));
        }
        case 4: {
            const CborIn::Nest nest(in);
            in.checkItems(h.n);
            QCborArray a;
            for (quint64 i = 0; i < h.n; ++i) a.append(ParseValue(in, budget));
            return a;
        }
        case 5: {
            const CborIn::Nest nest(in);
            in.checkItems(h.n, 2);
            QCborMap m;
            for (quint64 i = 0; i < h.n; ++i) {
                QCborValue key = ParseValue(in, budget);
                m.insert(key, ParseValue(in, budget));
            }
            return m;
        }
        case 6: {
            const CborIn::Nest nest(in);
            return QCborValue(QCborTag(h.n), ParseValue(in, budget));
        }
        default:
            break;
    }
    if (h.isReal) return QCborValue(h.real);
    switch (h.n) {
        case 20:
            return QCborValue(false);
        case 21:
            return QCborValue(true);
        case 22:
            return QCborValue(QCborValue::Null);
        case 23:
            return QCborValue(QCborValue::Undefined);
        default:
            break;
    }
    // Simple values other than false, true, null and undefined end here.
    Malformed("an unknown simple value");
}

}  // namespace

// Only MalformedMessage is caught and turned into nullopt plus its reason; other exceptions go on
// to the caller.
std::optional<QCborValue> ParseMessage(const QByteArray& body, QString* error) {
    try {
        CborIn in(body.constData(), body.size());
        qint64 budget = kMaxRequestValues;
        QCborValue value = ParseValue(in, budget);
        if (in.remaining() != 0) Malformed("bytes after the message");
        return value;
    } catch (const MalformedMessage& e) {
        if (error) *error = e.message();
    }
    return std::nullopt;
}

// Fills the four reserved header bytes with the body length; the frame must already hold them. A
// 104-byte frame gets 100.
void SealFrame(QByteArray& frame) {
    qToBigEndian<quint32>(quint32(frame.size() - 4), frame.data());
}

// An oversized body raises AutomationError, not MalformedMessage, before anything is sent.
QByteArray Frame(const QCborValue& message) {
    const QByteArray body = message.toCbor();
    if (quint64(body.size()) > kMaxFrameSize)
        throw AutomationError(QStringLiteral("The request of %1 bytes is longer than the %2 bytes allowed")
                                  .arg(body.size())
                                  .arg(kMaxFrameSize));
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    out += body;
    return out;
}

// The announced size is reported even when too large, so the caller can name it. The buffer is
// untouched unless a whole frame is present; e.g. a header saying 12 with 10 body bytes gives
// Incomplete.
FrameState TakeFrame(QByteArray& buffer, QByteArray* body, quint64* announced) {
    if (buffer.size() < 4) return FrameState::Incomplete;
    const quint32 size = qFromBigEndian<quint32>(buffer.constData());
    if (announced) *announced = size;
    if (size > kMaxFrameSize) return FrameState::TooLarge;
    if (quint64(buffer.size()) < 4 + quint64(size)) return FrameState::Incomplete;
    *body = buffer.mid(4, size);
    buffer.remove(0, 4 + qsizetype(size));
    return FrameState::Complete;
}

}  // namespace vantora::automation::wire
