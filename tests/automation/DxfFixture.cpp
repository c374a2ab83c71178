/*
 * Builds ASCII DXF text one group at a time through Writer, which appends each group code and
 * value as a pair of lines and hands out table, block and attribute handles from its own counter.
 * FixtureDxf first scans the entities to collect the layers and INSERT blocks they use and whether
 * any lies in paper space. It then writes HEADER, TABLES (LAYER, APPID and, only with paper space,
 * BLOCK_RECORD), BLOCKS, ENTITIES and EOF in that order. Entities keep the handles the caller
 * gives, so they stay apart from the writer's own only while they are below 0x10000, as the
 * standard ones (1A0..1A3) are.
 */
#include "DxfFixture.h"

#include <QSet>

namespace vantora::test {

namespace {

class Writer {
public:
    void g(int code, const QString& value) {
        // The code is right-justified to three characters and followed by its value on the next
        // line, e.g. code 8 with "POLE" gives "  8\nPOLE\n".
        out_ += QByteArray::number(code).rightJustified(3, ' ') + '\n' + value.toUtf8() + '\n';
    }
    // Numbers are written fixed with six decimals, so 10 becomes "10.000000".
    void g(int code, double value) { g(code, QString::number(value, 'f', 6)); }
    // Upper-case hex of the counter, then the counter advances: the first call gives "10000", the
    // next "10001".
    QString nextHandle() { return QString::number(next_++, 16).toUpper(); }
    QByteArray take() { return out_; }

private:
    QByteArray out_;
    int next_ = 0x10000;
};

}  // namespace

QByteArray FixtureDxf(const QList<FixtureEntity>& entities, const QStringList& apps) {
    Writer w;
    // Layer "0" is always the first record, even when no entity uses it, and is seeded as seen so
    // it is never listed twice.
    QStringList layers{"0"}, blocks;
    QSet<QString> seenLayers{"0"}, seenBlocks;
    bool paper = false;
    for (const FixtureEntity& e : entities) {
        paper = paper || e.paperSpace;
        // Layers and blocks keep the order in which entities first name them; repeats are skipped.
        if (!seenLayers.contains(e.layer)) seenLayers.insert(e.layer), layers << e.layer;
        // Only INSERT entities contribute block names; a LINE's block field is ignored.
        if (e.type == "INSERT" && !seenBlocks.contains(e.block))
            seenBlocks.insert(e.block), blocks << e.block;
    }

    w.g(0, "SECTION");
    w.g(2, "HEADER");
    w.g(9, "$ACADVER");
    w.g(1, "AC1015");
    w.g(9, "$HANDSEED");
    w.g(5, "FFFFFF");
    w.g(0, "ENDSEC");

    w.g(0, "SECTION");
    w.g(2, "TABLES");
    w.g(0, "TABLE");
    w.g(2, "LAYER");
    w.g(5, w.nextHandle());
    w.g(100, "AcDbSymbolTable");
    // Group 70 carries the number of records that follow, so it must match the loop below.
    w.g(70, QString::number(layers.size()));
    for (const QString& l : layers) {
        w.g(0, "LAYER");
        w.g(5, w.nextHandle());
        w.g(100, "AcDbSymbolTableRecord");
        w.g(100, "AcDbLayerTableRecord");
        w.g(2, l);
        w.g(70, "0");
        w.g(62, "7");
        w.g(6, "CONTINUOUS");
    }
    w.g(0, "ENDTAB");
    w.g(0, "TABLE");
    w.g(2, "APPID");
    w.g(5, w.nextHandle());
    w.g(100, "AcDbSymbolTable");
    w.g(70, QString::number(apps.size()));
    for (const QString& a : apps) {
        w.g(0, "APPID");
        w.g(5, w.nextHandle());
        w.g(100, "AcDbSymbolTableRecord");
        w.g(100, "AcDbRegAppTableRecord");
        w.g(2, a);
        w.g(70, "0");
    }
    w.g(0, "ENDTAB");
    // The spaces' block records, which the entities name as their owners.
    QString modelRecord, paperRecord;
    // Without a paper-space entity this table is omitted and entities get no 330 owner group.
    if (paper) {
        w.g(0, "TABLE");
        w.g(2, "BLOCK_RECORD");
        w.g(5, w.nextHandle());
        w.g(100, "AcDbSymbolTable");
        w.g(70, "2");
        for (const char* name : {"*Model_Space", "*Paper_Space"}) {
            const QString handle = w.nextHandle();
            (QString(name) == "*Model_Space" ? modelRecord : paperRecord) = handle;
            w.g(0, "BLOCK_RECORD");
            w.g(5, handle);
            w.g(100, "AcDbSymbolTableRecord");
            w.g(100, "AcDbBlockTableRecord");
            w.g(2, name);
        }
        w.g(0, "ENDTAB");
    }
    w.g(0, "ENDSEC");

    w.g(0, "SECTION");
    w.g(2, "BLOCKS");
    // Each block's content is a single circle of radius 1 at the origin on layer 0.
    for (const QString& b : blocks) {
        w.g(0, "BLOCK");
        w.g(5, w.nextHandle());
        w.g(100, "AcDbEntity");
        w.g(8, "0");
        w.g(100, "AcDbBlockBegin");
        w.g(2, b);
        w.g(70, "0");
        w.g(10, 0.0);
        w.g(20, 0.0);
        w.g(30, 0.0);
        w.g(3, b);
        w.g(1, "");
        w.g(0, "CIRCLE");
        w.g(5, w.nextHandle());
        w.g(100, "AcDbEntity");
        w.g(8, "0");
        w.g(100, "AcDbCircle");
        w.g(10, 0.0);
        w.g(20, 0.0);
        w.g(30, 0.0);
        w.g(40, 1.0);
        w.g(0, "ENDBLK");
        w.g(5, w.nextHandle());
        w.g(100, "AcDbEntity");
        w.g(8, "0");
        w.g(100, "AcDbBlockEnd");
    }
    w.g(0, "ENDSEC");

    w.g(0, "SECTION");
    w.g(2, "ENTITIES");
    for (const FixtureEntity& e : entities) {
        w.g(0, e.type);
        w.g(5, e.handle);
        // Owner handles exist only when the BLOCK_RECORD table was written above.
        if (paper) w.g(330, e.paperSpace ? paperRecord : modelRecord);
        w.g(100, "AcDbEntity");
        if (e.paperSpace) w.g(67, "1");
        w.g(8, e.layer);
        if (e.type == "LINE") {
            w.g(100, "AcDbLine");
            w.g(10, e.x);
            w.g(20, e.y);
            w.g(30, 0.0);
            // A LINE runs one unit diagonally from its point, e.g. (1,1) to (2,2).
            w.g(11, e.x + 1);
            w.g(21, e.y + 1);
            w.g(31, 0.0);
        } else {
            w.g(100, "AcDbBlockReference");
            // Group 66 = 1 announces the ATTRIB entities and SEQEND written after this entity's
            // extended data.
            if (!e.attributes.isEmpty()) w.g(66, "1");
            w.g(2, e.block);
            w.g(10, e.x);
            w.g(20, e.y);
            w.g(30, 0.0);
        }
        if (!e.xdataApp.isEmpty()) {
            w.g(1001, e.xdataApp);
            // Each pair is written unchanged as group code and text.
            for (const auto& [code, value] : e.xdata) w.g(code, value);
        }
        // Each attribute sits at the insertion point with height 1; SEQEND closes the list.
        if (e.type == "INSERT" && !e.attributes.isEmpty()) {
            for (const auto& [tag, text] : e.attributes) {
                w.g(0, "ATTRIB");
                w.g(5, w.nextHandle());
                w.g(100, "AcDbEntity");
                w.g(8, e.layer);
                w.g(100, "AcDbText");
                w.g(10, e.x);
                w.g(20, e.y);
                w.g(30, 0.0);
                w.g(40, 1.0);
                w.g(1, text);
                w.g(100, "AcDbAttribute");
                w.g(2, tag);
                w.g(70, "0");
            }
            w.g(0, "SEQEND");
            w.g(5, w.nextHandle());
            w.g(100, "AcDbEntity");
            w.g(8, e.layer);
        }
    }
    w.g(0, "ENDSEC");
    w.g(0, "EOF");
    return w.take();
}

}  // namespace vantora::test

