/*
 * Turns a BlockBatch into the columnar CBOR chunk laid out in BlockWire.h and back, and packs the
 * ReadBlocks arguments. WriteBlockChunk walks the entries once, filling the LEB128 byte columns
 * through PutNumber and two text lists, then writes the 18 items in a fixed order. ReadBlockChunk
 * reads that same order, checks each declared count against what the message holds, and decodes
 * numbers through Numbers, which must use up each column exactly. The view overload and
 * ReadBlockFrame wrap it for one streamed frame. BlockRequestArgs and BlockRequestOf are
 * positional mirrors of each other.
 */
#include "BlockWire.h"

#include <limits>

namespace vantora::cadapi {

using automation::AutomationError;
using automation::wire::CborIn;
using automation::wire::CborOut;
using automation::wire::MalformedMessage;
using automation::wire::ReadText;

namespace {

[[noreturn]] void Malformed(const char* why) {
    throw MalformedMessage(QStringLiteral("a chunk of blocks with %1").arg(QLatin1String(why)));
}

// Unsigned LEB128: seven bits per byte, low bits first, the high bit set on every byte but the
// last. For example, 300 gives 0xAC 0x02. Zero still writes one byte because of the do-while, and
// ten bytes cover any 64-bit value.
void PutNumber(QByteArray& out, quint64 n) {
    char b[10];
    int k = 0;
    do {
        const char low = char(n & 0x7f);
        n >>= 7;
        b[k++] = n ? char(low | 0x80) : low;
    } while (n);
    out.append(b, k);
}

void WriteTexts(CborOut& w, const QStringList& texts) {
    w.array(quint64(texts.size()));
    for (const QString& s : texts) w.text(s);
}

// A handle of 1 to 15 upper-case hexadecimal digits without a leading zero
// travels as its number; the client writes it back the same way.
bool PlainHandle(const QString& handle, quint64* value) {
    // A leading zero or a lower-case digit is refused so that HandleText gives back exactly the
    // same text. At most 15 digits keeps the value below 2^60, so the shift by one in
    // WriteBlockChunk cannot lose a bit.
    if (handle.isEmpty() || handle.size() > 15 || handle.front() == u'0') return false;
    quint64 v = 0;
    for (const QChar c : handle) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            v = v << 4 | quint64(u - u'0');
        else if (u >= u'A' && u <= u'F')
            v = v << 4 | quint64(u - u'A' + 10);
        else
            return false;
    }
    *value = v;
    return true;
}

// Writes upper-case hexadecimal from the right with no leading zeros; 0x2A3 gives "2A3", and zero
// gives "0". Sixteen slots hold any 64-bit value.
QString HandleText(quint64 v) {
    char16_t digits[16];
    int k = 16;
    do {
        const int d = int(v & 0xf);
        digits[--k] = char16_t(d < 10 ? u'0' + d : u'A' + d - 10);
        v >>= 4;
    } while (v);
    return QString(reinterpret_cast<const QChar*>(digits + k), 16 - k);
}

// Unsigned LEB128 numbers in one byte string (which must outlive it), read
// strictly.
class Numbers {
public:
    explicit Numbers(const QByteArray& bytes)
        : p_(reinterpret_cast<const uchar*>(bytes.constData())), end_(p_ + bytes.size()) {}
    qsizetype size() const { return qsizetype(end_ - p_); }
    // The tenth byte (shift 63) has room for bit 0 only. Any of bits 1-6 set there, or a
    // continuation bit on it, would run past 64 bits and is refused.
    quint64 next() {
        quint64 n = 0;
        for (int shift = 0;; shift += 7) {
            if (p_ == end_) Malformed("a column shorter than its entries");
            const uchar b = *p_++;
            if (shift == 63 && (b & 0x7e)) Malformed("a number past 64 bits");
            n |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) return n;
            if (shift == 63) Malformed("a number past 64 bits");
        }
    }
    // Leftover bytes mean the column held more numbers than the entry counts used.
    void finish() const {
        if (p_ != end_) Malformed("a column longer than its entries");
    }

private:
    const uchar* p_;
    const uchar* end_;
};

// CBOR major types: 0 is an unsigned integer, 2 a byte string, 4 an array.
quint64 Unsigned(CborIn& in) {
    const CborIn::Head h = in.head();
    if (h.major != 0) Malformed("a count that is not a number");
    return h.n;
}

QByteArray Bytes(CborIn& in) {
    const CborIn::Head h = in.head();
    if (h.major != 2) Malformed("a column that is not a byte string");
    return in.bytes(h.n);
}

QStringList Texts(CborIn& in) {
    const CborIn::Head h = in.head();
    if (h.major != 4) Malformed("a list of names that is not an array");
    const CborIn::Nest nest(in);
    // The declared item count is checked against the message before reserve uses it.
    in.checkItems(h.n);
    QStringList list;
    list.reserve(qsizetype(h.n));
    for (quint64 i = 0; i < h.n; ++i) list << ReadText(in);
    return list;
}

}  // namespace

