#pragma once

// How variants, object references and messages travel between a client and
// the host: CBOR messages, each behind its length (4 bytes, big-endian).

#include "AutoObject.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCborValue>
#include <QStringList>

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

// The longest message either side reads or writes. A length above it is
// refused as soon as it is seen, before any of the message is kept.
constexpr quint32 kMaxFrameSize = 64u * 1024 * 1024;
// A message nests at most this deep and holds at most this many values;
// what the programs send stays far below both.
constexpr int kMaxDepth = 64;
constexpr qint64 kMaxRequestValues = 1 << 20;

// A message that is not what the protocol allows (bad CBOR, a length past
// its end, text that is not UTF-8, too deep, ...).
class MalformedMessage : public AutomationError {
public:
    explicit MalformedMessage(const QString& why);
};

using ObjectEncoder = std::function<QCborValue(const ObjectPtr&)>;
using ObjectDecoder = std::function<QVariant(const QCborArray&)>;

QCborValue Encode(const QVariant& value, const ObjectEncoder& objects);
QVariant Decode(const QCborValue& value, const ObjectDecoder& objects);

// Replies are large (a batch of objects with their snapshots), so they are
// written and read straight from bytes rather than built as a value tree.
// Definite lengths only, as both sides write them; whatever else arrives is
// refused with MalformedMessage.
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
    // Counts the levels of arrays, maps and tags being read; raises
    // MalformedMessage past kMaxDepth.
    class Nest {
    public:
        explicit Nest(CborIn& in);
        ~Nest() { --in_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        CborIn& in_;
    };
    struct Head {
        quint8 major = 7;
        quint64 n = 0;  // value, length, tag or simple value
        double real = 0;
        bool isReal = false;
    };
    // Raises MalformedMessage at the end of the data and for what the
    // protocol never uses (indefinite lengths, reserved values).
    Head head();
    QString text(quint64 length);  // invalid UTF-8 becomes U+FFFD
    QByteArray bytes(quint64 length);
    quint64 remaining() const { return quint64(end_ - p_); }
    // Raises MalformedMessage when fewer bytes are left than `items` values
    // need (one byte each at least), before anything is allocated for them.
    void checkItems(quint64 items, quint64 bytesEach = 1) const;

private:
    const uchar* p_;
    const uchar* end_;
    int depth_ = 0;
};

using ObjectWriter = std::function<void(CborOut&, const ObjectPtr&)>;
// Called after an object tag and the head of its array of `items` values;
// reads exactly those.
using ObjectReader = std::function<QVariant(CborIn&, quint64 tag, quint64 items)>;
void Write(CborOut& out, const QVariant& value, const ObjectWriter& objects);
QVariant Read(CborIn& in, const ObjectReader& objects);
QVariant ReadAfter(CborIn& in, const CborIn::Head& head, const ObjectReader& objects);
QString ReadText(CborIn& in);

// An object in a reply, after its tag and array head: id, shape index and
// values. A shape sent for the first time (kShapedObjectTag) is handed to
// `define` before the values are read; `knownShapes` is how many the reader
// holds, so an index past them is refused.
struct ObjectParts {
    qint64 id = 0;
    qint64 shape = 0;
    QVariantList values;
};
using ShapeDefiner = std::function<void(qint64 index, const QString& className, const QStringList& keys)>;
ObjectParts ReadObjectParts(CborIn& in, quint64 tag, quint64 items, qint64 knownShapes,
                            const ShapeDefiner& define, const ObjectReader& objects);

// A whole reply: ["r", values...] gives the values; ["e", message] raises
// AutomationError with the message; anything else MalformedMessage.
QVariantList ReadReply(const QByteArray& body, const ObjectReader& objects);

// A streamed reply is a frame ["c", chunk] per chunk, then the ordinary
// reply that ends the request. StartChunk writes the head of a chunk frame;
// the chunk's value follows it.
void StartChunk(CborOut& out);
// Whether the frame is a chunk: *chunk then gets the bytes after its head,
// which must hold one value and nothing else (the chunk's reader checks
// that). False for any other frame; MalformedMessage for a chunk frame of the
// wrong length or bytes that are no frame at all.
bool ChunkOfFrame(const QByteArray& body, QByteArrayView* chunk);

// A request read strictly into a value tree: definite lengths, valid UTF-8,
// at most kMaxDepth levels and kMaxRequestValues values, nothing after the
// value. Empty with the reason in *error otherwise. Qt's own CBOR parser is
// not used on what a peer sent.
std::optional<QCborValue> ParseMessage(const QByteArray& body, QString* error);

// A message behind its length; raises AutomationError past kMaxFrameSize.
QByteArray Frame(const QCborValue& message);
// Puts the length in front of a message written after 4 reserved bytes.
void SealFrame(QByteArray& frame);

enum class FrameState { Incomplete, Complete, TooLarge };
// Takes one whole message off the front of the buffer into *body. TooLarge
// as soon as the length says more than kMaxFrameSize (*announced gets it);
// the buffer is then left as it was and the stream cannot go on.
FrameState TakeFrame(QByteArray& buffer, QByteArray* body, quint64* announced = nullptr);

}  // namespace vantora::automation::wire
