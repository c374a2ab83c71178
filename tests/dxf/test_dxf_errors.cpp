/*
 * Feeds broken input to the reader and checks that it fails only with DxfError. The hand-built
 * cases make text files from kHead and kTail and binary files from the helpers below. Each must
 * give a message that starts with the absolute file path and names the failing place: a line
 * number for text, a byte offset for binary. A second test cuts and corrupts real samples with a
 * fixed pseudo-random sequence, so each run tries the same bytes.
 */
#include "DxfTestUtil.h"

#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace vantora::dxf;
using namespace vantora::dxf::test;
using vantora::test::readFile;
using vantora::test::writeFile;

namespace {

const QByteArray kHead = "  0\nSECTION\n  2\nENTITIES\n";  // lines 1-4
const QByteArray kTail = "  0\nENDSEC\n  0\nEOF\n";

// The header is the 21-byte sentinel plus one NUL, so the first group starts at byte offset 22.
QByteArray binary(std::initializer_list<QByteArray> parts)
{
    QByteArray out("AutoCAD Binary DXF\r\n\x1a", 21);
    out.append('\0');
    for (const QByteArray& p : parts)
        out += p;
    return out;
}

// Group codes take two bytes, low byte first: 310 becomes 0x36 then 0x01.
QByteArray code16(int c)
{
    QByteArray b(2, '\0');
    b[0] = char(c & 0xff);
    b[1] = char((c >> 8) & 0xff);
    return b;
}

// Keeps the terminating NUL, so cstr("LINE") is five bytes.
QByteArray cstr(const char* s) { return QByteArray(s, int(std::strlen(s) + 1)); }

}  // namespace

TEST(DxfErrors, MalformedInputNamesFileAndPlace)
{
    // binHead spans offsets 22-42, so the next code sits at 43 and a string after it starts at 45.
    // The real after code 10 therefore starts at 52, and the data after a chunk's one-byte length
    // at 53.
    const QByteArray binHead = binary({code16(0), cstr("SECTION"), code16(2), cstr("ENTITIES")});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* where;  // expected in the message
    } cases[] = {
        {"empty", "", "line 1"},
        {"truncated value", kHead + "  0\nLINE\n  8", "line 7"},
        {"bad group code", kHead + "  0\nLINE\n  x\n0\n" + kTail, "line 7"},
        {"code too long", kHead + "  0\nLINE\n 1234567\n0\n" + kTail, "line 7"},
        {"unknown group code", kHead + "  0\nLINE\n 85\n0\n" + kTail, "line 7"},
        {"negative group code", kHead + "  0\nLINE\n -1\n0\n" + kTail, "line 7"},
        {"missing EOF", kHead + "  0\nLINE\n  8\n0\n  0\nENDSEC\n", "missing EOF"},
        {"missing ENDSEC", kHead + "  0\nLINE\n  8\n0\n  0\nEOF\n", "line 9"},
        {"no SECTION", "  0\nLINE\n  0\nEOF\n", "line 1"},
        {"section without name", "  0\nSECTION\n  0\nEOF\n", "line 3"},
        {"group outside entity", kHead + "  8\n0\n" + kTail, "line 5"},
        {"insert attributes cut off", kHead + "  0\nINSERT\n 66\n1\n  0\nATTRIB\n  1\nx\n", "line 13"},
        {"block without ENDBLK", "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n  0\nENDSEC\n  0\nEOF\n",
         "line 9"},
        {"binary string without terminator", binHead + code16(0) + QByteArray("LINE", 4), "byte offset 45"},
        {"binary real cut off", binHead + code16(0) + cstr("LINE") + code16(10) + QByteArray(5, '\0'),
         "byte offset 52"},
        {"binary odd code", binHead + code16(0) + cstr("LINE") + QByteArray(1, '\x08'), "byte offset 50"},
        {"binary chunk too long", binHead + code16(0) + cstr("LINE") + code16(310) + QByteArray("\x40\x01\x02", 3),
         "byte offset 53"},
        {"binary unknown code", binHead + code16(0) + cstr("LINE") + code16(85) + QByteArray(4, '\0'),
         "byte offset 50"},
        {"binary header only", QByteArray("AutoCAD Binary DXF\r\n\x1a", 21) + QByteArray(1, '\0'), "byte offset"},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".dxf");
        writeFile(path, c.bytes);
        try {
            Drawing::Open(path);
            // Reaching here means the malformed file opened.
            ADD_FAILURE() << "opened";
        } catch (const DxfError& e) {
            const QString msg = QString::fromStdString(e.what());
            // The message must begin with the absolute path, whatever form the path was given in.
            EXPECT_TRUE(msg.startsWith(QFileInfo(path).absoluteFilePath())) << e.what();
            EXPECT_TRUE(msg.contains(QLatin1String(c.where))) << e.what();
        }
    }
    // A file that does not exist also fails with DxfError.
    EXPECT_THROW(Drawing::Open(tmp.filePath("missing.dxf")), DxfError);
}

// Every prefix and many single-byte corruptions of real files either open or
// fail with DxfError; none crashes.
TEST(DxfErrors, DamagedRealFilesNeverCrash)
{
    // Tries prefixes of every 7th length from 1, then 400 single-byte changes per sample.
    for (const char* file : {"attrib.dxf", "bin_dxf_r12.dxf", "bin_dxf_r2000.dxf", "r12_cp1250_nohandles.dxf"}) {
        SCOPED_TRACE(file);
        const QByteArray original = readFile(dataFile(file));
        int failed = 0;
        for (qsizetype cut = 1; cut < original.size(); cut += 7) {
            try {
                Drawing::FromBytes(original.left(cut), "cut.dxf");
            } catch (const DxfError&) {
                ++failed;
            }
        }
        // At least one prefix must fail, so the loop cannot pass merely because every input
        // opened.
        EXPECT_GT(failed, 0);
        quint32 seed = 12345;
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = original;
            // A linear congruential step from the fixed seed 12345 repeats the same positions and
            // bytes each run; the new byte is the seed's top 8 bits.
            seed = seed * 1103515245u + 12345u;
            const qsizetype at = qsizetype(seed % quint32(bytes.size()));
            bytes[at] = char(seed >> 24);
            try {
                auto d = Drawing::FromBytes(bytes, "flip.dxf");
                // A file that opens is walked through entities, groups, extended data and ToBytes,
                // so damage is also met by the accessors and by writing.
                for (int i = 0; i < d->EntityCount(); ++i) {
                    const EntityInfo e = d->Entity(i);
                    for (TagReader t = d->EntityTags(i); t.Next();)
                        t.Value();
                    for (const QString& app : e.xdataApps)
                        d->GetXData(i, app);
                }
                d->ToBytes();
            } catch (const DxfError&) {
            }
        }
    }
}