// Entry indexes must ascend within the chunk. Each is written as its distance from the previous
// index plus one; with first 100 and entries at 100 and 103, the gaps are 0 and 2. Names are
// shifted up by one so that -1 (no name) becomes 0.
void WriteBlockChunk(CborOut& w, const BlockBatch& chunk) {
    QByteArray gaps, layers, names, flags, handles, counts, tags, lengths, texts;
    QStringList handleTexts, descriptions;
    qsizetype at = chunk.first;
    for (const BlockBatch::Entry& e : chunk.entries) {
        PutNumber(gaps, quint64(e.index - at));
        at = e.index + 1;
        PutNumber(layers, quint64(e.layer));
        PutNumber(names, quint64(e.name + 1));
        // Failures go in bits 0-3 and hasAttributes in bit 4; ReadBlockChunk refuses bits 5-7.
        flags.append(char((e.failures & 0x0f) | (e.hasAttributes ? 0x10 : 0)));
        quint64 handle = 0;
        // A plain handle h travels as 2h. Any other handle travels as 1 and takes the next slot of
        // handleTexts, in entry order.
        if (PlainHandle(e.handle, &handle)) {
            PutNumber(handles, handle << 1);
        } else {
            PutNumber(handles, 1);
            handleTexts << e.handle;
        }
        descriptions << e.description;
        PutNumber(counts, quint64(e.attrEnd - e.attrBegin));
        for (qint32 a = e.attrBegin; a < e.attrEnd; ++a) {
            PutNumber(tags, quint64(chunk.attrTags[size_t(a)]));
            const QByteArray utf8 = chunk.attrTexts[a].toUtf8();
            PutNumber(lengths, quint64(utf8.size()));
            texts += utf8;
        }
    }
    // This order is the one ReadBlockChunk expects item by item.
    w.array(kBlockChunkItems);
    w.integer(chunk.first);
    // After a layer failure the count is only the entities before the failed one, so the reader
    // rebuilds layerFailedAt as first + count.
    w.integer(chunk.layerFailedAt >= 0 ? chunk.layerFailedAt - chunk.first : chunk.count);
    w.boolean(chunk.layerFailedAt >= 0);
    WriteTexts(w, chunk.layers);
    WriteTexts(w, chunk.names);
    WriteTexts(w, chunk.tagNames);
    w.integer(qint64(chunk.entries.size()));
    w.bytes(gaps);
    w.bytes(layers);
    w.bytes(names);
    w.bytes(flags);
    w.bytes(handles);
    WriteTexts(w, handleTexts);
    WriteTexts(w, descriptions);
    w.bytes(counts);
    w.bytes(tags);
    w.bytes(lengths);
    w.bytes(texts);
}

