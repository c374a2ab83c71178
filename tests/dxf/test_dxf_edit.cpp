/*
 * Tests editing of opened drawings: changing attribute text, writing extended data, registering
 * applications, saving with a backup, and creating new drawings. Each test copies a sample into
 * the fixture's temporary folder, edits it through Drawing and saves. It then checks both the raw
 * bytes and a freshly opened Drawing. The difference helper trims the bytes two file versions
 * share at the start and end, so a test can assert exactly which span changed. Save leaves the
 * previous file content in a ".bak" beside the drawing, and several tests use that as the
 * before-image.
 */
#include "DxfTestUtil.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace vantora::dxf;
using namespace vantora::dxf::test;
using vantora::test::readFile;
using vantora::test::writeFile;

namespace {

// The part of `changed` that differs from `original`, and the part of
// `original` it replaced, after stripping the common head and tail.
struct Difference {
    // removed is empty for a pure insertion and inserted is empty for a pure deletion; both are
    // empty when the inputs are equal.
    QByteArray removed, inserted;
};

// head counts equal leading bytes and tail equal trailing bytes; for "abXcd" against "abYYcd" head
// is 2 and tail is 2, so removed is "X" and inserted is "YY".
Difference difference(const QByteArray& original, const QByteArray& changed)
{
    qsizetype head = 0;
    const qsizetype n = std::min(original.size(), changed.size());
    while (head < n && original[head] == changed[head])
        ++head;
    qsizetype tail = 0;
    // Limiting tail to n - head keeps head and tail from overlapping in the shorter array: for
    // "aa" against "aaa" head is 2 and the limit is 0, giving removed "" and inserted "a" rather
    // than a negative length.
    while (tail < n - head && original[original.size() - 1 - tail] == changed[changed.size() - 1 - tail])
        ++tail;
    return {original.mid(head, original.size() - head - tail), changed.mid(head, changed.size() - head - tail)};
}

// FindHandle yields an optional index; an absent handle maps to -1 so tests can compare plain
// ints.
int indexOfHandle(const Drawing& d, const QString& handle)
{
    const auto i = d.FindHandle(handle);
    return i ? *i : -1;
}

class DxfEdit : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString copyOf(const QString& name)
    {
        const QString target = tmp.filePath(name);
        // Removing first makes the copy start from the sample bytes even when an earlier loop
        // iteration saved a file under the same name.
        QFile::remove(target);
        writeFile(target, readFile(dataFile(name)));
        return target;
    }
};

}  // namespace

// Changing one attribute rewrites only that attribute's text, in every form.
TEST_F(DxfEdit, AttributeTextChangesOnlyThatValue)
{
    // storedAs depends on the release and code page of each sample; characters the code page
    // cannot hold are expected as \U+ escapes.
    struct Case {
        const char* file;
        const char* text;        // UTF-8
        QByteArray storedAs;     // bytes expected in the file
    } cases[] = {
        {"r12_cp1250_nohandles.dxf", "Łąka 7", "\xA3\xB9ka 7"},
        {"r12_cp1250_nohandles.dxf", "Ω-1", "\\U+03A9-1"},  // not in Windows-1250
        {"multi_insert_with_attribs.dxf", "Żółw", "\xC5\xBB\xC3\xB3\xC5\x82w"},  // R2013: UTF-8
        {"acadsharp-sample_AC1009_ascii.dxf", "Żółw", "\\U+017B\xF3\\U+0142w"},  // Windows-1252
        {"acadsharp-sample_AC1009_binary.dxf", "binary value", "binary value"},
        {"text.dxf", "Żółw", "\xC5\xBB\xC3\xB3\xC5\x82w"},  // R2018: UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = copyOf(c.file);
        const QByteArray original = readFile(path);
        auto d = Drawing::Open(path);
        int entity = -1;
        // Picks the first entity that carries attributes; the edit targets its attribute 0.
        for (int i = 0; i < d->EntityCount() && entity < 0; ++i)
            if (!d->Entity(i).attributes.isEmpty())
                entity = i;
        ASSERT_GE(entity, 0);
        // Kept to compare tag, handle and the other attributes after reopening.
        const EntityInfo before = d->Entity(entity);
        const QString text = QString::fromUtf8(c.text);
        d->SetAttributeText(entity, 0, text);
        EXPECT_TRUE(d->Modified());
        // The new text is visible through Entity before any save, and Save then clears the
        // modified flag.
        EXPECT_EQ(d->Entity(entity).attributes[0].text, text);  // seen before saving
        d->Save();
        EXPECT_FALSE(d->Modified());

        const QByteArray saved = readFile(path);
        const Difference diff = difference(original, saved);
        // difference may trim bytes the old and new value share, leaving inserted as a piece of
        // storedAs, or the changed span may reach past the value and hold storedAs inside it;
        // either passes.
        EXPECT_TRUE(c.storedAs.contains(diff.inserted) || diff.inserted.contains(c.storedAs))
            << diff.inserted.toStdString();
        // Fewer than 40 removed bytes shows the old value was replaced in place rather than the
        // entity or file being rewritten.
        EXPECT_LT(diff.removed.size(), 40) << "changed more than the value";

        // Reopening proves the saved bytes decode to the same text and that tag, handle, the other
        // attributes and the entity count survive.
        auto again = Drawing::Open(path);
        const EntityInfo after = again->Entity(entity);
        EXPECT_EQ(after.attributes[0].text, text);
        EXPECT_EQ(after.attributes[0].tag, before.attributes[0].tag);
        EXPECT_EQ(after.attributes[0].handle, before.attributes[0].handle);
        for (qsizetype k = 1; k < before.attributes.size(); ++k)
            EXPECT_EQ(after.attributes[k].text, before.attributes[k].text);
        EXPECT_EQ(again->EntityCount(), d->EntityCount());
    }
}

