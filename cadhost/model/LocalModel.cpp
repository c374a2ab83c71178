/*
 * Runs a windowless CAD host inside the process, answering automation calls against DXF drawings.
 * LocalApplication owns one HostState that every object it hands out shares; documents, selection
 * sets and entity wrappers also hold the per-document DocState, so they all see the same document
 * list, active document, pick queue and observer. Requests arrive by member name through Get, Put
 * and Call, and engine refusals are turned into automation errors by Engine and Fail. On-screen
 * picks are simulated: SelectOnScreen throws InputPending until a list of handles is queued, then
 * completes with it. Selection sets can also stream their contents in chunks through ReadBlocks
 * without creating an object per entity.
 */
#include "LocalModel.h"

#include "dxf/Drawing.h"
#include "cadapi/BlockBatch.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vantora::automation {

using cadapi::BlockBatch;
using cadapi::BlockBatchRequest;
using cadapi::BlockReader;
using cadapi::Family;

namespace {

// Declared early so HostState can hold document states before their definition.
struct DocState;

}  // namespace

// Shared by the application and the objects it hands out; a document, selection set or entity
// wrapper keeps working on the same instance as long as it holds it.
struct HostState {
    // Chooses per-family behaviour read through cadapi::Traits: the Select mode, and whether
    // Library and GetAcadState exist.
    Family family = Family::Unknown;
    // Enables the Test members of the application and the RequestArrived countdown.
    bool testControl = false;
    QList<QSharedPointer<DocState>> documents;
    // Null when no document is open; closing the active document leaves the first remaining one
    // here.
    QSharedPointer<DocState> active;
    QList<QStringList> picks;  // queued answers for SelectOnScreen
    // Set while a SelectOnScreen has found no queued answer; IsQuiescent reports its negation.
    bool waitingForPick = false;
    // Each Prompt text in the order it arrived.
    QStringList prompts;
    // The last ZoomCenter point as a three-number list; kept only for TestZoom and the observer.
    QVariant zoomCenter;
    double zoomMagnification = 0;
    int regens = 0;
    // Numbers untitled drawings; never decreases.
    int untitled = 0;
    // Not owned; null means no notifications are sent.
    HostObserver* observer = nullptr;
    // Set by the constructor to the owning pointer, so OpenDoc can hand documents a weak link
    // back.
    QWeakPointer<HostState> self;
    // The filter of the SelectOnScreen that waits for the user.
    QList<int> pickCodes;
    QVariantList pickValues;
    // False when the waiting pick had no filter; PickCandidates then reports no restriction.
    bool pickFiltered = false;
    // TestDieAfterCalls: requests left before the host dies, counted from
    // the next selection fill on (0: off).
    int dieAfterCalls = 0;
    // Becomes true at the first fill after TestDieAfterCalls arms the count; until then requests
    // are not counted.
    bool dieCounting = false;
};

namespace {

// Marked noreturn so member functions can end on it without a return value.
[[noreturn]] void Fail(const QString& message) {
    throw AutomationError(message);
}

// Accepts what clients send for an array: a list as is, a string list item by item, nothing for a
// missing or omitted value, and any single value as a one-item list, so 1001 becomes [1001].
QVariantList ListOf(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QVariantList) return value.toList();
    if (value.metaType().id() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString& s : value.toStringList()) list << s;
        return list;
    }
    if (!value.isValid() || IsOmitted(value)) return {};
    return {value};
}

int IntArg(const QVariantList& args, int i, const char* member) {
    bool ok = false;
    // A missing argument leaves ok false, as does text that is not a number; the message counts
    // from one, so IntArg(args, 0, "Item") on no arguments reports "Invalid argument 1 in Item".
    const int n = i < args.size() ? args[i].toInt(&ok) : 0;
    if (!ok)
        Fail(QStringLiteral("Invalid argument %1 in %2").arg(i + 1).arg(QLatin1String(member)));
    return n;
}

QString TextArg(const QVariantList& args, int i, const char* member) {
    // A present value of any type is turned into text, so a number passes as its digits and an
    // empty string passes; callers that need a non-empty name check it themselves.
    if (i >= args.size() || IsOmitted(args[i]))
        Fail(QStringLiteral("Argument %1 of %2 is missing").arg(i + 1).arg(QLatin1String(member)));
    return args[i].toString();
}

QVariant PointValue(const dxf::Point& p) {
    // Three numbers, ready to hand back as an automation point.
    return QVariantList{p.x, p.y, p.z};
}

// A point as the families send it: 2 to 4 numbers (4 from BricsCAD's zero
// point, GstarCAD's 1-based arrays arrive as plain lists).
QVariantList PointArg(const QVariant& value, const char* member) {
    // Two numbers get z = 0, three are kept, and a fourth is dropped: [1, 2] gives [1, 2, 0] and
    // [1, 2, 3, 0] gives [1, 2, 3]; one number or five fail, as does any of the first three that
    // is not a number.
    const QVariantList list = ListOf(value);
    if (list.size() < 2 || list.size() > 4)
        Fail(QStringLiteral("Invalid point in %1").arg(QLatin1String(member)));
    QVariantList point;
    for (int i = 0; i < 3; ++i) {
        bool ok = true;
        point << (i < list.size() ? list[i].toDouble(&ok) : 0.0);
        if (!ok) Fail(QStringLiteral("Invalid point in %1").arg(QLatin1String(member)));
    }
    return point;
}

// codes and values run in parallel; present is false when no filter was given.
struct Filter {
    bool present = false;
    QList<int> codes;
    QVariantList values;
};

// The filter given as two parallel arrays; both missing means none.
Filter FilterArgs(const QVariantList& args, int first, const char* member) {
    Filter f;
    // Omitted and invalid values both count as absent.
    const bool haveCodes = first < args.size() && !IsOmitted(args[first]) && args[first].isValid();
    const bool haveValues =
        first + 1 < args.size() && !IsOmitted(args[first + 1]) && args[first + 1].isValid();
    // Both absent: no filter, not an error.
    if (!haveCodes && !haveValues) return f;
    // Only one of the two arrays given is refused.
    if (haveCodes != haveValues)
        Fail(QStringLiteral("Invalid filter in %1").arg(QLatin1String(member)));
    const QVariantList codes = ListOf(args[first]);
    f.values = ListOf(args[first + 1]);
    if (codes.size() != f.values.size())
        Fail(QStringLiteral("Invalid filter in %1").arg(QLatin1String(member)));
    for (const QVariant& c : codes) {
        bool ok = false;
        f.codes << c.toInt(&ok);
        if (!ok) Fail(QStringLiteral("Invalid filter in %1").arg(QLatin1String(member)));
    }
    // Two empty arrays count as no filter, like none at all.
    f.present = !f.codes.isEmpty();
    return f;
}

