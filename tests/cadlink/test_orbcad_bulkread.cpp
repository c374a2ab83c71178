// ReadDrawing over a selection set that reads itself in chunks gives the
// same progress, reports and events, in the same order, as the walk entity
// by entity: on the in-process model and on a scripted program whose
// getters fail where asked.

#include "cadhost/model/LocalModel.h"
#include "cadlink/OrbCad2014.h"
#include "cadlink/OrbCadConst.h"
#include "cadapi/BlockBatch.h"
#include "support/TestSupport.h"

#include "../automation/DxfFixture.h"
#include "../automation/HostProcess.h"

#include <QRegularExpression>

using namespace vantora;
using automation::AutoObject;
using automation::AutomationError;
using cadapi::BlockBatch;
using automation::FromObject;
using automation::Is;
using automation::ObjectPtr;
using automation::ToObject;

namespace {

// The application name the link reads extended data under; the fixtures store their descriptions
// under it.
const QString kApp = "OrbCADTeryt";

// Everything the link tells, in order: progress (with the drawing's
// registered applications at that moment) and events, then the boxes.
struct Rig {
    // Declared first so the sandbox exists before apl's program file points into it. The registry
    // is declared before apl and cad, which are built from it.
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;
    TOrbCad2014 cad{&prompter, registry};
    // Every callback appends here in call order, and the two read paths are compared on exactly
    // this order.
    QStringList log;
    // Left empty in some rigs; each progress line then ends with nothing after the count.
    std::function<QString()> registered;  // the drawing's applications now

    explicit Rig(int cadTypeId) {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        // Gives the family's ProgID a CLSID entry in the shared registry before InitializeCad
        // runs.
        registry->setValue(reg::Hive::ClassesRoot, CadProgID(cadTypeId) + "\\CLSID", reg::Value::string("", "{1}"));
        cad.OrbAplMain = &apl;
        // The family is chosen only through this CADID argument.
        cad.Arguments = {QString("CADID=%1").arg(cadTypeId)};
        cad.InitializeCad();
        cad.OnOrbCadXdataOpisSetToDB = [this](TOrbCad2014&, const QString& layer, const QString& handle,
                                              const QString& aplName, const QString& opis) {
            log << "xdata " + layer + "|" + handle + "|" + aplName + "|" + opis;
        };
        cad.OnOrbCadAtrybutSetToDB = [this](TOrbCad2014&, const QString& bl, const QString& layer,
                                            const QString& handle, TOrbTagList& ld) {
            log << "attributes " + bl + "|" + layer + "|" + handle + "|" + ld.Lines().join(",");
        };
        cad.OnProgress = [this](int last, int current) {
            // Adding the drawing's registered applications to each progress line shows at which
            // step the link registered its own.
            log << QString("progress %1/%2 %3").arg(current).arg(last).arg(registered ? registered() : QString());
        };
    }
    // Clears both logs so each read starts clean. Boxes are appended after all events, so their
    // place among the events is not compared.
    QStringList read(bool bulk) {
        log.clear();
        prompter.shown.clear();
        // True lets the link use a chunked reader where the selection set offers one; false keeps
        // it to the walk entity by entity.
        cad.UseBlockReader = bulk;
        cad.ReadDrawing({}, {}, kApp);
        QStringList all = log;
        for (const auto& box : prompter.shown) all << "box " + box.text;
        return all;
    }
};

// Each entry gives a handle, entity type, layer, block name, two numbers, attribute pairs, an
// extended data application and its code-value pairs.
QList<test::FixtureEntity> Entities() {
    using E = test::FixtureEntity;
    return {
        E{"200", "LINE", "0", {}, 0, 0, {}, kApp, {{1000, "not telecom"}}},
        E{"201", "INSERT", "utt-kanal", "KANAL", 1, 1, {{"NR", "K1"}, {"typ", "A"}}, kApp, {{1000, "146501_1"}}},
        // Duplicate tags in other case; an empty one drops the line, a later one adds it at the end.
        E{"202", "INSERT", "UTT-KABEL", "KABEL", 2, 2, {{"NR", "1"}, {"TYP", "B"}, {"nr", ""}, {"Nr", "3"}}, {}, {}},
        E{"203", "INSERT", "UTT-STUDNIA", "STUD", 3, 3, {}, kApp, {{1070, "5"}, {1000, "opis studni"}}},
        E{"204", "INSERT", "UTTX", "KANAL", 4, 4, {{"NR", "X"}}, kApp, {{1000, "skipped"}}},
        E{"205", "INSERT", "UTT-KABEL", "KABEL", 5, 5, {{"NR", ""}, {"TYP", ""}}, kApp, {{1000, ""}}},
        E{"206", "LINE", "UTT-KABEL", {}, 6, 6, {}, kApp, {{1000, "opis linii"}}},
        E{"207", "INSERT", "UTT-ZLACZE", "ZL", 7, 7, {{"A", "1"}, {"b", "2"}, {"B", "3"}, {"a", "4"}}, "OTHER",
          {{1000, "other app"}}},
        // Layer names that are not plain ASCII: the prefix is tested on the decoded name.
        E{"208", "INSERT", "\\U+0055TT-ESC", "KANAL", 8, 8, {{"NR", "E"}}, kApp, {{1000, "escaped"}}},
        E{"209", "INSERT", "Utt-Żuraw", "KANAL", 9, 9, {{"NR", "Ż"}}, kApp, {{1000, "żuraw"}}},
        E{"20A", "INSERT", "Żtt-X", "KANAL", 10, 10, {{"NR", "no"}}, kApp, {{1000, "no"}}},
    };
}

}  // namespace

