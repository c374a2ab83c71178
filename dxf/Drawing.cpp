/*
 * Implements the public Drawing API over Impl's index of records (EntRec, AttrRec, XRec) that hold
 * spans into bytes the drawing owns. Open stats the path, opens it, stats the descriptor again and
 * reads it whole through readFile, which refuses a file that changed during the read. In ReadOnly
 * mode it also keeps a duplicate descriptor that later CheckBytes calls compare against. FromBytes
 * skips the disk and hands the bytes to load. TagReader walks group codes lazily over a byte range
 * in the drawing's format and decodes a value only when asked. Select filters entities and matches
 * each distinct raw value once per filter.
 */
#include "Drawing.h"

#include "DrawingPrivate.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace vantora::dxf {

// ---------------------------------------------------------------------------
// API

EntityInfo Drawing::Impl::info(const EntRec& r, bool withAttributes) const {
    // Fields are decoded from the record's spans; the type is trimmed and upper-cased so that "
    // insert" and "INSERT" compare equal.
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
            // An ATTRIB with its own handle span uses that text, upper-cased; otherwise the value
            // in assigned is formatted by hexHandle.
            e.attributes.append(Attribute{a.handle.valid()
                                              ? text(a.buf, a.handle).trimmed().toUpper()
                                              : hexHandle(a.assigned),
                                          text(a.buf, a.tag), text(a.buf, a.text)});
        }
    }
    // Application names are filled whether or not withAttributes is set, in the order of the
    // entity's extended-data records.
    for (int k = 0; k < r.nX; ++k) e.xdataApps.append(text(r.buf, xrecs[size_t(r.firstX + k)].app));
    return e;
}

Drawing::Drawing() : d(std::make_unique<Impl>()) {}
Drawing::~Drawing() = default;

namespace {

// Why a file could not be opened, in the words the user needs.
QString openCause(int err) {
    // Common errno values get short phrases; any other goes through strerror, decoded from the
    // local 8-bit encoding.
    switch (err) {
        case ENOENT:
            return QStringLiteral("no such file");
        case EACCES:
        case EPERM:
            return QStringLiteral("permission denied");
        case ENOTDIR:
            return QStringLiteral("a part of its path is not a folder");
        case ELOOP:
            return QStringLiteral("too many symbolic links");
        default:
            return QString::fromLocal8Bit(std::strerror(err));
    }
}

QString kindCause(mode_t mode) {
    return S_ISDIR(mode) ? QStringLiteral("is a folder") : QStringLiteral("not a regular file");
}

[[noreturn]] void openFailed(const QString& path, const QString& why) {
    throw DxfError(QStringLiteral("%1: %2").arg(path, why).toStdString());
}

}  // namespace