// A refusal of the engine (a text it cannot write, a filter it does not
// know) reaches the caller as the CAD program's error, with its message.
template <typename F>
auto Engine(F f) -> decltype(f()) {
    // Returns whatever f returns, so it wraps queries as well as actions; exceptions of any other
    // type pass through unchanged.
    try {
        return f();
    } catch (const dxf::DxfError& e) {
        Fail(QString::fromUtf8(e.what()));
    } catch (const std::invalid_argument& e) {
        Fail(QString::fromUtf8(e.what()));
    }
}

// The entities a filter takes in every layout, model and paper space, in
// file order: the engine alone keeps to model space unless group 67 is given.
QList<int> SelectInAllLayouts(const dxf::Drawing& d, const QList<int>& codes, const QVariantList& values) {
    // A caller that names group 67 has chosen the space, so the engine's answer is taken as it is.
    if (codes.contains(67)) return Engine([&] { return d.Select(codes, values); });
    // Otherwise model space (67 = 0) and paper space (67 = 1) are selected apart and merged;
    // indexes are file order, so model [2, 7] and paper [4] give [2, 4, 7].
    QList<int> model = Engine([&] { return d.Select(codes + QList<int>{67}, values + QVariantList{0}); });
    const QList<int> paper = d.Select(codes + QList<int>{67}, values + QVariantList{1});
    // With nothing in paper space the model list is returned as the engine gave it, with no sort.
    if (paper.isEmpty()) return model;
    model += paper;
    std::sort(model.begin(), model.end());
    return model;
}

struct SelectionSetState;

// Held by shared pointer so the document stays usable as long as any wrapper holds it, even after
// it leaves the host's list.
struct DocState {
    // Owned here alone; wrappers reach it through the document state.
    std::unique_ptr<dxf::Drawing> drawing;
    // Grows with every change of an entity, so objects know when what they
    // read is out of date.
    quint64 revision = 0;
    QWeakPointer<HostState> host;  // for telling a window about changes
    QString untitledName;
    // The named selection sets, in order of creation; Item by number indexes this list.
    QList<QSharedPointer<SelectionSetState>> sets;
};

void NotifyEntityChanged(DocState& doc, int entity) {
    // The revision is raised before any notice and even without a host, so caches go stale whether
    // or not a window listens.
    ++doc.revision;
    if (const auto host = doc.host.toStrongRef(); host && host->observer)
        host->observer->EntityChanged(doc.drawing.get(), entity);
}

// items keeps the order entities were added; members holds the same indexes for the duplicate
// check in add; deleted lets wrappers a client still holds notice that Delete ran.
struct SelectionSetState {
    QString name;
    QList<int> items;
    QSet<int> members;
    bool deleted = false;
};

// ---------------------------------------------------------------------------

class AttributeObject : public AutoObject {
public:
    // Any value passed in counts as current at the document revision of construction and serves
    // reads until the drawing changes.
    AttributeObject(QSharedPointer<DocState> doc, int entity, int index,
                    std::optional<dxf::Attribute> known = std::nullopt)
        : doc_(std::move(doc)), entity_(entity), index_(index), known_(std::move(known)),
          knownRevision_(doc_->revision) {}

    QString ClassName() const override { return QStringLiteral("AcadAttributeReference"); }

    // Reads through the cache before matching the name, so a vanished attribute fails as erased
    // for every member, including ObjectName.
    QVariant Get(const QString& name) override {
        const dxf::Attribute& a = attribute();
        if (Is(name, "tagstring")) return a.tag;
        if (Is(name, "textstring")) return a.text;
        if (Is(name, "handle")) return a.handle;
        if (Is(name, "ObjectName")) return QStringLiteral("AcDbAttribute");
        if (Is(name, "Update")) return QVariant();
        UnknownMember(ClassName(), name);
    }

    void Put(const QString& name, const QVariant& value) override {
        if (Is(name, "textstring")) {
            // A refused text leaves the attribute as it was.
            Engine([&] { doc_->drawing->SetAttributeText(entity_, index_, value.toString()); });
            // Only an accepted text gets this far; the raised revision makes cached reads
            // elsewhere stale too.
            NotifyEntityChanged(*doc_, entity_);
            return;
        }
        // Other properties go to the base class.
        AutoObject::Put(name, value);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Update")) return QVariant();
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

    Properties Snapshot() override {
        // Read once with its block reference; used only for this snapshot.
        const dxf::Attribute a = attribute();
        known_.reset();  // read once with its block reference; not kept after
        // What clients read of every attribute; its handle and object name
        // cost a round trip instead, so that the many attributes of a large
        // selection travel light.
        return {{QStringLiteral("tagstring"), a.tag}, {QStringLiteral("textstring"), a.text}};
    }

private:
    // As read with its block reference, until the drawing changes.
    const dxf::Attribute& attribute() const {
        // A change anywhere in the drawing counts: seeded at revision 3, the attribute is reread
        // after any write raises it to 4.
        if (!known_ || knownRevision_ != doc_->revision) {
            const auto attributes = doc_->drawing->Entity(entity_).attributes;
            // Fewer attributes than index_ + 1 means this one is gone.
            if (index_ >= attributes.size()) Fail(QStringLiteral("Object was erased"));
            known_ = attributes[index_];
            knownRevision_ = doc_->revision;
        }
        return *known_;
    }

    QSharedPointer<DocState> doc_;
    int entity_, index_;
    // Mutable so the const accessor can refresh it.
    mutable std::optional<dxf::Attribute> known_;
    mutable quint64 knownRevision_;
};

// MTEXT takes its fixed name AcDbMText; other types follow the general rule, so CIRCLE gives
// AcDbCircle.
QString ObjectNameOf(const QString& type) {
    if (type == QLatin1String("INSERT")) return QStringLiteral("AcDbBlockReference");
    if (type == QLatin1String("LWPOLYLINE")) return QStringLiteral("AcDbPolyline");
    if (type == QLatin1String("MTEXT")) return QStringLiteral("AcDbMText");
    QString name = type.toLower();
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return QStringLiteral("AcDb") + name;
}

// Extended data as the automation interface shows it: a point is one item
// (1010 with [x, y, z]) where the file has three groups.
void XDataToArrays(const dxf::XData& data, QVariantList& codes, QVariantList& values) {
    // Appends without clearing. A 1011 followed by 1021 and 1031 becomes one 1011 item holding the
    // three numbers; if either partner is missing or out of order, each group passes through as it
    // is.
    for (int i = 0; i < data.size(); ++i) {
        const int code = data[i].code;
        if (code >= 1010 && code <= 1013 && i + 2 < data.size() && data[i + 1].code == code + 10 &&
            data[i + 2].code == code + 20) {
            codes << code;
            values << QVariant(QVariantList{data[i].value.toDouble(), data[i + 1].value.toDouble(),
                                            data[i + 2].value.toDouble()});
            // With the loop's increment this skips the two partner groups already used.
            i += 2;
            continue;
        }
        codes << code;
        values << data[i].value;
    }
}

// Text for 1000 to 1009, bytes for 1004, a double for 1040 to 1059 and an integer for 1060 to
// 1071; any other code keeps the value unconverted.
dxf::XDataItem XDataItemOf(int code, const QVariant& value) {
    if (code >= 1000 && code <= 1009 && code != 1004) return {code, value.toString()};
    if (code == 1004) return {code, value.toByteArray()};
    if (code >= 1040 && code <= 1059) return {code, value.toDouble()};
    if (code >= 1060 && code <= 1071) return {code, value.toInt()};
    return {code, value};
}

// Wraps one entity by its index in the drawing; nothing is read until a member is asked for.
class EntityObject : public AutoObject {
public:
    EntityObject(QSharedPointer<DocState> doc, int index) : doc_(std::move(doc)), index_(index) {}

