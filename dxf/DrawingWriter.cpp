// Writing a drawing: groups in the file's own format, the new APPID entries,
// the edited spans spliced into the original bytes, and the file replaced
// through a temporary beside it, keeping its owner, group and mode.

#include "DrawingPrivate.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vantora::dxf {

namespace {

struct Patch {
    qint64 begin, end;
    QByteArray bytes;
};

}  // namespace

// ---------------------------------------------------------------------------
// Writing

void Drawing::Impl::putCode(QByteArray& out, int code) const {
    if (fmt.binary) {
        if (fmt.codeWidth == 1 && code < 255) {
            out.append(char(code));
            return;
        }
        if (fmt.codeWidth == 1) out.append(char(255));
        const qint16 c = qint16(code);
        out.append(reinterpret_cast<const char*>(&c), 2);
        return;
    }
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, fmt.codePad ? "%3d" : "%d", code);
    out.append(buf, n);
    out.append(fmt.lineEnd());
}

QByteArray Drawing::Impl::content(int code, const QVariant& v) const {
    const ValueType type = valueType(code);
    if (fmt.binary) {
        QByteArray out;
        auto raw = [&](const auto& x) { out.append(reinterpret_cast<const char*>(&x), sizeof x); };
        switch (type) {
            case ValueType::String:
                return codec.encode(v.toString());
            case ValueType::Real:
                raw(v.toDouble());
                break;
            case ValueType::Int16:
                raw(qint16(v.toInt()));
                break;
            case ValueType::Int32:
                raw(qint32(v.toInt()));
                break;
            case ValueType::Int64:
                raw(qint64(v.toLongLong()));
                break;
            case ValueType::Bool:
                out.append(char(v.toInt() != 0));
                break;
            case ValueType::Chunk:
                return v.toByteArray();
            case ValueType::Invalid:
                break;
        }
        return out;
    }
    switch (type) {
        case ValueType::String:
            return codec.encode(v.toString());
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
            const int n =
                std::snprintf(buf, sizeof buf, fmt.codePad ? "%6lld" : "%lld", v.toLongLong());
            return QByteArray(buf, n);
        }
        case ValueType::Chunk:
            return v.toByteArray().toHex().toUpper();
        case ValueType::Invalid:
            break;
    }
    return {};
}

void Drawing::Impl::putTag(QByteArray& out, int code, const QVariant& v) const {
    putCode(out, code);
    const QByteArray c = content(code, v);
    const ValueType type = valueType(code);
    // The edits check their texts first; this only keeps a text that slipped
    // past them from ending its value and adding groups of its own.
    if (type == ValueType::String && (c.contains('\n') || c.contains('\r') || c.contains('\0')))
        throw DxfError(
            QStringLiteral("group %1: text would end its value early").arg(code).toStdString());
    if (fmt.binary) {
        if (type == ValueType::Chunk) out.append(char(c.size()));
        out.append(c);
        if (type == ValueType::String) out.append('\0');
    } else {
        out.append(c);
        out.append(fmt.lineEnd());
    }
}

QByteArray Drawing::Impl::appidEntries() const {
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

QByteArray Drawing::Impl::build() const {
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
        patches.push_back(
            Patch{handseed.off, handseed.off + handseed.len, hexHandle(nextHandle).toLatin1()});
    std::stable_sort(patches.begin(), patches.end(),
                     [](const Patch& a, const Patch& b) { return a.begin < b.begin; });
    QByteArray out;
    qint64 total = size;
    for (const Patch& p : patches) total += p.bytes.size() - (p.end - p.begin);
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

// ---------------------------------------------------------------------------
// Replacing the file

namespace {

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The file a name leads to through symbolic links: a save writes the link's
// target and leaves the link. A target not there yet is created.
QByteArray resolveLinks(QByteArray path, int* err) {
    *err = 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT) *err = errno;
            return path;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), link, sizeof link);
        if (n < 0 || n == ssize_t(sizeof link)) {
            *err = n < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        const QByteArray to(link, n);
        path = to.startsWith('/') ? to : path.left(path.lastIndexOf('/') + 1) + to;
    }
    *err = ELOOP;
    return path;
}

// `ulimit -f` makes a write past the limit raise SIGXFSZ, which kills the
// process. Held back for this thread while saving and taken off afterwards,
// the write fails with EFBIG ("File too large") instead.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHeld() {
        if (!pendingBefore_) {
            const timespec now{0, 0};
            while (sigtimedwait(&set_, nullptr, &now) == SIGXFSZ) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t set_, old_;
    bool pendingBefore_ = false;
};

// Temporary files beside the target, named so that leftovers are known:
// ".plan.dxf.vantora-tmp-<pid>-<random>". Removed unless kept.
constexpr char kTempMarker[] = ".vantora-tmp-";

