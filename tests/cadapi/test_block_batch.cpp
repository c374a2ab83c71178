// Reading a whole selection set in chunks (ReadBlocks) from a real
// `cadhost --headless`: what the chunks hold against what the per-item
// getters give, stopping early, objects that cannot be read this way, a host
// lost midway, and the client's checks of every chunk it is sent.

#include "automation/AutoTestSupport.h"
#include "automation/DxfFixture.h"
#include "automation/HostProcess.h"

#include "cadapi/BlockBatch.h"
#include "cadapi/BlockWire.h"
#include "cadapi/SetBlockReader.h"
#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborValue>
#include <QFile>

using namespace vantora;
using namespace vantora::automation;
using namespace vantora::cadapi;
using vantora::test::ErrorOf;
using vantora::test::Obj;

namespace {

const QString kBricsCad = "BricscadApp.AcadApplication.25.0";
const QVariantList kZero4{0.0, 0.0, 0.0, 0.0};

// One listed entity, flattened out of its chunk or read by getters.
struct Row {
    // Position of the entity in the whole selection set, not among the listed rows, so rows
    // skipped by the layer filter leave gaps in the indices.
    qsizetype index = 0;
    QString layer, handle, name, description;
    quint8 failures = 0;
    bool hasAttributes = false;
    QList<QPair<QString, QString>> attributes;  // tag, text in block order
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    QStringList attributes;
    for (const auto& [tag, text] : r.attributes) attributes << tag + "=" + text;
    *os << QStringLiteral("#%1 %2 %3 %4 [%5] f%6 a%7 {%8}")
               .arg(r.index)
               .arg(r.layer, r.handle, r.name, r.description)
               .arg(r.failures)
               .arg(r.hasAttributes)
               .arg(attributes.join(','))
               .toStdString();
}

struct Read {
    QList<Row> rows;
    QList<QPair<qsizetype, qsizetype>> chunks;  // first, count
};

// With the default stopAfter of -1 every chunk is read; a positive value makes the sink return
// false once that many chunks have arrived, for example 2 stops the reading after the second
// chunk.
Read ReadAll(BlockReader& reader, const BlockBatchRequest& request, int stopAfter = -1) {
    Read read;
    const bool ok = reader.ReadBlocks(request, [&](const BlockBatch& c) {
        read.chunks.append({c.first, c.count});
        for (const BlockBatch::Entry& e : c.entries) {
            // A negative name index means the entity has no block name, so the row keeps an empty
            // string; layers and names are dictionary lookups in the chunk.
            Row r{e.index, c.layers.value(e.layer), e.handle, e.name < 0 ? QString() : c.names.value(e.name),
                  e.description, e.failures, e.hasAttributes, {}};
            // Attributes of all entries lie in flat tag and text columns; each entry owns the
            // half-open range attrBegin to attrEnd, and each tag is an index into tagNames.
            for (qint32 a = e.attrBegin; a < e.attrEnd; ++a)
                r.attributes.append({c.tagNames.value(c.attrTags[size_t(a)]), c.attrTexts.value(a)});
            read.rows << r;
        }
        return stopAfter < 0 || read.chunks.size() < stopAfter;
    });
    // Every request made here is on a real selection set, so ReadBlocks must report that it could
    // read it.
    EXPECT_TRUE(ok);
    return read;
}

// What a client walking the set with the per-item getters sees.
QList<Row> ReadByGetters(const ObjectPtr& set, const QString& prefix, const QString& application) {
    QList<Row> rows;
    // Rows keep the set index i even when skipped, which is what makes them comparable with the
    // chunk indices.
    const int count = set->Get("count").toInt();
    for (int i = 0; i < count; ++i) {
        const ObjectPtr e = Obj(set, "Item", {i});
        Row r;
        r.index = i;
        r.layer = e->Get("layer").toString();
        // The prefix test ignores case, so "utt-kmx" is listed just like "UTT-KMX".
        if (!r.layer.startsWith(prefix, Qt::CaseInsensitive)) continue;
        r.handle = e->Get("handle").toString();
        QVariantList out;
        e->Call("getxdata", {application, QVariant(), QVariant()}, &out);
        // The first output list holds the group codes and the second the matching values; only the
        // first 1000 group becomes the description, even when it is empty.
        const QVariantList codes = out.value(0).toList();
        for (int k = 0; k < codes.size(); ++k) {
            if (codes[k].toInt() != 1000) continue;
            r.description = out.value(1).toList().value(k).toString();
            break;
        }
        // A failing HasAttributes leaves the flag false and adds no failure bit.
        try {
            r.hasAttributes = e->Get("HasAttributes").toBool();
        } catch (const AutomationError&) {
        }
        // Only a block reference has a name.
        try {
            r.name = e->Get("Name").toString();
        } catch (const AutomationError&) {
            // The chunk reader must report the same bit for entities without a name, such as a
            // LINE, or the rows would not compare equal.
            r.failures |= BlockBatch::NameFailed;
        }
        if (r.hasAttributes)
            for (const QVariant& a : e->Call("GetAttributes", {}).toList())
                r.attributes.append({RequireObject(a)->Get("tagstring").toString(),
                                     RequireObject(a)->Get("textstring").toString()});
        rows << r;
    }
    return rows;
}

test::FixtureEntity Block(const QString& handle, const QString& layer, const QString& block,
                          QList<QPair<QString, QString>> attributes, const QString& app = {},
                          const QString& description = {}) {
    test::FixtureEntity e{handle, "INSERT", layer, block, 1, 2, std::move(attributes), app, {}};
    // Xdata is written only with an application, and the description is the first of two 1000
    // groups, so Block(..., "OrbCADTeryt", "") yields an empty description even though "second"
    // follows.
    if (!app.isEmpty()) e.xdata = {{1070, "7"}, {1000, description}, {1000, "second"}};
    return e;
}

// Telecom blocks of every kind the import meets, and entities it skips.
QList<test::FixtureEntity> MixedEntities() {
    // A LINE on a telecom layer with a description: it is listed without a block name and without
    // attributes.
    test::FixtureEntity line{"2B0", "LINE", "UTT-KABEL", {}, 0, 0, {}, "OrbCADTeryt", {{1000, "1465011"}}};
    test::FixtureEntity otherLine{"2B1", "LINE", "0", {}, 0, 0, {}, {}, {}};
    // Of these ten, seven match "UTT-" without regard to case (2A0, 2A1, 2A3, 2A4, the UTT-KABEL
    // line, 2A5, 2A7); "UTT", "0" and "POLE" are left out, so listed rows sit at set indices 0, 1,
    // 3, 5, 6, 7 and 9.
    return {
        Block("2A0", "UTT-KMX", "UTT_KMX_KBOP", {{"NR", "K1"}, {"TYP", "SK-1"}}, "OrbCADTeryt", "1465011"),
        Block("2A1", "utt-kmx", "UTT_KMX_KBOP", {{"NR", "K2"}, {"NR", "K2b"}, {"uwagi", "zażółć"}}),
        Block("2A2", "UTT", "UTT_KMX_KBOP", {{"NR", "not telecom"}}),
        Block("2A3", "UTT-OPIS", "OPIS", {}, "OrbCADTeryt", "0201011"),
        otherLine,
        Block("2A4", "UTT-KMX", "UTT_KMX_KBOP", {{"NR", ""}, {"TYP", ""}}),
        line,
        Block("2A5", "UTT-KMX", "UTT_KMX_KBOP", {{"NR", "K5"}}, "VANTORA", "other application"),
        Block("2A6", "POLE", "SLUP", {{"NR", "1"}}, "OrbCADTeryt", "9"),
        Block("2A7", "UTT-KMX", "UTT_KMX_KBOP", {{"NR", "K7"}}, "OrbCADTeryt", ""),
    };
}

// Members are destroyed in reverse order: doc and app go first, then the host, then the sandbox
// home that holds the drawing.
class BlockBatchRemote : public ::testing::Test {
protected:
    // A host with the drawing open and the set "ORB" holding all of it.
    ObjectPtr StartWith(const QList<test::FixtureEntity>& entities) {
        const QString path = home.file("drawing.dxf");
        QFile f(path);
        // An empty pointer makes the caller's ASSERT_TRUE(set) end the test.
        if (!f.open(QIODevice::WriteOnly)) return {};
        // The three names are registered as applications in the fixture, so xdata under them is
        // kept in the drawing.
        f.write(test::FixtureDxf(entities, {"ACAD", "OrbCADTeryt", "VANTORA"}));
        f.close();
        QString error;
        if (!host.Start(kBricsCad, {path}, &error)) {
            ADD_FAILURE() << "cadhost did not start: " << error.toStdString();
            return {};
        }
        app = host.Attach();
        doc = Obj(app, "ActiveDocument");
        // The set is named "ORB"; the Select call then fills it with the drawing's entities.
        const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QString("ORB")});
        set->Call("Select", {5, kZero4, kZero4});
        return set;
    }

    test::SandboxHome home;
    test::HostProcess host;
    ObjectPtr app, doc;
};

