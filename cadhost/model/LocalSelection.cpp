/*
 * Serves a document's selection sets to automation callers: a collection object adds sets and
 * finds them by name or index, and a set object fills, lists, clears and deletes one set. Each
 * wrapper holds shared pointers to the host, document and set state, so wrappers made at different
 * times for one set see the same items and the same deleted flag. Select and SelectOnScreen add
 * entity indexes through one helper that skips duplicates, then start the test host's death
 * counter. ReadBlocks skips per-entity objects and streams the set in chunks, decoding repeated
 * layer, block and tag names once per chunk.
 */
#include "LocalState.h"

#include "cadapi/BlockBatch.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vantora::automation::local {

using cadapi::BlockBatch;
using cadapi::BlockBatchRequest;
using cadapi::BlockReader;

namespace {

// Values of one chunk that repeat (layers, block names, tags), each decoded
// once: keyed by the file's bytes.
class ChunkDictionary {
public:
    ChunkDictionary(const dxf::Drawing& d, QStringList& out) : d_(d), out_(out) {}
    // Returns the position of raw's decoded text in out and appends it on first sight: layers "0",
    // "WALL", "0" give 0, 1, 0, and out holds two names. Keys view the drawing's bytes without
    // copying them, so those bytes must stay valid while the dictionary lives.
    qint32 Id(QByteArrayView raw) {
        const std::string_view key(raw.data(), size_t(raw.size()));
        if (const auto it = ids_.find(key); it != ids_.end()) return it->second;
        const qint32 id = qint32(out_.size());
        out_ << d_.DecodeText(raw);
        ids_.emplace(key, id);
        return id;
    }

private:
    const dxf::Drawing& d_;
    QStringList& out_;
    std::unordered_map<std::string_view, qint32> ids_;
};

// Whether a layer name, upper-cased, begins with prefix (upper case). Plain
// ASCII bytes are compared as they are; anything else is decoded first, so
// the answer is the one the decoded name gives.
bool LayerHasPrefix(const dxf::Drawing& d, QByteArrayView raw, const QString& prefix,
                    const QByteArray& asciiPrefix) {
    // A null asciiPrefix marks a prefix with non-ASCII characters, which only the decoded
    // comparison below can match.
    if (!asciiPrefix.isNull()) {
        bool plain = true;
        const qsizetype n = std::min(raw.size(), asciiPrefix.size());
        for (qsizetype i = 0; plain && i < n; ++i) {
            const auto c = static_cast<unsigned char>(raw[i]);
            // Only the bytes the prefix covers are checked; a byte of 0x80 or more, or a
            // backslash, sends the name to decoding, because its decoded text need not match its
            // bytes.
            plain = c < 0x80 && c != '\\';
        }
        if (plain) {
            // Raw "wall-2" against "WALL" upper-cases the four bytes 'w','a','l','l' and returns
            // true; a raw "wa" is shorter than the prefix and returns false.
            if (raw.size() < asciiPrefix.size()) return false;
            for (qsizetype i = 0; i < n; ++i) {
                char c = raw[i];
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                if (c != asciiPrefix[i]) return false;
            }
            return true;
        }
    }
    return d.DecodeText(raw).toUpper().startsWith(prefix);
}

class SelectionSetObject : public AutoObject, public BlockReader {
public:
    SelectionSetObject(QSharedPointer<HostState> host, QSharedPointer<DocState> doc,
                       QSharedPointer<SelectionSetState> set)
        : host_(std::move(host)), doc_(std::move(doc)), set_(std::move(set)) {}

    QString ClassName() const override { return QStringLiteral("AcadSelectionSet"); }

