/*
 * Wraps drawing entities and block attributes as automation objects that address their target by
 * position, an entity index in the drawing and an attribute index within it, instead of holding a
 * copy. Reads are cached inside each object and checked against the document's revision counter,
 * which writes here raise through NotifyEntityChanged, so an accepted change to the drawing makes
 * the next read go back to the engine. Snapshot gathers in one pass what clients usually ask for,
 * including attribute objects seeded with values already read, while Get serves single properties.
 * Extended data is converted between the file's form, where a point spans three groups, and the
 * automation form, where it is one item holding an array.
 */
#include "LocalState.h"

#include <optional>
#include <utility>

namespace vantora::automation::local {

namespace {

class AttributeObject : public AutoObject {
public:
    // A value passed in is taken as current for the document revision at construction, so it
    // serves reads until the next change.
    AttributeObject(QSharedPointer<DocState> doc, int entity, int index,
                    std::optional<dxf::Attribute> known = std::nullopt)
        : doc_(std::move(doc)), entity_(entity), index_(index), known_(std::move(known)),
          knownRevision_(doc_->revision) {}

    QString ClassName() const override { return QStringLiteral("AcadAttributeReference"); }

    QVariant Get(const QString& name) override {
        // Every member, even ObjectName or an unknown one, reads the attribute first, so an
        // attribute that is gone fails as erased.
        const dxf::Attribute& a = attribute();
        if (Is(name, "tagstring")) return a.tag;
        if (Is(name, "textstring")) return a.text;
        if (Is(name, "handle")) return a.handle;
        if (Is(name, "ObjectName")) return QStringLiteral("AcDbAttribute");
        // Update, read or called, does nothing.
        if (Is(name, "Update")) return QVariant();
        UnknownMember(ClassName(), name);
    }

    void Put(const QString& name, const QVariant& value) override {
        if (Is(name, "textstring")) {
            // A refused text leaves the attribute as it was.
            Engine([&] { doc_->drawing->SetAttributeText(entity_, index_, value.toString()); });
            // Reached only if the engine accepted the text; the revision bump then makes every
            // cached entity and attribute reread on next use.
            NotifyEntityChanged(*doc_, entity_);
            return;
        }
        // Any other property goes to the base class.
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
        // Any change to the drawing raises the revision, even one to another entity: an attribute
        // seeded at revision 3 is reread once a write elsewhere moves it to 4.
        if (!known_ || knownRevision_ != doc_->revision) {
            // The whole entity is read to reach one attribute; only the one at index_ is kept.
            const auto attributes = doc_->drawing->Entity(entity_).attributes;
            // An index beyond the entity's current attributes means the attribute is gone and is
            // reported as erased.
            if (index_ >= attributes.size()) Fail(QStringLiteral("Object was erased"));
            known_ = attributes[index_];
            knownRevision_ = doc_->revision;
        }
        return *known_;
    }

    QSharedPointer<DocState> doc_;
    int entity_, index_;
    // Mutable so the const accessor can fill and refresh the cache.
    mutable std::optional<dxf::Attribute> known_;
    mutable quint64 knownRevision_;
};

// Three types have fixed names; any other is lower-cased with its first letter raised, so LINE
// becomes AcDbLine and an empty type just AcDb.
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
    // Appends to codes and values without clearing them. Groups 1010 = 1.0, 1020 = 2.0, 1030 = 3.0
    // become code 1010 with [1.0, 2.0, 3.0]; a 1010 not followed by its two partner groups passes
    // through as one plain item.
    for (int i = 0; i < data.size(); ++i) {
        const int code = data[i].code;
        if (code >= 1010 && code <= 1013 && i + 2 < data.size() && data[i + 1].code == code + 10 &&
            data[i + 2].code == code + 20) {
            codes << code;
            values << QVariant(QVariantList{data[i].value.toDouble(), data[i + 1].value.toDouble(),
                                            data[i + 2].value.toDouble()});
            // Together with the loop's increment this steps past the two groups just folded in.
            i += 2;
            continue;
        }
        codes << code;
        values << data[i].value;
    }
}

// Converts the automation value to the type its code range carries: text for 1000 to 1009, bytes
// for 1004, a double for 1040 to 1059, an integer for 1060 to 1071; any other code keeps the value
// unconverted.
dxf::XDataItem XDataItemOf(int code, const QVariant& value) {
    if (code >= 1000 && code <= 1009 && code != 1004) return {code, value.toString()};
    if (code == 1004) return {code, value.toByteArray()};
    if (code >= 1040 && code <= 1059) return {code, value.toDouble()};
    if (code >= 1060 && code <= 1071) return {code, value.toInt()};
    return {code, value};
}

// Wraps one entity by its index; its class name depends on whether the entity is a block
// reference, and block-only properties fail on anything else.
class EntityObject : public AutoObject {
public:
    EntityObject(QSharedPointer<DocState> doc, int index) : doc_(std::move(doc)), index_(index) {}

