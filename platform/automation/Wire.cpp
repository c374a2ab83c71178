#include "Wire.h"

#include <QCborArray>
#include <QCborMap>
#include <QtEndian>

#include <cstring>

namespace vantora::automation::wire {

QCborValue Encode(const QVariant& value, const ObjectEncoder& objects) {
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
    if (IsOmitted(value)) return QCborValue(QCborTag(kOmittedTag), QCborValue(QCborValue::Null));
    if (value.metaType() == QMetaType::fromType<ObjectPtr>()) {
        const ObjectPtr object = ToObject(value);
        if (!object) return QCborValue(QCborValue::Null);
        return QCborValue(QCborTag(kObjectTag), objects(object));
    }
    // Anything else goes as its text, the way a late-bound caller would see it.
    return value.toString();
}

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

void CborOut::real(double d) {
    char b[9] = {char(0xfb)};
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    qToBigEndian<quint64>(bits, b + 1);
    out_.append(b, 9);
}

void CborOut::text(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    head(3, quint64(utf8.size()));
    out_.append(utf8);
}

void CborOut::bytes(const QByteArray& b) {
    head(2, quint64(b.size()));
    out_.append(b);
}

CborIn::Head CborIn::head() {
    const auto need = [&](qsizetype n) {
        if (end_ - p_ < n) throw AutomationError(QStringLiteral("Malformed reply"));
    };
    need(1);
    Head h;
    const uchar first = *p_++;
    h.major = first >> 5;
    const uchar info = first & 0x1f;
    if (h.major == 7 && info == 27) {
        need(8);
        const quint64 bits = qFromBigEndian<quint64>(p_);
        p_ += 8;
        std::memcpy(&h.real, &bits, sizeof bits);
        h.isReal = true;
        return h;
    }
    if (h.major == 7 && (info == 25 || info == 26)) {
        // Floats of other widths are not written by the host; read as 0.
        p_ += info == 25 ? 2 : 4;
        h.isReal = true;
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
        throw AutomationError(QStringLiteral("Malformed reply"));
    }
    return h;
}

QString CborIn::text(quint64 length) {
    if (quint64(end_ - p_) < length) throw AutomationError(QStringLiteral("Malformed reply"));
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(p_), qsizetype(length));
    p_ += length;
    return s;
}

QByteArray CborIn::bytes(quint64 length) {
    if (quint64(end_ - p_) < length) throw AutomationError(QStringLiteral("Malformed reply"));
    const QByteArray b(reinterpret_cast<const char*>(p_), qsizetype(length));
    p_ += length;
    return b;
}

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
    if (h.major != 3) throw AutomationError(QStringLiteral("Malformed reply"));
    return in.text(h.n);
}

QVariant Read(CborIn& in, const ObjectReader& objects) {
    return ReadAfter(in, in.head(), objects);
}

QVariant ReadAfter(CborIn& in, const CborIn::Head& h, const ObjectReader& objects) {
    switch (h.major) {
        case 0:
        case 1: {
            const qint64 n = h.major == 0 ? qint64(h.n) : -1 - qint64(h.n);
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return int(n);
            return n;
        }
        case 2:
            return in.bytes(h.n);
        case 3:
            return in.text(h.n);
        case 4: {
            QVariantList list;
            list.reserve(qsizetype(h.n));
            for (quint64 i = 0; i < h.n; ++i) list << Read(in, objects);
            return list;
        }
        case 5: {
            QVariantMap map;
            for (quint64 i = 0; i < h.n; ++i) {
                const QString key = Read(in, objects).toString();
                map.insert(key, Read(in, objects));
            }
            return map;
        }
        case 6: {
            const CborIn::Head inner = in.head();
            if (h.n == kOmittedTag) {
                ReadAfter(in, inner, objects);
                return OmittedArgument();
            }
            if ((h.n == kObjectTag || h.n == kShapedObjectTag) && inner.major == 4)
                return objects(in, h.n, inner.n);
            return ReadAfter(in, inner, objects);
        }
        default:
            break;
    }
    if (h.isReal) return h.real;
    if (h.n == 20) return false;
    if (h.n == 21) return true;
    return QVariant();
}

void SealFrame(QByteArray& frame) {
    qToBigEndian<quint32>(quint32(frame.size() - 4), frame.data());
}

QByteArray Frame(const QCborValue& message) {
    const QByteArray body = message.toCbor();
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    out += body;
    return out;
}

std::optional<QCborValue> Unframe(QByteArray& buffer) {
    if (buffer.size() < 4) return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(buffer.constData());
    if (quint64(buffer.size()) < 4 + quint64(size)) return std::nullopt;
    QCborValue message = QCborValue::fromCbor(buffer.constData() + 4, qsizetype(size));
    buffer.remove(0, 4 + size);
    return message;
}

}  // namespace vantora::automation::wire
