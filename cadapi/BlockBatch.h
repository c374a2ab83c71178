#pragma once

// A whole selection set read in chunks: what the drawing import needs of each
// entity, in the set's order, without an automation object per entity and
// without a round trip per property. A selection set that can answer this
// way has a BlockReader (see SetBlockReader); callers that get false back
// walk the set item by item as before.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vantora::cadapi {

struct BlockBatchRequest {
    // Only entities whose layer name starts with this prefix (ASCII letters
    // compared without regard to case) get an entry; the others are counted.
    QString layerPrefix;
    // The registered application whose extended data description is wanted
    // (the first 1000 group of its data); empty: none.
    QString application;
    int chunkSize = 4096;  // entities of the set per chunk
    // Register `application` in the drawing (upper case, when it is not
    // registered yet) just before the first entry is produced; nothing when
    // no entity gets an entry. For readers whose caller cannot make calls of
    // its own while the chunks come (see AllowsCallsWhileReading).
    bool registerApplication = false;
};

struct BlockBatch {
    // The chunk covers the set's entities [first, first + count).
    qsizetype first = 0;
    qsizetype count = 0;

    // Getters that failed for an entry; the caller reports them as it would
    // report the failed property read.
    enum Failure : quint8 {
        HandleFailed = 1u << 0,
        NameFailed = 1u << 1,
        AttributesFailed = 1u << 2,
        XDataFailed = 1u << 3,
    };

    struct Entry {
        qsizetype index = 0;  // in the set
        qint32 layer = -1;    // into layers
        qint32 name = -1;     // into names; -1 when the entity has no name
        quint8 failures = 0;
        bool hasAttributes = false;
        qint32 attrBegin = 0, attrEnd = 0;  // into attrTags / attrTexts
        QString handle;
        QString description;  // the application's description; empty when none
    };
    std::vector<Entry> entries;  // entities on the prefix's layers, in set order

    std::vector<qint32> attrTags;  // into tagNames, in the block's attribute order
    QStringList attrTexts;

    // Dictionaries of this chunk.
    QStringList layers, names, tagNames;

    // The layer of the entity at this set index could not be read: the chunk
    // ends before it and no chunk follows; a caller ends its loop there as it
    // would on a failed layer read. -1: no failure.
    qsizetype layerFailedAt = -1;
};

class BlockReader {
public:
    virtual ~BlockReader() = default;
    // Hands the chunks to sink in set order, the next chunk prepared while
    // sink works on one where the reader can; sink returning false stops the
    // reading. Returns false, before calling sink, when this set cannot be
    // read this way. Raises AutomationError when the CAD program fails or is
    // lost midway.
    virtual bool ReadBlocks(const BlockBatchRequest& request,
                            const std::function<bool(const BlockBatch&)>& sink) = 0;
    // False: until ReadBlocks returns, sink must make no other call to the
    // CAD program (a stream over one connection); it would fail.
    virtual bool AllowsCallsWhileReading() const { return true; }
};

}  // namespace vantora::cadapi