    QString ClassName() const override {
        // Decided once per object and never rechecked, unlike info_, which follows the revision.
        if (!isInsert_) isInsert_ = doc_->drawing->EntityType(index_) == QLatin1String("INSERT");
        return *isInsert_ ? QStringLiteral("AcadBlockReference") : QStringLiteral("AcadEntity");
    }

    QVariant Get(const QString& name) override {
        const dxf::Drawing& d = *doc_->drawing;
        // From the entity as read once: clients ask for these again and again.
        if (Is(name, "layer")) return info().layer;
        if (Is(name, "handle")) return info().handle;
        // Read from the drawing on each call, not from the cached entity.
        if (Is(name, "ObjectName")) return ObjectNameOf(d.EntityType(index_));
        // Block-only properties go through insert(), which fails for entities of any other type.
        if (Is(name, "Name") || Is(name, "EffectiveName")) return insert().blockName;
        if (Is(name, "insertionpoint")) return PointValue(insert().insertion);
        if (Is(name, "HasAttributes")) return hasAttributes(insert());
        if (Is(name, "GetAttributes")) return attributes();
        if (Is(name, "Update")) return QVariant();
        UnknownMember(ClassName(), name);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList* outArgs) override {
        if (Is(name, "Highlight")) {
            // The flag is stored and, when the host state still exists and has an observer, the
            // window is told.
            highlighted_ = args.value(0).toBool();
            if (const auto host = doc_->host.toStrongRef(); host && host->observer)
                host->observer->HighlightChanged(doc_->drawing.get(), index_, highlighted_);
            return QVariant();
        }
        if (Is(name, "Update")) return QVariant();
        // The data is returned through outArgs; the call's own result is empty.
        if (Is(name, "getxdata")) return getXData(args, outArgs);
        if (Is(name, "setxdata")) return setXData(args);
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

    Properties Snapshot() override {
        // One direct read serves the whole snapshot; info_ is neither used nor filled.
        const dxf::EntityInfo e = doc_->drawing->Entity(index_);
        isInsert_ = e.type == QLatin1String("INSERT");
        QVariantMap xdata;
        for (const QString& app : e.xdataApps) {
            QVariantList codes, values;
            XDataToArrays(doc_->drawing->GetXData(index_, app), codes, values);
            // Each application becomes a pair [codes, values] under its own name, with no 1001
            // group.
            xdata.insert(app, QVariantList{QVariant(codes), QVariant(values)});
        }
        Properties s{{QStringLiteral("layer"), e.layer},
                     {QStringLiteral("handle"), e.handle},
                     {QStringLiteral("objectname"), ObjectNameOf(e.type)},
                     {QStringLiteral("xdata"), xdata}};
        if (e.type == QLatin1String("INSERT")) {
            QVariantList attrs;
            // Attributes are seeded with what was just read, so their snapshots reuse it.
            for (int i = 0; i < e.attributes.size(); ++i)
                attrs << FromObject(
                    ObjectPtr(new AttributeObject(doc_, index_, i, e.attributes[i])));
            s.append({{QStringLiteral("name"), e.blockName},
                      {QStringLiteral("effectivename"), e.blockName},
                      {QStringLiteral("insertionpoint"), PointValue(e.insertion)},
                      {QStringLiteral("hasattributes"), hasAttributes(e)},
                      {QStringLiteral("call:getattributes"), attrs}});
        }
        // Entities that are not block references send only layer, handle, object name and extended
        // data.
        return s;
    }

private:
    // Read once per state of the drawing: a client asks for several
    // properties of the same entity in a row.
    const dxf::EntityInfo& info() const {
        // Reread when empty or when any write has raised the revision since the last read.
        if (!info_ || infoRevision_ != doc_->revision) {
            info_ = doc_->drawing->Entity(index_);
            infoRevision_ = doc_->revision;
        }
        return *info_;
    }

    const dxf::EntityInfo& insert() const {
        const dxf::EntityInfo& e = info();
        if (e.type != QLatin1String("INSERT")) Fail(QStringLiteral("Not a block reference"));
        return e;
    }

    static bool hasAttributes(const dxf::EntityInfo& e) {
        // A reference whose flag says attributes follow but has an empty list reports false, as
        // does one with attributes but no flag.
        return e.attributesFollow && !e.attributes.isEmpty();
    }

    QVariant attributes() const {
        const dxf::EntityInfo& e = insert();
        QVariantList list;
        // Each attribute object gets its index and current value, so reading its tag or text needs
        // no second trip to the engine.
        for (int i = 0; i < e.attributes.size(); ++i)
            list << FromObject(ObjectPtr(new AttributeObject(doc_, index_, i, e.attributes[i])));
        return list;
    }

    QVariant getXData(const QVariantList& args, QVariantList* outArgs) const {
        const QString app = args.value(0).toString();
        const dxf::Drawing& d = *doc_->drawing;
        QVariantList codes, values;
        // An empty name gives every application's record, each behind its 1001 group.
        const QStringList present = info().xdataApps;
        QStringList apps;
        // Only the entity's own applications are read, matched ignoring case; an unknown name
        // leaves both out-arguments as empty variants.
        for (const QString& a : present)
            if (app.isEmpty() || a.compare(app, Qt::CaseInsensitive) == 0) apps << a;
        for (const QString& a : apps) {
            const dxf::XData data = d.GetXData(index_, a);
            // An application with no items is left out, 1001 header included.
            if (data.isEmpty()) continue;
            codes << 1001;
            values << a;
            XDataToArrays(data, codes, values);
        }
        // Nothing is written back when no out-argument list is given.
        if (outArgs)
            *outArgs = {codes.isEmpty() ? QVariant() : QVariant(codes),
                        values.isEmpty() ? QVariant() : QVariant(values)};
        return QVariant();
    }

    QVariant setXData(const QVariantList& args) {
        const QVariantList codes = ListOf(args.value(0));
        const QVariantList values = ListOf(args.value(1));
        // Both arrays must have the same length and start with a 1001 group, so each data item
        // below has a record to join.
        if (codes.isEmpty() || codes.size() != values.size() || codes[0].toInt() != 1001)
            Fail(QStringLiteral("Invalid argument in setxdata"));
        const QStringList registered = doc_->drawing->RegisteredApplications();
        // Every application's record is read and checked before any is
        // written: a refused value changes nothing.
        QList<QPair<QString, dxf::XData>> records;
        for (int i = 0; i < codes.size(); ++i) {
            const int code = codes[i].toInt();
            if (code == 1001) {
                records.append({values[i].toString(), {}});
                continue;
            }
            dxf::XData& data = records.last().second;
            // ListOf makes a one-item list of a single number, so a plain value never passes as a
            // point.
            const QVariantList point = ListOf(values[i]);
            // Two or three numbers fill three groups, missing z as 0.0: [1, 2] under 1012 gives
            // 1012 1, 1022 2, 1032 0.
            if (code >= 1010 && code <= 1013 && point.size() >= 2) {
                for (int k = 0; k < 3; ++k)
                    data << dxf::XDataItem{code + 10 * k, point.value(k, 0.0).toDouble()};
                continue;
            }
            data << XDataItemOf(code, values[i]);
        }
        for (const auto& [app, data] : std::as_const(records)) {
            // Any unregistered application stops the call before anything is written.
            if (!registered.contains(app, Qt::CaseInsensitive))
                Fail(QStringLiteral("Invalid application name: %1").arg(app));
            for (qsizetype k = 0; k < data.size(); ++k) {
                // Only text values are checked; the message counts items from 1 within the record
                // as it will be written.
                if (data[k].value.metaType().id() != QMetaType::QString) continue;
                Engine([&] {
                    doc_->drawing->CheckTextFits(
                        QStringLiteral("extended data %1, item %2 (group %3)").arg(app).arg(k + 1).arg(data[k].code),
                        data[k].value.toString(), data[k].code);
                });
            }
        }
        for (const auto& [app, data] : std::as_const(records)) {
            // Records are written in the order given, the revision raised after each.
            Engine([&] { doc_->drawing->SetXData(index_, app, data); });
            NotifyEntityChanged(*doc_, index_);
        }
        return QVariant();
    }

    QSharedPointer<DocState> doc_;
    int index_;
    bool highlighted_ = false;
    mutable std::optional<bool> isInsert_;
    mutable std::optional<dxf::EntityInfo> info_;
    mutable quint64 infoRevision_ = 0;
};

// A new wrapper per call; the index is taken as given.
ObjectPtr EntityAt(const QSharedPointer<DocState>& doc, int index) {
    return ObjectPtr(new EntityObject(doc, index));
}

// ---------------------------------------------------------------------------

// Values of one chunk that repeat (layers, block names, tags), each decoded
// once: keyed by the file's bytes.
class ChunkDictionary {
public:
    // Ids follow first appearance: layers L1, L2, L1 give ids 0, 1, 0 and out holds the two
    // decoded names. Keys are views of the drawing's bytes, so the dictionary is valid only while
    // those bytes are, within one chunk before ReleaseBytes. Identical bytes share an id;
    // different byte spellings of the same text get separate ids.
    ChunkDictionary(const dxf::Drawing& d, QStringList& out) : d_(d), out_(out) {}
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
    // asciiPrefix is null when the prefix holds a non-ASCII character; such prefixes always take
    // the decoding path.
    if (!asciiPrefix.isNull()) {
        bool plain = true;
        const qsizetype n = std::min(raw.size(), asciiPrefix.size());
        for (qsizetype i = 0; plain && i < n; ++i) {
            const auto c = static_cast<unsigned char>(raw[i]);
            // Only the bytes that meet the prefix are checked; a backslash or any byte of 0x80 or
            // above sends the name to the decoder.
            plain = c < 0x80 && c != '\\';
        }
        if (plain) {
            // A shorter plain name cannot carry the prefix: prefix ANNO and layer AN gives false.
            if (raw.size() < asciiPrefix.size()) return false;
            for (qsizetype i = 0; i < n; ++i) {
                char c = raw[i];
                // Only ASCII letters are raised, matching the upper-cased prefix: layer anno-1
                // against ANNO compares equal and returns true.
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                if (c != asciiPrefix[i]) return false;
            }
            return true;
        }
    }
    // An empty prefix matches every layer.
    return d.DecodeText(raw).toUpper().startsWith(prefix);
}

// Serves one named set of the document both as an automation object and as a block reader for bulk
// reads; the set's state is shared, so every wrapper of the same set sees Clear, Delete and
// additions made through any other.
class SelectionSetObject : public AutoObject, public BlockReader {
public:
    SelectionSetObject(QSharedPointer<HostState> host, QSharedPointer<DocState> doc,
                       QSharedPointer<SelectionSetState> set)
        : host_(std::move(host)), doc_(std::move(doc)), set_(std::move(set)) {}