TEST_F(DxfEdit, ExtendedDataReplacedOrAppended)
{
    for (const char* file : {"r12_cp1250_nohandles.dxf", "bin_dxf_r2000.dxf", "multi_insert_with_attribs.dxf",
                             "acadsharp-sample_AC1009_ascii.dxf", "acadsharp-sample_AC1009_binary.dxf",
                             "attrib.dxf"}) {
        SCOPED_TRACE(file);
        const QString path = copyOf(file);
        auto d = Drawing::Open(path);
        const int n = d->EntityCount();
        const EntityInfo first = d->Entity(0);
        const QStringList appsBefore = first.xdataApps;
        // One item of each extended-data kind: a 1000 string, 1070 and 1071 integers, a 1040 real,
        // 1010/1020/1030 coordinates and a 1005 handle; 70000 exceeds the 16-bit limit of 32767,
        // so it checks that 1071 keeps 32 bits.
        const XData data{{1000, QStringLiteral("gmina Łódź")}, {1070, 12}, {1071, 70000},
                         {1040, 2.5}, {1010, 1.0}, {1020, 2.0}, {1030, 3.0}, {1005, QStringLiteral("1F")}};
        // A second SetXData for the same application on the same entity must replace the first
        // list, so the reopened entity lists that application once and holds one item.
        d->SetXData(0, "OrbCADTeryt", data);
        d->SetXData(0, "OrbCADTeryt", {{1000, QStringLiteral("0264011")}});  // replaces, not appends
        // The last entity gets a new application name, which the reopened drawing must then list
        // as registered.
        d->SetXData(n - 1, "VANTORA_TEST", data);
        d->Save();

        auto again = Drawing::Open(path);
        ASSERT_EQ(again->EntityCount(), n);
        const XData x = again->GetXData(0, "OrbCADTeryt");
        ASSERT_EQ(x.size(), 1);
        EXPECT_EQ(x[0].value.toString(), "0264011");
        EXPECT_EQ(again->Entity(0).xdataApps.count("OrbCADTeryt"), 1);
        for (const QString& app : appsBefore)  // other applications' data untouched
            EXPECT_TRUE(again->Entity(0).xdataApps.contains(app));
        // Looked up in lower case: application names match without regard to case.
        const XData y = again->GetXData(n - 1, "vantora_test");
        ASSERT_EQ(y.size(), data.size());
        EXPECT_EQ(y[0].value.toString(), QString::fromUtf8("gmina Łódź"));
        EXPECT_EQ(y[1].value.toInt(), 12);
        EXPECT_EQ(y[2].value.toInt(), 70000);
        EXPECT_DOUBLE_EQ(y[3].value.toDouble(), 2.5);
        // Coordinate codes 1010, 1020 and 1030 stay separate items in their order, so index 5
        // holds code 1020.
        EXPECT_EQ(y[5].code, 1020);
        EXPECT_DOUBLE_EQ(y[6].value.toDouble(), 3.0);
        EXPECT_EQ(y[7].value.toString(), "1F");
        // Writing extended data registers its application.
        EXPECT_TRUE(again->RegisteredApplications().contains("VANTORA_TEST"));
        // Writing extended data on entity 0 leaves its attributes in place.
        EXPECT_EQ(again->Entity(0).attributes.size(), first.attributes.size());
    }
}