    // Clear, Delete and SelectOnScreen, when read as properties, run as calls without arguments;
    // every member first fails on a deleted set.
    QVariant Get(const QString& name) override {
        alive();
        if (Is(name, "count")) return set_->items.size();
        if (Is(name, "Name")) return set_->name;
        if (Is(name, "Clear") || Is(name, "Delete") || Is(name, "SelectOnScreen"))
            return Call(name, {}, nullptr);
        UnknownMember(ClassName(), name);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        alive();
        if (Is(name, "Clear")) {
            set_->items.clear();
            set_->members.clear();
            return QVariant();
        }
        // The deleted flag lives in the shared state, so every other wrapper of this set fails
        // from now on as well.
        if (Is(name, "Delete")) {
            doc_->sets.removeAll(set_);
            set_->deleted = true;
            return QVariant();
        }
        if (Is(name, "Item")) return item(IntArg(args, 0, "Item"));
        if (Is(name, "Select")) return select(args);
        if (Is(name, "SelectOnScreen")) return selectOnScreen(args);
        // A member called with no arguments falls back to the property of that name, such as Count
        // or Name.
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

    // After Item(n), up to the next kBatch items are built ahead: Item(5) on 3000 items returns
    // items 6 to 1005. A deleted set or any other member gets an empty list, not an error.
    QList<QPair<QVariantList, QVariant>> Prefetch(const QString& name,
                                                  const QVariantList& args) override {
        QList<QPair<QVariantList, QVariant>> more;
        if (!Is(name, "Item") || args.size() != 1 || set_->deleted) return more;
        const int first = args[0].toInt() + 1;
        const int last = std::min<int>(first + kBatch, set_->items.size());
        for (int i = first; i < last; ++i) more.append({QVariantList{i}, item(i)});
        return more;
    }

    // The set's entities straight from the drawing's index: one walk, each
    // value decoded once, no object per entity.
    bool ReadBlocks(const BlockBatchRequest& request,
                    const std::function<bool(const BlockBatch&)>& sink) override {
        alive();
        // A prefix with any non-ASCII character leaves rawPrefix null, so LayerHasPrefix always
        // decodes.
        const QString prefix = request.layerPrefix.toUpper();
        bool asciiPrefix = true;
        for (const QChar c : prefix) asciiPrefix = asciiPrefix && c.unicode() < 0x80;
        const QByteArray rawPrefix = asciiPrefix ? prefix.toLatin1() : QByteArray();
        // A chunk size below 1 becomes 1; 2500 items at 1000 give chunks starting at 0, 1000 and
        // 2000 with counts 1000, 1000 and 500.
        const qsizetype chunkSize = std::max(1, request.chunkSize);
        const QList<int> items = set_->items;  // the handlers may change the set
        // The application is registered at most once, at the first entity whose layer passes, and
        // only if the drawing does not already list it, ignoring case.
        bool registerFirst = request.registerApplication && !request.application.isEmpty();
        BlockBatch batch;
        for (qsizetype first = 0; first < items.size(); first += chunkSize) {
            const dxf::Drawing& d = *doc_->drawing;
            // Checked before the chunk's raw views are taken and again after them, so a changed
            // file is caught before the batch reaches the sink.
            Engine([&] { d.CheckBytes(); });
            batch = BlockBatch();
            batch.first = first;
            batch.count = std::min(chunkSize, items.size() - first);
            // The dictionaries and the type cache are rebuilt per chunk, so the ids in entries
            // index only this batch's lists.
            ChunkDictionary layers(d, batch.layers), names(d, batch.names), tags(d, batch.tagNames);
            std::unordered_map<std::string_view, bool> isInsert;
            for (qsizetype i = first; i < first + batch.count; ++i) {
                const int entity = items[i];
                // The chunk is cut to the entries before i, and layerFailedAt makes it the last
                // one sent.
                if (entity < 0 || entity >= d.EntityCount()) {
                    // Erased under the set: its layer cannot be read.
                    batch.count = i - first;
                    batch.layerFailedAt = i;
                    break;
                }
                const dxf::Drawing::RawEntity raw = d.EntityRaw(entity);
                // Entities on other layers are left out of entries yet stay within count; e.index
                // keeps the position in the set, not the entity index.
                if (!LayerHasPrefix(d, raw.layer, prefix, rawPrefix)) continue;
                BlockBatch::Entry e;
                e.index = i;
                e.layer = layers.Id(raw.layer);
                e.handle = d.EntityHandle(entity);
                const std::string_view typeKey(raw.type.data(), size_t(raw.type.size()));
                // The INSERT test is cached by raw type bytes, so each spelling is decoded once
                // per chunk.
                auto known = isInsert.find(typeKey);
                if (known == isInsert.end())
                    known = isInsert.emplace(typeKey, d.DecodeText(raw.type).trimmed().toUpper() ==
                                                          QLatin1String("INSERT")).first;
                if (known->second) {
                    if (!raw.name.isNull()) e.name = names.Id(raw.name);
                    e.hasAttributes = raw.attributesFollow && raw.attributeCount > 0;
                } else {
                    e.failures |= BlockBatch::NameFailed;  // only a block reference has a name
                }
                // attrBegin and attrEnd bound this entry's range in the parallel attrTags and
                // attrTexts lists: a first entry with three attributes takes 0 to 3, and the next
                // one starts at 3. An entity that is not a block reference never gets here.
                if (e.hasAttributes) {
                    e.attrBegin = qint32(batch.attrTags.size());
                    for (int k = 0; k < raw.attributeCount; ++k) {
                        QByteArrayView tag, text;
                        d.AttributeRaw(entity, k, &tag, &text);
                        batch.attrTags.push_back(tags.Id(tag));
                        batch.attrTexts << d.DecodeText(text);
                    }
                    e.attrEnd = qint32(batch.attrTags.size());
                }
                if (!request.application.isEmpty())
                    e.description = d.XDataText(entity, request.application, 1000);
                if (registerFirst) {
                    registerFirst = false;
                    if (!doc_->drawing->RegisteredApplications().contains(request.application, Qt::CaseInsensitive))
                        Engine([&] { doc_->drawing->AddRegisteredApplication(request.application.toUpper()); });
                }
                batch.entries.push_back(std::move(e));
            }
            // A file written meanwhile: the chunk may no longer be what it holds.
            Engine([&] { d.CheckBytes(); });
            // Stops when the sink returns false or once the failing chunk is delivered; a set
            // deleted by the sink makes the loop throw instead of reading further.
            const bool last = batch.layerFailedAt >= 0;
            if (!sink(batch) || last) break;
            if (set_->deleted) Fail(QStringLiteral("Object was erased"));
        }
        return true;
    }

private:
    // How many items one Prefetch builds ahead.
    static constexpr int kBatch = 1000;

    void alive() const {
        if (set_->deleted) Fail(QStringLiteral("Object was erased"));
    }

    QVariant item(int index) const {
        // The index is zero-based into the set's order; an out-of-range index fails before any
        // entity object is built.
        if (index < 0 || index >= set_->items.size()) Fail(QStringLiteral("Invalid index"));
        return FromObject(EntityAt(doc_, set_->items[index]));
    }

    // members guards against duplicates while items keeps the order of first addition: items [4,
    // 9] plus [9, 2, 2] become [4, 9, 2].
    void add(const QList<int>& indexes) {
        for (int i : indexes) {
            if (set_->members.contains(i)) continue;
            set_->members.insert(i);
            set_->items << i;
        }
    }

    QVariant select(const QVariantList& args) {
        // Only the family's select-all mode is accepted; points at arguments 1 and 2 are checked
        // when given, and the filter sits at arguments 3 and 4.
        const int mode = IntArg(args, 0, "Select");
        if (mode != cadapi::Traits(host_->family).selectAllMode)
            Fail(QStringLiteral("Invalid argument Mode in Select"));
        // The points mean nothing for "all"; they are checked as the program would.
        for (int i = 1; i <= 2; ++i)
            if (i < args.size() && !IsOmitted(args[i]) && args[i].isValid())
                PointArg(args[i], "Select");
        const Filter f = FilterArgs(args, 3, "Select");
        // "All" is every layout's entities, as in the CAD programs.
        add(SelectInAllLayouts(*doc_->drawing, f.codes, f.values));
        filled();
        return QVariant();
    }

    QVariant selectOnScreen(const QVariantList& args) {
        const Filter f = FilterArgs(args, 0, "SelectOnScreen");
        // With no queued pick the call throws InputPending; only the first waiting call stores the
        // filter in the host state and tells the observer, so repeated calls while waiting do not
        // request a pick again.
        if (host_->picks.isEmpty()) {
            const bool first = !host_->waitingForPick;
            host_->waitingForPick = true;
            if (first) {
                host_->pickCodes = f.codes;
                host_->pickValues = f.values;
                host_->pickFiltered = f.present;
                if (host_->observer) host_->observer->PickRequested();
            }
            throw InputPending();
        }
        // Picks are taken in queue order; an empty pick adds nothing but still counts as a fill,
        // and handles that are unknown or fail the filter are dropped.
        const QStringList handles = host_->picks.takeFirst();
        host_->waitingForPick = false;
        const dxf::Drawing& d = *doc_->drawing;
        // A pick takes what the user could point at, in whatever layout the
        // window shows; the filter decides, not the space.
        QSet<int> passing;
        if (f.present) {
            const QList<int> matched = SelectInAllLayouts(d, f.codes, f.values);
            passing = QSet<int>(matched.begin(), matched.end());
        }
        QList<int> taken;
        for (const QString& h : handles) {
            const std::optional<int> index = d.FindHandle(h);
            if (index && (!f.present || passing.contains(*index))) taken << *index;
        }
        add(taken);
        filled();
        return QVariant();
    }

    // TestDieAfterCalls counts from here.
    void filled() const {
        // Counting starts only when a TestDieAfterCalls count is set; filling again while counting
        // changes nothing here.
        if (host_->dieAfterCalls > 0) host_->dieCounting = true;
    }

    QSharedPointer<HostState> host_;
    QSharedPointer<DocState> doc_;
    QSharedPointer<SelectionSetState> set_;
};

class SelectionSetsObject : public AutoObject {
public:
    SelectionSetsObject(QSharedPointer<HostState> host, QSharedPointer<DocState> doc)
        : host_(std::move(host)), doc_(std::move(doc)) {}