    QString ClassName() const override { return QStringLiteral("AcadSelectionSet"); }

    QVariant Get(const QString& name) override {
        // Every member is refused once the set is deleted.
        alive();
        if (Is(name, "count")) return set_->items.size();
        if (Is(name, "Name")) return set_->name;
        // Reading one of these actions as a property performs it with no arguments, so
        // SelectOnScreen read as a property runs without a filter.
        if (Is(name, "Clear") || Is(name, "Delete") || Is(name, "SelectOnScreen"))
            return Call(name, {}, nullptr);
        UnknownMember(ClassName(), name);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        alive();
        if (Is(name, "Clear")) {
            // Both lists are cleared together so add() does not skip entities that are no longer
            // in the set.
            set_->items.clear();
            set_->members.clear();
            return QVariant();
        }
        if (Is(name, "Delete")) {
            // Removed from the document so it cannot be found by name again, and marked so
            // wrappers already handed out fail.
            doc_->sets.removeAll(set_);
            set_->deleted = true;
            return QVariant();
        }
        if (Is(name, "Item")) return item(IntArg(args, 0, "Item"));
        if (Is(name, "Select")) return select(args);
        if (Is(name, "SelectOnScreen")) return selectOnScreen(args);
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

    QList<QPair<QVariantList, QVariant>> Prefetch(const QString& name,
                                                  const QVariantList& args) override {
        QList<QPair<QVariantList, QVariant>> more;
        // Only an Item call with one argument on a live set is extended.
        if (!Is(name, "Item") || args.size() != 1 || set_->deleted) return more;
        // Answers for the items after the one asked for, up to kBatch of them: Item(0) on a set of
        // 2500 prefetches items 1 to 1000, and Item(2400) items 2401 to 2499.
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
        // The prefix is compared upper-cased; the raw form is used only when every character is
        // ASCII.
        const QString prefix = request.layerPrefix.toUpper();
        bool asciiPrefix = true;
        for (const QChar c : prefix) asciiPrefix = asciiPrefix && c.unicode() < 0x80;
        const QByteArray rawPrefix = asciiPrefix ? prefix.toLatin1() : QByteArray();
        // A chunk size below one is read as one.
        const qsizetype chunkSize = std::max(1, request.chunkSize);
        const QList<int> items = set_->items;  // the handlers may change the set
        // The application is registered at most once per read, at the first entity that passes the
        // layer filter.
        bool registerFirst = request.registerApplication && !request.application.isEmpty();
        BlockBatch batch;
        for (qsizetype first = 0; first < items.size(); first += chunkSize) {
            const dxf::Drawing& d = *doc_->drawing;
            // Checked before anything is read from the drawing's bytes, so an engine refusal ends
            // the read as an automation error.
            Engine([&] { d.CheckBytes(); });
            batch = BlockBatch();
            batch.first = first;
            // count is the span of set positions the chunk covers; entries holds only those that
            // pass the layer filter, so it can be shorter.
            batch.count = std::min(chunkSize, items.size() - first);
            // Fresh dictionaries per chunk: the ids in a batch index that batch's own lists.
            ChunkDictionary layers(d, batch.layers), names(d, batch.names), tags(d, batch.tagNames);
            // Caches, per chunk, whether a raw type spelling is a block reference, so each
            // distinct spelling is decoded once.
            std::unordered_map<std::string_view, bool> isInsert;
            for (qsizetype i = first; i < first + batch.count; ++i) {
                const int entity = items[i];
                if (entity < 0 || entity >= d.EntityCount()) {
                    // Erased under the set: its layer cannot be read.
                    batch.count = i - first;
                    // The chunk ends at the failing position and records it; the read stops once
                    // this batch is delivered.
                    batch.layerFailedAt = i;
                    break;
                }
                const dxf::Drawing::RawEntity raw = d.EntityRaw(entity);
                // An entity on another layer gets no entry at all.
                if (!LayerHasPrefix(d, raw.layer, prefix, rawPrefix)) continue;
                BlockBatch::Entry e;
                // The entry's index is its position in the set, not the entity's index in the
                // drawing.
                e.index = i;
                e.layer = layers.Id(raw.layer);
                e.handle = d.EntityHandle(entity);
                const std::string_view typeKey(raw.type.data(), size_t(raw.type.size()));
                auto known = isInsert.find(typeKey);
                if (known == isInsert.end())
                    known = isInsert.emplace(typeKey, d.DecodeText(raw.type).trimmed().toUpper() ==
                                                          QLatin1String("INSERT")).first;
                if (known->second) {
                    // A block reference without name bytes leaves its name unset; other types are
                    // flagged instead.
                    if (!raw.name.isNull()) e.name = names.Id(raw.name);
                    e.hasAttributes = raw.attributesFollow && raw.attributeCount > 0;
                } else {
                    e.failures |= BlockBatch::NameFailed;  // only a block reference has a name
                }
                if (e.hasAttributes) {
                    // The attributes occupy [attrBegin, attrEnd) of attrTags and attrTexts; tags
                    // go through the dictionary, texts are decoded one by one.
                    e.attrBegin = qint32(batch.attrTags.size());
                    for (int k = 0; k < raw.attributeCount; ++k) {
                        QByteArrayView tag, text;
                        d.AttributeRaw(entity, k, &tag, &text);
                        batch.attrTags.push_back(tags.Id(tag));
                        batch.attrTexts << d.DecodeText(text);
                    }
                    e.attrEnd = qint32(batch.attrTags.size());
                }
                // With an application given, each entry carries that application's group 1000 text
                // as its description.
                if (!request.application.isEmpty())
                    e.description = d.XDataText(entity, request.application, 1000);
                if (registerFirst) {
                    registerFirst = false;
                    // Registered upper-cased, and only if the drawing does not already list it in
                    // any case.
                    if (!doc_->drawing->RegisteredApplications().contains(request.application, Qt::CaseInsensitive))
                        Engine([&] { doc_->drawing->AddRegisteredApplication(request.application.toUpper()); });
                }
                batch.entries.push_back(std::move(e));
            }
            // What the chunk read is in the batch: a mapped drawing's pages can go.
            Engine([&] { d.CheckBytes(); });
            d.ReleaseBytes();
            // A chunk cut short by an erased entity is the last one delivered.
            const bool last = batch.layerFailedAt >= 0;
            // A sink that returns false stops the read without error.
            if (!sink(batch) || last) break;
            // A handler may delete the set between chunks; the read then fails rather than going
            // on.
            if (set_->deleted) Fail(QStringLiteral("Object was erased"));
        }
        // Every stop that is not an exception returns true, including one the sink asked for.
        return true;
    }

private:
    // Most items one Prefetch answers ahead.
    static constexpr int kBatch = 1000;

    void alive() const {
        if (set_->deleted) Fail(QStringLiteral("Object was erased"));
    }

    QVariant item(int index) const {
        // Zero-based; the wrapper is bound to the entity index stored at that position.
        if (index < 0 || index >= set_->items.size()) Fail(QStringLiteral("Invalid index"));
        return FromObject(EntityAt(doc_, set_->items[index]));
    }

    void add(const QList<int>& indexes) {
        for (int i : indexes) {
            // Entities already in the set are skipped and new ones keep their order: set [3, 5]
            // plus [5, 1, 3] gives [3, 5, 1].
            if (set_->members.contains(i)) continue;
            set_->members.insert(i);
            set_->items << i;
        }
    }

    QVariant select(const QVariantList& args) {
        const int mode = IntArg(args, 0, "Select");
        // Only the family's select-all mode is accepted; any other mode is refused.
        if (mode != cadapi::Traits(host_->family).selectAllMode)
            Fail(QStringLiteral("Invalid argument Mode in Select"));
        // The points mean nothing for "all"; they are checked as the program would.
        for (int i = 1; i <= 2; ++i)
            if (i < args.size() && !IsOmitted(args[i]) && args[i].isValid())
                PointArg(args[i], "Select");
        // The filter sits in the fourth and fifth arguments.
        const Filter f = FilterArgs(args, 3, "Select");
        // "All" is every layout's entities, as in the CAD programs.
        add(SelectInAllLayouts(*doc_->drawing, f.codes, f.values));
        // Each completed Select and SelectOnScreen starts the countdown if one is armed.
        filled();
        return QVariant();
    }

    QVariant selectOnScreen(const QVariantList& args) {
        const Filter f = FilterArgs(args, 0, "SelectOnScreen");
        if (host_->picks.isEmpty()) {
            // Only the first call of a wait stores its filter and notifies; a repeated call while
            // still waiting just throws again.
            const bool first = !host_->waitingForPick;
            host_->waitingForPick = true;
            if (first) {
                host_->pickCodes = f.codes;
                host_->pickValues = f.values;
                host_->pickFiltered = f.present;
                if (host_->observer) host_->observer->PickRequested();
            }
            // The set is left unchanged; a later call that finds a queued pick completes it.
            throw InputPending();
        }
        // Picks are answered in the order they were queued.
        const QStringList handles = host_->picks.takeFirst();
        host_->waitingForPick = false;
        const dxf::Drawing& d = *doc_->drawing;
        // A pick takes what the user could point at, in whatever layout the
        // window shows; the filter decides, not the space.
        QSet<int> passing;
        // The filter applied is this call's own, checked against every layout's entities.
        if (f.present) {
            const QList<int> matched = SelectInAllLayouts(d, f.codes, f.values);
            passing = QSet<int>(matched.begin(), matched.end());
        }
        QList<int> taken;
        for (const QString& h : handles) {
            const std::optional<int> index = d.FindHandle(h);
            // Handles the drawing does not know, and entities the filter rejects, are dropped
            // without error.
            if (index && (!f.present || passing.contains(*index))) taken << *index;
        }
        add(taken);
        filled();
        return QVariant();
    }

    // TestDieAfterCalls counts from here.
    void filled() const {
        // Counting starts only if TestDieAfterCalls set a number above zero.
        if (host_->dieAfterCalls > 0) host_->dieCounting = true;
    }

    QSharedPointer<HostState> host_;
    QSharedPointer<DocState> doc_;
    QSharedPointer<SelectionSetState> set_;
};

// Lists the document's named sets; each lookup makes a new wrapper over the shared set state.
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
            const QVariant key = args.value(0);
            // Anything but a string is a zero-based index; a string is a name matched ignoring
            // case.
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
            const QString setName = TextArg(args, 0, "Add");
            if (setName.isEmpty()) Fail(QStringLiteral("Invalid argument Name in Add"));
            // Names are unique ignoring case: with a set named SS1, Add("ss1") fails with
            // "Duplicate key".
            if (find(setName)) Fail(QStringLiteral("Duplicate key"));
            auto set = QSharedPointer<SelectionSetState>::create();
            set->name = setName;
            // New sets go to the end, so a new set's number is the count before Add.
            doc_->sets << set;
            return wrap(set);
        }
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    // First match ignoring case, or a null pointer when there is none.
    QSharedPointer<SelectionSetState> find(const QString& name) const {
        for (const auto& s : doc_->sets)
            if (s->name.compare(name, Qt::CaseInsensitive) == 0) return s;
        return {};
    }
    QVariant wrap(const QSharedPointer<SelectionSetState>& set) const {
        return FromObject(ObjectPtr(new SelectionSetObject(host_, doc_, set)));
    }

