/*
 * Reads a selection set's entities in chunks of block data and hands each chunk to a sink, asking
 * the set and its entities for their members one by one. ServeBlocks uses an object's own
 * BlockReader when it has one, and otherwise falls back to ReadSetBlocks for an object whose class
 * name is AcadSelectionSet. Each chunk keeps its own dictionaries of layer, block-name and tag
 * texts, and its entries refer to these texts by index. Attribute tags and texts go into flat
 * lists, and each entry marks its share of them with begin and end indexes.
 */
#include "SetBlocks.h"

#include <QHash>

#include <algorithm>

namespace vantora::automation {

namespace {

// Only the ASCII letters a-z are folded to upper case, so "layer1" matches the prefix "LAY" but
// other letters must match exactly; an empty prefix matches every text.
bool StartsWithAscii(const QString& text, const QString& prefix) {
    if (text.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i].unicode(), b = prefix[i].unicode();
        if (a >= u'a' && a <= u'z') a -= 32;
        if (b >= u'a' && b <= u'z') b -= 32;
        if (a != b) return false;
    }
    return true;
}

// A chunk's dictionary: each text once, in the order first met.
class Dictionary {
public:
    explicit Dictionary(QStringList& list) : list_(list) {}
    // Gives the text's index and appends the text when it is new; for example, "A", "B", "A" give
    // 0, 1, 0 and leave the list as ["A", "B"].
    qint32 operator()(const QString& text) {
        const auto it = index_.constFind(text);
        if (it != index_.constEnd()) return *it;
        const auto i = qint32(list_.size());
        list_ << text;
        index_.insert(text, i);
        return i;
    }

private:
    QStringList& list_;
    QHash<QString, qint32> index_;
};

// The text of the first 1000 group of the application's data; empty when none.
QString Description(AutoObject& entity, const QString& application) {
    // getxdata fills out with two parallel lists, codes first and values second; a missing list
    // reads as empty, which gives an empty text.
    QVariantList out;
    entity.Call(QStringLiteral("getxdata"), {application, QVariant(), QVariant()}, &out);
    const QVariantList codes = out.value(0).toList(), values = out.value(1).toList();
    for (qsizetype i = 0; i < codes.size(); ++i)
        if (codes[i].toInt() == 1000) return values.value(i).toString();
    return {};
}

}  // namespace

bool ServeBlocks(AutoObject& target, const BlockBatchRequest& request, const BlockSink& sink) {
    if (auto* reader = dynamic_cast<BlockReader*>(&target)) return reader->ReadBlocks(request, sink);
    if (target.ClassName() == QLatin1String("AcadSelectionSet")) return ReadSetBlocks(target, request, sink);
    return false;
}

bool ReadSetBlocks(AutoObject& set, const BlockBatchRequest& request, const BlockSink& sink) {
    const qsizetype total = set.Get(QStringLiteral("count")).toInt();
    // A chunk size below 1 is taken as 1 so that the loop moves on; with 5 items and a size of 2,
    // the chunks start at 0, 2 and 4 with counts 2, 2 and 1.
    const qsizetype size = std::max(1, request.chunkSize);
    for (qsizetype first = 0; first < total; first += size) {
        BlockBatch c;
        c.first = first;
        c.count = std::min(size, total - first);
        // The indexes are only meaningful within this chunk, because each chunk starts its lists
        // afresh.
        Dictionary layers(c.layers), names(c.names), tags(c.tagNames);
        for (qsizetype i = first; i < first + c.count; ++i) {
            ObjectPtr entity;
            QString layer;
            try {
                entity = RequireObject(set.Call(QStringLiteral("Item"), {int(i)}, nullptr));
                layer = entity->Get(QStringLiteral("layer")).toString();
            } catch (const std::exception&) {
                // As a failed layer read ends a client's loop: nothing after it.
                c.count = i - first;
                // The sink's answer is ignored here, and the read reports success with this
                // shortened chunk as its last.
                c.layerFailedAt = i;
                sink(c);
                return true;
            }
            // An entity on another layer is left out, so entries can be fewer than count, while
            // e.index keeps the entity's position in the set.
            if (!StartsWithAscii(layer, request.layerPrefix)) continue;
            BlockBatch::Entry e;
            e.index = i;
            e.layer = layers(layer);
            try {
                e.handle = entity->Get(QStringLiteral("handle")).toString();
            } catch (const std::exception&) {
                e.failures |= BlockBatch::HandleFailed;
            }
            if (!request.application.isEmpty()) {
                try {
                    e.description = Description(*entity, request.application);
                } catch (const std::exception&) {
                    e.failures |= BlockBatch::XDataFailed;
                }
            }
            try {
                e.hasAttributes = entity->Get(QStringLiteral("HasAttributes")).toBool();
            } catch (const std::exception&) {
                // Not a block reference: a client's guard skips its attributes.
            }
            try {
                e.name = names(entity->Get(QStringLiteral("Name")).toString());
            } catch (const std::exception&) {
                // A missing name counts as a failure only for an entity that has attributes.
                if (e.hasAttributes) e.failures |= BlockBatch::NameFailed;
            }
            // An entity without attributes gets an empty range.
            e.attrBegin = e.attrEnd = qint32(c.attrTags.size());
            if (e.hasAttributes) {
                try {
                    const QVariantList attributes = entity->Call(QStringLiteral("GetAttributes"), {}, nullptr).toList();
                    for (const QVariant& a : attributes) {
                        const ObjectPtr attribute = RequireObject(a);
                        const qint32 tag = tags(attribute->Get(QStringLiteral("tagstring")).toString());
                        c.attrTexts << attribute->Get(QStringLiteral("textstring")).toString();
                        c.attrTags.push_back(tag);
                    }
                    e.attrEnd = qint32(c.attrTags.size());
                } catch (const std::exception&) {
                    // A block read in part gives nothing, as ReadAttributes would.
                    e.failures |= BlockBatch::AttributesFailed;
                    // Cuts both lists back to where this entry began, so a partial read leaves no
                    // texts behind.
                    c.attrTags.resize(size_t(e.attrBegin));
                    c.attrTexts.resize(e.attrBegin);
                }
            }
            c.entries.push_back(std::move(e));
        }
        // A false from the sink, whether asked to stop or the client is gone, ends the walk, and
        // it still counts as a successful read.
        if (!sink(c)) return true;
    }
    return true;
}

}  // namespace vantora::automation
