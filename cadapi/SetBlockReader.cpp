#include "SetBlockReader.h"

#include "BlockWire.h"

#include "platform/automation/Wire.h"

namespace vantora::cadapi {

using automation::AutomationError;
using automation::wire::MalformedMessage;

SetBlockReader::SetBlockReader(automation::ObjectPtr set)
    : set_(std::move(set)),
      own_(dynamic_cast<BlockReader*>(set_.data())),
      streaming_(dynamic_cast<automation::StreamingObject*>(set_.data())) {}

bool SetBlockReader::AllowsCallsWhileReading() const {
    // A stream holds the set's connection until it ends.
    return own_ && own_->AllowsCallsWhileReading();
}

bool SetBlockReader::ReadBlocks(const BlockBatchRequest& request,
                                const std::function<bool(const BlockBatch&)>& sink) {
    if (own_) return own_->ReadBlocks(request, sink);
    if (!streaming_) return false;
    if (request.chunkSize < 1)
        throw AutomationError(QStringLiteral("ReadBlocks needs a chunk size of 1 or more"));

    qsizetype next = 0;  // the set index the next chunk starts at
    bool ended = false, stopped = false;
    // A broken chunk raises MalformedMessage: the stream cannot be followed.
    // The caller's own failure stops the stream and is raised once it has
    // been read to its end.
    const auto chunkSink = [&](QByteArrayView bytes) -> bool {
        if (ended) throw MalformedMessage(QStringLiteral("a chunk after the one that ended the set"));
        const BlockBatch chunk = ReadBlockChunk(bytes, next, request.chunkSize);
        next = chunk.first + chunk.count;
        ended = chunk.layerFailedAt >= 0;
        stopped = !sink(chunk);
        return !stopped;
    };
    QVariant covered;
    const bool read = streaming_->CallStreamed(QLatin1String(kReadBlocks), BlockRequestArgs(request), chunkSink,
                                               &covered);
    if (!read) return false;
    // A stopped stream ends wherever the host noticed the stop.
    if (!stopped && !ended && covered.toLongLong() != next)
        throw AutomationError(
            QStringLiteral("Malformed reply from the CAD host: the chunks end at entity %1, the set at %2")
                .arg(next)
                .arg(covered.toLongLong()));
    return true;
}

}  // namespace vantora::cadapi