QByteArray tempName(const QByteArray& dir, const QByteArray& base) {
    return dir + "/." + base + kTempMarker + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(QRandomGenerator::system()->generate(), 16);
}

// Temporary files of earlier saves of this file whose process is gone, as
// when it was killed half way. Those of live processes may still be in use.
void removeLeftovers(const QByteArray& dir, const QByteArray& base) {
    const QByteArray prefix = '.' + base + kTempMarker;
    DIR* folder = ::opendir(dir.constData());
    if (!folder) return;
    while (const dirent* e = ::readdir(folder)) {
        const QByteArray name(e->d_name);
        if (!name.startsWith(prefix)) continue;
        const QByteArray rest = name.mid(prefix.size());
        const qsizetype dash = rest.indexOf('-');
        bool ok = false;
        const qlonglong pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
        if (!ok || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(folder), e->d_name, 0);  // never a folder
    }
    ::closedir(folder);
}

std::atomic<TemporaryFileHook> g_created{nullptr};
std::atomic<TemporaryFileHook> g_ended{nullptr};

// SIGINT, SIGTERM and SIGHUP wait while a temporary file is made and told
// of, so that none is ever left unknown to the program's handler.
class TerminationHeld {
public:
    TerminationHeld() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~TerminationHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    TerminationHeld(const TerminationHeld&) = delete;
    TerminationHeld& operator=(const TerminationHeld&) = delete;

private:
    sigset_t old_;
};

struct TempFile {
    QByteArray name;
    int fd = -1;
    bool told = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!name.isEmpty()) ::unlink(name.constData());
        end();
    }
    // Creates it new, never through a link; errno on failure.
    int create(const QByteArray& dir, const QByteArray& base, mode_t mode) {
        const TerminationHeld held;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray n = tempName(dir, base);
            fd = ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                name = n;
                tell();
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }
    // Makes `n` a second name of `file`; errno on failure.
    int link(const QByteArray& file, const QByteArray& n) {
        const TerminationHeld held;
        if (::link(file.constData(), n.constData()) != 0) return errno;
        name = n;
        tell();
        return 0;
    }
    int close() {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0 ? 0 : errno;
    }
    // Renamed: the name is no longer there to remove.
    void keep() {
        end();
        name.clear();
    }

private:
    void tell() {
        if (const TemporaryFileHook hook = g_created.load()) {
            hook(QFile::decodeName(name));
            told = true;
        }
    }
    void end() {
        if (!told) return;
        told = false;
        if (const TemporaryFileHook hook = g_ended.load()) hook(QFile::decodeName(name));
    }
};

int writeAll(int fd, const char* p, qint64 n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(std::min<qint64>(n, 1 << 30)));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        p += w;
        n -= w;
    }
    return 0;
}

// The same owner, group and mode as `like`. Changing the owner clears the
// set-id bits, so the mode comes after. Owner and group are kept as far as
// the system lets: only root gives a file away, so another's file saved by a
// user allowed to write it becomes that user's, with its group and mode.
int takeIdentity(int fd, const struct stat& like) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    if ((st.st_uid != like.st_uid || st.st_gid != like.st_gid) &&
        ::fchown(fd, like.st_uid, like.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), like.st_gid);
    return ::fchmod(fd, like.st_mode & 07777) == 0 ? 0 : errno;
}

// A second name for the file, beside it: a hard link, or where the file
// system has none, a copy with the same owner, group and mode.
int keepAside(const QByteArray& file, const QByteArray& dir, const QByteArray& base,
              const struct stat& like, TempFile& out) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray n = tempName(dir, base);
        const int linked = out.link(file, n);
        if (linked == 0) return 0;
        errno = linked;
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS &&
            errno != EXDEV)
            return errno;
        break;
    }
    if (const int err = out.create(dir, base, 0600)) return err;
    const int in = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) return errno;
    int err = 0;
    std::vector<char> buf(size_t(1) << 20);
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        if ((err = writeAll(out.fd, buf.data(), n))) break;
    }
    ::close(in);
    if (!err) err = takeIdentity(out.fd, like);
    if (!err && ::fsync(out.fd) != 0) err = errno;
    const int closed = out.close();
    return err ? err : closed;
}