BlockBatch ReadBlockChunk(CborIn& in, qsizetype first, qsizetype maxCount) {
    const CborIn::Head top = in.head();
    if (top.major != 4 || top.n != kBlockChunkItems) Malformed("the wrong number of columns");
    const CborIn::Nest nest(in);
    BlockBatch c;
    // Requiring the expected first keeps consecutive chunks contiguous.
    if (Unsigned(in) != quint64(first)) Malformed("a first entity out of order");
    const quint64 count = Unsigned(in);
    // Set indexes are 32-bit on the automation interface.
    if (count > quint64(std::numeric_limits<qint32>::max()) - quint64(first))
        Malformed("more entities than a set holds");
    if (count > quint64(maxCount)) Malformed("more entities than were asked for");
    c.first = first;
    c.count = qsizetype(count);
    const CborIn::Head failed = in.head();
    if (failed.major != 7 || failed.isReal || (failed.n != 20 && failed.n != 21))
        Malformed("a layer failure that is not a boolean");
    // CBOR simple value 21 is true.
    if (failed.n == 21) c.layerFailedAt = c.first + c.count;
    c.layers = Texts(in);
    c.names = Texts(in);
    c.tagNames = Texts(in);
    const quint64 entries = Unsigned(in);
    // Each entry has a distinct index inside the chunk, so there can be at most count entries.
    if (entries > count) Malformed("more entries than entities");
    // Every entry has a byte at least in five columns and its description.
    in.checkItems(entries, 6);
    const qsizetype n = qsizetype(entries);

    const QByteArray gapColumn = Bytes(in), layerColumn = Bytes(in), nameColumn = Bytes(in);
    const QByteArray flags = Bytes(in);
    const QByteArray handleColumn = Bytes(in);
    const QStringList handleTexts = Texts(in);
    const QStringList descriptions = Texts(in);
    const QByteArray countColumn = Bytes(in);
    const QByteArray tagColumn = Bytes(in);
    const QByteArray lengthColumn = Bytes(in);
    const QByteArray texts = Bytes(in);
    // Flags and descriptions are one per entry directly. The LEB128 columns are checked instead by
    // next() running out or finish() finding leftovers.
    if (flags.size() != n) Malformed("flags not one per entry");
    if (descriptions.size() != n) Malformed("descriptions not one per entry");

    Numbers gaps(gapColumn), layers(layerColumn), names(nameColumn), handles(handleColumn), counts(countColumn);
    c.entries.resize(size_t(n));
    const qsizetype end = c.first + c.count;
    qsizetype at = c.first;
    qsizetype handleText = 0;
    quint64 attributes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        BlockBatch::Entry& e = c.entries[size_t(i)];
        const quint64 gap = gaps.next();
        // The gap must keep the index below end. With first 100, count 4 and at 102, a gap of 2
        // would give 104 and is refused; once at reaches end, no gap passes.
        if (gap >= quint64(end - at)) Malformed("an entry outside its chunk");
        e.index = at + qsizetype(gap);
        at = e.index + 1;
        const quint64 layer = layers.next();
        if (layer >= quint64(c.layers.size())) Malformed("a layer index past its dictionary");
        e.layer = qint32(layer);
        const quint64 name = names.next();
        // Because of the shift by one, a value equal to the dictionary size is still valid; 0
        // becomes -1.
        if (name > quint64(c.names.size())) Malformed("a name index past its dictionary");
        e.name = qint32(name) - 1;
        const auto f = quint8(flags[i]);
        if (f & 0xe0) Malformed("unknown flags");
        e.failures = f & 0x0f;
        e.hasAttributes = f & 0x10;
        const quint64 handle = handles.next();
        // 1 takes the next handle text, and any other odd value or 0 is refused. An even value is
        // halved back into the hexadecimal handle.
        if (handle == 1) {
            if (handleText >= handleTexts.size()) Malformed("more handle texts used than sent");
            e.handle = handleTexts[handleText++];
        } else if (handle == 0 || (handle & 1)) {
            Malformed("a handle that is neither a number nor a text");
        } else {
            e.handle = HandleText(handle >> 1);
        }
        e.description = descriptions[i];
        const quint64 k = counts.next();
        // Each attribute has a byte in the tag column at least.
        if (k > quint64(tagColumn.size()) - attributes) Malformed("more attributes than tags");
        if (k > 0 && !e.hasAttributes) Malformed("attributes on an entry without them");
        e.attrBegin = qint32(attributes);
        attributes += k;
        e.attrEnd = qint32(attributes);
    }
    gaps.finish();
    layers.finish();
    names.finish();
    handles.finish();
    counts.finish();
    // Every handle text sent must have been claimed by an entry.
    if (handleText != handleTexts.size()) Malformed("handle texts nobody uses");

    // The second pass runs only once all counts are known, so each attribute's range is already
    // fixed.
    const qsizetype m = qsizetype(attributes);
    Numbers tags(tagColumn), lengths(lengthColumn);
    c.attrTags.resize(size_t(m));
    c.attrTexts.reserve(m);
    qsizetype offset = 0;
    for (qsizetype a = 0; a < m; ++a) {
        const quint64 tag = tags.next();
        if (tag >= quint64(c.tagNames.size())) Malformed("a tag index past its dictionary");
        c.attrTags[size_t(a)] = qint32(tag);
        const quint64 length = lengths.next();
        // The length is in UTF-8 bytes and must fit in what is left after offset.
        if (length > quint64(texts.size() - offset)) Malformed("a text past the end of the texts");
        c.attrTexts << QString::fromUtf8(texts.constData() + offset, qsizetype(length));
        offset += qsizetype(length);
    }
    tags.finish();
    lengths.finish();
    // The attribute lengths must account for the whole texts column.
    if (offset != texts.size()) Malformed("texts nobody uses");
    return c;
}

BlockBatch ReadBlockChunk(QByteArrayView chunk, qsizetype first, qsizetype maxCount) {
    CborIn in(chunk.data(), chunk.size());
    BlockBatch c = ReadBlockChunk(in, first, maxCount);
    // A streamed chunk holds nothing after its 18 items.
    if (in.remaining() != 0) throw MalformedMessage(QStringLiteral("bytes after a chunk of blocks"));
    return c;
}

bool ReadBlockFrame(const QByteArray& body, qsizetype first, qsizetype maxCount, BlockBatch* chunk) {
    QByteArrayView bytes;
    // When the frame is not a chunk, this returns false and *chunk is left untouched.
    if (!automation::wire::ChunkOfFrame(body, &bytes)) return false;
    *chunk = ReadBlockChunk(bytes, first, maxCount);
    return true;
}

QVariantList BlockRequestArgs(const BlockBatchRequest& request) {
    return {request.layerPrefix, request.application, request.chunkSize, request.registerApplication};
}

// Positions match BlockRequestArgs. value() yields an empty QVariant for a missing position, so a
// missing prefix or application reads as empty.
BlockBatchRequest BlockRequestOf(const QVariantList& args) {
    BlockBatchRequest request;
    request.layerPrefix = args.value(0).toString();
    request.application = args.value(1).toString();
    request.registerApplication = args.value(3).toBool();  // absent from older clients
    bool ok = false;
    request.chunkSize = args.value(2).toInt(&ok);
    // A missing or non-numeric chunk size fails toInt, and it is refused along with zero or
    // negative sizes.
    if (!ok || request.chunkSize < 1)
        throw AutomationError(QStringLiteral("Invalid argument ChunkSize in ReadBlocks"));
    return request;
}

}  // namespace vantora::cadapi