    QSharedPointer<HostState> host_;
    QSharedPointer<DocState> doc_;
};

// Carries only the name it was made with; the drawing is not consulted again.
class RegisteredApplicationObject : public AutoObject {
public:
    explicit RegisteredApplicationObject(QString name) : name_(std::move(name)) {}
    QString ClassName() const override { return QStringLiteral("AcadRegisteredApplication"); }
    QVariant Get(const QString& name) override {
        if (Is(name, "Name")) return name_;
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }
    Properties Snapshot() override { return {{QStringLiteral("name"), name_}}; }

private:
    QString name_;
};

class RegisteredApplicationsObject : public AutoObject {
public:
    explicit RegisteredApplicationsObject(QSharedPointer<DocState> doc) : doc_(std::move(doc)) {}
    QString ClassName() const override { return QStringLiteral("AcadRegisteredApplications"); }
    QVariant Get(const QString& name) override {
        // Read from the drawing each time.
        if (Is(name, "Count")) return doc_->drawing->RegisteredApplications().size();
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        const QStringList apps = doc_->drawing->RegisteredApplications();
        if (Is(name, "item")) {
            const QVariant key = args.value(0);
            // Text keys are names matched ignoring case; other keys are zero-based indexes.
            if (key.metaType().id() == QMetaType::QString) {
                for (const QString& a : apps)
                    if (a.compare(key.toString(), Qt::CaseInsensitive) == 0) return wrap(a);
                Fail(QStringLiteral("Key not found"));
            }
            const int i = IntArg(args, 0, "Item");
            // Out-of-range indexes are refused: with three applications, Item(3) fails.
            if (i < 0 || i >= apps.size()) Fail(QStringLiteral("Invalid index"));
            return wrap(apps[i]);
        }
        if (Is(name, "Add")) {
            const QString app = TextArg(args, 0, "Add");
            if (app.isEmpty()) Fail(QStringLiteral("Invalid argument Name in Add"));
            // Empty names never reach the engine; other refusals come back from it as automation
            // errors.
            Engine([&] { doc_->drawing->AddRegisteredApplication(app); });
            return wrap(app);
        }
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    static QVariant wrap(const QString& app) {
        return FromObject(ObjectPtr(new RegisteredApplicationObject(app)));
    }
    QSharedPointer<DocState> doc_;
};

// Only Prompt is answered; every other member is unknown.
class UtilityObject : public AutoObject {
public:
    explicit UtilityObject(QSharedPointer<HostState> host) : host_(std::move(host)) {}
    QString ClassName() const override { return QStringLiteral("AcadUtility"); }
    QVariant Get(const QString& name) override { UnknownMember(ClassName(), name); }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Prompt")) {
            // A missing argument logs an empty text.
            host_->prompts << args.value(0).toString();
            if (host_->observer) host_->observer->PromptShown(host_->prompts.last());
            return QVariant();
        }
        UnknownMember(ClassName(), name);
    }

private:
    QSharedPointer<HostState> host_;
};

