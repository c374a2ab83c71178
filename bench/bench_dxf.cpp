// Drawings of telecom blocks for timing the DXF engine, and the reading the
// program does on them.
//   bench_dxf generate COUNT FILE [--catalogue]
//                                   writes COUNT block references (R2000 ASCII);
//                                   --catalogue: the fourteen blocks of the delivered
//                                   layer catalogue with their attribute tags
//   bench_dxf read FILE             opens FILE and reads every entity's layer,
//                                   handle, block name, attributes and extended data
#include "dxf/Drawing.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vantora::dxf;

namespace {

// One block definition: its name, the layer its references are put on, and its attribute tags in
// order. Each tag becomes an ATTDEF in the block and an ATTRIB on every reference.
struct BlockKind {
    const char* name;
    const char* layer;
    std::vector<const char*> tags;
};

// Five to eleven attributes, as the telecom blocks carry.
const std::vector<BlockKind> kKinds = [] {
    // Each kind takes the first n of these eleven tags. For example, UTT_SLUP gets NUMER to ADRES
    // (five) and UTT_SZAFA all eleven.
    const std::vector<const char*> tags{"NUMER", "TYP",  "WLASCICIEL", "STATUS", "ADRES", "ULICA",
                                        "NR_DOMU", "GMINA", "ROK",     "UWAGI",  "ID_EWID"};
    const auto first = [&](int n) { return std::vector<const char*>(tags.begin(), tags.begin() + n); };
    return std::vector<BlockKind>{
        {"UTT_SLUP", "UTT-Slupy", first(5)},       {"UTT_STUDNIA", "UTT-Studnie", first(7)},
        {"UTT_ZLACZE", "UTT-Zlacza", first(9)},    {"UTT_SZAFA", "UTT-Szafy", first(11)},
        {"UTT_MUFA", "UTT-Mufy", first(6)},        {"UTT_ZAKONCZENIE", "UTT-Zakonczenia", first(8)},
        {"UTT_PUNKT", "UTT-Punkty", first(10)},
    };
}();

// The description blocks of the delivered catalogue, on its layers.
const std::vector<BlockKind> kCatalogueKinds{
    {"UTT_STUDNIA", "UTT-KNX-STZI-B", {"TYP", "NRSTUD", "INFDOD", "OBSZAR", "GEOLO", "GEOLA", "ADRES"}},
    {"UTT_KANALIZACJA", "UTT-KNX-KBZI-B",
     {"DL", "ILOTW", "INFDOD", "OBSZAR", "STUDOD", "STUDDO", "TYPKN", "OZNACZENIE"}},
    {"UTT_RUROCIAG", "UTT-KNX-RKZP-B", {"DL", "ILOTW", "INFDOD", "OBSZAR", "STUDNIAOD", "STUDNIADO", "TYPKN"}},
    {"UTT_RURA_OBIEKTOWA", "UTT-KXX-OBBI-B", {"OBNR", "OBTYP", "OBDL", "DOTRAS", "GEOLO", "GEOLA"}},
    {"UTT_SZAFKA", "UTT-KMX-SZZI-B",
     {"OBSZAR", "POJEMNOSC", "GMINA", "MIEJSCOWOSC", "ULICA", "NRDOMU", "TYPSZ", "INFDOD"}},
    {"UTT_KABEL_MIEDZ", "UTT-KMM-KBKI-B", {"OBSZAR", "TYPKB", "NRKAB", "DL", "INFDOD", "REZERWA"}},
    {"UTT_ZLACZE_MIEDZ", "UTT-KMX-ZLKI-B", {"NRZLAC", "OBSZAR", "INFDOD", "TYPZL", "ADRES"}},
    {"UTT_ZAKONCZENIE_MIEDZ", "UTT-KMX-ZKBI-B", {"OBSZAR", "NRKAB", "INFDOD", "TYPZK", "ILPAR", "ADRES"}},
    {"UTT_KABEL_OPTO", "UTT-KOX-KBKI-B", {"TYPKO", "DL", "DLOPT", "NRKAB", "TLUMIENIE"}},
    {"UTT_ZLACZE_OPTO", "UTT-KOX-ZLKI-B", {"NRZL", "DLTRAS", "DLINSTAL", "DLOPT", "TLUMIENIE", "NRRYS", "ADRES"}},
    {"UTT_ZAKONCZENIE_OPTO", "UTT-KOX-ZKBI-B", {"ID", "INFDOD", "OPIS", "DOD1"}},
    {"UTT_ZAKONCZENIE_OPTO_AB", "UTT-KOA-ZKBP-B", {"ID", "INFDOD", "OPIS"}},
    {"UTT_WLOKNO", "UTT-KOW-KBKI-B", {"ID", "INFDOD", "RELACJA"}},
    {"UTT_OPIS", "UTT-KXX-OPZI-B", {"ID", "LINIA01", "LINIA02", "LINIA03", "LINIA04", "LINIA05"}},
};

// An attribute text as drawings carry it: lengths, types and pairs where the
// store rules read them.
void AttributeText(char* buf, size_t size, const std::string& tag, long n)
{
    // Example for reference 500: DL gives "40,0" (20 + 500 % 480, then 500 % 10); DLTRAS gives
    // "100-100"; any tag not listed here gives "NUMER-500". snprintf cuts anything past the buffer
    // size.
    if (tag == "DL" || tag == "DLOPT" || tag == "OBDL")
        std::snprintf(buf, size, "%ld,%ld", 20 + n % 480, n % 10);
    else if (tag == "DLTRAS" || tag == "DLINSTAL")
        std::snprintf(buf, size, "%ld-%ld", 100 + n % 50, 80 + n % 40);
    else if (tag == "TYPKB")
        std::snprintf(buf, size, "XzTKMXpw %ldx4x0,5", 5 * (1 + n % 20));
    else if (tag == "ILOTW")
        std::snprintf(buf, size, "%ld", 1 + n % 6);
    else
        std::snprintf(buf, size, "%s-%ld", tag.c_str(), n);
}

// Writes ASCII DXF group pairs: the code right-aligned in three columns, then the value, each line
// ended by CRLF. It also hands out entity handles in upper-case hex, starting at 0x100.
class Writer {
public:
    explicit Writer(std::FILE* f) : f_(f) {}
    void g(int code, const char* value) { std::fprintf(f_, "%3d\r\n%s\r\n", code, value); }
    void g(int code, const std::string& value) { g(code, value.c_str()); }
    // Integers are padded to six columns, so 70 followed by 0 is written as "     0".
    void i(int code, long v) { std::fprintf(f_, "%3d\r\n%6ld\r\n", code, v); }
    void r(int code, double v) { std::fprintf(f_, "%3d\r\n%.6f\r\n", code, v); }
    // Returns the current handle and moves on to the next one; every call uses up a handle.
    std::string h() { return hex(next_++); }
    static std::string hex(unsigned long v)
    {
        char b[20];
        std::snprintf(b, sizeof b, "%lX", v);
        return b;
    }
    // The handle the next h() would give, compared with the header seed once the file is written.
    unsigned long next() const { return next_; }

private:
    std::FILE* f_;
    unsigned long next_ = 0x100;
};

// Writes the sections in the order DXF needs: header, then the layer and application tables, then
// the block definitions, then the references. It returns 1 if the file cannot be opened or closing
// it fails.
int generate(long count, const char* path, const std::vector<BlockKind>& kinds)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    Writer w(f);
    // The seed must be above every handle: blocks use two per attribute plus two.
    const unsigned long seed = 0x100 + (unsigned long)count * 14 + 1000;
    w.g(0, "SECTION");
    w.g(2, "HEADER");
    w.g(9, "$ACADVER");
    w.g(1, "AC1015");
    w.g(9, "$DWGCODEPAGE");
    w.g(3, "ANSI_1250");
    w.g(9, "$HANDSEED");
    w.g(5, Writer::hex(seed));
    w.g(0, "ENDSEC");
    w.g(0, "SECTION");
    w.g(2, "TABLES");
    w.g(0, "TABLE");
    w.g(2, "LAYER");
    w.g(5, w.h());
    // The table count is the kinds plus layer "0".
    w.i(70, long(kinds.size()) + 1);
    auto layer = [&](const char* name, int color) {
        w.g(0, "LAYER");
        w.g(5, w.h());
        w.g(100, "AcDbSymbolTableRecord");
        w.g(100, "AcDbLayerTableRecord");
        w.g(2, name);
        w.i(70, 0);
        w.i(62, color);
        w.g(6, "CONTINUOUS");
    };
    layer("0", 7);
    int color = 1;
    // Each kind's layer gets the next colour number, 1 upward.
    for (const BlockKind& k : kinds)
        layer(k.layer, color++);
    w.g(0, "ENDTAB");
    w.g(0, "TABLE");
    w.g(2, "APPID");
    w.g(5, w.h());
    // Two application names follow: ACAD, and the one the references' extended data uses.
    w.i(70, 2);
    for (const char* app : {"ACAD", "OrbCADTeryt"}) {
        w.g(0, "APPID");
        w.g(5, w.h());
        w.g(100, "AcDbSymbolTableRecord");
        w.g(100, "AcDbRegAppTableRecord");
        w.g(2, app);
        w.i(70, 0);
    }
    w.g(0, "ENDTAB");
    w.g(0, "ENDSEC");
    w.g(0, "SECTION");
    w.g(2, "BLOCKS");
    for (const BlockKind& k : kinds) {
        w.g(0, "BLOCK");
        w.g(5, w.h());
        w.g(100, "AcDbEntity");
        w.g(8, "0");
        w.g(100, "AcDbBlockBegin");
        w.g(2, k.name);
        // Flag 2 marks a block that has attribute definitions.
        w.i(70, 2);
        w.r(10, 0);
        w.r(20, 0);
        w.r(30, 0);
        w.g(3, k.name);
        w.g(0, "CIRCLE");
        w.g(5, w.h());
        w.g(100, "AcDbEntity");
        w.g(8, "0");
        w.g(100, "AcDbCircle");
        w.r(10, 0);
        w.r(20, 0);
        w.r(30, 0);
        w.r(40, 1.5);
        for (size_t a = 0; a < k.tags.size(); ++a) {
            w.g(0, "ATTDEF");
            w.g(5, w.h());
            w.g(100, "AcDbEntity");
            w.g(8, "0");
            w.g(100, "AcDbText");
            w.r(10, 2);
            w.r(20, -1.2 * double(a));
            w.r(30, 0);
            w.r(40, 1);
            // The definitions carry an empty default; each reference writes its own text.
            w.g(1, "");
            w.g(100, "AcDbAttributeDefinition");
            w.g(3, k.tags[a]);
            w.g(2, k.tags[a]);
            w.i(70, 0);
        }
        w.g(0, "ENDBLK");
        w.g(5, w.h());
        w.g(100, "AcDbEntity");
        w.g(8, "0");
        w.g(100, "AcDbBlockEnd");
    }
    w.g(0, "ENDSEC");
    w.g(0, "SECTION");
    w.g(2, "ENTITIES");
    char buf[64];
    for (long n = 0; n < count; ++n) {
        // Kinds repeat in turn. The position advances 3.5 per reference along a row of 1000, then
        // 3.5 per row. Example: n = 1234 gives x = 500819 and y = 250003.5.
        const BlockKind& k = kinds[size_t(n % long(kinds.size()))];
        const double x = 500000.0 + double(n % 1000) * 3.5, y = 250000.0 + double(n / 1000) * 3.5;
        w.g(0, "INSERT");
        w.g(5, w.h());
        w.g(100, "AcDbEntity");
        w.g(8, k.layer);
        w.g(100, "AcDbBlockReference");
        // 66 = 1 says ATTRIB entities follow, up to the SEQEND written after them.
        w.i(66, 1);
        w.g(2, k.name);
        w.r(10, x);
        w.r(20, y);
        w.r(30, 0);
        // Only even references carry extended data, so half the blocks have none. The commune
        // repeats every eight references: n = 0 and n = 8 get the first, n = 6 the fourth.
        if (n % 2 == 0) {
            w.g(1001, "OrbCADTeryt");
            // Communes of the register, so that their names are looked up.
            static const char* const kCommunes[] = {"020101_1", "020102_2", "146501_1", "126101_1"};
            w.g(1000, kCommunes[(n / 2) % 4]);
        }
        for (size_t a = 0; a < k.tags.size(); ++a) {
            w.g(0, "ATTRIB");
            w.g(5, w.h());
            w.g(100, "AcDbEntity");
            w.g(8, k.layer);
            w.g(100, "AcDbText");
            w.r(10, x + 2);
            w.r(20, y - 1.2 * double(a));
            w.r(30, 0);
            w.r(40, 1);
            AttributeText(buf, sizeof buf, k.tags[a], n);
            w.g(1, buf);
            w.g(100, "AcDbAttribute");
            w.g(2, k.tags[a]);
            w.i(70, 0);
        }
        w.g(0, "SEQEND");
        w.g(5, w.h());
        w.g(100, "AcDbEntity");
        w.g(8, k.layer);
    }
    w.g(0, "ENDSEC");
    w.g(0, "EOF");
    // Only a warning: the file is still completed, and the exit status depends on fclose alone.
    if (w.next() > seed)
        std::fprintf(stderr, "handle seed too low\n");
    // fclose also flushes buffered output, so a failed final write shows up here as exit code 1.
    return std::fclose(f) == 0 ? 0 : 1;
}