// New application entries are appended in order and a name equal to an existing one apart from
// case is ignored; in a file with handles the entry takes the $HANDSEED value and the seed rises
// by one.
TEST_F(DxfEdit, RegisteredApplicationGetsHandleFromSeed)
{
    const QString path = copyOf("multi_insert_with_attribs.dxf");
    auto d = Drawing::Open(path);
    const QStringList before = d->RegisteredApplications();
    d->AddRegisteredApplication("OrbCADTeryt");
    d->AddRegisteredApplication("orbcadteryt");  // already there
    EXPECT_EQ(d->RegisteredApplications(), before + QStringList{"OrbCADTeryt"});
    d->Save();
    const QByteArray saved = readFile(path);
    auto again = Drawing::Open(path);
    EXPECT_EQ(again->RegisteredApplications(), before + QStringList{"OrbCADTeryt"});
    // The new entry's handle is the old seed, and the seed moved past it.
    const QByteArray original = readFile(path + ".bak");
    // The backup holds the file as it was before Save, so its $HANDSEED is the seed in effect when
    // the entry was created.
    const qsizetype seedAt = original.indexOf("$HANDSEED");
    ASSERT_GT(seedAt, 0);
    // Splitting from $HANDSEED on line feeds gives the variable name, then the "  5" code line,
    // then the value at index 2; trimmed drops padding and any carriage return.
    const QByteArray oldSeed = original.mid(seedAt).split('\n').at(2).trimmed();
    // Looks for an APPID entry whose group 5 line directly follows the type line and holds the old
    // seed, with LF line endings as in this sample.
    const qsizetype entry = saved.indexOf("APPID\n  5\n" + oldSeed + "\n");
    EXPECT_GT(entry, 0) << oldSeed.toStdString();
    const QByteArray newSeed = saved.mid(saved.indexOf("$HANDSEED")).split('\n').at(2).trimmed();
    // Compared as hexadecimal numbers: an old seed of 2A0 must become 2A1.
    EXPECT_EQ(newSeed.toULongLong(nullptr, 16), oldSeed.toULongLong(nullptr, 16) + 1);

    // A name with a space and an empty name are rejected, even after a save.
    EXPECT_THROW(d->AddRegisteredApplication("has space"), DxfError);
    EXPECT_THROW(d->AddRegisteredApplication(""), DxfError);
}

// Without handles the new APPID entry carries no group 5 line; this sample uses CRLF line endings,
// so the searches include "\r\n".
TEST_F(DxfEdit, RegisteredApplicationInR12HasNoHandle)
{
    const QString path = copyOf("r12_cp1250_nohandles.dxf");
    auto d = Drawing::Open(path);
    d->AddRegisteredApplication("VANTORA");
    d->Save();
    const Difference diff = difference(readFile(path + ".bak"), readFile(path));
    // diff.inserted holds only new bytes, so a "  5" line there could come only from the new
    // entry.
    EXPECT_FALSE(diff.inserted.contains("  5\r\n")) << diff.inserted.toStdString();
    EXPECT_TRUE(diff.inserted.contains("APPID\r\n  2\r\nVANTORA\r\n"));
    EXPECT_TRUE(Drawing::Open(path)->RegisteredApplications().contains("VANTORA"));
}