void syncFolder(const QByteArray& dir) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileId Drawing::Impl::writeFile(const QString& target, const QByteArray& bytes) const {
    auto error = [&](const QString& what) {
        throw DxfError(QStringLiteral("%1: %2").arg(target, what).toStdString());
    };
    int err = 0;
    const QByteArray file = resolveLinks(QFile::encodeName(target), &err);
    if (err) error(QStringLiteral("cannot follow its link: %1").arg(errnoText(err)));
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? file.left(slash) : QByteArray("/");
    const QByteArray base = file.mid(slash + 1);

    struct stat old;
    const bool exists = ::stat(file.constData(), &old) == 0;
    if (!exists && errno != ENOENT) error(errnoText(errno));
    if (exists) {
        if (S_ISDIR(old.st_mode)) error(QStringLiteral("is a folder"));
        if (!S_ISREG(old.st_mode)) error(QStringLiteral("not a regular file"));
        // Root may write any file, so the mode bits count too: a file nobody
        // may write stays as it is, whoever saves.
        if ((old.st_mode & 0222) == 0 ||
            (::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0 &&
             (errno == EACCES || errno == EPERM || errno == EROFS)))
            throw DxfError(QStringLiteral("%1 is read-only").arg(target).toStdString());
    }

    removeLeftovers(dir, base);
    const FileSizeSignalHeld held;
    TempFile tmp;
    // A new file gets what the umask leaves of 0666, but never write access
    // for everyone.
    if ((err = tmp.create(dir, base, exists ? 0600 : 0666)))
        error(QStringLiteral("cannot create a temporary file in %1: %2")
                  .arg(QFile::decodeName(dir), errnoText(err)));
    struct stat st;
    if (exists) {
        if ((err = takeIdentity(tmp.fd, old)))
            error(QStringLiteral("cannot keep its mode: %1").arg(errnoText(err)));
    } else if (::fstat(tmp.fd, &st) == 0 && (st.st_mode & S_IWOTH)) {
        ::fchmod(tmp.fd, st.st_mode & 07777 & ~S_IWOTH);
    }
    if ((err = writeAll(tmp.fd, bytes.constData(), bytes.size())))
        error(QStringLiteral("cannot write: %1").arg(errnoText(err)));
    if (::fsync(tmp.fd) != 0) error(QStringLiteral("cannot write: %1").arg(errnoText(errno)));
    // Tests end a save here with a signal, the temporary file written.
    if (qEnvironmentVariableIsSet("VANTORA_TEST_PAUSE_IN_SAVE")) ::pause();
    if (::fstat(tmp.fd, &st) != 0) error(errnoText(errno));
    if ((err = tmp.close())) error(QStringLiteral("cannot write: %1").arg(errnoText(err)));

    if (exists) {
        // The previous file becomes <name>.bak so that a backup exists at every
        // moment: it gets a second name first, which rename() then puts over
        // the old backup in one step.
        TempFile aside;  // its name is gone once renamed; else removed
        const QByteArray bakName = file + ".bak";
        if ((err = keepAside(file, dir, base, old, aside)) ||
            (::rename(aside.name.constData(), bakName.constData()) != 0 && (err = errno)))
            error(QStringLiteral("cannot keep the previous file as %1: %2")
                      .arg(QFile::decodeName(bakName), errnoText(err)));
        // Were both names the same file, rename() left both; the destructor
        // takes the temporary one away.
    }
    if (::rename(tmp.name.constData(), file.constData()) != 0)
        error(QStringLiteral("cannot replace the file: %1").arg(errnoText(errno)));
    tmp.keep();
    syncFolder(dir);
    return FileId::of(st);
}

void SetTemporaryFileHooks(TemporaryFileHook created, TemporaryFileHook ended) {
    g_ended = ended;
    g_created = created;
}

// ---------------------------------------------------------------------------
// Saving

QByteArray Drawing::ToBytes() const {
    d->checkBytes();
    return d->build();
}

void Drawing::Save() {
    Save(SaveMode::RefuseIfChanged);
}

void Drawing::Save(SaveMode mode) {
    if (d->path.isEmpty()) throw DxfError("<new drawing>: no file name yet; use SaveAs");
    SaveAs(d->path, mode);
}

void Drawing::SaveAs(const QString& path) {
    SaveAs(path, SaveMode::RefuseIfChanged);
}

void Drawing::SaveAs(const QString& path, SaveMode mode) {
    const QString target = QFileInfo(path).absoluteFilePath();
    // Another file chosen by name is the caller's to replace; the drawing's
    // own file may hold someone else's work since it was read.
    if (mode == SaveMode::RefuseIfChanged && d->sameFile(target)) {
        const QString change = d->diskChange();
        if (!change.isEmpty()) throw DxfError(change.toStdString());
    }
    // A drawing opened only for reading stops once its file was written,
    // whatever the mode.
    d->checkBytes();
    QByteArray bytes = d->build();
    const FileId written = d->writeFile(target, bytes);
    // Carry on from what was written, as if it had just been opened.
    d->path = target;
    d->load(std::move(bytes));
    d->onDisk = written;
    d->savedOnce = true;
}

}  // namespace vantora::dxf