// Times the opening on its own and then together with a full read of every INSERT. The lengths of
// everything read are summed into a printed check value. Returns 1 when opening throws DxfError or
// the drawing holds no block reference.
int read(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Drawing> d;
    try {
        d = Drawing::Open(QString::fromLocal8Bit(path));
    } catch (const DxfError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const auto opened = std::chrono::steady_clock::now();
    long inserts = 0, attributes = 0, xdata = 0;
    size_t checksum = 0;
    for (int i = 0; i < d->EntityCount(); ++i) {
        const EntityInfo e = d->Entity(i);
        // Only block references count; the circles, ends and other entities are skipped.
        if (e.type != QLatin1String("INSERT"))
            continue;
        ++inserts;
        checksum += size_t(e.layer.size() + e.handle.size() + e.blockName.size());
        for (const Attribute& a : e.attributes) {
            ++attributes;
            checksum += size_t(a.tag.size() + a.text.size() + a.handle.size());
        }
        // Extended data is fetched separately for each application the entity lists, and each
        // value is counted and its text length added to the check value.
        for (const QString& app : e.xdataApps) {
            const XData x = d->GetXData(i, app);
            xdata += x.size();
            for (const XDataItem& it : x)
                checksum += size_t(it.value.toString().size());
        }
    }
    const auto done = std::chrono::steady_clock::now();
    const double mb = double(QFileInfo(QString::fromLocal8Bit(path)).size()) / 1e6;
    const double openMs = std::chrono::duration<double, std::milli>(opened - start).count();
    // Both times are measured from the same start, so the second one includes the opening.
    const double allMs = std::chrono::duration<double, std::milli>(done - start).count();
    std::printf("%s: %.1f MB, %ld blocks, %ld attributes, %ld xdata values (check %zu)\n", path, mb, inserts,
                attributes, xdata, checksum);
    std::printf("open %.0f ms (%.0f MB/s), open + read all %.0f ms (%.0f MB/s)\n", openMs, mb / openMs * 1000,
                allMs, mb / allMs * 1000);
    return inserts > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "generate" needs exactly COUNT and FILE, or those plus "--catalogue" as the fourth argument.
    // A count that atol cannot read gives 0, which writes a drawing with no references.
    if ((argc == 4 || (argc == 5 && std::string(argv[4]) == "--catalogue")) &&
        std::string(argv[1]) == "generate")
        return generate(std::atol(argv[2]), argv[3], argc == 5 ? kCatalogueKinds : kKinds);
    if (argc == 3 && std::string(argv[1]) == "read")
        return read(argv[2]);
    // Any other argument list prints the usage and exits with 2.
    std::fprintf(stderr, "usage: bench_dxf generate COUNT FILE [--catalogue] | bench_dxf read FILE\n");
    return 2;
}
