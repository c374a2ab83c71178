#pragma once

// Calls whose reply comes in chunks while the callee works on, so that a
// large answer (a whole selection read at once) is neither held whole by
// either side nor waited for whole by the caller.

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace vantora::automation {

// Gets one chunk: the bytes of one CBOR value, valid during the call.
// Returning false stops the stream. Raising wire::MalformedMessage says the
// chunk cannot be read: the connection it came over is closed, since what
// follows it cannot be trusted. Raising anything else stops the stream too;
// the exception goes on once the rest of the stream has been read.
using ChunkSink = std::function<bool(QByteArrayView chunk)>;

// An object that can stream the reply of some of its members.
class StreamingObject {
public:
    virtual ~StreamingObject() = default;
    // Calls the member; its chunks go to sink as they come, while the callee
    // makes the next ones. *result gets the reply that ends the stream.
    // False, before sink is called, when the object has no such member.
    // Until it returns, sink must make no other call over the object's
    // connection; it would fail.
    virtual bool CallStreamed(const QString& name, const QVariantList& args, const ChunkSink& sink,
                              QVariant* result = nullptr) = 0;
};

}  // namespace vantora::automation