// Every family's selection of a drawing with non-telecom entities, blocks
// without attributes, duplicate tags, extended data present and absent.
TEST(CadBulkRead, InProcessGivesWhatTheEntityWalkGives) {
    // Three family ids; each must give the same log on both paths.
    for (const int cadTypeId : {10025, 40018, 30017}) {
        SCOPED_TRACE(cadTypeId);
        // The drawing either already lists the link's application, in upper case, or does not, so
        // both starting states are covered.
        for (const QStringList& apps : {QStringList{"ACAD", "ORBCADTERYT", "OTHER"}, QStringList{"ACAD", "OTHER"}}) {
            Rig rig(cadTypeId);
            const QString drawing = rig.home.file("bulk.dxf");
            test::writeFile(drawing, test::FixtureDxf(Entities(), apps));
            // A model of its own for the family behind the id's ProgID, returned as the running
            // program on every lookup.
            auto local = QSharedPointer<automation::LocalApplication>::create(
                cadapi::FamilyOfProgId(CadProgID(cadTypeId)), true);
            local->OpenDocument(drawing);
            rig.cad.RunningObject = [&](const QString&) -> ObjectPtr { return local; };
            rig.registered = [&] {
                const ObjectPtr list = ToObject(ToObject(local->Get("ActiveDocument"))->Get("RegisteredApplications"));
                return QString::number(list->Get("Count").toInt());
            };
            // The walk first: it registers the application, so each path gets a fresh drawing.
            const QStringList walked = rig.read(false);
            // Closes and rewrites the drawing so the bulk read starts from the same file as the
            // walk, without the registration the walk added.
            local->CloseDocument(0);
            test::writeFile(drawing, test::FixtureDxf(Entities(), apps));
            local->OpenDocument(drawing);
            const QStringList bulk = rig.read(true);
            // Compared as joined text, so a failure prints both logs in full.
            EXPECT_EQ(bulk.join("\n").toStdString(), walked.join("\n").toStdString());
            // Handle 202: NR=1 and TYP=B are set, the empty nr drops NR, and Nr=3 adds it back
            // after TYP, giving TYP=B,NR=3.
            EXPECT_TRUE(walked.contains("attributes KABEL|UTT-KABEL|202|TYP=B,NR=3"))
                << walked.join("\n").toStdString();
            // Handle 207: b and B, a and A count as the same tags, so later values replace earlier
            // ones in place: A becomes 4 and B becomes 3.
            EXPECT_TRUE(walked.contains("attributes ZL|UTT-ZLACZE|207|A=4,B=3")) << walked.join("\n").toStdString();
            // No warning box on any family, since every getter of the local model answers.
            for (const QString& line : walked) EXPECT_FALSE(line.startsWith("box ")) << line.toStdString();
            EXPECT_TRUE(walked.contains("attributes KANAL|UTT-ESC|208|NR=E")) << walked.join("\n").toStdString();
            // Written as UTF-8 into a code-page drawing: whatever it decodes to, it starts "Utt-".
            EXPECT_EQ(walked.filter(QRegularExpression("^attributes KANAL\\|Utt-.*\\|209\\|NR=")).size(), 1)
                << walked.join("\n").toStdString();
            // Layer Żtt-X does not start with the prefix even without regard to case, so handle
            // 20A yields nothing.
            EXPECT_TRUE(walked.filter("|20A|").isEmpty());
        }
    }
}

