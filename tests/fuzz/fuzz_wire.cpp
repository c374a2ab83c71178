// libFuzzer target for the automation wire format, both ways: whatever a
// peer sends is either read or refused with an AutomationError (a
// MalformedMessage for bad bytes); never a crash, a hang or an allocation
// out of proportion to the message.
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
        return ref.at(0).toInteger();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Request(bytes);
    Reply(bytes);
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
        }
    }
    return 0;
}