TEST_F(BlockBatchRemote, ChunksHoldWhatTheGettersGive) {
    const ObjectPtr set = StartWith(MixedEntities());
    ASSERT_TRUE(set);
    SetBlockReader setReader(set);
    // Reading goes through the BlockReader base so the interface clients use is what gets tested.
    BlockReader* reader = &setReader;
    const QList<Row> expected = ReadByGetters(set, "UTT-", "OrbCADTeryt");
    ASSERT_EQ(expected.size(), 7);
    // A size of 1 gives ten chunks, 3 gives chunks starting at 0, 3, 6 and 9 with counts 3, 3, 3
    // and 1, and 4096 gives a single chunk; the rows must be the same each time.
    for (const int chunkSize : {1, 3, 4096}) {
        SCOPED_TRACE(chunkSize);
        // The lower-case prefix checks that the reader also matches layers without regard to case,
        // since the expected rows were gathered with "UTT-".
        const Read read = ReadAll(*reader, {"utt-", "OrbCADTeryt", chunkSize});
        EXPECT_EQ(read.rows, expected);
        // Every entity of the set is in one chunk, listed or only counted.
        qsizetype next = 0;
        for (const auto& [first, count] : read.chunks) {
            EXPECT_EQ(first, next);
            EXPECT_LE(count, chunkSize);
            next = first + count;
        }
        // Chunks cover the set end to end, so the last first plus count equals all ten entities,
        // unlisted ones included.
        EXPECT_EQ(next, 10);
    }
    // A few facts the comparison rests on.
    const Read read = ReadAll(*reader, {"UTT-", "OrbCADTeryt", 4});
    ASSERT_EQ(read.rows.size(), 7);
    // Duplicate tags both, in block order; text beyond ASCII as the getters read it.
    ASSERT_EQ(read.rows[1].attributes.size(), 3);
    EXPECT_EQ(read.rows[1].attributes[0], (QPair<QString, QString>{"NR", "K2"}));
    EXPECT_EQ(read.rows[1].attributes[1], (QPair<QString, QString>{"NR", "K2b"}));
    EXPECT_GT(read.rows[1].attributes[2].second.size(), 6);
    EXPECT_EQ(read.rows[0].description, "1465011");
    EXPECT_EQ(read.rows[2].handle, "2A3");
    EXPECT_FALSE(read.rows[2].hasAttributes);  // a block without attributes is listed
    EXPECT_EQ(read.rows[2].description, "0201011");
    EXPECT_EQ(read.rows[4].name, QString());  // the line on a telecom layer
    EXPECT_EQ(read.rows[4].description, "1465011");
    EXPECT_EQ(read.rows[5].description, QString());  // another application's data only
    EXPECT_EQ(read.rows[6].description, QString());  // the first 1000 group is empty

    // No application asked for: no descriptions.
    for (const Row& r : ReadAll(*reader, {"UTT-", QString(), 4096}).rows) EXPECT_TRUE(r.description.isEmpty());
    // The per-object calls work on as before.
    EXPECT_EQ(Obj(set, "Item", {0})->Get("handle").toString(), "2A0");
}