namespace {

// readStep is empty unless a test sets it; readChunk caps each pread at 1 GiB, which stays under
// the per-call limit.
std::function<void(qint64)> readStep;
qint64 readChunk = qint64(1) << 30;  // Linux moves at most about 2 GiB a call

// What the file's inode says about its contents: a write changes the size
// or the change time, and the change time moves even when the modification
// time is put back.
bool sameContents(const struct stat& a, const struct stat& b) {
    // Every field must match, with times compared to the nanosecond; a touch that changes only the
    // change time still counts as a change.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

void SetReadStepForTest(qint64 chunk, std::function<void(qint64)> step) {
    // A chunk of zero or less restores the 1 GiB default, and an empty step turns the callback
    // off.
    readChunk = chunk > 0 ? chunk : qint64(1) << 30;
    readStep = std::move(step);
}

void Drawing::Impl::changedWhileRead() const {
    throw FileChangedError(
        QStringLiteral("%1 was written while being read; open it again").arg(path).toStdString());
}

// One read into memory of the drawing's own, never a mapping: a file cut
// short under a mapping ends the process. Large files go to anonymous
// memory asking for huge pages, which the read fills 2 MiB at a time:
// faulting in 4 KiB pages one by one costs more than the whole parse on some
// virtual machines, and the parse itself runs faster on huge pages. The file
// must be the same before and after, or the bytes may mix two versions.
void Drawing::Impl::readFile(int fd, const struct stat& st) {
    // The size comes from the stat taken on the open descriptor, so it is the same file that is
    // checked afterwards.
    const qint64 n = st.st_size;
    char* p;
    // Only files at or above kHuge take the anonymous mapping. Smaller ones use a QByteArray, and
    // buffer stays null, which is what skips the mprotect below.
    if (n >= qint64(BigAlloc<char>::kHuge)) {
        bufferSize = BigAlloc<char>::rounded(size_t(n));
        void* m =
            ::mmap(nullptr, bufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            // The size is reset so that a null buffer never sits beside a non-zero bufferSize.
            bufferSize = 0;
            throw DxfError(QStringLiteral("%1: byte offset 0: not enough memory to read the file")
                               .arg(path)
                               .toStdString());
        }
        buffer = m;
        ::madvise(m, bufferSize, MADV_HUGEPAGE);
        p = static_cast<char*>(m);
    } else {
        owned = QByteArray(n, Qt::Uninitialized);
        p = owned.data();
    }
    // pread at an explicit offset needs no shared file position; EINTR retries the same chunk.
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, size_t(std::min(n - got, readChunk)), off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0)
            throw DxfError(QStringLiteral("%1: cannot read: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                               .toStdString());
        // Zero bytes before the stat's size means the file shrank during the read.
        if (r == 0) changedWhileRead();  // cut short
        got += r;
        // The step gets the running total. With a 4 MiB chunk on a 10 MiB file it is called at 4,
        // 8 and 10 MiB.
        if (readStep) readStep(got);
    }
    struct stat after;
    // The second stat catches a write that kept the size but moved the modification or change
    // time; a failing fstat counts as a change.
    if (::fstat(fd, &after) != 0 || !sameContents(st, after)) changedWhileRead();
    // After this, a large buffer can only be read; the small QByteArray path is left writable.
    if (buffer) ::mprotect(buffer, bufferSize, PROT_READ);
    // data and size are set only once every check has passed, so a throw leaves them untouched.
    data = p;
    size = got;
}

QString Drawing::Impl::diskChange() const {
    // A drawing from memory has no path and no recorded identity, so it never reports a change.
    if (!onDisk.known || path.isEmpty()) return {};
    const QString since =
        savedOnce ? QStringLiteral("it was last saved") : QStringLiteral("it was opened");
    struct stat st;
    // The stat goes by name rather than by descriptor, so a file renamed over the path or removed
    // from it is noticed.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // Other failures are told by the save itself.
        return errno == ENOENT ? QStringLiteral("%1 was removed since %2").arg(path, since)
                               : QString();
    }
    // FileId::same decides; any difference yields the message, which ChangedOnDisk turns into
    // true.
    if (onDisk.same(st)) return {};
    return QStringLiteral("%1 changed on disk since %2").arg(path, since);
}

// A read-only drawing goes on only while its file is as it was read. A name
// renamed over the file or removed leaves the file itself unchanged but
// moves its change time with its link count: then size and modification
// time decide.
bool Drawing::Impl::watchedChanged() const {
    // watchFd is set only by Open in ReadOnly mode; without it no change is ever reported. A
    // failing fstat is taken as a change.
    if (watchFd < 0) return false;
    struct stat st;
    if (::fstat(watchFd, &st) != 0) return true;
    // When the link count moved, only size and modification time decide. A name renamed away drops
    // the count from 1 to 0 and moves the change time, but with equal size and times this returns
    // false.
    if (st.st_nlink != watchStat.st_nlink)
        return st.st_size != watchStat.st_size || st.st_mtim.tv_sec != watchStat.st_mtim.tv_sec ||
               st.st_mtim.tv_nsec != watchStat.st_mtim.tv_nsec;
    return !sameContents(st, watchStat);
}

void Drawing::Impl::checkBytes() const {
    if (watchedChanged()) changedWhileRead();
}

// The bytes live as long as the drawing, so there is nothing to let go.
void Drawing::ReleaseBytes() const {}

void Drawing::CheckBytes() const {
    d->checkBytes();
}

std::unique_ptr<Drawing> Drawing::Open(const QString& path, OpenMode mode) {
    std::unique_ptr<Drawing> dw(new Drawing);
    Impl& d = *dw->d;
    // The path is made absolute once, so later stats and saves do not depend on the working
    // directory.
    d.path = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(d.path);
    // Only regular files: opening a FIFO would wait for a writer, a device
    // would be read for ever. Checked first, and again on what was opened in
    // case the name was swapped in between; O_NONBLOCK keeps even that open
    // from waiting.
    struct stat st;
    // The name is checked before opening, so open is never called on a FIFO or device found there.
    if (::stat(native.constData(), &st) != 0) openFailed(d.path, openCause(errno));
    if (!S_ISREG(st.st_mode)) openFailed(d.path, kindCause(st.st_mode));
    // O_NONBLOCK keeps open from waiting if the name was swapped for a FIFO after the stat;
    // O_CLOEXEC keeps the descriptor from child processes.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) openFailed(d.path, openCause(errno));
    // Closer closes the descriptor on every exit, throws included; the watch descriptor is a dup,
    // so it survives.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The second check runs on what was actually opened and replaces st, so everything below uses
    // the descriptor's stat.
    if (::fstat(fd, &st) != 0) openFailed(d.path, openCause(errno));
    if (!S_ISREG(st.st_mode)) openFailed(d.path, kindCause(st.st_mode));
    const qint64 n = st.st_size;
    if (n == 0) throw DxfError(QStringLiteral("%1: line 1: empty file").arg(d.path).toStdString());
    if (n > kMaxFileSize)
        throw DxfError(
            QStringLiteral("%1: byte offset 0: file larger than 4 GB").arg(d.path).toStdString());
    // What the file was when read: a save over a file changed since is refused.
    d.onDisk = FileId::of(st);
    // readFile throws FileChangedError if the file differs after the read from this st.
    d.readFile(fd, st);
    if (mode == OpenMode::ReadOnly) {
        // A duplicate is kept because Closer closes fd when Open returns.
        d.watchFd = ::dup(fd);
        if (d.watchFd < 0)
            throw DxfError(QStringLiteral("%1: cannot keep the file open").arg(d.path).toStdString());
        // watchStat is the stat that readFile already matched after the read, so the first
        // CheckBytes compares against the bytes actually held.
        d.watchStat = st;
    }
    // Indexing runs only once the bytes are in place and checked.
    d.index();
    return dw;
}

std::unique_ptr<Drawing> Drawing::FromBytes(const QByteArray& bytes, const QString& name) {
    std::unique_ptr<Drawing> dw(new Drawing);
    // The name is stored before the empty check; an unnamed drawing is reported as "<new
    // drawing>".
    dw->d->errorName = name;
    if (bytes.isEmpty())
        throw DxfError(QStringLiteral("%1: line 1: empty file")
                           .arg(name.isEmpty() ? QStringLiteral("<new drawing>") : name)
                           .toStdString());
    // load, not index, takes the caller's bytes; there is no file, no onDisk identity and no watch
    // descriptor.
    dw->d->load(bytes);
    return dw;
}

QString Drawing::Path() const {
    return d->path;
}
QString Drawing::Version() const {
    return d->version;
}
QString Drawing::CodePage() const {
    return d->codePage;
}
bool Drawing::IsBinary() const {
    return d->fmt.binary;
}
bool Drawing::Modified() const {
    return d->modified;
}
bool Drawing::ChangedOnDisk() const {
    return !d->diskChange().isEmpty();
}

int Drawing::EntityCount() const {
    return int(d->ents.size());
}

EntityInfo Drawing::Entity(int index) const {
    return d->info(d->ent(index), true);
}

QString Drawing::EntityType(int index) const {
    const EntRec& r = d->ent(index);
    return d->text(r.buf, r.type).trimmed().toUpper();
}

QString Drawing::EntityHandle(int index) const {
    return d->handleOf(d->ent(index));
}

QString Drawing::EntityLayer(int index) const {
    const EntRec& r = d->ent(index);
    return d->text(r.buf, r.layer);
}

bool Drawing::EntityInPaperSpace(int index) const {
    return d->ent(index).paper;
}

TagReader Drawing::EntityTags(int index) const {
    const EntRec& r = d->ent(index);
    return d->reader(this, r.buf, r.begin, r.end);
}

TagReader Drawing::EntityVertexTags(int index) const {
    const EntRec& r = d->ent(index);
    // A POLYLINE's VERTEX and SEQEND bytes run from origEnd to followEnd in buffer 0; when
    // followEnd is not past origEnd there are none, and a default reader's Next returns false at
    // once.
    return r.followEnd > r.origEnd ? d->reader(this, 0, r.origEnd, r.followEnd) : TagReader();
}

TagReader Drawing::AttributeTags(int index, int attributeIndex) const {
    const EntRec& r = d->ent(index);
    // The index is checked against this entity's own attribute count, not against the shared attrs
    // array.
    if (attributeIndex < 0 || attributeIndex >= r.nAttr)
        throw std::out_of_range("attribute index out of range");
    const AttrRec& a = d->attrs[size_t(r.firstAttr + attributeIndex)];
    return d->reader(this, a.buf, a.begin, a.end);
}

XData Drawing::GetXData(int entityIndex, const QString& app) const {
    const EntRec& r = d->ent(entityIndex);
    XData out;
    for (int k = 0; k < r.nX; ++k) {
        const XRec& x = d->xrecs[size_t(r.firstX + k)];
        // Only the first record whose application matches, ignoring case, is read; the loop stops
        // after it.
        if (d->text(r.buf, x.app).compare(app, Qt::CaseInsensitive) != 0) continue;
        TagReader t = d->reader(this, r.buf, x.begin, x.end);
        t.Next();  // the 1001 itself
        while (t.Next()) out.append(XDataItem{t.Code(), t.Value()});
        break;
    }
    return out;
}

namespace {

// Whether raw bytes are text that decodes to itself: ASCII without the
// backslash of \U+XXXX escapes.
bool PlainAscii(QByteArrayView raw) {
    // A backslash is excluded because \U+XXXX escapes decode to other text, so those bytes are not
    // their own decoding.
    for (const char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return false;
    return true;
}

bool PlainAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

}  // namespace

Drawing::RawEntity Drawing::EntityRaw(int index) const {
    const EntRec& r = d->ent(index);
    const char* base = d->bufData(r.buf);
    const auto view = [base](const Span& sp) {
        // An invalid span gives a null view, which DecodeText turns into a null QString.
        return sp.valid() ? QByteArrayView(base + sp.off, sp.len) : QByteArrayView();
    };
    RawEntity e;
    e.type = view(r.type);
    e.layer = view(r.layer);
    e.name = view(r.name);
    e.attributesFollow = r.attrFollow;
    e.attributeCount = r.nAttr;
    return e;
}

void Drawing::AttributeRaw(int index, int attributeIndex, QByteArrayView* tag, QByteArrayView* text) const {
    const EntRec& r = d->ent(index);
    if (attributeIndex < 0 || attributeIndex >= r.nAttr)
        throw std::out_of_range("attribute index out of range");
    const AttrRec& a = d->attrs[size_t(r.firstAttr + attributeIndex)];
    const char* base = d->bufData(a.buf);
    *tag = a.tag.valid() ? QByteArrayView(base + a.tag.off, a.tag.len) : QByteArrayView();
    *text = a.text.valid() ? QByteArrayView(base + a.text.off, a.text.len) : QByteArrayView();
}

QString Drawing::DecodeText(QByteArrayView raw) const {
    // A null view yields a null QString; an empty but non-null view goes to the codec.
    if (raw.isNull()) return {};
    return d->codec.decode(raw.data(), raw.size());
}

QString Drawing::XDataText(int entityIndex, const QString& app, int code) const {
    const EntRec& r = d->ent(entityIndex);
    const char* base = d->bufData(r.buf);
    const bool asciiApp = PlainAscii(app);
    for (int k = 0; k < r.nX; ++k) {
        const XRec& x = d->xrecs[size_t(r.firstX + k)];
        // An invalid span is read as zero bytes, so it matches only an empty name.
        const QByteArrayView raw(base + x.app.off, x.app.valid() ? x.app.len : 0);
        // Plain names compare as bytes; anything else as the decoded text.
        const bool same = asciiApp && PlainAscii(raw)
                              ? raw.size() == app.size() && QLatin1StringView(raw).compare(app, Qt::CaseInsensitive) == 0
                              : d->text(r.buf, x.app).compare(app, Qt::CaseInsensitive) == 0;
        if (!same) continue;
        TagReader t = d->reader(this, r.buf, x.begin, x.end);
        t.Next();  // the 1001 itself
        // The first group with the code wins; a matching record without that code returns null
        // without trying later records.
        while (t.Next())
            if (t.Code() == code) return t.Value().toString();
        return {};
    }
    return {};
}

QStringList Drawing::RegisteredApplications() const {
    return d->appids;
}

QList<int> Drawing::Select(const QList<int>& codes, const QVariantList& values) const {
    // Both arguments are validated before any work, so a bad filter throws without a partial
    // result.
    if (codes.size() != values.size())
        throw std::invalid_argument("filter codes and values differ in length");
    for (int c : codes)
        if (c != 0 && c != 8 && c != 2 && c != 66 && c != 67)
            throw std::invalid_argument("unsupported filter group code");
    // Without a 67 filter, paper-space entities are skipped.
    const bool spaceGiven = codes.contains(67);
    // Patterns and flags read once, not per entity.
    std::vector<WildcardPattern> patterns;
    std::vector<int> flags;
    patterns.reserve(size_t(codes.size()));
    // Each position gets a pattern and a flag so that the indices stay aligned: text codes take an
    // empty flag, and 66 or 67 take an empty pattern.
    for (qsizetype k = 0; k < codes.size(); ++k) {
        const bool text = codes[k] == 0 || codes[k] == 8 || codes[k] == 2;
        patterns.emplace_back(text ? values[k].toString() : QString());
        flags.push_back(text ? 0 : values[k].toInt());
    }
    // A drawing repeats a few types, layers and block names many times: each
    // distinct value (as the file's bytes) is decoded and matched once.
    std::vector<std::unordered_map<std::string_view, bool>> seen(size_t(codes.size()));
    const auto matches = [&](qsizetype k, const EntRec& r, const Span& sp, bool trim) {
        const std::string_view raw(d->bufData(r.buf) + sp.off, size_t(sp.valid() ? sp.len : 0));
        auto& memo = seen[size_t(k)];
        if (const auto it = memo.find(raw); it != memo.end()) return it->second;
        const QString t = d->text(r.buf, sp);
        // Only the type is trimmed before matching; layers and block names are matched as decoded.
        const bool ok = patterns[size_t(k)].Matches(trim ? t.trimmed() : t);
        memo.emplace(raw, ok);
        return ok;
    };
    QList<int> out;
    for (int i = 0; i < int(d->ents.size()); ++i) {
        const EntRec& r = d->ents[size_t(i)];
        if (!spaceGiven && r.paper) continue;
        bool ok = true;
        // Filters are ANDed, and the loop stops at the first one that fails.
        for (qsizetype k = 0; ok && k < codes.size(); ++k) {
            switch (codes[k]) {
                case 0:
                    ok = matches(k, r, r.type, true);
                    break;
                case 8:
                    ok = matches(k, r, r.layer, false);
                    break;
                case 2:
                    // An entity without a name span fails any code 2 filter, even the pattern "*".
                    ok = r.name.valid() && matches(k, r, r.name, false);
                    break;
                case 66:
                    // Any non-zero value means true: 66 with 1 keeps only entities whose
                    // attributes follow.
                    ok = (flags[size_t(k)] != 0) == r.attrFollow;
                    break;
                case 67:
                    ok = (flags[size_t(k)] != 0) == r.paper;
                    break;
            }
        }
        if (ok) out.append(i);
    }
    return out;
}

QStringList Drawing::Layers() const {
    QStringList out;
    for (const LayerRec& l : d->layers) out << l.name;
    return out;
}

int Drawing::LayerColor(const QString& layer) const {
    for (const LayerRec& l : d->layers)
        if (l.name.compare(layer, Qt::CaseInsensitive) == 0) return l.color;
    // 7 is returned for a layer that no LAYER entry names, compared ignoring case.
    return 7;
}

QStringList Drawing::BlockNames() const {
    QStringList out;
    for (const BlockRec& b : d->blocks) out << b.name;
    return out;
}

bool Drawing::HasBlock(const QString& name) const {
    // The map is keyed by upper-cased names, so the lookup is case-insensitive.
    return d->blockByName.contains(name.toUpper());
}
Point Drawing::BlockBasePoint(const QString& name) const {
    return d->block(name).base;
}
int Drawing::BlockEntityCount(const QString& name) const {
    return d->block(name).count;
}

EntityInfo Drawing::BlockEntity(const QString& name, int index) const {
    const BlockRec& b = d->block(name);
    // The index is relative to the block's own run in blockEnts, starting at b.first.
    if (index < 0 || index >= b.count) throw std::out_of_range("block entity index out of range");
    return d->info(d->blockEnts[size_t(b.first + index)], true);
}

TagReader Drawing::BlockEntityTags(const QString& name, int index) const {
    const BlockRec& b = d->block(name);
    if (index < 0 || index >= b.count) throw std::out_of_range("block entity index out of range");
    const EntRec& r = d->blockEnts[size_t(b.first + index)];
    return d->reader(this, r.buf, r.begin, r.end);
}

TagReader Drawing::BlockEntityVertexTags(const QString& name, int index) const {
    const BlockRec& b = d->block(name);
    if (index < 0 || index >= b.count) throw std::out_of_range("block entity index out of range");
    const EntRec& r = d->blockEnts[size_t(b.first + index)];
    return r.followEnd > r.origEnd ? d->reader(this, 0, r.origEnd, r.followEnd) : TagReader();
}

// ---------------------------------------------------------------------------
// TagReader

bool TagReader::Next() {
    // A default reader has no drawing and yields nothing; a lexing error also just ends the walk,
    // without throwing.
    if (!drawing_ || pos_ >= end_) return false;
    Tag t;
    try {
        if (!readTag(data_, end_, pos_, drawing_->d->fmt, t)) return false;
    } catch (const LexError&) {
        return false;
    }
    code_ = t.code;
    valueBegin_ = t.valueBegin;
    valueEnd_ = t.valueEnd;
    // The position moves only after a whole tag was read, so a failed read leaves the reader on
    // its last good group.
    pos_ = t.end;
    return true;
}

int TagReader::Code() const {
    return code_;
}

namespace {
Tag currentTag(int code, qint64 b, qint64 e) {
    Tag t;
    t.code = code;
    t.valueBegin = b;
    t.valueEnd = e;
    return t;
}
}  // namespace

QString TagReader::Text() const {
    // code_ stays -1 until the first successful Next, so values read before it are empty or zero.
    if (!drawing_ || code_ < 0) return {};
    const Format& fmt = drawing_->d->fmt;
    const ValueType type = valueType(code_);
    // In ASCII files every value is text as written. In binary files strings are decoded, chunks
    // become upper-case hex, reals use 17 significant digits so they round-trip, and other values
    // are printed as integers.
    if (!fmt.binary || type == ValueType::String)
        return drawing_->d->codec.decode(data_ + valueBegin_, valueEnd_ - valueBegin_);
    if (type == ValueType::Chunk)
        return QString::fromLatin1(
            QByteArray(data_ + valueBegin_, int(valueEnd_ - valueBegin_)).toHex().toUpper());
    if (type == ValueType::Real) return QString::number(Real(), 'g', 17);
    return QString::number(Int());
}

double TagReader::Real() const {
    if (!drawing_ || code_ < 0) return 0;
    return realValue(data_, currentTag(code_, valueBegin_, valueEnd_), drawing_->d->fmt);
}

qint64 TagReader::Int() const {
    if (!drawing_ || code_ < 0) return 0;
    return intValue(data_, currentTag(code_, valueBegin_, valueEnd_), drawing_->d->fmt);
}

QVariant TagReader::Value() const {
    switch (valueType(code_)) {
        case ValueType::String:
            return Text();
        case ValueType::Real:
            return Real();
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Bool:
            return int(Int());
        case ValueType::Int64:
            return Int();
        case ValueType::Chunk:
            // Binary chunks are returned as raw bytes; ASCII chunks are stored as hex and are
            // decoded back to bytes.
            if (drawing_->d->fmt.binary)
                return QByteArray(data_ + valueBegin_, int(valueEnd_ - valueBegin_));
            return QByteArray::fromHex(
                QByteArray(data_ + valueBegin_, int(valueEnd_ - valueBegin_)));
        case ValueType::Invalid:
            break;
    }
    return {};
}

}  // namespace vantora::dxf