// New extended data is inserted at the end of its entity and nothing else moves.
TEST_F(DxfEdit, ExtendedDataSplicedIntoOriginalBytes)
{
    // The LINE at index 1 gets extended data, and every other byte of the file must stay as it
    // was.
    const QString path = copyOf("r12_cp1250_nohandles.dxf");
    auto d = Drawing::Open(path);
    ASSERT_EQ(d->EntityType(1), "LINE");
    d->SetXData(1, "OrbCADTeryt", {{1000, QStringLiteral("Łódź")}, {1070, 2}, {1040, 0.5}});
    d->Save();
    const Difference diff = difference(readFile(path + ".bak"), readFile(path));
    EXPECT_TRUE(diff.removed.isEmpty());
    // The items follow 1001 and the application name: the string in the file's code page rather
    // than UTF-8, the 1070 value right-aligned in six characters, and the real as "0.5".
    EXPECT_EQ(diff.inserted, QByteArray("1001\r\nOrbCADTeryt\r\n1000\r\n\xA3\xF3\x64\x9F\r\n1070\r\n     2\r\n"
                                        "1040\r\n0.5\r\n"));
}

// A drawing without a TABLES section gets one for its first application.
TEST_F(DxfEdit, RegisteredApplicationWithoutTables)
{
    // The sample starts with no registered applications; adding one must not disturb its two
    // entities or the three attributes of the first.
    const QString path = copyOf("attrib.dxf");
    auto d = Drawing::Open(path);
    ASSERT_TRUE(d->RegisteredApplications().isEmpty());
    d->AddRegisteredApplication("VANTORA");
    d->Save();
    auto again = Drawing::Open(path);
    EXPECT_EQ(again->RegisteredApplications(), QStringList{"VANTORA"});
    EXPECT_EQ(again->EntityCount(), 2);
    EXPECT_EQ(again->Entity(0).attributes.size(), 3);
}

// Each Save moves the previous file content to ".bak": after the first save the backup equals the
// sample, after the second it equals the first save's output.
TEST_F(DxfEdit, SaveKeepsBackupAndLeavesNoTemporaryFiles)
{
    const QString path = copyOf("attrib.dxf");
    const QByteArray original = readFile(path);
    auto d = Drawing::Open(path);
    d->SetAttributeText(0, 0, "first");
    d->Save();
    EXPECT_EQ(readFile(path + ".bak"), original);
    const QByteArray firstSave = readFile(path);
    d->SetAttributeText(0, 0, "second");
    d->Save();
    EXPECT_EQ(readFile(path + ".bak"), firstSave);
    // QDir::Hidden counts dot-files too, so a leftover hidden temporary file would push the count
    // above two.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "drawing and .bak only";

    const QString other = tmp.filePath("sub/other.dxf");
    QDir().mkpath(tmp.filePath("sub"));
    // SaveAs switches Path to the new file, reported in absolute form; no file existed there, so
    // no backup is made.
    d->SaveAs(other);
    EXPECT_EQ(d->Path(), QFileInfo(other).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(other + ".bak"));
    EXPECT_EQ(Drawing::Open(other)->Entity(0).attributes[0].text, "second");

    // A save that cannot write leaves the drawing as it was.
    const QString locked = tmp.filePath("locked");
    QDir().mkpath(locked);
    // Owner read and execute only: the folder can be listed but no file can be created in it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Permission bits do not hold back a process with effective user id 0, so this check runs only
    // for other users.
    if (::geteuid() != 0) {
        EXPECT_THROW(d->SaveAs(locked + "/x.dxf"), DxfError);
        EXPECT_FALSE(QFile::exists(locked + "/x.dxf"));
    }
    // Plain Save needs a path, which a drawing from CreateNew lacks until SaveAs.
    auto fresh = Drawing::CreateNew();
    EXPECT_THROW(fresh->Save(), DxfError);
}

// A new drawing starts with release AC1027, no entities, layer "0", the ACAD application and a
// model-space block; an added application is saved after ACAD.
TEST_F(DxfEdit, NewDrawingIsValid)
{
    auto d = Drawing::CreateNew();
    EXPECT_TRUE(d->Path().isEmpty());
    EXPECT_EQ(d->Version(), "AC1027");
    EXPECT_EQ(d->EntityCount(), 0);
    EXPECT_EQ(d->Layers(), QStringList{"0"});
    EXPECT_EQ(d->RegisteredApplications(), QStringList{"ACAD"});
    EXPECT_TRUE(d->HasBlock("*Model_Space"));
    d->AddRegisteredApplication("OrbCADTeryt");
    const QString path = tmp.filePath("new.dxf");
    d->SaveAs(path);
    auto again = Drawing::Open(path);
    EXPECT_EQ(again->RegisteredApplications(), QStringList({"ACAD", "OrbCADTeryt"}));
}