TEST_F(BlockBatchRemote, ManyChunksAndAnEarlyStop) {
    QList<test::FixtureEntity> entities;
    // Every fifth entity is on UTT-OPIS, every second uses UTT_KMX_KBOP, and every third has no
    // application, so xdata is missing there.
    for (int i = 0; i < 3000; ++i)
        entities << Block(QString::number(0x1000 + i, 16).toUpper(), i % 5 ? "UTT-KMX" : "UTT-OPIS",
                          i % 2 ? "UTT_KMX_KBOP" : "OPIS", {{"NR", QString::number(i)}, {"TYP", "A"}},
                          i % 3 ? "OrbCADTeryt" : "", QString::number(i));
    const ObjectPtr set = StartWith(entities);
    ASSERT_TRUE(set);
    SetBlockReader setReader(set);
    BlockReader* reader = &setReader;

    const Read all = ReadAll(*reader, {"UTT-", "OrbCADTeryt", 128});
    // 3000 entities in chunks of 128 make 23 full chunks and one of 56, so 24 chunks.
    EXPECT_EQ(all.chunks.size(), 24);
    EXPECT_EQ(all.rows, ReadByGetters(set, "UTT-", "OrbCADTeryt"));

    // The sink says stop: no more chunks, and the connection goes on.
    const Read some = ReadAll(*reader, {"UTT-", "OrbCADTeryt", 16}, 2);
    EXPECT_EQ(some.chunks.size(), 2);
    EXPECT_EQ(set->Get("count").toInt(), 3000);
    // UTT-KMX is the layer of every i not divisible by 5, which is 2400 of 3000.
    EXPECT_EQ(ReadAll(*reader, {"UTT-KMX", {}, 1000}).rows.size(), 2400);

    // A sink that throws stops the reading the same way, and its error is raised.
    EXPECT_EQ(ErrorOf([&] {
                  reader->ReadBlocks({"UTT-", {}, 10}, [](const BlockBatch&) -> bool {
                      throw AutomationError("stored nothing");
                  });
              }),
              "stored nothing");
    // The last handle is 0x1000 + 2999 = 0x1BB7; the per-item calls still work after the thrown
    // sink.
    EXPECT_EQ(Obj(set, "Item", {2999})->Get("handle").toString(), "1BB7");
}

