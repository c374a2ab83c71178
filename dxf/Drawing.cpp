#include "Drawing.h"

#include "Lexer.h"
#include "Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace vantora::dxf {

using namespace detail;

namespace {

constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // plus its NUL: 22 bytes
constexpr qint64 kBinarySentinelSize = 22;

// Offsets are 32-bit to keep the index small; larger files are refused.
using Off = quint32;
constexpr qint64 kMaxFileSize = 0xFFFFFFF0LL;

struct Span {
    Off off = 0;
    qint32 len = -1;
    bool valid() const { return len >= 0; }
};

struct EntRec {
    qint32 buf = 0;  // 0: the file's bytes; n: override n-1
    Off begin = 0, end = 0;          // the entity's own groups in buf
    Off origBegin = 0, origEnd = 0;  // the same groups in the file
    Off followEnd = 0;  // POLYLINE: end of its VERTEX..SEQEND groups in the file
    Span type, handle, layer, name;
    Point ins;
    quint64 assigned = 0;  // handle given in memory to drawings without handles
    qint32 firstAttr = 0, nAttr = 0, firstX = 0, nX = 0;
    bool attrFollow = false, paper = false;
};

struct AttrRec {
    qint32 buf = 0;
    Off begin = 0, end = 0, origBegin = 0, origEnd = 0;
    Span handle, tag, text;
    quint64 assigned = 0;
};

struct XRec {
    Span app;
    Off begin = 0, end = 0;  // from its 1001 group, in the entity's buffer
};

// Storage for the large index arrays: anonymous memory asking for huge pages,
// since faulting in 4 KiB pages one by one dominates opening big drawings on
// some virtual machines.
template <typename T>
struct BigAlloc {
    using value_type = T;
    static constexpr size_t kHuge = size_t(2) << 20;
    BigAlloc() = default;
    template <typename U>
    BigAlloc(const BigAlloc<U>&) {}
    static size_t rounded(size_t n) { return (n * sizeof(T) + kHuge - 1) / kHuge * kHuge; }
    T* allocate(size_t n)
    {
        if (n * sizeof(T) < kHuge) {
            if (void* p = std::malloc(n * sizeof(T)))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void* p = ::mmap(nullptr, rounded(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(p, rounded(n), MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n)
    {
        if (n * sizeof(T) < kHuge)
            std::free(p);
        else
            ::munmap(p, rounded(n));
    }
    template <typename U>
    bool operator==(const BigAlloc<U>&) const { return true; }
};
template <typename T>
using BigVector = std::vector<T, BigAlloc<T>>;

struct BlockRec {
    Span nameSpan;  // decoded into name once the code page is known
    QString name;
    Point base;
    qint32 first = 0, count = 0;
};

struct LayerRec {
    QString name;
    int color = 7;
};

struct Patch {
    qint64 begin, end;
    QByteArray bytes;
};

// Where parsing reads from: the file or an edited entity's bytes.
struct Src {
    const char* data;
    qint64 size;
    qint32 buf;
};

quint64 parseHex(const char* b, qint64 n, bool* ok)
{
    while (n > 0 && (*b == ' ' || *b == '\t')) {
        ++b;
        --n;
    }
    while (n > 0 && (b[n - 1] == ' ' || b[n - 1] == '\t'))
        --n;
    quint64 v = 0;
    *ok = n > 0 && n <= 16;
    for (qint64 i = 0; *ok && i < n; ++i) {
        const char c = b[i];
        int h;
        if (c >= '0' && c <= '9')
            h = c - '0';
        else if (c >= 'a' && c <= 'f')
            h = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            h = c - 'A' + 10;
        else {
            *ok = false;
            break;
        }
        v = v * 16 + quint64(h);
    }
    return *ok ? v : 0;
}

QString hexHandle(quint64 h) { return QString::number(h, 16).toUpper(); }

}  // namespace

struct Drawing::Impl {
    QString path;
    QString errorName;  // names a drawing read from memory in messages
    std::unique_ptr<QFile> file;
    void* mapping = nullptr;  // the file, mapped
    size_t mappingSize = 0;
    QByteArray owned;
    const char* data = nullptr;
    qint64 size = 0;
    Format fmt;
    qint64 start = 0;

    QString version, codePage;
    TextCodec codec;
    bool handling = true;
    std::deque<QByteArray> overrides;

    BigVector<EntRec> ents, blockEnts;
    BigVector<AttrRec> attrs;
    BigVector<XRec> xrecs;
    std::vector<BlockRec> blocks;
    QHash<QString, int> blockByName;  // upper-case name
    QList<LayerRec> layers;
    QStringList appids;

    // Where a new APPID goes.
    bool appidTable = false;
    qint64 appidEndtab = -1;
    Span appidCount;
    int appidCountValue = 0;
    QString appidTableHandle;
    qint64 tablesEndsec = -1;
    qint64 firstContentSection = -1;
    qint64 eofTag = -1;
    struct NewApp {
        QString name;
        quint64 handle;
    };
    QList<NewApp> addedApps;

    quint64 paperSpaceRecord = 0;  // handle of the *Paper_Space block record
    Span handseed;
    quint64 seedValue = 0, maxHandle = 0, nextHandle = 1;
    bool seedDirty = false;

    bool modified = false;
    mutable QHash<quint64, int> handleIndex;
    mutable bool handleIndexBuilt = false;

    // ---- reading -------------------------------------------------------

    [[noreturn]] void fail(qint64 pos, const QString& what) const
    {
        const QString name = !path.isEmpty()      ? path
                             : !errorName.isEmpty() ? errorName
                                                    : QStringLiteral("<new drawing>");
        QString where;
        if (fmt.binary) {
            where = QStringLiteral("byte offset %1").arg(pos);
        } else {
            const qint64 n = std::count(data, data + std::clamp<qint64>(pos, 0, size), '\n');
            where = QStringLiteral("line %1").arg(n + 1);
        }
        throw DxfError(QStringLiteral("%1: %2: %3").arg(name, where, what).toStdString());
    }

    const char* bufData(qint32 buf) const
    {
        return buf == 0 ? data : overrides[size_t(buf - 1)].constData();
    }
    qint64 bufSize(qint32 buf) const
    {
        return buf == 0 ? size : overrides[size_t(buf - 1)].size();
    }

    // Next group; false only at the very end of src.
    bool next(const Src& s, qint64 pos, Tag& t) const { return readTag(s.data, s.size, pos, fmt, t); }

    void mustNext(const Src& s, qint64 pos, Tag& t, const char* context) const
    {
        if (!next(s, pos, t))
            fail(pos, QStringLiteral("unexpected end of file in %1").arg(QLatin1String(context)));
    }

    Span span(const Tag& t) const { return Span{Off(t.valueBegin), qint32(t.valueEnd - t.valueBegin)}; }

    QString text(qint32 buf, const Span& sp) const
    {
        if (!sp.valid())
            return {};
        return codec.decode(bufData(buf) + sp.off, sp.len);
    }

    void noteHandle(const char* d, const Tag& t)
    {
        if (fmt.binary && valueType(t.code) != ValueType::String)
            return;
        bool ok;
        const quint64 h = parseHex(d + t.valueBegin, t.valueEnd - t.valueBegin, &ok);
        if (ok && h > maxHandle)
            maxHandle = h;
    }

    ~Impl() { unmap(); }

    void unmap()
    {
        if (mapping)
            ::munmap(mapping, mappingSize);
        mapping = nullptr;
    }

    void load(QByteArray bytes)
    {
        unmap();
        owned = std::move(bytes);
        file.reset();
        data = owned.constData();
        size = owned.size();
        index();
    }

    void index();
    qint64 parseHeader(const Src& s, qint64 pos);
    qint64 parseTables(const Src& s, qint64 pos);
    qint64 parseBlocks(const Src& s, qint64 pos);
    qint64 parseEntities(const Src& s, qint64 pos, BigVector<EntRec>& out);
    qint64 skipSection(const Src& s, qint64 pos);
    qint64 skipObject(const Src& s, qint64 pos);
    qint64 parseEntityHead(const Src& s, qint64 pos, EntRec& r, bool allowEnd);
    qint64 parseEntity(const Src& s, const Tag& head, BigVector<EntRec>& out);
    qint64 parseAttrib(const Src& s, qint64 pos, AttrRec& a, bool allowEnd);
    void finishIndex();

    // ---- writing -------------------------------------------------------

    void putCode(QByteArray& out, int code) const;
    QByteArray content(int code, const QVariant& v) const;
    void putTag(QByteArray& out, int code, const QVariant& v) const;
    void putRawTag(QByteArray& out, const char* d, const Tag& t) const
    {
        out.append(d + t.begin, t.end - t.begin);
    }
    QByteArray appidEntries() const;
    QByteArray build() const;
    void writeFile(const QString& target, const QByteArray& bytes) const;

    // ---- helpers for the API -------------------------------------------

    const EntRec& ent(int i) const
    {
        if (i < 0 || i >= int(ents.size()))
            throw std::out_of_range("entity index out of range");
        return ents[size_t(i)];
    }
    QString handleOf(const EntRec& r) const
    {
        return r.handle.valid() ? text(r.buf, r.handle).trimmed().toUpper() : hexHandle(r.assigned);
    }
    EntityInfo info(const EntRec& r, bool withAttributes) const;
    TagReader reader(const Drawing* owner, qint32 buf, qint64 b, qint64 e) const
    {
        TagReader t;
        t.drawing_ = owner;
        t.data_ = bufData(buf);
        t.pos_ = b;
        t.end_ = e;
        return t;
    }
    qint32 addOverride(QByteArray bytes)
    {
        overrides.push_back(std::move(bytes));
        return qint32(overrides.size());
    }
    const BlockRec& block(const QString& name) const
    {
        const auto it = blockByName.constFind(name.toUpper());
        if (it == blockByName.cend())
            throw std::out_of_range("no such block");
        return blocks[size_t(*it)];
    }
    bool hasHandles() const { return handling || version > QLatin1String("AC1009"); }
};

// ---------------------------------------------------------------------------
// Indexing

void Drawing::Impl::index()
{
    ents.clear();
    blockEnts.clear();
    attrs.clear();
    xrecs.clear();
    blocks.clear();
    blockByName.clear();
    layers.clear();
    appids.clear();
    overrides.clear();
    addedApps.clear();
    appidTable = false;
    appidEndtab = tablesEndsec = firstContentSection = eofTag = -1;
    appidCount = Span{};
    appidCountValue = 0;
    appidTableHandle.clear();
    handseed = Span{};
    paperSpaceRecord = 0;
    seedValue = maxHandle = 0;
    seedDirty = false;
    handling = true;
    version.clear();
    codePage.clear();
    handleIndex.clear();
    handleIndexBuilt = false;
    modified = false;

    if (size > kMaxFileSize)
        fail(0, QStringLiteral("file larger than 4 GB"));
    // Capacity only reserves addresses; pages are taken as records arrive,
    // and no record is copied by growth. An entity takes well over 64 bytes.
    const size_t guess = size_t(size / 64) + 16;
    ents = BigVector<EntRec>();
    attrs = BigVector<AttrRec>();
    ents.reserve(guess);
    attrs.reserve(guess);
    xrecs.reserve(size_t(size / 256) + 16);
    fmt = Format{};
    start = 0;
    if (size >= kBinarySentinelSize && std::memcmp(data, kBinarySentinel, kBinarySentinelSize) == 0) {
        fmt.binary = true;
        start = kBinarySentinelSize;
        if (size < start + 2)
            fail(start, QStringLiteral("file ends after the binary header"));
        fmt.codeWidth = data[start + 1] == 0 ? 2 : 1;
    } else {
        if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
            start = 3;
        const char* nl = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
        fmt.crlf = nl && nl > data + start && nl[-1] == '\r';
        fmt.codePad = start < size && (data[start] == ' ');
    }
    // Text is decoded only on demand, after the header told the code page.
    codec.setup(false, QString());

    const Src s{data, size, 0};
    try {
        qint64 pos = start;
        Tag t;
        for (;;) {
            if (!next(s, pos, t))
                fail(pos, QStringLiteral("missing EOF"));
            if (t.code == 999) {
                pos = t.end;
                continue;
            }
            if (t.code != 0)
                fail(t.begin, QStringLiteral("expected group 0, found %1").arg(t.code));
            if (valueIs(data, t, "EOF")) {
                eofTag = t.begin;
                break;
            }
            if (!valueIs(data, t, "SECTION"))
                fail(t.begin, QStringLiteral("expected SECTION"));
            const qint64 sectionStart = t.begin;
            mustNext(s, t.end, t, "SECTION");
            if (t.code != 2)
                fail(t.begin, QStringLiteral("SECTION without a name"));
            pos = t.end;
            if (valueIs(data, t, "HEADER")) {
                pos = parseHeader(s, pos);
                codec.setup(version >= QLatin1String("AC1021"), codePage);
            } else if (valueIs(data, t, "TABLES")) {
                pos = parseTables(s, pos);
            } else if (valueIs(data, t, "BLOCKS")) {
                if (firstContentSection < 0)
                    firstContentSection = sectionStart;
                pos = parseBlocks(s, pos);
            } else if (valueIs(data, t, "ENTITIES")) {
                if (firstContentSection < 0)
                    firstContentSection = sectionStart;
                pos = parseEntities(s, pos, ents);
            } else {
                pos = skipSection(s, pos);
            }
        }
    } catch (const LexError& e) {
        fail(e.pos, QString::fromLatin1(e.what));
    }
    codec.setup(version >= QLatin1String("AC1021"), codePage);
    finishIndex();
}

qint64 Drawing::Impl::parseHeader(const Src& s, qint64 pos)
{
    Tag t;
    enum { None, AcadVer, CodePage, HandSeed, Handling } var = None;
    for (;;) {
        mustNext(s, pos, t, "HEADER");
        if (t.code == 0) {
            if (!valueIs(s.data, t, "ENDSEC"))
                fail(t.begin, QStringLiteral("HEADER not closed by ENDSEC"));
            return t.end;
        }
        if (t.code == 9) {
            var = valueIs(s.data, t, "$ACADVER")       ? AcadVer
                  : valueIs(s.data, t, "$DWGCODEPAGE") ? CodePage
                  : valueIs(s.data, t, "$HANDSEED")    ? HandSeed
                  : valueIs(s.data, t, "$HANDLING")    ? Handling
                                                       : None;
        } else if (var == AcadVer && t.code == 1) {
            version = QString::fromLatin1(valueBytes(s.data, t)).trimmed().toUpper();
        } else if (var == CodePage && t.code == 3) {
            codePage = QString::fromLatin1(valueBytes(s.data, t)).trimmed();
        } else if (var == HandSeed && t.code == 5) {
            handseed = span(t);
            bool ok;
            seedValue = parseHex(s.data + t.valueBegin, t.valueEnd - t.valueBegin, &ok);
        } else if (var == Handling && t.code == 70) {
            handling = intValue(s.data, t, fmt) != 0;
        }
        pos = t.end;
    }
}

qint64 Drawing::Impl::parseTables(const Src& s, qint64 pos)
{
    Tag t;
    QByteArray table;      // current table name
    bool inHeader = false; // between TABLE and the first entry
    bool inEntry = false;
    Span entryName;
    int entryColor = 7;
    quint64 entryHandle = 0;
    auto finishEntry = [&] {
        if (!inEntry)
            return;
        inEntry = false;
        if (!entryName.valid())
            return;
        const QString name = codec.decode(s.data + entryName.off, entryName.len);
        if (table == "LAYER")
            layers.append(LayerRec{name, entryColor});
        else if (table == "APPID")
            appids.append(name);
        else if (table == "BLOCK_RECORD" && name.compare(u"*Paper_Space", Qt::CaseInsensitive) == 0)
            paperSpaceRecord = entryHandle;
    };
    for (;;) {
        mustNext(s, pos, t, "TABLES");
        switch (t.code) {
        case 0:
            finishEntry();
            if (valueIs(s.data, t, "ENDSEC")) {
                tablesEndsec = t.begin;
                return t.end;
            }
            if (valueIs(s.data, t, "TABLE")) {
                inHeader = true;
                table.clear();
            } else if (valueIs(s.data, t, "ENDTAB")) {
                if (table == "APPID") {
                    appidTable = true;
                    appidEndtab = t.begin;
                }
                inHeader = false;
                table.clear();
            } else {
                inHeader = false;
                inEntry = true;
                entryName = Span{};
                entryColor = 7;
                entryHandle = 0;
            }
            break;
        case 2:
            if (inHeader && table.isEmpty())
                table = valueBytes(s.data, t).trimmed().toUpper();
            else if (inEntry && !entryName.valid())
                entryName = span(t);
            break;
        case 5:
        case 105:
            noteHandle(s.data, t);
            if (inHeader && table == "APPID" && t.code == 5)
                appidTableHandle = QString::fromLatin1(valueBytes(s.data, t)).trimmed();
            if (inEntry && t.code == 5) {
                bool ok;
                entryHandle = parseHex(s.data + t.valueBegin, t.valueEnd - t.valueBegin, &ok);
            }
            break;
        case 62:
            if (inEntry)
                entryColor = int(intValue(s.data, t, fmt));
            break;
        case 70:
            if (inHeader && table == "APPID") {
                appidCount = span(t);
                appidCountValue = int(intValue(s.data, t, fmt));
            }
            break;
        default: break;
        }
        pos = t.end;
    }
}

qint64 Drawing::Impl::skipSection(const Src& s, qint64 pos)
{
    Tag t;
    for (;;) {
        mustNext(s, pos, t, "section");
        if (t.code == 0 && valueIs(s.data, t, "ENDSEC"))
            return t.end;
        if (t.code == 0 && valueIs(s.data, t, "EOF"))
            fail(t.begin, QStringLiteral("section not closed by ENDSEC"));
        if (t.code == 5 || t.code == 105)
            noteHandle(s.data, t);
        pos = t.end;
    }
}

// pos is at the object's 0 group; returns the position of the next 0 group.
qint64 Drawing::Impl::skipObject(const Src& s, qint64 pos)
{
    Tag t;
    mustNext(s, pos, t, "object");
    pos = t.end;
    for (;;) {
        mustNext(s, pos, t, "object");
        if (t.code == 0)
            return pos;
        if (t.code == 5 || t.code == 105)
            noteHandle(s.data, t);
        pos = t.end;
    }
}

qint64 Drawing::Impl::parseBlocks(const Src& s, qint64 pos)
{
    Tag t;
    mustNext(s, pos, t, "BLOCKS");
    for (;;) {
        if (t.code != 0)
            fail(t.begin, QStringLiteral("expected group 0 in BLOCKS"));
        if (valueIs(s.data, t, "ENDSEC"))
            return t.end;
        if (!valueIs(s.data, t, "BLOCK")) {
            pos = skipObject(s, t.begin);
            mustNext(s, pos, t, "BLOCKS");
            continue;
        }
        BlockRec b;
        Span name;
        pos = t.end;
        for (;;) {
            mustNext(s, pos, t, "BLOCK");
            if (t.code == 0)
                break;
            if (t.code == 2 && !name.valid())
                name = span(t);
            else if (t.code == 10)
                b.base.x = realValue(s.data, t, fmt);
            else if (t.code == 20)
                b.base.y = realValue(s.data, t, fmt);
            else if (t.code == 30)
                b.base.z = realValue(s.data, t, fmt);
            else if (t.code == 5)
                noteHandle(s.data, t);
            pos = t.end;
        }
        b.first = qint32(blockEnts.size());
        // Entities up to ENDBLK.
        for (;;) {
            if (t.code != 0)
                fail(t.begin, QStringLiteral("expected group 0 in BLOCK"));
            if (valueIs(s.data, t, "ENDBLK")) {
                pos = skipObject(s, t.begin);
                break;
            }
            if (valueIs(s.data, t, "ENDSEC") || valueIs(s.data, t, "BLOCK"))
                fail(t.begin, QStringLiteral("BLOCK not closed by ENDBLK"));
            if (valueIs(s.data, t, "ATTRIB") || valueIs(s.data, t, "VERTEX") || valueIs(s.data, t, "SEQEND"))
                pos = skipObject(s, t.begin);
            else
                pos = parseEntity(s, t, blockEnts);
            mustNext(s, pos, t, "BLOCK");
        }
        b.count = qint32(blockEnts.size()) - b.first;
        b.nameSpan = name;
        blocks.push_back(std::move(b));
        mustNext(s, pos, t, "BLOCKS");
    }
}

qint64 Drawing::Impl::parseEntities(const Src& s, qint64 pos, BigVector<EntRec>& out)
{
    Tag t;
    mustNext(s, pos, t, "ENTITIES");
    for (;;) {
        if (t.code != 0)
            fail(t.begin, QStringLiteral("expected group 0 in ENTITIES"));
        if (valueIs(s.data, t, "ENDSEC"))
            return t.end;
        if (valueIs(s.data, t, "EOF"))
            fail(t.begin, QStringLiteral("ENTITIES not closed by ENDSEC"));
        if (valueIs(s.data, t, "ATTRIB") || valueIs(s.data, t, "VERTEX") || valueIs(s.data, t, "SEQEND"))
            pos = skipObject(s, t.begin);  // stray: nothing owns it
        else
            pos = parseEntity(s, t, out);
        mustNext(s, pos, t, "ENTITIES");
    }
}

// The entity's own groups from its 0 group at pos up to the next 0 group (or
// the end of an edited entity's bytes).
qint64 Drawing::Impl::parseEntityHead(const Src& s, qint64 pos, EntRec& r, bool allowEnd)
{
    Tag t;
    mustNext(s, pos, t, "entity");
    r.buf = s.buf;
    r.begin = t.begin;
    r.type = span(t);
    const bool isInsert = valueIs(s.data, t, "INSERT");
    bool inX = false, inGroup = false, haveOwner = false;
    bool haveX = false, haveY = false, haveZ = false;
    XRec x;
    r.firstX = qint32(xrecs.size());
    r.nX = 0;
    pos = t.end;
    for (;;) {
        if (!next(s, pos, t)) {
            if (!allowEnd)
                fail(pos, QStringLiteral("unexpected end of file in entity"));
            break;
        }
        if (t.code == 0)
            break;
        switch (t.code) {
        case 5:
        case 105:
            if (!r.handle.valid()) {
                r.handle = span(t);
                noteHandle(s.data, t);
            }
            break;
        case 8:
            if (!inX && !r.layer.valid())
                r.layer = span(t);
            break;
        case 67:
            if (!inX)
                r.paper = intValue(s.data, t, fmt) != 0;
            break;
        case 102:
            inGroup = !valueIs(s.data, t, "}");  // 330s inside {ACAD_REACTORS ...} are not the owner
            break;
        case 330:
            if (!inX && !inGroup && !haveOwner && paperSpaceRecord != 0) {
                haveOwner = true;
                bool ok;
                if (parseHex(s.data + t.valueBegin, t.valueEnd - t.valueBegin, &ok) == paperSpaceRecord)
                    r.paper = true;
            }
            break;
        case 1001:
            if (inX) {
                x.end = t.begin;
                xrecs.push_back(x);
                ++r.nX;
            }
            inX = true;
            x = XRec{span(t), Off(t.begin), 0};
            break;
        default:
            if (isInsert && !inX) {
                if (t.code == 2 && !r.name.valid())
                    r.name = span(t);
                else if (t.code == 10 && !haveX) {
                    r.ins.x = realValue(s.data, t, fmt);
                    haveX = true;
                } else if (t.code == 20 && !haveY) {
                    r.ins.y = realValue(s.data, t, fmt);
                    haveY = true;
                } else if (t.code == 30 && !haveZ) {
                    r.ins.z = realValue(s.data, t, fmt);
                    haveZ = true;
                } else if (t.code == 66)
                    r.attrFollow = intValue(s.data, t, fmt) != 0;
            }
        }
        pos = t.end;
    }
    r.end = pos;
    if (inX) {
        x.end = pos;
        xrecs.push_back(x);
        ++r.nX;
    }
    return pos;
}

qint64 Drawing::Impl::parseAttrib(const Src& s, qint64 pos, AttrRec& a, bool allowEnd)
{
    Tag t;
    mustNext(s, pos, t, "ATTRIB");
    a.buf = s.buf;
    a.begin = t.begin;
    bool stop = false;  // past the plain attribute groups
    pos = t.end;
    for (;;) {
        if (!next(s, pos, t)) {
            if (!allowEnd)
                fail(pos, QStringLiteral("unexpected end of file in ATTRIB"));
            break;
        }
        if (t.code == 0)
            break;
        if (t.code == 101 || t.code == 1001)
            stop = true;
        if ((t.code == 5 || t.code == 105) && !a.handle.valid()) {
            a.handle = span(t);
            noteHandle(s.data, t);
        } else if (!stop && t.code == 1 && !a.text.valid()) {
            a.text = span(t);
        } else if (!stop && t.code == 2 && !a.tag.valid()) {
            a.tag = span(t);
        }
        pos = t.end;
    }
    a.end = pos;
    return pos;
}

qint64 Drawing::Impl::parseEntity(const Src& s, const Tag& head, BigVector<EntRec>& out)
{
    EntRec r;
    qint64 pos = parseEntityHead(s, head.begin, r, false);
    r.origBegin = r.begin;
    r.origEnd = r.end;
    const bool isInsert = valueIs(s.data, head, "INSERT");
    const bool isPolyline = valueIs(s.data, head, "POLYLINE");
    r.firstAttr = qint32(attrs.size());
    Tag t;
    if (isInsert && r.attrFollow) {
        for (;;) {
            mustNext(s, pos, t, "INSERT");
            if (!valueIs(s.data, t, "ATTRIB"))
                break;
            AttrRec a;
            pos = parseAttrib(s, pos, a, false);
            a.origBegin = a.begin;
            a.origEnd = a.end;
            attrs.push_back(a);
        }
        if (valueIs(s.data, t, "SEQEND"))
            pos = skipObject(s, pos);
    } else if (isPolyline) {
        for (;;) {
            mustNext(s, pos, t, "POLYLINE");
            if (!valueIs(s.data, t, "VERTEX"))
                break;
            pos = skipObject(s, pos);
        }
        if (valueIs(s.data, t, "SEQEND"))
            pos = skipObject(s, pos);
        r.followEnd = pos;
    }
    r.nAttr = qint32(attrs.size()) - r.firstAttr;
    out.push_back(r);
    return pos;
}

void Drawing::Impl::finishIndex()
{
    // Block names wait for the code page, which a late header may give.
    for (BlockRec& b : blocks)
        b.name = text(0, b.nameSpan);
    blockByName.clear();
    for (int i = 0; i < int(blocks.size()); ++i) {
        const QString key = blocks[size_t(i)].name.toUpper();
        if (!blockByName.contains(key))
            blockByName.insert(key, i);
    }
    nextHandle = std::max(seedValue, maxHandle + 1);
    for (EntRec& r : ents) {
        if (!r.handle.valid())
            r.assigned = nextHandle++;
        for (int k = 0; k < r.nAttr; ++k) {
            AttrRec& a = attrs[size_t(r.firstAttr + k)];
            if (!a.handle.valid())
                a.assigned = nextHandle++;
        }
    }
    for (EntRec& r : blockEnts)
        if (!r.handle.valid())
            r.assigned = nextHandle++;
}

// ---------------------------------------------------------------------------
// Writing

void Drawing::Impl::putCode(QByteArray& out, int code) const
{
    if (fmt.binary) {
        if (fmt.codeWidth == 1 && code < 255) {
            out.append(char(code));
            return;
        }
        if (fmt.codeWidth == 1)
            out.append(char(255));
        const qint16 c = qint16(code);
        out.append(reinterpret_cast<const char*>(&c), 2);
        return;
    }
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, fmt.codePad ? "%3d" : "%d", code);
    out.append(buf, n);
    out.append(fmt.crlf ? "\r\n" : "\n");
}

QByteArray Drawing::Impl::content(int code, const QVariant& v) const
{
    const ValueType type = valueType(code);
    if (fmt.binary) {
        QByteArray out;
        auto raw = [&](const auto& x) { out.append(reinterpret_cast<const char*>(&x), sizeof x); };
        switch (type) {
        case ValueType::String: return codec.encode(v.toString());
        case ValueType::Real: raw(v.toDouble()); break;
        case ValueType::Int16: raw(qint16(v.toInt())); break;
        case ValueType::Int32: raw(qint32(v.toInt())); break;
        case ValueType::Int64: raw(qint64(v.toLongLong())); break;
        case ValueType::Bool: out.append(char(v.toInt() != 0)); break;
        case ValueType::Chunk: return v.toByteArray();
        case ValueType::Invalid: break;
        }
        return out;
    }
    switch (type) {
    case ValueType::String: return codec.encode(v.toString());
    case ValueType::Real: {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble());
        QByteArray s(buf, int(r.ptr - buf));
        if (!s.contains('.') && !s.contains('e') && !s.contains("inf") && !s.contains("nan"))
            s += ".0";
        return s;
    }
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Bool: {
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, fmt.codePad ? "%6lld" : "%lld", v.toLongLong());
        return QByteArray(buf, n);
    }
    case ValueType::Chunk: return v.toByteArray().toHex().toUpper();
    case ValueType::Invalid: break;
    }
    return {};
}

void Drawing::Impl::putTag(QByteArray& out, int code, const QVariant& v) const
{
    putCode(out, code);
    const QByteArray c = content(code, v);
    const ValueType type = valueType(code);
    if (fmt.binary) {
        if (type == ValueType::Chunk)
            out.append(char(c.size()));
        out.append(c);
        if (type == ValueType::String)
            out.append('\0');
    } else {
        out.append(c);
        out.append(fmt.crlf ? "\r\n" : "\n");
    }
}

QByteArray Drawing::Impl::appidEntries() const
{
    QByteArray out;
    const bool r12 = !(version > QLatin1String("AC1009"));
    for (const NewApp& a : addedApps) {
        putTag(out, 0, QStringLiteral("APPID"));
        if (!r12) {
            putTag(out, 5, hexHandle(a.handle));
            if (version >= QLatin1String("AC1015") && !appidTableHandle.isEmpty())
                putTag(out, 330, appidTableHandle);
            putTag(out, 100, QStringLiteral("AcDbSymbolTableRecord"));
            putTag(out, 100, QStringLiteral("AcDbRegAppTableRecord"));
        }
        putTag(out, 2, a.name);
        putTag(out, 70, 0);
    }
    return out;
}

QByteArray Drawing::Impl::build() const
{
    std::vector<Patch> patches;
    for (const EntRec& r : ents)
        if (r.buf != 0)
            patches.push_back(Patch{r.origBegin, r.origEnd, overrides[size_t(r.buf - 1)]});
    for (const AttrRec& a : attrs)
        if (a.buf != 0)
            patches.push_back(Patch{a.origBegin, a.origEnd, overrides[size_t(a.buf - 1)]});
    if (!addedApps.isEmpty()) {
        const QByteArray entries = appidEntries();
        if (appidTable) {
            patches.push_back(Patch{appidEndtab, appidEndtab, entries});
            if (appidCount.valid())
                patches.push_back(Patch{appidCount.off, appidCount.off + appidCount.len,
                                        content(70, appidCountValue + int(addedApps.size()))});
        } else {
            QByteArray table;
            putTag(table, 0, QStringLiteral("TABLE"));
            putTag(table, 2, QStringLiteral("APPID"));
            putTag(table, 70, int(addedApps.size()));
            table += entries;
            putTag(table, 0, QStringLiteral("ENDTAB"));
            if (tablesEndsec >= 0) {
                patches.push_back(Patch{tablesEndsec, tablesEndsec, table});
            } else {
                QByteArray section;
                putTag(section, 0, QStringLiteral("SECTION"));
                putTag(section, 2, QStringLiteral("TABLES"));
                section += table;
                putTag(section, 0, QStringLiteral("ENDSEC"));
                const qint64 at = firstContentSection >= 0 ? firstContentSection : eofTag;
                patches.push_back(Patch{at, at, section});
            }
        }
    }
    if (seedDirty && handseed.valid())
        patches.push_back(Patch{handseed.off, handseed.off + handseed.len, hexHandle(nextHandle).toLatin1()});
    std::stable_sort(patches.begin(), patches.end(),
                     [](const Patch& a, const Patch& b) { return a.begin < b.begin; });
    QByteArray out;
    qint64 total = size;
    for (const Patch& p : patches)
        total += p.bytes.size() - (p.end - p.begin);
    out.reserve(total);
    qint64 pos = 0;
    for (const Patch& p : patches) {
        out.append(data + pos, p.begin - pos);
        out.append(p.bytes);
        pos = p.end;
    }
    out.append(data + pos, size - pos);
    return out;
}

void Drawing::Impl::writeFile(const QString& target, const QByteArray& bytes) const
{
    const QFileInfo fi(target);
    const QString dir = fi.absolutePath();
    auto error = [&](const QString& what) {
        throw DxfError(QStringLiteral("%1: %2").arg(target, what).toStdString());
    };
    QTemporaryFile tmp(dir + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(true);
    if (!tmp.open())
        error(QStringLiteral("cannot create a temporary file in %1: %2").arg(dir, tmp.errorString()));
    if (tmp.write(bytes) != bytes.size() || !tmp.flush())
        error(QStringLiteral("cannot write: %1").arg(tmp.errorString()));
    if (::fsync(tmp.handle()) != 0)
        error(QStringLiteral("cannot write to disk"));
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
    const QByteArray targetName = QFile::encodeName(fi.absoluteFilePath());
    if (fi.exists()) {
        // The previous drawing stays reachable under its name until the rename.
        const QByteArray bakName = targetName + ".bak";
        ::unlink(bakName.constData());
        if (::link(targetName.constData(), bakName.constData()) != 0) {
            if (!QFile::copy(fi.absoluteFilePath(), fi.absoluteFilePath() + QStringLiteral(".bak")))
                error(QStringLiteral("cannot keep the previous file as .bak"));
        }
    }
    QFile::setPermissions(tmp.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                              | QFile::ReadOther);
    if (std::rename(tmpName.constData(), targetName.constData()) != 0)
        error(QStringLiteral("cannot replace the file"));
    tmp.setAutoRemove(false);
}

// ---------------------------------------------------------------------------
// API

EntityInfo Drawing::Impl::info(const EntRec& r, bool withAttributes) const
{
    EntityInfo e;
    e.type = text(r.buf, r.type).trimmed().toUpper();
    e.handle = handleOf(r);
    e.layer = text(r.buf, r.layer);
    e.paperSpace = r.paper;
    e.blockName = text(r.buf, r.name);
    e.insertion = r.ins;
    e.attributesFollow = r.attrFollow;
    if (withAttributes) {
        e.attributes.reserve(r.nAttr);
        for (int k = 0; k < r.nAttr; ++k) {
            const AttrRec& a = attrs[size_t(r.firstAttr + k)];
            e.attributes.append(Attribute{
                a.handle.valid() ? text(a.buf, a.handle).trimmed().toUpper() : hexHandle(a.assigned),
                text(a.buf, a.tag), text(a.buf, a.text)});
        }
    }
    for (int k = 0; k < r.nX; ++k)
        e.xdataApps.append(text(r.buf, xrecs[size_t(r.firstX + k)].app));
    return e;
}

Drawing::Drawing() : d(std::make_unique<Impl>()) {}
Drawing::~Drawing() = default;

std::unique_ptr<Drawing> Drawing::Open(const QString& path)
{
    std::unique_ptr<Drawing> dw(new Drawing);
    Impl& d = *dw->d;
    d.path = QFileInfo(path).absoluteFilePath();
    d.file = std::make_unique<QFile>(path);
    if (!d.file->open(QIODevice::ReadOnly))
        throw DxfError(QStringLiteral("%1: cannot open: %2").arg(d.path, d.file->errorString()).toStdString());
    const qint64 n = d.file->size();
    if (n == 0)
        throw DxfError(QStringLiteral("%1: line 1: empty file").arg(d.path).toStdString());
    if (n > kMaxFileSize)
        throw DxfError(QStringLiteral("%1: byte offset 0: file larger than 4 GB").arg(d.path).toStdString());
    // Mapped with its pages filled at once: faulting them in one by one costs
    // more than the whole parse on some virtual machines.
    void* mapped = ::mmap(nullptr, size_t(n), PROT_READ, MAP_PRIVATE | MAP_POPULATE, d.file->handle(), 0);
    if (mapped != MAP_FAILED) {
        d.mapping = mapped;
        d.mappingSize = size_t(n);
        d.data = static_cast<const char*>(mapped);
        d.size = n;
    }
    if (!d.mapping) {
        d.owned = d.file->readAll();
        if (d.owned.size() != n)
            throw DxfError(QStringLiteral("%1: cannot read: %2").arg(d.path, d.file->errorString()).toStdString());
        d.data = d.owned.constData();
        d.size = d.owned.size();
    }
    d.file.reset();
    d.index();
    return dw;
}

std::unique_ptr<Drawing> Drawing::FromBytes(const QByteArray& bytes, const QString& name)
{
    std::unique_ptr<Drawing> dw(new Drawing);
    dw->d->errorName = name;
    if (bytes.isEmpty())
        throw DxfError(QStringLiteral("%1: line 1: empty file").arg(name.isEmpty() ? QStringLiteral("<new drawing>") : name).toStdString());
    dw->d->load(bytes);
    return dw;
}

QString Drawing::Path() const { return d->path; }
QString Drawing::Version() const { return d->version; }
QString Drawing::CodePage() const { return d->codePage; }
bool Drawing::IsBinary() const { return d->fmt.binary; }
bool Drawing::Modified() const { return d->modified; }

QByteArray Drawing::ToBytes() const { return d->build(); }

void Drawing::Save()
{
    if (d->path.isEmpty())
        throw DxfError("<new drawing>: no file name yet; use SaveAs");
    SaveAs(d->path);
}

void Drawing::SaveAs(const QString& path)
{
    QByteArray bytes = d->build();
    const QString target = QFileInfo(path).absoluteFilePath();
    d->writeFile(target, bytes);
    // Carry on from what was written, as if it had just been opened.
    d->path = target;
    d->load(std::move(bytes));
}

int Drawing::EntityCount() const { return int(d->ents.size()); }

EntityInfo Drawing::Entity(int index) const { return d->info(d->ent(index), true); }

QString Drawing::EntityType(int index) const
{
    const EntRec& r = d->ent(index);
    return d->text(r.buf, r.type).trimmed().toUpper();
}

QString Drawing::EntityHandle(int index) const { return d->handleOf(d->ent(index)); }

QString Drawing::EntityLayer(int index) const
{
    const EntRec& r = d->ent(index);
    return d->text(r.buf, r.layer);
}

bool Drawing::EntityInPaperSpace(int index) const { return d->ent(index).paper; }

std::optional<int> Drawing::FindHandle(const QString& handle) const
{
    if (!d->handleIndexBuilt) {
        d->handleIndex.reserve(qsizetype(d->ents.size()));
        for (int i = 0; i < int(d->ents.size()); ++i) {
            const EntRec& r = d->ents[size_t(i)];
            quint64 h = r.assigned;
            if (r.handle.valid()) {
                bool ok;
                h = parseHex(d->bufData(r.buf) + r.handle.off, r.handle.len, &ok);
                if (!ok)
                    continue;
            }
            if (!d->handleIndex.contains(h))
                d->handleIndex.insert(h, i);
        }
        d->handleIndexBuilt = true;
    }
    const QByteArray key = handle.toLatin1();
    bool ok;
    const quint64 h = parseHex(key.constData(), key.size(), &ok);
    if (!ok)
        return std::nullopt;
    const auto it = d->handleIndex.constFind(h);
    if (it == d->handleIndex.cend())
        return std::nullopt;
    return *it;
}

TagReader Drawing::EntityTags(int index) const
{
    const EntRec& r = d->ent(index);
    return d->reader(this, r.buf, r.begin, r.end);
}

TagReader Drawing::EntityVertexTags(int index) const
{
    const EntRec& r = d->ent(index);
    return r.followEnd > r.origEnd ? d->reader(this, 0, r.origEnd, r.followEnd) : TagReader();
}

TagReader Drawing::AttributeTags(int index, int attributeIndex) const
{
    const EntRec& r = d->ent(index);
    if (attributeIndex < 0 || attributeIndex >= r.nAttr)
        throw std::out_of_range("attribute index out of range");
    const AttrRec& a = d->attrs[size_t(r.firstAttr + attributeIndex)];
    return d->reader(this, a.buf, a.begin, a.end);
}

XData Drawing::GetXData(int entityIndex, const QString& app) const
{
    const EntRec& r = d->ent(entityIndex);
    XData out;
    for (int k = 0; k < r.nX; ++k) {
        const XRec& x = d->xrecs[size_t(r.firstX + k)];
        if (d->text(r.buf, x.app).compare(app, Qt::CaseInsensitive) != 0)
            continue;
        TagReader t = d->reader(this, r.buf, x.begin, x.end);
        t.Next();  // the 1001 itself
        while (t.Next())
            out.append(XDataItem{t.Code(), t.Value()});
        break;
    }
    return out;
}

void Drawing::SetXData(int entityIndex, const QString& app, const XData& data)
{
    d->ent(entityIndex);  // range check
    EntRec& r = d->ents[size_t(entityIndex)];
    for (const XDataItem& it : data) {
        if (it.code < 1000 || it.code > 1071 || it.code == 1001 || valueType(it.code) == ValueType::Invalid)
            throw DxfError(QStringLiteral("%1: extended data cannot hold group code %2")
                               .arg(d->path, QString::number(it.code))
                               .toStdString());
        if (valueType(it.code) == ValueType::Chunk && it.value.toByteArray().size() > 127)
            throw DxfError(QStringLiteral("%1: binary extended data longer than 127 bytes").arg(d->path).toStdString());
    }
    AddRegisteredApplication(app);

    QByteArray rec;
    if (!data.isEmpty()) {
        d->putTag(rec, 1001, app);
        for (const XDataItem& it : data)
            d->putTag(rec, it.code, it.value);
    }
    const char* src = d->bufData(r.buf);
    const qint64 srcSize = d->bufSize(r.buf);
    QByteArray out;
    qint64 pos = r.begin;
    Tag t;
    bool placed = false, skipping = false;
    while (pos < r.end && readTag(src, srcSize, pos, d->fmt, t)) {
        if (t.code == 1001) {
            skipping = false;
            const QString name = d->codec.decode(src + t.valueBegin, t.valueEnd - t.valueBegin);
            if (name.compare(app, Qt::CaseInsensitive) == 0) {
                skipping = true;
                if (!placed)
                    out += rec;
                placed = true;
            }
        }
        if (!skipping)
            d->putRawTag(out, src, t);
        pos = t.end;
    }
    if (!placed)
        out += rec;

    const qint32 buf = d->addOverride(out);
    const Src s{d->bufData(buf), d->bufSize(buf), buf};
    EntRec n = r;
    n.handle = n.layer = n.name = n.type = Span{};
    try {
        d->parseEntityHead(s, 0, n, true);
    } catch (const LexError& e) {
        d->fail(e.pos, QString::fromLatin1(e.what));
    }
    n.origBegin = r.origBegin;
    n.origEnd = r.origEnd;
    n.assigned = r.assigned;
    n.firstAttr = r.firstAttr;
    n.nAttr = r.nAttr;
    r = n;
    d->modified = true;
}

void Drawing::SetAttributeText(int entityIndex, int attributeIndex, const QString& text)
{
    const EntRec& r = d->ent(entityIndex);
    if (attributeIndex < 0 || attributeIndex >= r.nAttr)
        throw std::out_of_range("attribute index out of range");
    AttrRec& a = d->attrs[size_t(r.firstAttr + attributeIndex)];
    const char* src = d->bufData(a.buf);
    const qint64 srcSize = d->bufSize(a.buf);
    QByteArray out;
    qint64 pos = a.begin;
    Tag t;
    bool placed = false;
    const qint64 textAt = a.text.valid() ? a.text.off : -1;
    while (pos < a.end && readTag(src, srcSize, pos, d->fmt, t)) {
        if (t.valueBegin == textAt) {
            d->putTag(out, 1, text);
            placed = true;
        } else if (!placed && textAt < 0 && (t.code == 101 || t.code == 1001)) {
            // An attribute without a text group gets one before its extras.
            d->putTag(out, 1, text);
            placed = true;
            d->putRawTag(out, src, t);
        } else {
            d->putRawTag(out, src, t);
        }
        pos = t.end;
    }
    if (!placed)
        d->putTag(out, 1, text);
    const qint32 buf = d->addOverride(out);
    const Src s{d->bufData(buf), d->bufSize(buf), buf};
    AttrRec n;
    try {
        d->parseAttrib(s, 0, n, true);
    } catch (const LexError& e) {
        d->fail(e.pos, QString::fromLatin1(e.what));
    }
    n.origBegin = a.origBegin;
    n.origEnd = a.origEnd;
    n.assigned = a.assigned;
    a = n;
    d->modified = true;
}

QStringList Drawing::RegisteredApplications() const { return d->appids; }

void Drawing::AddRegisteredApplication(const QString& name)
{
    for (const QString& a : d->appids)
        if (a.compare(name, Qt::CaseInsensitive) == 0)
            return;
    bool valid = !name.isEmpty() && name.size() <= 255;
    for (QChar c : name)
        if (c.isSpace() || c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'/' || c == u'\\'
            || c == u'"' || c == u':' || c == u';' || c == u'?' || c == u'*' || c == u'|' || c == u','
            || c == u'=' || c == u'`')
            valid = false;
    if (!valid)
        throw DxfError(QStringLiteral("%1: invalid application name \"%2\"").arg(d->path, name).toStdString());
    quint64 handle = 0;
    if (d->version > QLatin1String("AC1009")) {
        handle = d->nextHandle++;
        d->seedDirty = true;
    }
    d->appids.append(name);
    d->addedApps.append(Impl::NewApp{name, handle});
    d->modified = true;
}

QList<int> Drawing::Select(const QList<int>& codes, const QVariantList& values) const
{
    if (codes.size() != values.size())
        throw std::invalid_argument("filter codes and values differ in length");
    for (int c : codes)
        if (c != 0 && c != 8 && c != 2 && c != 66 && c != 67)
            throw std::invalid_argument("unsupported filter group code");
    const bool spaceGiven = codes.contains(67);
    // Patterns and flags read once, not per entity.
    std::vector<WildcardPattern> patterns;
    std::vector<int> flags;
    patterns.reserve(size_t(codes.size()));
    for (qsizetype k = 0; k < codes.size(); ++k) {
        const bool text = codes[k] == 0 || codes[k] == 8 || codes[k] == 2;
        patterns.emplace_back(text ? values[k].toString() : QString());
        flags.push_back(text ? 0 : values[k].toInt());
    }
    QList<int> out;
    for (int i = 0; i < int(d->ents.size()); ++i) {
        const EntRec& r = d->ents[size_t(i)];
        if (!spaceGiven && r.paper)
            continue;
        bool ok = true;
        for (qsizetype k = 0; ok && k < codes.size(); ++k) {
            const WildcardPattern& p = patterns[size_t(k)];
            switch (codes[k]) {
            case 0: ok = p.Matches(d->text(r.buf, r.type).trimmed()); break;
            case 8: ok = p.Matches(d->text(r.buf, r.layer)); break;
            case 2: ok = r.name.valid() && p.Matches(d->text(r.buf, r.name)); break;
            case 66: ok = (flags[size_t(k)] != 0) == r.attrFollow; break;
            case 67: ok = (flags[size_t(k)] != 0) == r.paper; break;
            }
        }
        if (ok)
            out.append(i);
    }
    return out;
}

QStringList Drawing::Layers() const
{
    QStringList out;
    for (const LayerRec& l : d->layers)
        out << l.name;
    return out;
}

int Drawing::LayerColor(const QString& layer) const
{
    for (const LayerRec& l : d->layers)
        if (l.name.compare(layer, Qt::CaseInsensitive) == 0)
            return l.color;
    return 7;
}

QStringList Drawing::BlockNames() const
{
    QStringList out;
    for (const BlockRec& b : d->blocks)
        out << b.name;
    return out;
}

bool Drawing::HasBlock(const QString& name) const { return d->blockByName.contains(name.toUpper()); }
Point Drawing::BlockBasePoint(const QString& name) const { return d->block(name).base; }
int Drawing::BlockEntityCount(const QString& name) const { return d->block(name).count; }

EntityInfo Drawing::BlockEntity(const QString& name, int index) const
{
    const BlockRec& b = d->block(name);
    if (index < 0 || index >= b.count)
        throw std::out_of_range("block entity index out of range");
    return d->info(d->blockEnts[size_t(b.first + index)], true);
}

TagReader Drawing::BlockEntityTags(const QString& name, int index) const
{
    const BlockRec& b = d->block(name);
    if (index < 0 || index >= b.count)
        throw std::out_of_range("block entity index out of range");
    const EntRec& r = d->blockEnts[size_t(b.first + index)];
    return d->reader(this, r.buf, r.begin, r.end);
}

TagReader Drawing::BlockEntityVertexTags(const QString& name, int index) const
{
    const BlockRec& b = d->block(name);
    if (index < 0 || index >= b.count)
        throw std::out_of_range("block entity index out of range");
    const EntRec& r = d->blockEnts[size_t(b.first + index)];
    return r.followEnd > r.origEnd ? d->reader(this, 0, r.origEnd, r.followEnd) : TagReader();
}

// ---------------------------------------------------------------------------
// TagReader

bool TagReader::Next()
{
    if (!drawing_ || pos_ >= end_)
        return false;
    Tag t;
    try {
        if (!readTag(data_, end_, pos_, drawing_->d->fmt, t))
            return false;
    } catch (const LexError&) {
        return false;
    }
    code_ = t.code;
    valueBegin_ = t.valueBegin;
    valueEnd_ = t.valueEnd;
    pos_ = t.end;
    return true;
}

int TagReader::Code() const { return code_; }

namespace {
Tag currentTag(int code, qint64 b, qint64 e)
{
    Tag t;
    t.code = code;
    t.valueBegin = b;
    t.valueEnd = e;
    return t;
}
}  // namespace

QString TagReader::Text() const
{
    if (!drawing_ || code_ < 0)
        return {};
    const Format& fmt = drawing_->d->fmt;
    const ValueType type = valueType(code_);
    if (!fmt.binary || type == ValueType::String)
        return drawing_->d->codec.decode(data_ + valueBegin_, valueEnd_ - valueBegin_);
    if (type == ValueType::Chunk)
        return QString::fromLatin1(QByteArray(data_ + valueBegin_, int(valueEnd_ - valueBegin_)).toHex().toUpper());
    if (type == ValueType::Real)
        return QString::number(Real(), 'g', 17);
    return QString::number(Int());
}

double TagReader::Real() const
{
    if (!drawing_ || code_ < 0)
        return 0;
    return realValue(data_, currentTag(code_, valueBegin_, valueEnd_), drawing_->d->fmt);
}

qint64 TagReader::Int() const
{
    if (!drawing_ || code_ < 0)
        return 0;
    return intValue(data_, currentTag(code_, valueBegin_, valueEnd_), drawing_->d->fmt);
}

QVariant TagReader::Value() const
{
    switch (valueType(code_)) {
    case ValueType::String: return Text();
    case ValueType::Real: return Real();
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Bool: return int(Int());
    case ValueType::Int64: return Int();
    case ValueType::Chunk:
        if (drawing_->d->fmt.binary)
            return QByteArray(data_ + valueBegin_, int(valueEnd_ - valueBegin_));
        return QByteArray::fromHex(QByteArray(data_ + valueBegin_, int(valueEnd_ - valueBegin_)));
    case ValueType::Invalid: break;
    }
    return {};
}

}  // namespace vantora::dxf