// An independent reader accepts what was written and sees the changes.
TEST_F(DxfEdit, ChangedDrawingsOpenInEzdxf)
{
    // An empty result means no interpreter with ezdxf was found, and the test then goes through
    // VANTORA_REQUIRE_COMPONENT.
    const QString python = ezdxfPython();
    if (python.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("python3-ezdxf");
    }
    struct Case {
        const char* file;  // empty: a new drawing
    } cases[] = {{"multi_insert_with_attribs.dxf"}, {"r12_cp1250_nohandles.dxf"}, {"bin_dxf_r2000.dxf"},
                 {"acadsharp-sample_AC1009_binary.dxf"}, {""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<Drawing> d;
        QString path;
        // A non-empty name opens a copy of that sample; the empty name makes a new drawing.
        if (*c.file) {
            path = copyOf(c.file);
            d = Drawing::Open(path);
        } else {
            path = tmp.filePath("created.dxf");
            d = Drawing::CreateNew();
        }
        QString checks;
        // A new drawing has no entity 0, so for it only the application list is checked.
        if (d->EntityCount() > 0) {
            const EntityInfo e = d->Entity(0);
            // The Python lines gathered in checks print what ezdxf reads; the output is matched as
            // text below.
            d->SetXData(0, "OrbCADTeryt", {{1000, QStringLiteral("0264011")}, {1070, 5}});
            if (!e.attributes.isEmpty())
                d->SetAttributeText(0, 0, QStringLiteral("Zmienione"));
            // ezdxf keys entities by handle; an R12 file without handles gets its own.
            if (!d->Version().startsWith("AC1009")) {
                // The handle comes from the EntityInfo read before the edits.
                checks += QStringLiteral("e = doc.entitydb['%1']\n"
                                         "print('XDATA', [(t.code, t.value) for t in e.get_xdata('OrbCADTeryt')])\n")
                              .arg(e.handle);
                if (!e.attributes.isEmpty())
                    checks += "print('ATTRIB', e.attribs[0].dxf.text)\n";
            } else {
                // For these releases the script takes the first model-space entity instead of a
                // lookup by handle.
                checks += "e = msp[0]\nprint('XDATA', [(t.code, t.value) for t in e.get_xdata('OrbCADTeryt')])\n";
                if (!e.attributes.isEmpty())
                    checks += "print('ATTRIB', e.attribs[0].dxf.text)\n";
            }
        }
        d->AddRegisteredApplication("VANTORA");
        checks += "print('APPS', sorted(a.dxf.name for a in doc.appids))\n";
        d->SaveAs(path);

        const EzdxfResult r = runEzdxf(python, path, checks);
        // Besides a zero exit code, the output must not contain "AUDIT-ERROR" and must show each
        // printed value.
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains("AUDIT-ERROR")) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains("'VANTORA'")) << r.output.toStdString();
        if (d->EntityCount() > 0) {
            // The expected text is the Python list of (code, value) tuples exactly as the script
            // prints it.
            EXPECT_TRUE(r.output.contains("XDATA [(1000, '0264011'), (1070, 5)]")) << r.output.toStdString();
            if (!d->Entity(0).attributes.isEmpty()) {
                EXPECT_TRUE(r.output.contains("ATTRIB Zmienione")) << r.output.toStdString();
            }
        }
    }
}

TEST_F(DxfEdit, MisuseIsRejected)
{
    // Opened straight from the data folder; nothing here saves, so the sample is not written.
    auto d = Drawing::Open(dataFile("attrib.dxf"));
    // The sample has two entities, so index 2 is one past the end; entity 0 has three attributes,
    // so attribute index 3 is also one past the end.
    EXPECT_THROW(d->Entity(2), std::out_of_range);
    EXPECT_THROW(d->SetAttributeText(0, 3, "x"), std::out_of_range);
    // 999 lies outside the extended-data codes, and 1001 is the application-name code, which
    // SetXData writes itself and refuses as an item.
    EXPECT_THROW(d->SetXData(0, "APP", {{999, 1}}), DxfError);
    EXPECT_THROW(d->SetXData(0, "APP", {{1001, QStringLiteral("x")}}), DxfError);
    // The rejected calls leave the drawing unmodified.
    EXPECT_FALSE(d->Modified());
    EXPECT_EQ(indexOfHandle(*d, "zz"), -1);
}
