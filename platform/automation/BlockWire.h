#pragma once

// How the chunks of a selection read with ReadBlocks travel: one frame per
// chunk, ["c", chunk], while the host walks the set, then the ordinary reply
// ["r", entities covered] or ["e", message] that ends the request.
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
#include "Wire.h"

#include <QByteArray>

namespace vantora::automation::wire {

constexpr int kBlockChunkItems = 18;

// Appends the chunk (without the "c" frame around it).
void WriteBlockChunk(CborOut& out, const BlockBatch& chunk);

// Reads one chunk whose first entity must be `first` and that covers at most
// maxCount entities (the chunk size asked for); every count, offset
// and index is checked against what the message holds and what the chunk
// declares, so a broken or hostile host gets MalformedMessage, never a read
// out of bounds or an allocation larger than the message.
BlockBatch ReadBlockChunk(CborIn& in, qsizetype first, qsizetype maxCount);

// One frame of a ReadBlocks stream: a chunk (true, *chunk filled) or the
// ending reply (false; the caller reads it with ReadReply).
bool ReadBlockFrame(const QByteArray& body, qsizetype first, qsizetype maxCount, BlockBatch* chunk);

}  // namespace vantora::automation::wire