#include <QDir>
#include <QFile>

namespace vantora::test {

QList<FixtureEntity> StandardEntities() {
    // Fields are given positionally in the struct's declaration order: handle, type, layer, block,
    // x, y, attributes, xdataApp, xdata.
    FixtureEntity pole1{"1A0",
                        "INSERT",
                        "POLE",
                        "SLUP",
                        10,
                        20,
                        {{"NR", "1"}, {"TYP", "A"}},
                        "VANTORA",
                        {{1000, "id-1"}, {1070, "5"}}};
    FixtureEntity pole2{"1A1", "INSERT", "POLE", "SLUP", 30, 40, {{"NR", "2"}, {"TYP", "B"}},
                        {},    {}};
    FixtureEntity well{"1A2", "INSERT", "WELLS", "STUD", 5, 5, {}, {}, {}};
    FixtureEntity line{"1A3", "LINE", "0", {}, 1, 1, {}, {}, {}};
    return {pole1, pole2, well, line};
}

QStringList StandardApps() {
    return {"ACAD", "VANTORA"};
}

QString WriteStandardDrawing(const QString& folder, const QString& name) {
    // Creates the folder and any missing parents; an existing folder is fine.
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile f(path);
    // An empty path tells the caller the file could not be opened.
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(FixtureDxf(StandardEntities(), StandardApps()));
    return path;
}

}  // namespace vantora::test
