// libFuzzer target for the automation wire format, both ways (and the
// chunks of a selection read with ReadBlocks): whatever a
// peer sends is either read or refused with an AutomationError (a
// MalformedMessage for bad bytes); never a crash, a hang or an allocation
// out of proportion to the message.
#include "cadapi/BlockWire.h"
#include "platform/automation/Wire.h"

#include <QCborArray>
#include <QCborMap>

#include <cstdint>
#include <cstdlib>

using namespace vantora::automation;

namespace {

// As the host reads a request and its arguments.
void Request(const QByteArray& body) {
    QString error;
    const std::optional<QCborValue> message = wire::ParseMessage(body, &error);
    if (!message) {
        if (error.isEmpty()) std::abort();
        return;
    }
    const wire::ObjectDecoder decoder = [](const QCborArray& ref) -> QVariant {
        // As the host takes an id: integers only.
        return ref.at(0).isInteger() ? QVariant(ref.at(0).toInteger()) : QVariant();
    };
    const QCborMap map = message->toMap();
    for (const QCborValue& a : map.value(QLatin1String("args")).toArray()) wire::Decode(a, decoder);
    wire::Decode(*message, decoder);
    // What was taken writes out and reads back the same.
    const QByteArray again = message->toCbor();
    const std::optional<QCborValue> reread = wire::ParseMessage(again, &error);
    if (!reread || reread->toCbor() != again) std::abort();
}

// As a client reads a reply, shapes and all.
void Reply(const QByteArray& body) {
    QList<qsizetype> shapes;  // keys per shape
    const wire::ShapeDefiner define = [&](qint64 index, const QString&, const QStringList& keys) {
        if (index < 0 || index > shapes.size()) std::abort();
        if (index == shapes.size())
            shapes.append(keys.size());
        else
            shapes[index] = keys.size();
    };
    wire::ObjectReader reader;
    reader = [&](wire::CborIn& in, quint64 tag, quint64 items) -> QVariant {
        const wire::ObjectParts parts = wire::ReadObjectParts(in, tag, items, shapes.size(), define, reader);
        if (parts.shape < 0 || parts.shape >= shapes.size()) std::abort();
        return parts.id;
    };
    try {
        wire::ReadReply(body, reader);
    } catch (const AutomationError&) {
    }
}

// As a client reads a ReadBlocks stream: a chunk is read or refused, and
// whatever it lets through points inside the chunk.
void Chunk(const QByteArray& body) {
    vantora::cadapi::BlockBatch c;
    try {
        if (!vantora::cadapi::ReadBlockFrame(body, 0, 64, &c)) return;
    } catch (const AutomationError&) {
        return;
    }
    const auto inside = [](qsizetype i, qsizetype size) { return i >= 0 && i < size; };
    if (c.count > 64 || qsizetype(c.entries.size()) > c.count) std::abort();
    if (qsizetype(c.attrTags.size()) != c.attrTexts.size()) std::abort();
    qsizetype previous = -1;
    for (const vantora::cadapi::BlockBatch::Entry& e : c.entries) {
        if (e.index <= previous || e.index >= c.first + c.count) std::abort();
        previous = e.index;
        if (!inside(e.layer, c.layers.size())) std::abort();
        if (e.name != -1 && !inside(e.name, c.names.size())) std::abort();
        if (e.attrBegin < 0 || e.attrBegin > e.attrEnd || e.attrEnd > qsizetype(c.attrTags.size())) std::abort();
    }
    for (const qint32 tag : c.attrTags)
        if (!inside(tag, c.tagNames.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Request(bytes);
    Reply(bytes);
    Chunk(bytes);
    // The same bytes as a stream of frames arriving in pieces.
    if (size == 0) return 0;
    const qsizetype piece = 1 + data[0] % 16;
    QByteArray buffer;
    for (qsizetype at = 1; at < bytes.size(); at += piece) {
        buffer += bytes.mid(at, piece);
        for (;;) {
            QByteArray body;
            const wire::FrameState state = wire::TakeFrame(buffer, &body);
            if (state == wire::FrameState::TooLarge) return 0;
            if (state == wire::FrameState::Incomplete) break;
            Request(body);
            Reply(body);
            Chunk(body);
        }
    }
    return 0;
}