// Through cadhost the chunks come as one stream, during which the link can
// make no call of its own: the host registers the application where the
// walk would have, and only when a telecom entity is there.
TEST(CadBulkRead, ThroughTheHostRegistersTheApplicationAsTheWalkDoes) {
    using E = test::FixtureEntity;
    // Neither entity is telecom: a block on layer 0 and a line on INNA.
    const QList<E> noTelecom{E{"300", "INSERT", "0", "KANAL", 1, 1, {{"NR", "1"}}, kApp, {{1000, "x"}}},
                             E{"301", "LINE", "INNA", {}, 0, 0, {}, {}, {}}};
    for (const auto& entities : {Entities(), noTelecom}) {
        // Entities() holds eleven entries and noTelecom two, so the size tells the lists apart.
        const bool telecom = entities.size() > 2;
        SCOPED_TRACE(telecom);
        // Runs one path against a host process of its own. Through registered it reports whether
        // the drawing ends up listing the application.
        const auto readOnHost = [&](bool bulk, bool* registered) {
            // A link and a host of its own for each path.
            Rig rig(10025);
            const QString drawing = rig.home.file("host.dxf");
            // Neither application list names the link's, so any registration found afterwards is
            // the read's own.
            test::writeFile(drawing, test::FixtureDxf(entities, {"ACAD", "OTHER"}));
            test::HostProcess host;
            QString error;
            EXPECT_TRUE(host.Start(CadProgID(10025), {drawing}, &error)) << error.toStdString();
            // The read runs while the host holds the drawing; the test attaches to the host only
            // afterwards, to inspect it.
            const QStringList events = rig.read(bulk);
            const ObjectPtr apps = ToObject(ToObject(host.Attach()->Get("ActiveDocument"))->Get("RegisteredApplications"));
            *registered = false;
            // Names are compared without regard to case, so the application counts in whatever
            // case it was listed.
            for (int i = 0; i < apps->Get("Count").toInt(); ++i)
                *registered = *registered ||
                              ToObject(apps->Call("Item", {i}))->Get("Name").toString().compare(kApp, Qt::CaseInsensitive) == 0;
            return events;
        };
        bool walkRegistered = false, bulkRegistered = false;
        const QStringList walked = readOnHost(false, &walkRegistered);
        const QStringList bulk = readOnHost(true, &bulkRegistered);
        EXPECT_EQ(bulk.join("\n").toStdString(), walked.join("\n").toStdString());
        // Both paths must register only when a telecom entity is present.
        EXPECT_EQ(walkRegistered, telecom);
        EXPECT_EQ(bulkRegistered, telecom);
        if (telecom) {
            // The layer is reported in its stored lower case.
            EXPECT_TRUE(walked.contains("xdata utt-kanal|201|OrbCADTeryt|146501_1")) << walked.join("\n").toStdString();
        }
    }
}

