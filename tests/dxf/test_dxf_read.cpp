/*
 * Checks what the reader gets out of files. Unchanged drawings must save byte for byte, and
 * damaged ones must fail with a positioned message. Release, form, attributes, code-page text, \U+
 * escapes, layers, extended data, handles and paper space must read correctly. TagReader is
 * checked as the raw view of groups for entities, block contents and attributes, and binary and
 * ASCII twins must agree group by group.
 */
#include "DxfTestUtil.h"

#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace vantora::dxf;
using namespace vantora::dxf::test;
using vantora::test::readFile;

namespace {

// Returns the text of the first group with the given code, or an empty string when none has it.
QString firstText(TagReader t, int code)
{
    while (t.Next())
        if (t.Code() == code)
            return t.Text();
    return {};
}

}  // namespace

TEST(DxfRead, UnchangedDrawingsSaveByteIdentical)
{
    const QStringList files = dxfFilesUnder(dataDir());
    // At least ten samples, so a missing or wrong data folder fails rather than passing on no
    // files.
    ASSERT_GE(files.size(), 10);
    QTemporaryDir tmp;
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const QByteArray original = readFile(f);
        auto d = Drawing::Open(f);
        // Opening alone does not mark the drawing modified, and SaveAs of it must reproduce the
        // file exactly.
        EXPECT_FALSE(d->Modified());
        const QString copy = tmp.filePath(QFileInfo(f).fileName());
        d->SaveAs(copy);
        EXPECT_EQ(readFile(copy), original);
    }
}

// Every real file either opens or fails with a message naming file and place.
TEST(DxfRead, RealFilesOpenOrFailWithPosition)
{
    QStringList files = dxfFilesUnder(dataDir());
    // The extra corpus is used only when its folder exists.
    if (QDir(corpusDir()).exists())
        files += dxfFilesUnder(corpusDir());
    int opened = 0;
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        try {
            auto d = Drawing::Open(f);
            for (int i = 0; i < d->EntityCount(); ++i) {
                const EntityInfo e = d->Entity(i);
                EXPECT_FALSE(e.type.isEmpty());
                // Every entity reports a type and a handle, even in files that store no handles.
                EXPECT_FALSE(e.handle.isEmpty());
            }
            // Files that open must also give back their exact bytes.
            EXPECT_EQ(d->ToBytes(), readFile(f));
            ++opened;
        } catch (const DxfError& e) {
            const QString msg = QString::fromStdString(e.what());
            EXPECT_TRUE(msg.startsWith(QFileInfo(f).absoluteFilePath() + ": ")) << e.what();
            // The place appears as ": line N: " for text or ": byte offset N: " for binary files.
            EXPECT_TRUE(msg.contains(QRegularExpression(": (line|byte offset) \\d+: "))) << e.what();
        }
    }
    // At least 15 files must open, so a reader that rejects everything cannot pass on well-formed
    // messages alone.
    EXPECT_GE(opened, 15);
}

