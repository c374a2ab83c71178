#pragma once

// How a selection read with ReadBlocks travels: the call's arguments are
// [layer prefix, application, chunk size, register application]; its reply
// is streamed (wire::StartChunk), one chunk per frame while the host walks
// the set, then the ordinary reply ["r", entities covered] or ["e", message]
// that ends the request.
//
// A chunk is an array of columns rather than an object per entity: the
// layer, block and tag names once each in dictionaries, the integers of all
// entries packed as unsigned LEB128 numbers in byte strings, handles as
// numbers where they are plain upper-case hexadecimal, attribute texts end
// to end in one UTF-8 byte string with their lengths.
//
//   [first, count, layerFailed, [layer...], [name...], [tag...], entries,
//    index gaps, layer indexes, name indexes (0: none, k: name k-1), flags
//    (a byte each: failures in bits 0-3, attributes in bit 4), handles (2h:
//    the hexadecimal number h, 1: the next of the handle texts), [handle
//    text...], [description...], attribute counts, tag indexes, text
//    lengths, texts]
//
// An entry's index is the end of the one before (first for the first entry)
// plus its gap, so indexes grow and stay inside [first, first + count).

#include "BlockBatch.h"

#include "platform/automation/Wire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariantList>

namespace vantora::cadapi {

// The member of a served selection set that streams its chunks.
constexpr char kReadBlocks[] = "ReadBlocks";

constexpr int kBlockChunkItems = 18;

// The arguments of a ReadBlocks call, and the request a host reads back out
// of them (AutomationError for a chunk size below 1).
QVariantList BlockRequestArgs(const BlockBatchRequest& request);
BlockBatchRequest BlockRequestOf(const QVariantList& args);

// Appends the chunk (without the "c" frame around it).
void WriteBlockChunk(automation::wire::CborOut& out, const BlockBatch& chunk);

// Reads one chunk whose first entity must be `first` and that covers at most
// maxCount entities (the chunk size asked for); every count, offset
// and index is checked against what the message holds and what the chunk
// declares, so a broken or hostile host gets MalformedMessage, never a read
// out of bounds or an allocation larger than the message.
BlockBatch ReadBlockChunk(automation::wire::CborIn& in, qsizetype first, qsizetype maxCount);
// The same over the whole of a streamed chunk, which holds nothing else.
BlockBatch ReadBlockChunk(QByteArrayView chunk, qsizetype first, qsizetype maxCount);

// One frame of a ReadBlocks stream: a chunk (true, *chunk filled) or the
// ending reply (false; the caller reads it with ReadReply).
bool ReadBlockFrame(const QByteArray& body, qsizetype first, qsizetype maxCount, BlockBatch* chunk);

}  // namespace vantora::cadapi