namespace {

// A program of one drawing whose entities are scripted, getters failing
// where asked; its selection set reads in chunks of two when bulk is on.
struct Scripted {
    // Built positionally: layer, handle, name, attributes, description, then the five failure
    // flags in the order of the line below.
    QString layer, handle, name;  // name empty: not a block reference
    QList<QPair<QString, QString>> attributes;
    QString description;
    // Each flag makes the matching getter refuse. In the chunked reader each instead sets a
    // failure bit, except failLayer, which ends the chunk.
    bool failLayer = false, failHandle = false, failName = false, failAttributes = false, failXData = false;
};

struct Script {
    QList<Scripted> entities;
    // Starts with one application. Add on RegisteredApplications appends here, and Rig::registered
    // reads it.
    QStringList apps{"ACAD"};
    // When false, ReadBlocks declines and the link has to walk the set entity by entity.
    bool bulk = true;
};

// Marked noreturn so it can stand where a value is needed, as in the comma expressions below.
[[noreturn]] void Refuse() {
    throw AutomationError("Refused");
}

class FakeObject : public AutoObject {
public:
    QString ClassName() const override { return "Fake"; }
    // Properties are read through Call with no arguments, so each fake answers gets and calls in
    // one place.
    QVariant Get(const QString& name) override { return Call(name, {}, nullptr); }
};

class FakeAttribute : public FakeObject {
public:
    FakeAttribute(QString tag, QString text) : tag_(std::move(tag)), text_(std::move(text)) {}
    QVariant Call(const QString& name, const QVariantList&, QVariantList*) override {
        if (Is(name, "tagstring")) return tag_;
        if (Is(name, "textstring")) return text_;
        automation::UnknownMember(ClassName(), name);
    }

private:
    QString tag_, text_;
};

class FakeEntity : public FakeObject {
public:
    explicit FakeEntity(const Scripted& e) : e_(e) {}
    QVariant Call(const QString& name, const QVariantList&, QVariantList* out) override {
        // The comma expression gives both branches type QVariant; Refuse throws before its empty
        // QVariant is used.
        if (Is(name, "layer")) return e_.failLayer ? (Refuse(), QVariant()) : QVariant(e_.layer);
        if (Is(name, "handle")) return e_.failHandle ? (Refuse(), QVariant()) : QVariant(e_.handle);
        // An entity with no name is not a block reference, so Name refuses for it just as it does
        // for failName.
        if (Is(name, "Name")) return e_.failName || e_.name.isEmpty() ? (Refuse(), QVariant()) : QVariant(e_.name);
        if (Is(name, "HasAttributes")) {
            // Asked only of block references; a plain entity refuses.
            if (e_.name.isEmpty()) Refuse();
            return !e_.attributes.isEmpty();
        }
        if (Is(name, "GetAttributes")) {
            if (e_.failAttributes) Refuse();
            QVariantList list;
            // Builds fresh attribute objects on each call, in script order, with duplicates kept.
            for (const auto& [tag, text] : e_.attributes) list << FromObject(ObjectPtr(new FakeAttribute(tag, text)));
            return list;
        }
        if (Is(name, "getxdata")) {
            if (e_.failXData) Refuse();
            // Fills out with codes 1001 and 1000 and, in parallel, the application name and the
            // description. With no description, out is left as given.
            if (out && !e_.description.isEmpty())
                *out = {QVariantList{1001, 1000}, QVariantList{kApp, e_.description}};
            return {};
        }
        automation::UnknownMember(ClassName(), name);
    }

private:
    Scripted e_;
};

class FakeSet : public FakeObject, public cadapi::BlockReader {
public:
    explicit FakeSet(Script& s) : s_(s) {}
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        // Each Item builds a new FakeEntity around a copy of the scripted entry, so the walk and
        // the chunks read the same data.
        if (Is(name, "count")) return int(s_.entities.size());
        if (Is(name, "Item")) return FromObject(ObjectPtr(new FakeEntity(s_.entities.at(args.value(0).toInt()))));
        // Setup calls the link makes on the set; they do nothing, and the set keeps holding every
        // scripted entity.
        if (Is(name, "Clear") || Is(name, "Delete") || Is(name, "Select")) return {};
        automation::UnknownMember(ClassName(), name);
    }
    bool ReadBlocks(const cadapi::BlockBatchRequest& request,
                    const std::function<bool(const BlockBatch&)>& sink) override {
        // Declining makes the caller fall back to the walk.
        if (!s_.bulk) return false;
        const qsizetype n = s_.entities.size();
        // Chunks of two: five entities give chunks starting at 0, 2 and 4, the last with count 1.
        for (qsizetype first = 0; first < n; first += 2) {
            BlockBatch b;
            b.first = first;
            b.count = std::min<qsizetype>(2, n - first);
            for (qsizetype i = first; i < first + b.count; ++i) {
                const Scripted& e = s_.entities[i];
                // An unreadable layer ends the chunk at i. Count then covers only the entities
                // before it, and layerFailedAt records where, which also stops the loop after the
                // sink.
                if (e.failLayer) {
                    b.count = i - first;
                    b.layerFailedAt = i;
                    break;
                }
                // Entities off the prefix stay inside count but get no entry. The layer is
                // upper-cased first, so utt-b is compared as UTT-B.
                if (!e.layer.toUpper().startsWith(request.layerPrefix)) continue;
                BlockBatch::Entry entry;
                entry.index = i;
                // Layers, names and tags are appended to the chunk's lists, and each entry points
                // into them by position.
                entry.layer = qint32(b.layers.size());
                b.layers << e.layer;
                entry.handle = e.failHandle ? QString() : e.handle;
                // An entity without a name is flagged NameFailed, just as the walk's Name getter
                // refuses it.
                entry.failures = (e.failHandle ? BlockBatch::HandleFailed : 0) |
                                 (e.failName || e.name.isEmpty() ? BlockBatch::NameFailed : 0) |
                                 (e.failAttributes ? BlockBatch::AttributesFailed : 0) |
                                 (e.failXData ? BlockBatch::XDataFailed : 0);
                if (!e.name.isEmpty() && !e.failName) {
                    entry.name = qint32(b.names.size());
                    b.names << e.name;
                }
                // False for plain entities and for blocks with no attributes, matching what
                // HasAttributes answers.
                entry.hasAttributes = !e.name.isEmpty() && !e.attributes.isEmpty();
                // attrBegin and attrEnd bound this entity's slice of attrTags. With failAttributes
                // the slice is empty and the failure bit says why.
                entry.attrBegin = qint32(b.attrTags.size());
                if (!e.failAttributes)
                    for (const auto& [tag, text] : e.attributes) {
                        // Each tag gets its own slot in tagNames, so tags equal without regard to
                        // case are not merged here.
                        b.attrTags.push_back(qint32(b.tagNames.size()));
                        b.tagNames << tag;
                        b.attrTexts << text;
                    }
                entry.attrEnd = qint32(b.attrTags.size());
                entry.description = e.failXData ? QString() : e.description;
                b.entries.push_back(entry);
            }
            // Stops when the sink declines or after a chunk that reported a layer failure.
            // Returning true in either case tells the caller the chunked path ran.
            if (!sink(b) || b.layerFailedAt >= 0) break;
        }
        return true;
    }

private:
    Script& s_;
};