// Untitled drawings keep their generated name; saved ones show their file name only.
QString DocumentName(const DocState& doc) {
    const QString path = doc.drawing->Path();
    return path.isEmpty() ? doc.untitledName : QFileInfo(path).fileName();
}

// One document as seen by a client; many wrappers may share the same document state.
class DocumentObject : public AutoObject {
public:
    DocumentObject(QSharedPointer<HostState> host, QSharedPointer<DocState> doc)
        : host_(std::move(host)), doc_(std::move(doc)) {}

    QString ClassName() const override { return QStringLiteral("AcadDocument"); }

    QVariant Get(const QString& name) override {
        // An empty path means never saved: Path and FullName give empty strings.
        const QString path = doc_->drawing->Path();
        if (Is(name, "name")) return DocumentName(*doc_);
        // Folder with native separators; FullName below keeps the full absolute path.
        if (Is(name, "Path"))
            return path.isEmpty() ? QString()
                                  : QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        if (Is(name, "FullName"))
            return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
        // Saved is the negation of the engine's modified flag.
        if (Is(name, "Saved")) return !doc_->drawing->Modified();
        // True for every wrapper of the document that is active, since the shared pointers are
        // compared.
        if (Is(name, "Active")) return host_->active == doc_;
        if (Is(name, "utility")) return FromObject(ObjectPtr(new UtilityObject(host_)));
        if (Is(name, "RegisteredApplications"))
            return FromObject(ObjectPtr(new RegisteredApplicationsObject(doc_)));
        // Each read wraps the same per-document list of sets, so sets persist between reads.
        if (Is(name, "SelectionSets"))
            return FromObject(ObjectPtr(new SelectionSetsObject(host_, doc_)));
        // These actions run when read as properties, with no arguments.
        if (Is(name, "Activate") || Is(name, "Save") || Is(name, "Close"))
            return Call(name, {}, nullptr);
        UnknownMember(ClassName(), name);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Activate")) {
            // A closed document cannot be activated again.
            alive();
            host_->active = doc_;
            if (host_->observer) host_->observer->DocumentsChanged();
            return QVariant();
        }
        if (Is(name, "Regen")) {
            // Only counted, for TestRegenCount.
            ++host_->regens;
            return QVariant();
        }
        if (Is(name, "HandleToObject")) {
            // Unknown handles are refused; known ones are wrapped by entity index.
            const std::optional<int> index =
                doc_->drawing->FindHandle(TextArg(args, 0, "HandleToObject"));
            if (!index) Fail(QStringLiteral("Invalid handle"));
            return FromObject(EntityAt(doc_, *index));
        }
        // Engine errors while saving reach the client with the engine's message.
        if (Is(name, "Save")) return guarded([&] { doc_->drawing->Save(); });
        if (Is(name, "SaveAs")) {
            const QString path = TextArg(args, 0, "SaveAs");
            return guarded([&] { doc_->drawing->SaveAs(path); });
        }
        if (Is(name, "Close")) {
            // Removes the document from the host; wrappers that still hold it keep the drawing but
            // fail Activate.
            host_->documents.removeAll(doc_);
            // With no documents left value(0) is null and nothing is active.
            if (host_->active == doc_) host_->active = host_->documents.value(0);
            if (host_->observer) host_->observer->DocumentsChanged();
            return QVariant();
        }
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    // Alive means still in the host's document list.
    void alive() const {
        if (!host_->documents.contains(doc_)) Fail(QStringLiteral("Object was erased"));
    }
    template <typename F>
    static QVariant guarded(F f) {
        try {
            f();
        } catch (const dxf::DxfError& e) {
            Fail(QString::fromUtf8(e.what()));
        }
        return QVariant();
    }