TEST_F(BlockBatchRemote, ObjectsThatAreNoSetAnswerFalse) {
    const ObjectPtr set = StartWith(MixedEntities());
    ASSERT_TRUE(set);
    int calls = 0;
    // The sink always returns true, so calls counts only how often a chunk arrived.
    const auto sink = [&](const BlockBatch&) { return ++calls > 0; };
    // A document or an application is not a selection set: ReadBlocks returns false before any
    // chunk reaches the sink.
    EXPECT_FALSE(SetBlockReader(doc).ReadBlocks({"UTT-", {}, 100}, sink));
    EXPECT_FALSE(SetBlockReader(app).ReadBlocks({"UTT-", {}, 100}, sink));
    EXPECT_EQ(calls, 0);
    // An empty set has no chunks.
    const ObjectPtr empty = Obj(Obj(doc, "SelectionSets"), "Add", {QString("EMPTY")});
    // An empty set is readable and gives true, but sends no chunk at all.
    EXPECT_TRUE(SetBlockReader(empty).ReadBlocks({"UTT-", {}, 100}, sink));
    EXPECT_EQ(calls, 0);
    // A deleted set is an error, not a set that cannot be read this way.
    empty->Call("Delete", {});
    // Once deleted, the same set raises an error mentioning "erased" instead of returning false.
    EXPECT_TRUE(ErrorOf([&] { SetBlockReader(empty).ReadBlocks({"UTT-", {}, 100}, sink); })
                    .contains("erased"));
}

TEST_F(BlockBatchRemote, AHostLostMidwayIsAnError) {
    // Far more than the host may send ahead of the reader.
    QList<test::FixtureEntity> entities;
    // 4000 attributes of 4000 characters each come to about sixteen million characters of text.
    const QString text(4000, 'x');
    for (int i = 0; i < 4000; ++i)
        entities << Block(QString::number(0x1000 + i, 16).toUpper(), "UTT-KMX", "UTT_KMX_KBOP", {{"NR", text}});
    const ObjectPtr set = StartWith(entities);
    ASSERT_TRUE(set);
    int chunks = 0;
    const QString error = ErrorOf([&] {
        SetBlockReader(set).ReadBlocks({"UTT-", {}, 64}, [&](const BlockBatch&) {
            // The host is killed as soon as the first chunk arrives, so later chunks can only come
            // from what was already sent.
            if (++chunks == 1) host.Kill();
            return true;
        });
    });
    EXPECT_TRUE(error.contains("no longer running")) << error.toStdString();
    // A full read would take 63 chunks of 64; fewer than 62 shows the reading stopped with the
    // error instead of finishing.
    EXPECT_LT(chunks, 4000 / 64);
}