class FakeApps : public FakeObject {
public:
    explicit FakeApps(Script& s) : s_(s) {}
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Count")) return int(s_.apps.size());
        // Each item is a new FakeApp over the name at that position.
        if (Is(name, "item")) return FromObject(ObjectPtr(new FakeApp(s_.apps.at(args.value(0).toInt()))));
        if (Is(name, "Add")) {
            // Appends to the shared script, so Rig::registered sees the registration at once.
            s_.apps << args.value(0).toString();
            return {};
        }
        automation::UnknownMember(ClassName(), name);
    }

private:
    struct FakeApp : FakeObject {
        explicit FakeApp(QString n) : name_(std::move(n)) {}
        QVariant Call(const QString& name, const QVariantList&, QVariantList*) override {
            if (Is(name, "Name")) return name_;
            automation::UnknownMember(ClassName(), name);
        }
        QString name_;
    };
    Script& s_;
};

class FakeDocument : public FakeObject {
public:
    explicit FakeDocument(Script& s) : s_(s) {}
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "name")) return QString("plan.dxf");
        if (Is(name, "Path")) return QString("/tmp");
        if (Is(name, "RegisteredApplications")) return FromObject(ObjectPtr(new FakeApps(s_)));
        // Returns the document itself, which then answers Count, Add and Item as the collection of
        // selection sets.
        if (Is(name, "SelectionSets")) return FromObject(sets_);
        // No selection sets exist, so one has to be added. Item refuses, so a lookup by index
        // fails.
        if (Is(name, "Count")) return 0;
        if (Is(name, "Add")) return FromObject(ObjectPtr(new FakeSet(s_)));
        if (Is(name, "Item")) Refuse();
        Q_UNUSED(args);
        automation::UnknownMember(ClassName(), name);
    }
    // Holds a shared pointer to this same document; FakeApplication sets it and clears it.
    ObjectPtr sets_;  // the document answers for its selection sets too