    QSharedPointer<HostState> host_;
    QSharedPointer<DocState> doc_;
};

ObjectPtr WrapDocument(const QSharedPointer<HostState>& host, const QSharedPointer<DocState>& doc) {
    // A null document gives a null object.
    return doc ? ObjectPtr(new DocumentObject(host, doc)) : ObjectPtr();
}

// Files open as an owned copy unless the caller asks otherwise; OpenDocument asks for a read-only
// mapping when reading only.
QSharedPointer<DocState> OpenDoc(HostState& host, const QString& path,
                                 dxf::Drawing::OpenMode mode = dxf::Drawing::OpenMode::OwnCopy) {
    auto doc = QSharedPointer<DocState>::create();
    // A missing file throws an automation error that the handler below does not catch; only engine
    // load errors are converted.
    try {
        if (path.isEmpty()) {
            doc->drawing = dxf::Drawing::CreateNew();
            // The counter only grows: the first untitled drawing is Drawing1.dxf, the next
            // Drawing2.dxf, whatever was closed between.
            doc->untitledName = QStringLiteral("Drawing%1.dxf").arg(++host.untitled);
        } else {
            if (!QFileInfo::exists(path)) Fail(QStringLiteral("File not found: %1").arg(path));
            doc->drawing = dxf::Drawing::Open(path, mode);
        }
    } catch (const dxf::DxfError& e) {
        Fail(QString::fromUtf8(e.what()));
    }
    // Weak, so documents do not keep the host state alive.
    doc->host = host.self;
    // Added only after a successful load, then made active and announced.
    host.documents << doc;
    host.active = doc;
    if (host.observer) host.observer->DocumentsChanged();
    return doc;
}

// A view of the host's document list; Item, Add and Open each return a new wrapper.
class DocumentsObject : public AutoObject {
public:
    explicit DocumentsObject(QSharedPointer<HostState> host) : host_(std::move(host)) {}
    QString ClassName() const override { return QStringLiteral("AcadDocuments"); }
    QVariant Get(const QString& name) override {
        if (Is(name, "Count")) return host_->documents.size();
        // Reading Add as a property starts an empty drawing.
        if (Is(name, "Add")) return Call(name, {}, nullptr);
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Item")) {
            const int i = IntArg(args, 0, "Item");
            // Zero-based; Item(Count) fails.
            if (i < 0 || i >= host_->documents.size()) Fail(QStringLiteral("Invalid index"));
            return FromObject(WrapDocument(host_, host_->documents[i]));
        }
        if (Is(name, "Add")) {
            // A template name would be a .dwt; the host only starts empty drawings.
            const QString templ =
                args.isEmpty() || IsOmitted(args[0]) ? QString() : args[0].toString();
            if (!templ.isEmpty()) return FromObject(WrapDocument(host_, OpenDoc(*host_, templ)));
            return FromObject(WrapDocument(host_, OpenDoc(*host_, QString())));
        }
        // A missing path argument fails before anything is opened.
        if (Is(name, "Open"))
            return FromObject(WrapDocument(host_, OpenDoc(*host_, TextArg(args, 0, "Open"))));
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    QSharedPointer<HostState> host_;
};

// Holds the quiescent flag as it was when created; it does not follow later changes.
class StateObject : public AutoObject {
public:
    explicit StateObject(bool quiescent) : quiescent_(quiescent) {}
    QString ClassName() const override { return QStringLiteral("AcadState"); }
    QVariant Get(const QString& name) override {
        if (Is(name, "IsQuiescent")) return quiescent_;
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }
    Properties Snapshot() override { return {{QStringLiteral("isquiescent"), quiescent_}}; }

private:
    bool quiescent_;
};

class LibraryObject : public AutoObject {
public:
    QString ClassName() const override { return QStringLiteral("ZcadLibrary"); }
    QVariant Get(const QString& name) override { UnknownMember(ClassName(), name); }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        // Up to three numbers, missing ones as 0.0 and extra ones ignored: CreatePoint(1, 2) gives
        // [1, 2, 0]; an argument that is not a number fails with its 1-based position.
        if (Is(name, "CreatePoint")) {
            QVariantList p;
            for (int i = 0; i < 3; ++i) {
                bool ok = true;
                p << (i < args.size() ? args[i].toDouble(&ok) : 0.0);
                if (!ok) Fail(QStringLiteral("Invalid argument %1 in CreatePoint").arg(i + 1));
            }
            return p;
        }
        UnknownMember(ClassName(), name);
    }
};

}  // namespace

// ---------------------------------------------------------------------------

LocalApplication::LocalApplication(Family family, bool testControl)
    : state_(QSharedPointer<HostState>::create()) {
    // self must be set before any document is opened, since OpenDoc copies it into each document.
    state_->family = family;
    state_->testControl = testControl;
    state_->self = state_;
}

LocalApplication::~LocalApplication() = default;

QString LocalApplication::ClassName() const {
    return QStringLiteral("AcadApplication");
}

Family LocalApplication::family() const {
    return state_->family;
}