// ---------------------------------------------------------------------------
// The client's reading of a chunk

// A chunk written column by column, valid until a case spoils it.
struct RawChunk {
    // The defaults form a valid chunk of four entities starting at 0, of which two are listed,
    // matching ReadChunk's defaults of first 0 and at most four.
    quint64 first = 0, count = 4;
    bool layerFailed = false;
    QStringList layers{"UTT-A"}, names{"B"}, tags{"NR", "TYP"};
    quint64 entries = 2;
    // Each gap counts the unlisted entities before a listed one: gaps 1 and 1 give indices 0+1 = 1
    // and then 2+1 = 3. Name indices are one higher than the dictionary position, 0 meaning no
    // name. An even handle is the number shifted left by one (0x2a0 << 1 reads back as "2A0"); 1
    // takes the next handle text, which is why entry 1 reads "0x".
    QList<quint64> gaps{1, 1}, layerIndex{0, 0}, nameIndex{1, 0}, handles{0x2a0 << 1, 1};
    // One flag byte per entry; the first one carries the attribute flag, which its two attributes
    // need.
    QByteArray flags = QByteArray::fromHex("1000");
    QStringList handleTexts{"0x"}, descriptions{"d", ""};
    // Entry 0 has two attributes with tags NR and TYP whose texts have lengths 2 and 1, cutting
    // "K1A" into "K1" and "A"; entry 1 has none.
    QList<quint64> counts{2, 0}, tagIndex{0, 1}, lengths{2, 1};
    QByteArray texts = "K1A";
    // With one column fewer, the array header announces fewer items and the texts column is not
    // written.
    int columns = kBlockChunkItems;

    // Each number is written seven bits at a time, lowest first, with the high bit set while more
    // bytes follow: 300 becomes 0xAC 0x02.
    static QByteArray Numbers(const QList<quint64>& numbers) {
        QByteArray out;
        for (quint64 n : numbers) {
            do {
                out.append(char((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
                n >>= 7;
            } while (n);
        }
        return out;
    }
    QByteArray bytes() const {
        QByteArray out;
        wire::CborOut w(out);
        // A list of strings goes out as an array header with its length followed by each text.
        const auto texts_ = [&](const QStringList& list) {
            w.array(quint64(list.size()));
            for (const QString& s : list) w.text(s);
        };
        // The whole chunk is one CBOR array whose items are the columns, in the order the reader
        // expects.
        w.array(quint64(columns));
        w.integer(qint64(first));
        w.integer(qint64(count));
        w.boolean(layerFailed);
        texts_(layers);
        texts_(names);
        texts_(tags);
        w.integer(qint64(entries));
        w.bytes(Numbers(gaps));
        w.bytes(Numbers(layerIndex));
        w.bytes(Numbers(nameIndex));
        w.bytes(flags);
        w.bytes(Numbers(handles));
        texts_(handleTexts);
        texts_(descriptions);
        w.bytes(Numbers(counts));
        w.bytes(Numbers(tagIndex));
        w.bytes(Numbers(lengths));
        if (columns == kBlockChunkItems) w.bytes(texts);
        return out;
    }
};

// The first and maxCount given here are what the reader checks the chunk against, so a chunk
// starting elsewhere or holding more than four entities is rejected.
BlockBatch ReadChunk(const QByteArray& bytes, qsizetype first = 0, qsizetype maxCount = 4) {
    wire::CborIn in(bytes.constData(), bytes.size());
    return ReadBlockChunk(in, first, maxCount);
}

TEST(BlockChunkWire, WrittenAndReadBack) {
    const BlockBatch c = ReadChunk(RawChunk().bytes());
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[0].index, 1);
    EXPECT_EQ(c.entries[1].index, 3);
    EXPECT_EQ(c.entries[0].handle, "2A0");
    EXPECT_EQ(c.entries[1].handle, "0x");
    EXPECT_EQ(c.entries[0].name, 0);
    EXPECT_EQ(c.entries[1].name, -1);
    EXPECT_TRUE(c.entries[0].hasAttributes);
    EXPECT_EQ(c.attrTexts, (QStringList{"K1", "A"}));

    // What the host writes reads back the same, failures and text handles included.
    BlockBatch b;
    b.first = 8;
    b.count = 3;
    b.layers = {"UTT-X"};
    b.names = {"Ż"};
    b.tagNames = {"NR"};
    b.entries.resize(2);
    // Entry 0 owns attributes 0 to 2 and entry 1 the empty range from 2 to 2; a handle given as
    // text and failure bits must survive the round trip.
    b.entries[0] = {9, 0, 0, BlockBatch::XDataFailed, true, 0, 2, "FFFFFFFFFFFFFFF", "opis"};
    b.entries[1] = {10, 0, -1, BlockBatch::HandleFailed | BlockBatch::NameFailed, false, 2, 2, "", ""};
    b.attrTags = {0, 0};
    b.attrTexts = {"ąę", ""};
    b.layerFailedAt = 11;
    QByteArray bytes;
    wire::CborOut w(bytes);
    WriteBlockChunk(w, b);
    // The written chunk starts at 8, so it is read back with first 8; its count of 3 is within the
    // default limit of 4.
    const BlockBatch r = ReadChunk(bytes, 8);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.layerFailedAt, 11);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].handle, "FFFFFFFFFFFFFFF");
    EXPECT_EQ(r.entries[0].description, "opis");
    EXPECT_EQ(r.entries[0].failures, BlockBatch::XDataFailed);
    EXPECT_EQ(r.entries[1].failures, BlockBatch::HandleFailed | BlockBatch::NameFailed);
    EXPECT_EQ(r.entries[1].handle, "");
    EXPECT_EQ(r.names, QStringList{"Ż"});
    EXPECT_EQ(r.attrTexts, (QStringList{"ąę", ""}));
    EXPECT_EQ(r.entries[1].attrBegin, 2);
}