    QString ClassName() const override { return QStringLiteral("AcadSelectionSets"); }

    QVariant Get(const QString& name) override {
        if (Is(name, "Count")) return doc_->sets.size();
        UnknownMember(ClassName(), name);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Item")) {
            // A string key is looked up as a name, ignoring case, so "3" is a name and not an
            // index; any other key must convert to an integer.
            const QVariant key = args.value(0);
            if (key.metaType().id() != QMetaType::QString) {
                const int i = IntArg(args, 0, "Item");
                if (i < 0 || i >= doc_->sets.size()) Fail(QStringLiteral("Invalid index"));
                return wrap(doc_->sets[i]);
            }
            const auto set = find(key.toString());
            if (!set) Fail(QStringLiteral("Key not found"));
            return wrap(set);
        }
        if (Is(name, "Add")) {
            // A name is required, must not be empty and must be unique ignoring case; the new set
            // is appended, so its index is the old Count.
            const QString setName = TextArg(args, 0, "Add");
            if (setName.isEmpty()) Fail(QStringLiteral("Invalid argument Name in Add"));
            if (find(setName)) Fail(QStringLiteral("Duplicate key"));
            auto set = QSharedPointer<SelectionSetState>::create();
            set->name = setName;
            doc_->sets << set;
            return wrap(set);
        }
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    QSharedPointer<SelectionSetState> find(const QString& name) const {
        for (const auto& s : doc_->sets)
            if (s->name.compare(name, Qt::CaseInsensitive) == 0) return s;
        return {};
    }
    // Each call builds a new wrapper over the same shared set state.
    QVariant wrap(const QSharedPointer<SelectionSetState>& set) const {
        return FromObject(ObjectPtr(new SelectionSetObject(host_, doc_, set)));
    }

    QSharedPointer<HostState> host_;
    QSharedPointer<DocState> doc_;
};

}  // namespace

ObjectPtr NewSelectionSets(const QSharedPointer<HostState>& host, const QSharedPointer<DocState>& doc) {
    return ObjectPtr(new SelectionSetsObject(host, doc));
}

}  // namespace vantora::automation::local