    QString ClassName() const override {
        // The type is read once and kept for the object's life, without the revision check the
        // other caches use.
        if (!isInsert_) isInsert_ = doc_->drawing->EntityType(index_) == QLatin1String("INSERT");
        return *isInsert_ ? QStringLiteral("AcadBlockReference") : QStringLiteral("AcadEntity");
    }

    QVariant Get(const QString& name) override {
        const dxf::Drawing& d = *doc_->drawing;
        // From the entity as read once: clients ask for these again and again.
        if (Is(name, "layer")) return info().layer;
        if (Is(name, "handle")) return info().handle;
        // Read straight from the drawing on each call rather than from the cached entity.
        if (Is(name, "ObjectName")) return ObjectNameOf(d.EntityType(index_));
        // These go through insert(), so any entity that is not a block reference answers "Not a
        // block reference".
        if (Is(name, "Name") || Is(name, "EffectiveName")) return insert().blockName;
        if (Is(name, "insertionpoint")) return PointValue(insert().insertion);
        if (Is(name, "HasAttributes")) return hasAttributes(insert());
        if (Is(name, "GetAttributes")) return attributes();
        if (Is(name, "Update")) return QVariant();
        UnknownMember(ClassName(), name);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList* outArgs) override {
        if (Is(name, "Highlight")) {
            // The flag is kept and the observer told; the host is reached through a weak link, so
            // nothing is sent once the host state is gone.
            highlighted_ = args.value(0).toBool();
            if (const auto host = doc_->host.toStrongRef(); host && host->observer)
                host->observer->HighlightChanged(doc_->drawing.get(), index_, highlighted_);
            return QVariant();
        }
        if (Is(name, "Update")) return QVariant();
        // The result travels in outArgs, the call's by-reference arguments; the return value
        // itself is empty.
        if (Is(name, "getxdata")) return getXData(args, outArgs);
        if (Is(name, "setxdata")) return setXData(args);
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

    Properties Snapshot() override {
        // Read directly, bypassing the info_ cache, which this does not fill.
        const dxf::EntityInfo e = doc_->drawing->Entity(index_);
        isInsert_ = e.type == QLatin1String("INSERT");
        QVariantMap xdata;
        for (const QString& app : e.xdataApps) {
            QVariantList codes, values;
            // Each application maps to a pair [codes, values]; unlike getxdata there is no leading
            // 1001 group, since the key names the application.
            XDataToArrays(doc_->drawing->GetXData(index_, app), codes, values);
            xdata.insert(app, QVariantList{QVariant(codes), QVariant(values)});
        }
        Properties s{{QStringLiteral("layer"), e.layer},
                     {QStringLiteral("handle"), e.handle},
                     {QStringLiteral("objectname"), ObjectNameOf(e.type)},
                     {QStringLiteral("xdata"), xdata}};
        if (e.type == QLatin1String("INSERT")) {
            QVariantList attrs;
            // Attribute objects get the values read here, so their own snapshots need no second
            // read of the entity.
            for (int i = 0; i < e.attributes.size(); ++i)
                attrs << FromObject(
                    ObjectPtr(new AttributeObject(doc_, index_, i, e.attributes[i])));
            s.append({{QStringLiteral("name"), e.blockName},
                      {QStringLiteral("effectivename"), e.blockName},
                      {QStringLiteral("insertionpoint"), PointValue(e.insertion)},
                      {QStringLiteral("hasattributes"), hasAttributes(e)},
                      {QStringLiteral("call:getattributes"), attrs}});
        }
        return s;
    }

private:
    // Read once per state of the drawing: a client asks for several
    // properties of the same entity in a row.
    const dxf::EntityInfo& info() const {
        // Refreshed when nothing is cached yet or the document's revision has moved since the last
        // read.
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
        // Both must hold: a reference whose flag says attributes follow but which has none reports
        // false.
        return e.attributesFollow && !e.attributes.isEmpty();
    }

    QVariant attributes() const {
        const dxf::EntityInfo& e = insert();
        QVariantList list;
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
        // Names match ignoring case; a name the entity lacks leaves both arrays empty, which reach
        // the client as empty variants. An empty name with records for A and B gives 1001 A, A's
        // items, then 1001 B, B's items.
        QStringList apps;
        for (const QString& a : present)
            if (app.isEmpty() || a.compare(app, Qt::CaseInsensitive) == 0) apps << a;
        for (const QString& a : apps) {
            const dxf::XData data = d.GetXData(index_, a);
            // An empty record gets no 1001 header.
            if (data.isEmpty()) continue;
            codes << 1001;
            values << a;
            XDataToArrays(data, codes, values);
        }
        // Without an out-argument list the gathered data is dropped.
        if (outArgs)
            *outArgs = {codes.isEmpty() ? QVariant() : QVariant(codes),
                        values.isEmpty() ? QVariant() : QVariant(values)};
        return QVariant();
    }

    QVariant setXData(const QVariantList& args) {
        const QVariantList codes = ListOf(args.value(0));
        const QVariantList values = ListOf(args.value(1));
        // Requiring 1001 first guarantees records below is never empty when a data item arrives.
        // Codes [1001, 1000, 1010] with values ["APP", "note", [1, 2]] give one record for APP
        // holding 1000 "note" and 1010 1, 1020 2, 1030 0.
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
            const QVariantList point = ListOf(values[i]);
            // A point needs at least two numbers and a missing z becomes 0.0; any other value goes
            // through XDataItemOf as a single item.
            if (code >= 1010 && code <= 1013 && point.size() >= 2) {
                for (int k = 0; k < 3; ++k)
                    data << dxf::XDataItem{code + 10 * k, point.value(k, 0.0).toDouble()};
                continue;
            }
            data << XDataItemOf(code, values[i]);
        }
        for (const auto& [app, data] : std::as_const(records)) {
            // Application names are checked against the drawing's registered list ignoring case.
            if (!registered.contains(app, Qt::CaseInsensitive))
                Fail(QStringLiteral("Invalid application name: %1").arg(app));
            for (qsizetype k = 0; k < data.size(); ++k) {
                // Only text items are checked against what the file can hold; the error names the
                // application, the item's 1-based position among the file's groups (a point counts
                // as three) and its code.
                if (data[k].value.metaType().id() != QMetaType::QString) continue;
                Engine([&] {
                    doc_->drawing->CheckTextFits(
                        QStringLiteral("extended data %1, item %2 (group %3)").arg(app).arg(k + 1).arg(data[k].code),
                        data[k].value.toString(), data[k].code);
                });
            }
        }
        for (const auto& [app, data] : std::as_const(records)) {
            // The revision is raised after each record so cached reads of this entity are redone.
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

}  // namespace

// Makes a new wrapper on each call; the index is not checked here.
ObjectPtr EntityAt(const QSharedPointer<DocState>& doc, int index) {
    return ObjectPtr(new EntityObject(doc, index));
}

}  // namespace vantora::automation::local