QVariant LocalApplication::Get(const QString& name) {
    // With no document open the client receives an empty object.
    if (Is(name, "ActiveDocument")) return FromObject(ActiveDocument());
    if (Is(name, "Documents")) return FromObject(ObjectPtr(new DocumentsObject(state_)));
    if (Is(name, "Name")) return cadapi::FamilyName(state_->family);
    // Always reports hidden; setting it is ignored in Put.
    if (Is(name, "Visible")) return false;
    if (Is(name, "GetAcadState")) return Call(name, {}, nullptr);
    if (Is(name, "Library")) {
        // Exists only for families whose traits offer a point library; for others it is an unknown
        // member.
        if (!cadapi::Traits(state_->family).pointLibrary) UnknownMember(ClassName(), name);
        return FromObject(ObjectPtr(new LibraryObject));
    }
    // Test members answer only in test-control mode; otherwise they fall through to the
    // unknown-member error.
    if (state_->testControl) {
        if (Is(name, "TestPromptLog")) return state_->prompts;
        if (Is(name, "TestIsQuiescent")) return IsQuiescent();
        // TestZoom gives [center, magnification] from the last ZoomCenter.
        if (Is(name, "TestZoom"))
            return QVariantList{state_->zoomCenter, state_->zoomMagnification};
        if (Is(name, "TestRegenCount")) return state_->regens;
    }
    UnknownMember(ClassName(), name);
}

void LocalApplication::Put(const QString& name, const QVariant& value) {
    // Headless: there is no window to show.
    if (Is(name, "Visible") || Is(name, "WindowState")) return;
    // Any other property goes to the base class.
    AutoObject::Put(name, value);
}

QVariant LocalApplication::Call(const QString& name, const QVariantList& args, QVariantList*) {
    if (Is(name, "GetAcadState")) {
        // Exists only for families whose traits include it.
        if (!cadapi::Traits(state_->family).acadState) UnknownMember(ClassName(), name);
        // The state object captures quiescence at this moment.
        return FromObject(ObjectPtr(new StateObject(IsQuiescent())));
    }
    if (Is(name, "ZoomCenter")) {
        // An active document is required, though nothing of it is read.
        if (!state_->active) Fail(QStringLiteral("No active document"));
        state_->zoomCenter = PointArg(args.value(0), "ZoomCenter");
        bool ok = false;
        // A missing or non-numeric magnification is refused after the point is already stored.
        state_->zoomMagnification = args.value(1).toDouble(&ok);
        if (!ok) Fail(QStringLiteral("Invalid argument 2 in ZoomCenter"));
        if (state_->observer) {
            const QVariantList p = state_->zoomCenter.toList();
            // The observer gets x and y; z is kept only in zoomCenter.
            state_->observer->ZoomCentered(p.value(0).toDouble(), p.value(1).toDouble(),
                                           state_->zoomMagnification);
        }
        return QVariant();
    }
    if (state_->testControl && Is(name, "TestQueuePick")) {
        // The first argument is taken as a list of handles; with no argument an empty pick is
        // queued, which completes a waiting SelectOnScreen with nothing selected.
        QueuePick(args.isEmpty() ? QStringList() : args[0].toStringList());
        return QVariant();
    }
    if (state_->testControl && Is(name, "TestDieAfterCalls")) {
        state_->dieAfterCalls = IntArg(args, 0, "TestDieAfterCalls");
        // Re-arming resets counting, so the countdown begins at the next fill.
        state_->dieCounting = false;
        return QVariant();
    }
    if (args.isEmpty()) return Get(name);
    UnknownMember(ClassName(), name);
}

ObjectPtr LocalApplication::OpenDocument(const QString& path, bool forReading) {
    // forReading maps the file read-only; otherwise the document holds its own copy.
    return WrapDocument(state_, OpenDoc(*state_, path,
                                        forReading ? dxf::Drawing::OpenMode::MapReadOnly
                                                   : dxf::Drawing::OpenMode::OwnCopy));
}

ObjectPtr LocalApplication::NewDocument() {
    return WrapDocument(state_, OpenDoc(*state_, QString()));
}

ObjectPtr LocalApplication::ActiveDocument() const {
    // A new wrapper per call, null when no document is active.
    return WrapDocument(state_, state_->active);
}

void LocalApplication::RequestArrived() {
    // Armed with 3 and counting, requests bring it to 2, then 1, and the third reaches 0 and ends
    // the process.
    if (!state_->testControl || !state_->dieCounting || state_->dieAfterCalls <= 0) return;
    if (--state_->dieAfterCalls > 0) return;
    // As a crash would: no reply, no clean-up, the socket left behind.
    ::kill(::getpid(), SIGKILL);
}

void LocalApplication::QueuePick(const QStringList& handles) {
    // Appends; SelectOnScreen takes picks from the front.
    state_->picks << handles;
}

bool LocalApplication::IsQuiescent() const {
    // False only while a SelectOnScreen is waiting for a pick.
    return !state_->waitingForPick;
}

void LocalApplication::CancelPick() {
    // Clears only the waiting flag; queued picks and the stored filter are left as they were.
    state_->waitingForPick = false;
}

QStringList LocalApplication::PromptLog() const {
    return state_->prompts;
}

void LocalApplication::SetObserver(HostObserver* observer) {
    state_->observer = observer;
}

int LocalApplication::DocumentCount() const {
    return int(state_->documents.size());
}

dxf::Drawing* LocalApplication::DocumentDrawing(int index) const {
    // An index out of range yields a null document, so nullptr is returned.
    return state_->documents.value(index) ? state_->documents[index]->drawing.get() : nullptr;
}

QString LocalApplication::DocumentTitle(int index) const {
    // An empty title for an index out of range.
    return state_->documents.value(index) ? DocumentName(*state_->documents[index]) : QString();
}

int LocalApplication::ActiveDocumentIndex() const {
    // -1 when no document is active.
    return int(state_->documents.indexOf(state_->active));
}

void LocalApplication::ActivateDocument(int index) {
    // Invalid indexes and the already active document change nothing, so the observer is not told.
    if (index < 0 || index >= state_->documents.size() || state_->active == state_->documents[index])
        return;
    state_->active = state_->documents[index];
    if (state_->observer) state_->observer->DocumentsChanged();
}

void LocalApplication::CloseDocument(int index) {
    if (index < 0 || index >= state_->documents.size()) return;
    // Removes by position; if the closed document was active, the first remaining one takes its
    // place.
    const auto doc = state_->documents.takeAt(index);
    if (state_->active == doc) state_->active = state_->documents.value(0);
    if (state_->observer) state_->observer->DocumentsChanged();
}

std::optional<QSet<int>> LocalApplication::PickCandidates() const {
    // nullopt means no restriction; an empty set, by contrast, means nothing may be picked.
    if (!state_->pickFiltered || !state_->active) return std::nullopt;
    QList<int> found;
    try {
        // The stored filter of the waiting pick runs on the active document in every layout.
        found = SelectInAllLayouts(*state_->active->drawing, state_->pickCodes, state_->pickValues);
    } catch (const AutomationError&) {
        // A filter the engine refuses lets nothing be picked.
    }
    return QSet<int>(found.begin(), found.end());
}

}  // namespace vantora::automation