TEST(DxfRead, VersionsAndForms)
{
    struct Case {
        const char* file;
        const char* version;
        bool binary;
        int entities;
    } cases[] = {
        {"bin_dxf_r12.dxf", "AC1009", true, 3},
        {"bin_dxf_r14.dxf", "AC1014", true, 3},
        {"bin_dxf_r2000.dxf", "AC1015", true, 1},
        {"small_r13.dxf", "AC1012", false, 16},
        {"no_layouts.dxf", "AC1021", false, 2},
        {"hatch_pattern_generated_by_gdal.dxf", "AC1018", false, 7},
        {"multi_insert_with_attribs.dxf", "AC1027", false, 1},
        {"text.dxf", "AC1032", false, -1},
        {"attrib.dxf", "", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto d = Drawing::Open(dataFile(c.file));
        // attrib.dxf is expected to report an empty version string.
        EXPECT_EQ(d->Version(), QLatin1String(c.version));
        EXPECT_EQ(d->IsBinary(), c.binary);
        // -1 leaves the entity count unchecked.
        if (c.entities >= 0) {
            EXPECT_EQ(d->EntityCount(), c.entities);
        }
    }
}

TEST(DxfRead, InsertWithAttributes)
{
    auto d = Drawing::Open(dataFile("attrib.dxf"));
    ASSERT_EQ(d->EntityCount(), 2);
    const EntityInfo e = d->Entity(0);
    EXPECT_EQ(e.type, "INSERT");
    EXPECT_EQ(e.handle, "56B");
    EXPECT_EQ(e.blockName, "AttBlock");
    EXPECT_DOUBLE_EQ(e.insertion.x, 10);
    EXPECT_DOUBLE_EQ(e.insertion.y, 20);
    EXPECT_TRUE(e.attributesFollow);
    ASSERT_EQ(e.attributes.size(), 3);
    EXPECT_EQ(e.attributes[0].handle, "56C");
    EXPECT_EQ(e.attributes[0].tag, "MYATT1");
    EXPECT_EQ(e.attributes[0].text, "super test");
    EXPECT_EQ(e.attributes[2].tag, "MYATTMULTI_002");
    EXPECT_EQ(d->Entity(1).attributes.size(), 1);
    // Handles compare without regard to case: "c07" finds entity 1.
    EXPECT_EQ(d->FindHandle("c07"), 1);
    EXPECT_EQ(d->FindHandle("56c"), std::nullopt);  // attributes are not entities of their own
}

TEST(DxfRead, CodePageTextLayersAndExtendedData)
{
    auto d = Drawing::Open(dataFile("r12_cp1250_nohandles.dxf"));
    // The code page is reported as the name written in the header.
    EXPECT_EQ(d->CodePage(), "ANSI_1250");
    EXPECT_EQ(d->Layers(), QStringList({"0", "UTT-Słupy"}));
    // Layer names match regardless of case, non-ASCII letters included.
    EXPECT_EQ(d->LayerColor("utt-słupy"), 3);
    EXPECT_EQ(d->RegisteredApplications(), QStringList({"ACAD", "OrbCADTeryt"}));
    const EntityInfo e = d->Entity(0);
    EXPECT_EQ(e.layer, "UTT-Słupy");
    EXPECT_EQ(e.blockName, "SŁUP");
    ASSERT_EQ(e.attributes.size(), 2);
    EXPECT_EQ(e.attributes[1].text, "Żółć gęślą jaźń");
    EXPECT_EQ(e.xdataApps, QStringList{"OrbCADTeryt"});
    // Application names also match regardless of case.
    const XData x = d->GetXData(0, "orbcadteryt");
    ASSERT_EQ(x.size(), 2);
    EXPECT_EQ(x[0].code, 1000);
    EXPECT_EQ(x[0].value.toString(), "0264011");
    EXPECT_EQ(x[1].code, 1070);
    EXPECT_EQ(x[1].value.toInt(), 3);
    EXPECT_TRUE(d->GetXData(1, "OrbCADTeryt").isEmpty());
    // A \U+ escape next to code-page letters.
    EXPECT_EQ(firstText(d->EntityTags(4), 1), QString::fromUtf8("Łódź Ω"));
    // Entity 3 is the circle in paper space.
    EXPECT_EQ(d->Entity(3).paperSpace, true);
}

TEST(DxfRead, EscapesInBlockDefinition)
{
    auto d = Drawing::Open(dataFile("ASCII_R12.dxf"));
    // Block names compare regardless of case: "*u1" and "*U1" name the same block.
    ASSERT_TRUE(d->HasBlock("*u1"));
    QStringList texts;
    for (int i = 0; i < d->BlockEntityCount("*U1"); ++i)
        if (d->BlockEntity("*U1", i).type == "TEXT")
            texts << firstText(d->BlockEntityTags("*U1", i), 1);
    EXPECT_TRUE(texts.contains(QString::fromUtf8("ABCÄÜÖαβγ"))) << texts.join("|").toStdString();
}

// A drawing in memory with one TEXT whose value is the given bytes.
static QByteArray textDrawing(const char* version, const char* codePage, const QByteArray& value)
{
    // A minimal header with $ACADVER and $DWGCODEPAGE, then one TEXT with handle 2A on layer 0
    // whose group 1 holds the raw bytes.
    return QByteArray("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n") + version
           + "\n  9\n$DWGCODEPAGE\n  3\n" + codePage
           + "\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  5\n2A\n  8\n0\n  1\n" + value
           + "\n  0\nENDSEC\n  0\nEOF\n";
}

// Before AC1021, text bytes decode with the drawing's code page; from AC1021 on they are UTF-8
// whatever the code page says. \U+ with four hex digits in either case decodes in every release,
// and anything else after \U+ stays literal.
TEST(DxfRead, TextByCodePageAndRelease)
{
    struct Case {
        const char* version;
        const char* codePage;
        QByteArray bytes;
        const char* expected;  // UTF-8
    } cases[] = {
        {"AC1015", "ANSI_1250", "\xA3\xF3\x64\x9F", "Łódź"},
        {"AC1015", "ANSI_1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"AC1018", "ANSI_1252", "caf\xE9", "café"},
        {"AC1015", "ANSI_932", "\x93\xFA\x96\x7B", "日本"},
        {"AC1009", "ANSI_1252", "\\U+0141\\U+03a9x", "ŁΩx"},
        {"AC1021", "ANSI_1252", "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87", "Żółć"},
        {"AC1032", "ANSI_1250", "\xCE\xA9 \\U+0104", "Ω Ą"},
        {"AC1015", "ANSI_1252", "\\U+00zz", "\\U+00zz"},  // not an escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto d = Drawing::FromBytes(textDrawing(c.version, c.codePage, c.bytes), "mem.dxf");
        ASSERT_EQ(d->EntityCount(), 1);
        EXPECT_EQ(firstText(d->EntityTags(0), 1), QString::fromUtf8(c.expected));
    }
}

// The binary twin of an ASCII drawing reads the same.
TEST(DxfRead, BinaryMatchesAsciiTwin)
{
    auto a = Drawing::Open(dataFile("acadsharp-sample_AC1009_ascii.dxf"));
    auto b = Drawing::Open(dataFile("acadsharp-sample_AC1009_binary.dxf"));
    ASSERT_FALSE(a->IsBinary());
    ASSERT_TRUE(b->IsBinary());
    ASSERT_EQ(a->EntityCount(), b->EntityCount());
    EXPECT_EQ(a->Layers(), b->Layers());
    EXPECT_EQ(a->RegisteredApplications(), b->RegisteredApplications());
    EXPECT_EQ(a->BlockNames(), b->BlockNames());
    int attributes = 0, xdata = 0;
    for (int i = 0; i < a->EntityCount(); ++i) {
        SCOPED_TRACE(i);
        const EntityInfo ea = a->Entity(i), eb = b->Entity(i);
        EXPECT_EQ(ea.type, eb.type);
        // Handles differ in two POLYLINEs: the twins were written separately.
        EXPECT_EQ(ea.layer, eb.layer);
        EXPECT_EQ(ea.blockName, eb.blockName);
        // Insertion points agree within 1e-9.
        EXPECT_NEAR(ea.insertion.x, eb.insertion.x, 1e-9);
        EXPECT_NEAR(ea.insertion.y, eb.insertion.y, 1e-9);
        ASSERT_EQ(ea.attributes.size(), eb.attributes.size());
        for (qsizetype k = 0; k < ea.attributes.size(); ++k) {
            EXPECT_EQ(ea.attributes[k].tag, eb.attributes[k].tag);
            EXPECT_EQ(ea.attributes[k].text, eb.attributes[k].text);
        }
        attributes += int(ea.attributes.size());
        EXPECT_EQ(ea.xdataApps, eb.xdataApps);
        for (const QString& app : ea.xdataApps) {
            const XData xa = a->GetXData(i, app), xb = b->GetXData(i, app);
            ASSERT_EQ(xa.size(), xb.size());
            for (qsizetype k = 0; k < xa.size(); ++k) {
                EXPECT_EQ(xa[k].code, xb[k].code);
                // Reals compare with a tolerance, other values exactly.
                if (xa[k].value.typeId() == QMetaType::Double)
                    EXPECT_NEAR(xa[k].value.toDouble(), xb[k].value.toDouble(), 1e-9);
                else
                    EXPECT_EQ(xa[k].value, xb[k].value);
            }
            ++xdata;
        }
        // Geometry through the raw groups agrees as well.
        TagReader ta = a->EntityTags(i), tb = b->EntityTags(i);
        // Both readers step together; b must have a group with the same code wherever a has one.
        while (ta.Next()) {
            ASSERT_TRUE(tb.Next());
            ASSERT_EQ(ta.Code(), tb.Code());
            // Codes 10-59 hold coordinates and reals; the tolerance scales with size, so a value
            // of 1000 may differ by 1e-6.
            if (ta.Code() >= 10 && ta.Code() < 60) {
                EXPECT_NEAR(ta.Real(), tb.Real(), 1e-9 * std::max(1.0, std::abs(ta.Real())));
            }
        }
        // b has no groups beyond a's.
        EXPECT_FALSE(tb.Next());
    }
    // Four attributes and more than ten extended-data lists keep these comparisons from passing on
    // nothing.
    EXPECT_EQ(attributes, 4);
    EXPECT_GT(xdata, 10);
}

TEST(DxfRead, DrawingWithoutHandlesGetsUniqueOnes)
{
    auto d = Drawing::Open(dataFile("r12_cp1250_nohandles.dxf"));
    QSet<QString> seen;
    for (int i = 0; i < d->EntityCount(); ++i) {
        const EntityInfo e = d->Entity(i);
        // Entity and attribute handles share one set; all seven must be distinct.
        EXPECT_FALSE(seen.contains(e.handle)) << e.handle.toStdString();
        seen.insert(e.handle);
        for (const Attribute& a : e.attributes) {
            EXPECT_FALSE(seen.contains(a.handle));
            seen.insert(a.handle);
        }
        // Each handle also finds its entity when given in lower case.
        EXPECT_EQ(d->FindHandle(e.handle.toLower()), i);
    }
    EXPECT_EQ(seen.size(), 7);
    // Assigned handles stay in memory: the file is unchanged.
    EXPECT_EQ(d->ToBytes(), readFile(dataFile("r12_cp1250_nohandles.dxf")));

    // Handles given in memory clash neither with the seed nor with handles present.
    auto mixed = Drawing::FromBytes("  0\nSECTION\n  2\nHEADER\n  9\n$HANDSEED\n  5\n1F0\n  0\nENDSEC\n"
                                    "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nPOINT\n  5\n2A0\n  8\n0\n"
                                    "  0\nENDSEC\n  0\nEOF\n");
    // The POINT keeps its stored 2A0; the LINE without a handle gets one above 0x2A0, so it
    // clashes neither with the seed 1F0 nor with the POINT.
    EXPECT_EQ(mixed->EntityHandle(1), "2A0");
    EXPECT_GT(mixed->EntityHandle(0).toULongLong(nullptr, 16), 0x2A0u);
}

// From R2000 the owner tells the space as well; reactors are not the owner.
TEST(DxfRead, PaperSpaceByOwner)
{
    // Block records give 1F to model space and 1B to paper space, and group 330 names the owner.
    // The third LINE's 330 1B sits inside a 102 {ACAD_REACTORS ... } bracket, so its owner is the
    // later 330 1F.
    auto d = Drawing::FromBytes(
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n 70\n2\n"
        "  0\nBLOCK_RECORD\n  5\n1F\n  2\n*Model_Space\n  0\nBLOCK_RECORD\n  5\n1B\n  2\n*Paper_Space\n"
        "  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLINE\n  5\n30\n330\n1F\n  8\n0\n"
        "  0\nLINE\n  5\n31\n330\n1B\n  8\n0\n"
        "  0\nLINE\n  5\n32\n102\n{ACAD_REACTORS\n330\n1B\n102\n}\n330\n1F\n  8\n0\n"
        "  0\nENDSEC\n  0\nEOF\n");
    EXPECT_FALSE(d->EntityInPaperSpace(0));
    EXPECT_TRUE(d->EntityInPaperSpace(1));
    EXPECT_FALSE(d->EntityInPaperSpace(2));
    // Without conditions Select leaves out the paper-space LINE.
    EXPECT_EQ(d->Select({}, {}), QList<int>({0, 2}));
}

TEST(DxfRead, TagReaderWalksGeometry)
{
    auto d = Drawing::Open(dataFile("r12_cp1250_nohandles.dxf"));
    // LINE 0,0 -> 10,10
    double x1 = -1, y1 = -1;
    // Codes 11 and 21 are the LINE's end point.
    for (TagReader t = d->EntityTags(1); t.Next();) {
        if (t.Code() == 11)
            x1 = t.Real();
        if (t.Code() == 21)
            y1 = t.Real();
    }
    EXPECT_DOUBLE_EQ(x1, 10);
    EXPECT_DOUBLE_EQ(y1, 10);
    EXPECT_EQ(d->BlockNames(), QStringList{"SŁUP"});
    // Block lookup ignores case.
    ASSERT_EQ(d->BlockEntityCount("słup"), 3);
    EXPECT_EQ(d->BlockEntity("SŁUP", 0).type, "CIRCLE");
    TagReader c = d->BlockEntityTags("SŁUP", 0);
    double r = 0;
    // Group 40 holds the CIRCLE's radius.
    while (c.Next())
        if (c.Code() == 40)
            r = c.Real();
    EXPECT_DOUBLE_EQ(r, 1.5);
    // Attribute 1 of entity 0; its group 2 holds the tag.
    TagReader a = d->AttributeTags(0, 1);
    EXPECT_EQ(firstText(a, 2), "ULICA");
}
