#pragma once

// What the parts of the drawing engine share: the index records and the
// drawing's state. Only the engine's own sources include this.

#include "Drawing.h"
#include "Lexer.h"
#include "Text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <vector>

namespace vantora::dxf {

namespace detail {

// Offsets are 32-bit to keep the index small; larger files are refused.
using Off = quint32;
constexpr qint64 kMaxFileSize = 0xFFFFFFF0LL;

struct Span {
    Off off = 0;
    qint32 len = -1;
    bool valid() const { return len >= 0; }
};

struct EntRec {
    qint32 buf = 0;                  // 0: the file's bytes; n: override n-1
    Off begin = 0, end = 0;          // the entity's own groups in buf
    Off origBegin = 0, origEnd = 0;  // the same groups in the file
    Off followEnd = 0;               // POLYLINE: end of its VERTEX..SEQEND groups in the file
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
    T* allocate(size_t n) {
        if (n * sizeof(T) < kHuge) {
            if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void* p =
            ::mmap(nullptr, rounded(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, rounded(n), MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) < kHuge)
            std::free(p);
        else
            ::munmap(p, rounded(n));
    }
    template <typename U>
    bool operator==(const BigAlloc<U>&) const {
        return true;
    }
};
template <typename T>
using BigVector = std::vector<T, BigAlloc<T>>;

struct BlockRec {
    Span nameSpan;  // decoded into name once the code page is known
    QString name;
    Point base;
    qint32 first = 0, count = 0;
};

// Which file a drawing was read from or saved to, and its state then: a
// change of any of these means someone else wrote or replaced it.
struct FileId {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    static FileId of(const struct stat& st) {
        return FileId{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    bool same(const struct stat& st) const {
        return st.st_dev == dev && st.st_ino == ino && st.st_size == size &&
               st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec;
    }
};

struct LayerRec {
    QString name;
    int color = 7;
};

// Where parsing reads from: the file or an edited entity's bytes.
struct Src {
    const char* data;
    qint64 size;
    qint32 buf;
};

inline quint64 parseHex(const char* b, qint64 n, bool* ok) {
    while (n > 0 && (*b == ' ' || *b == '\t')) {
        ++b;
        --n;
    }
    while (n > 0 && (b[n - 1] == ' ' || b[n - 1] == '\t')) --n;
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

inline QString hexHandle(quint64 h) {
    return QString::number(h, 16).toUpper();
}

}  // namespace detail

using namespace detail;

struct Drawing::Impl {
    QString path;
    QString errorName;  // names a drawing read from memory in messages
    // The file's bytes are the drawing's own copy, never a mapping of the
    // file: what others do to the file cannot crash the reading or change
    // what is saved. Large files in anonymous memory (see readFile), others
    // in owned.
    void* buffer = nullptr;
    size_t bufferSize = 0;
    QByteArray owned;
    // OpenMode::ReadOnly: the file stays open as watchFd, as it was read
    // (watchStat).
    int watchFd = -1;
    struct stat watchStat {};
    FileId onDisk;           // the file as read or last saved
    bool savedOnce = false;  // for the message: opened or last saved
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

    [[noreturn]] void fail(qint64 pos, const QString& what) const {
        const QString name = !path.isEmpty()        ? path
                             : !errorName.isEmpty() ? errorName
                                                    : QStringLiteral("<new drawing>");
        QString where;
        if (fmt.binary) {
            where = QStringLiteral("byte offset %1").arg(pos);
        } else {
            const qint64 n = std::count(data, data + std::clamp<qint64>(pos, 0, size), fmt.eol());
            where = QStringLiteral("line %1").arg(n + 1);
        }
        throw DxfError(QStringLiteral("%1: %2: %3").arg(name, where, what).toStdString());
    }

    const char* bufData(qint32 buf) const {
        return buf == 0 ? data : overrides[size_t(buf - 1)].constData();
    }
    qint64 bufSize(qint32 buf) const { return buf == 0 ? size : overrides[size_t(buf - 1)].size(); }

    // Next group; false only at the very end of src.
    bool next(const Src& s, qint64 pos, Tag& t) const {
        return readTag(s.data, s.size, pos, fmt, t);
    }

    void mustNext(const Src& s, qint64 pos, Tag& t, const char* context) const {
        if (!next(s, pos, t))
            fail(pos, QStringLiteral("unexpected end of file in %1").arg(QLatin1String(context)));
    }

    Span span(const Tag& t) const {
        return Span{Off(t.valueBegin), qint32(t.valueEnd - t.valueBegin)};
    }

    QString text(qint32 buf, const Span& sp) const {
        if (!sp.valid()) return {};
        return codec.decode(bufData(buf) + sp.off, sp.len);
    }

    void noteHandle(const char* d, const Tag& t) {
        if (fmt.binary && valueType(t.code) != ValueType::String) return;
        bool ok;
        const quint64 h = parseHex(d + t.valueBegin, t.valueEnd - t.valueBegin, &ok);
        if (ok && h > maxHandle) maxHandle = h;
    }

    ~Impl() { freeBuffer(); }

    void freeBuffer() {
        if (buffer) ::munmap(buffer, bufferSize);
        buffer = nullptr;
        bufferSize = 0;
        if (watchFd >= 0) ::close(watchFd);
        watchFd = -1;
    }

    bool watchedChanged() const;
    void checkBytes() const;
    [[noreturn]] void changedWhileRead() const;
    void readFile(int fd, const struct stat& st);
    QString diskChange() const;  // empty when the file is as read or last saved

    void load(QByteArray bytes) {
        freeBuffer();
        owned = std::move(bytes);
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
    void putRawTag(QByteArray& out, const char* d, const Tag& t) const {
        out.append(d + t.begin, t.end - t.begin);
    }
    QByteArray appidEntries() const;
    QByteArray build() const;
    FileId writeFile(const QString& target, const QByteArray& bytes) const;
    // Whether target names the drawing's own file (also through a link).
    bool sameFile(const QString& target) const {
        if (path.isEmpty()) return false;
        if (target == path) return true;
        const QString a = QFileInfo(target).canonicalFilePath();
        return !a.isEmpty() && a == QFileInfo(path).canonicalFilePath();
    }

    // ---- helpers for the API -------------------------------------------

    const EntRec& ent(int i) const {
        if (i < 0 || i >= int(ents.size())) throw std::out_of_range("entity index out of range");
        return ents[size_t(i)];
    }
    QString handleOf(const EntRec& r) const {
        return r.handle.valid() ? text(r.buf, r.handle).trimmed().toUpper() : hexHandle(r.assigned);
    }
    EntityInfo info(const EntRec& r, bool withAttributes) const;
    TagReader reader(const Drawing* owner, qint32 buf, qint64 b, qint64 e) const {
        TagReader t;
        t.drawing_ = owner;
        t.data_ = bufData(buf);
        t.pos_ = b;
        t.end_ = e;
        return t;
    }
    qint32 addOverride(QByteArray bytes) {
        overrides.push_back(std::move(bytes));
        return qint32(overrides.size());
    }
    const BlockRec& block(const QString& name) const {
        const auto it = blockByName.constFind(name.toUpper());
        if (it == blockByName.cend()) throw std::out_of_range("no such block");
        return blocks[size_t(*it)];
    }
    bool hasHandles() const { return handling || version > QLatin1String("AC1009"); }
    // Names and texts longer than R12 allowed (AutoCAD 2000 and later).
    bool hasExtendedNames() const { return version > QLatin1String("AC1009"); }
    bool hasApp(const QString& name) const;
    void checkAppName(const QString& name) const;  // throws DxfError
};

}  // namespace vantora::dxf
