#pragma once

// How variants, object references and messages travel between a client and
// the host: CBOR messages, each behind its length (4 bytes, big-endian).

#include "AutoObject.h"

#include <QByteArray>
#include <QCborValue>

#include <functional>
#include <optional>

namespace vantora::automation::wire {

// Tags of the values plain CBOR has no word for.
// An object from the host is [id, shape, values...] where the shape (class
// name and snapshot keys) was sent before on the same connection, or
// [id, shape, class name, [keys], values...] the first time; from a client
// it is [id].
constexpr quint64 kObjectTag = 61001;
constexpr quint64 kOmittedTag = 61002;  // an argument left out
constexpr quint64 kShapedObjectTag = 61003;

using ObjectEncoder = std::function<QCborValue(const ObjectPtr&)>;
using ObjectDecoder = std::function<QVariant(const QCborArray&)>;

QCborValue Encode(const QVariant& value, const ObjectEncoder& objects);
QVariant Decode(const QCborValue& value, const ObjectDecoder& objects);

// Replies are large (a batch of objects with their snapshots), so they are
// written and read straight from bytes rather than built as a value tree.
// Only what the host writes is understood: definite lengths, 64-bit floats.
class CborOut {
public:
    explicit CborOut(QByteArray& out) : out_(out) {}
    void head(quint8 major, quint64 n);
    void null() { out_.append(char(0xf6)); }
    void boolean(bool b) { out_.append(char(b ? 0xf5 : 0xf4)); }
    void integer(qint64 n) { n >= 0 ? head(0, quint64(n)) : head(1, quint64(-1 - n)); }
    void real(double d);
    void text(const QString& s);
    void bytes(const QByteArray& b);
    void array(quint64 n) { head(4, n); }
    void map(quint64 n) { head(5, n); }
    void tag(quint64 t) { head(6, t); }

private:
    QByteArray& out_;
};

class CborIn {
public:
    CborIn(const char* data, qsizetype size)
        : p_(reinterpret_cast<const uchar*>(data)), end_(p_ + size) {}
    struct Head {
        quint8 major = 7;
        quint64 n = 0;  // value, length, tag or simple value
        double real = 0;
        bool isReal = false;
    };
    Head head();  // raises AutomationError at the end of the data
    QString text(quint64 length);
    QByteArray bytes(quint64 length);

private:
    const uchar* p_;
    const uchar* end_;
};

using ObjectWriter = std::function<void(CborOut&, const ObjectPtr&)>;
// Called after an object tag and the head of its array of `items` values;
// reads exactly those.
using ObjectReader = std::function<QVariant(CborIn&, quint64 tag, quint64 items)>;
void Write(CborOut& out, const QVariant& value, const ObjectWriter& objects);
QVariant Read(CborIn& in, const ObjectReader& objects);
QVariant ReadAfter(CborIn& in, const CborIn::Head& head, const ObjectReader& objects);
QString ReadText(CborIn& in);

QByteArray Frame(const QCborValue& message);
// Puts the length in front of a message written after 4 reserved bytes.
void SealFrame(QByteArray& frame);
// Takes one whole message off the front of the buffer, if there is one.
std::optional<QCborValue> Unframe(QByteArray& buffer);

}  // namespace vantora::automation::wire