TEST(BlockChunkWire, EveryOffsetAndIndexIsChecked) {
    struct Case {
        const char* what;
        std::function<void(RawChunk&)> spoil;
    };
    const Case cases[] = {
        {"first out of order", [](RawChunk& c) { c.first = 1; }},
        {"more entities than asked for", [](RawChunk& c) { c.count = 5; }},
        {"2^40 entities", [](RawChunk& c) { c.count = quint64(1) << 40; }},
        {"more entries than entities", [](RawChunk& c) { c.entries = 5; }},
        {"2^60 entries", [](RawChunk& c) { c.entries = quint64(1) << 60; }},
        {"an entry past the chunk", [](RawChunk& c) { c.gaps = {1, 2}; }},
        {"a layer past its dictionary", [](RawChunk& c) { c.layerIndex = {0, 1}; }},
        {"a name past its dictionary", [](RawChunk& c) { c.nameIndex = {2, 0}; }},
        {"a tag past its dictionary", [](RawChunk& c) { c.tagIndex = {0, 2}; }},
        {"a text past the end", [](RawChunk& c) { c.lengths = {2, 2}; }},
        {"a huge text length", [](RawChunk& c) { c.lengths = {2, quint64(1) << 62}; }},
        {"texts nobody uses", [](RawChunk& c) { c.texts = "K1AB"; }},
        {"more attributes than tags", [](RawChunk& c) { c.counts = {3, 0}; }},
        {"2^50 attributes", [](RawChunk& c) { c.counts = {quint64(1) << 50, 0}; }},
        {"attributes without the flag", [](RawChunk& c) { c.flags = QByteArray::fromHex("0000"); }},
        {"flags not one per entry", [](RawChunk& c) { c.flags = QByteArray::fromHex("10"); }},
        {"unknown flags", [](RawChunk& c) { c.flags = QByteArray::fromHex("1080"); }},
        {"a column too short", [](RawChunk& c) { c.layerIndex = {0}; }},
        {"a column too long", [](RawChunk& c) { c.nameIndex = {1, 0, 0}; }},
        {"a handle of number 0", [](RawChunk& c) { c.handles = {0, 1}; }},
        {"a handle marker that is odd", [](RawChunk& c) { c.handles = {0x2a0 << 1, 3}; }},
        {"more handle texts used than sent", [](RawChunk& c) { c.handles = {1, 1}; }},
        {"handle texts nobody uses", [](RawChunk& c) { c.handleTexts = {"0x", "y"}; }},
        {"descriptions not one per entry", [](RawChunk& c) { c.descriptions = {"d"}; }},
        {"a column missing", [](RawChunk& c) { c.columns = kBlockChunkItems - 1; }},
    };
    EXPECT_NO_THROW(ReadChunk(RawChunk().bytes()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawChunk raw;
        c.spoil(raw);
        // Each case spoils one column of an otherwise valid chunk, and every one must be rejected
        // as malformed, not read.
        EXPECT_THROW(ReadChunk(raw.bytes()), wire::MalformedMessage);
    }
    // A number of eleven bytes does not fit in 64 bits.
    RawChunk raw;
    QByteArray bytes = raw.bytes();
    const QByteArray gaps = RawChunk::Numbers(raw.gaps);
    // The gaps column is located as a CBOR byte string header (0x40 with its length) followed by
    // its bytes.
    const qsizetype at = bytes.indexOf(char(0x40 | gaps.size()) + gaps);
    ASSERT_GT(at, 0);
    // Ten bytes of 0xff carry 70 bits and the final 0x01 adds one more, 71 bits in all, too many
    // for 64.
    bytes.replace(at, 1 + gaps.size(), char(0x40 | 11) + QByteArray(10, char(0xff)) + char(0x01));
    EXPECT_THROW(ReadChunk(bytes), wire::MalformedMessage);
}

TEST(BlockChunkWire, RequestArgumentsAndFramesAroundAChunk) {
    // The arguments a client sends give the host the same request.
    const BlockBatchRequest asked{"UTT-", "OrbCADTeryt", 512, true};
    const BlockBatchRequest taken = BlockRequestOf(BlockRequestArgs(asked));
    EXPECT_EQ(taken.layerPrefix, asked.layerPrefix);
    EXPECT_EQ(taken.application, asked.application);
    EXPECT_EQ(taken.chunkSize, asked.chunkSize);
    EXPECT_TRUE(taken.registerApplication);
    // Three arguments without the fourth give a request that registers nothing.
    EXPECT_FALSE(BlockRequestOf({"UTT-", "", 10}).registerApplication);  // an older client
    // A chunk size of zero, a negative one, a non-number or none at all must each be refused with
    // an error naming ChunkSize.
    const QVariantList badSizes[] = {{"UTT-", "", 0}, {"UTT-", "", -3}, {"UTT-", "", "many"}, {"UTT-", ""}};
    for (const QVariantList& args : badSizes)
        EXPECT_TRUE(ErrorOf([&] { BlockRequestOf(args); }).contains("ChunkSize")) << args.size();

    // A streamed chunk holds the chunk and nothing else.
    const QByteArray bytes = RawChunk().bytes();
    EXPECT_EQ(ReadBlockChunk(QByteArrayView(bytes), 0, 4).entries.size(), 2u);
    // One trailing byte after the chunk makes the whole view malformed.
    EXPECT_THROW(ReadBlockChunk(QByteArrayView(bytes + '\0'), 0, 4), wire::MalformedMessage);
    // A frame is a chunk only as ["c", chunk].
    QByteArray frame;
    wire::CborOut w(frame);
    // StartChunk writes the ["c", ...] framing, so frame plus the raw chunk bytes make a full
    // chunk frame.
    wire::StartChunk(w);
    BlockBatch c;
    EXPECT_TRUE(ReadBlockFrame(frame + bytes, 0, 4, &c));
    EXPECT_EQ(c.count, 4);
    // A frame tagged "r" is not a chunk: ReadBlockFrame returns false without throwing.
    EXPECT_FALSE(ReadBlockFrame(QCborValue(QCborArray{"r", 4}).toCbor(), 0, 4, &c));
    // A frame tagged "c" whose payload is not a valid chunk throws instead of returning false.
    EXPECT_THROW(ReadBlockFrame(QCborValue(QCborArray{"c", 1, 2}).toCbor(), 0, 4, &c), wire::MalformedMessage);
}

}  // namespace