private:
    Script& s_;
};

class FakeApplication : public FakeObject {
public:
    explicit FakeApplication(Script& s) : doc_(new FakeDocument(s)) {
        // The document becomes its own collection of selection sets.
        static_cast<FakeDocument*>(doc_.data())->sets_ = doc_;
    }
    // Clearing breaks the document's reference to itself, which would otherwise keep it alive
    // after the application is gone.
    ~FakeApplication() override { static_cast<FakeDocument*>(doc_.data())->sets_.clear(); }
    QVariant Call(const QString& name, const QVariantList&, QVariantList*) override {
        if (Is(name, "ActiveDocument")) return FromObject(doc_);
        automation::UnknownMember(ClassName(), name);
    }

private:
    ObjectPtr doc_;
};

}  // namespace

// Getters that fail: the same warning boxes at the same points; a layer
// that cannot be read ends the loop with the failure report.
TEST(CadBulkRead, FailingGettersAndALayerFailureReportAlike) {
    using S = Scripted;
    // Case 0: entity 1 fails its handle, 2 is off the prefix, 3 fails its name, 4 is a plain
    // entity with a description, and 5 fails attributes and extended data. Case 1 fails the layer
    // of its third entity. Case 2 fails a layer right after an off-prefix entity.
    const QList<QList<Scripted>> cases = {
        {S{"UTT-A", "1", "BL", {{"NR", "1"}}, "opis", false, true},
         S{"0", "2", "BL", {{"NR", "2"}}},
         S{"UTT-B", "3", "BL", {{"NR", "3"}, {"nr", "4"}}, "", false, false, true},
         S{"UTT-C", "4", "", {}, "linia"},
         S{"UTT-D", "5", "BL", {{"NR", "5"}}, "opis", false, false, false, true, true}},
        {S{"UTT-A", "1", "BL", {{"NR", "1"}}, "opis"}, S{"utt-b", "2", "BL", {{"T", "x"}}},
         S{"UTT-C", "3", "BL", {{"NR", "3"}}, "", true}, S{"UTT-D", "4", "BL", {{"NR", "4"}}}},
        {S{"X", "1"}, S{"UTT-A", "2", "BL", {}, "", true}},
        {S{"X", "1"}, S{"Y", "2"}, S{"Z", "3"}},  // nothing telecom: the application is never registered
    };
    for (qsizetype c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        QList<QStringList> results;
        // The walk first, then the chunks, each with a fresh script and rig, so registration
        // starts from the one initial application.
        for (const bool bulk : {false, true}) {
            Script script;
            script.entities = cases[c];
            script.bulk = bulk;
            Rig rig(10025);
            // Each lookup gets a new application over the same script, so all state lives in
            // script.
            rig.cad.RunningObject = [&](const QString&) -> ObjectPtr { return ObjectPtr(new FakeApplication(script)); };
            rig.registered = [&] { return script.apps.join(","); };
            // Both passes ask for the chunked reader. With script.bulk false, ReadBlocks declines,
            // so the first pass is the walk.
            results << rig.read(true);
        }
        // Checks the chunked pass against the walk, boxes included.
        EXPECT_EQ(results[1].join("\n").toStdString(), results[0].join("\n").toStdString());
        // Each case must yield at least one line, so two empty logs cannot pass as equal.
        EXPECT_FALSE(results[0].isEmpty());
    }
}

// Which tags of a chunk a tag list takes for the same: equal without regard
// to case, as TOrbTagList compares; the first of them stands for all.
TEST(CadBulkRead, SameTagsAreFoundWithoutRegardToCase) {
    // Case folding also covers letters outside ASCII: ŁĄCZE and łącze share index 0, while LACZE
    // has different letters and stands for itself at 2.
    const struct {
        QStringList names;
        std::vector<int> same;
    } cases[] = {
        {{}, {}},
        {{"NR", "nr", "Nr", "TYP"}, {0, 0, 0, 3}},
        {{"TYP", "NR", "typ", "NR1"}, {0, 1, 0, 3}},
        {{QString::fromUtf8("ŁĄCZE"), QString::fromUtf8("łącze"), QString::fromUtf8("LACZE")}, {0, 0, 2}},
        {{"A", "B", "b", "a", "C"}, {0, 1, 1, 0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString());
        // For {TYP, NR, typ, NR1} the result is {0, 1, 0, 3}: typ maps to TYP at 0, and NR1
        // differs from NR, so it stands for itself.
        EXPECT_EQ(FirstOfSameName(c.names), c.same);
        // Checks the rule pairwise: any two names equal without regard to case must map to the
        // same index.
        for (qsizetype i = 0; i < c.names.size(); ++i)
            for (qsizetype j = 0; j < i; ++j)
                if (c.names[i].compare(c.names[j], Qt::CaseInsensitive) == 0) {
                    EXPECT_EQ(c.same[size_t(i)], c.same[size_t(j)]);
                }
    }
}

// 80,000 distinct tags in one chunk (a large drawing's catalogue) cost a
// number of comparisons in proportion to their count, not to its square.
TEST(CadBulkRead, ManyDistinctTagsAreSortedOutInLinearWork) {
    constexpr int n = 80000;
    QStringList names;
    // Upper-case tags first and their lower-case twins after, 160,000 in all.
    names.reserve(2 * n);
    for (int i = 0; i < n; ++i) names << QStringLiteral("ATR%1").arg(i);
    for (int i = 0; i < n; ++i) names << QStringLiteral("atr%1").arg(i);
    qint64 comparisons = 0;
    // The optional counter receives how many comparisons were made.
    const std::vector<int> same = FirstOfSameName(names, &comparisons);
    for (int i = 0; i < n; ++i) {
        // Each lower-case name at n + i maps back to its upper-case twin at i, the first of its
        // kind.
        ASSERT_EQ(same[size_t(i)], i);
        ASSERT_EQ(same[size_t(n + i)], i);
    }
    // The limit is 8 × 160,000 = 1,280,000 comparisons; comparing every pair would take on the
    // order of 10^10.
    EXPECT_LE(comparisons, qint64(8) * names.size());
}
