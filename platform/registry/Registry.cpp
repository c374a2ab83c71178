/*
 * Keeps the three registry hives and the machine's secrets as .reg text files, and serves typed
 * reads and changes on them. Every read loads and parses the whole file into a tree of Key and
 * Value. Every change goes through updateFile: it creates and checks the folder, takes an
 * exclusive flock on a file beside the hive, reloads the hive and lets a callback edit the tree.
 * Only when the callback reports a change is the tree written back, in the stored encoding and
 * line endings, through a temporary file that is synced and renamed over the hive. The owner and
 * mode of a replaced file carry over, limited by what the file's kind allows, and names are
 * matched without regard to case throughout.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/RegFormat.h"
#include "platform/system/PrivateFolder.h"
#include "platform/system/ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora::reg {

namespace {

// Every key, value and hive lookup uses this comparison, so "Software" and "SOFTWARE" name the
// same key.
bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Writes each QChar low byte first and appends a two-byte NUL, so "ab" becomes 61 00 62 00 00 00,
// six bytes. A surrogate pair passes through as its two code units.
QByteArray utf16WithNul(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2 + 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out.append(2, '\0');
}

// Takes errno on entry, before the string work below can overwrite it. It returns the error
// without throwing, so callers can close or unlink first and then throw it.
RegistryError systemError(const QString& what, const QString& path) {
    const int code = errno;
    return RegistryError(QStringLiteral("%1 %2: %3")
                             .arg(what, path, QString::fromLocal8Bit(strerror(code)))
                             .toStdString());
}

QString octal(mode_t mode) {
    return sys::ModeText(mode);
}

// When no login name is found, the numeric id is used instead, so messages read "the user with uid
// 1001".
QString userName(uid_t uid) {
    const QString name = sys::LoginNameOf(uid);
    return name.isEmpty() ? QStringLiteral("with uid %1").arg(uid) : name;
}

// Uses the reentrant lookup with a 16 KiB buffer. Any failed or empty lookup, including one whose
// entry does not fit the buffer, gives "with gid N".
QString groupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QStringLiteral("with gid %1").arg(gid);
}

// An empty name, a missing group or a failed lookup all give nullopt, and a new secrets file then
// keeps no group read.
std::optional<gid_t> groupId(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrnam_r(QFile::encodeName(name).constData(), &entry, buffer.data(), buffer.size(),
                     &found) == 0 &&
        found)
        return found->gr_gid;
    return std::nullopt;
}

// Who may read a file, from its owner, group and mode; empty when unknown.
QString readersOf(const QString& path) {
    struct stat st {};
    // When the file cannot even be stat'ed, the result is empty, and AccessDenied then adds no
    // hint about readers.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    // Others-read means everyone may read. Otherwise the owner is named, and the group only when
    // group-read is set: a root-owned 0640 file in group vantora gives "the user root and members
    // of the group vantora".
    if (st.st_mode & S_IROTH) return QStringLiteral("every user");
    QString readers = QStringLiteral("the user ") + userName(st.st_uid);
    if (st.st_mode & S_IRGRP)
        readers += QStringLiteral(" and members of the group ") + groupName(st.st_gid);
    return readers;
}

// What a file holds and so who may read it.
enum class FileKind {
    Private,  // per-user and class hives: may hold enciphered passwords
    Public,   // the machine hive: every user reads it
    Secret,   // the machine's secrets: its owner and one group
};

// Only the machine hive starts world-readable. Private and secret files start at 0600;
// setOwnerAndMode widens a new secret to 0640 only after its group is set.
mode_t newFileMode(FileKind kind) {
    return kind == FileKind::Public ? 0644 : 0600;
}

// The bits of a replaced file's mode that a rewrite may keep.
mode_t keptModeBits(FileKind kind) {
    // Applied as a mask to the old mode. For secrets, 0640 keeps at most owner read-write and
    // group read. For hives, 0775 drops write for others plus the set-id and sticky bits: an old
    // hive at 0666 is rewritten as 0664.
    return kind == FileKind::Secret ? 0640 : 0775;
}

// Returns nullopt only for a missing file, which callers treat as an empty hive. A permission
// error becomes AccessDenied, carrying the readers worked out from the file's mode.
std::optional<QByteArray> readWhole(const QString& path) {
    // Never waits on a fifo or a device put in a hive's place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == EACCES || errno == EPERM) throw AccessDenied(path, readersOf(path));
        throw systemError(QStringLiteral("cannot read"), path);
    }
    struct stat st {};
    // The type check looks at the object actually opened, not at whatever the name points to
    // later. A fifo or device opened without blocking is refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw RegistryError((QStringLiteral("cannot read ") + path + QStringLiteral(": not a regular file")).toStdString());
    }
    QByteArray bytes;
    char buffer[65536];
    // Reads 64 KiB at a time until end of file and retries reads interrupted by a signal. It does
    // not rely on st_size, so a file that grows meanwhile is read to its end.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // The error is built before close, so it still reports the read's errno.
            RegistryError error = systemError(QStringLiteral("cannot read"), path);
            ::close(fd);
            throw error;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

// Creates each missing folder from the root down, treating EEXIST as success. If the full path
// already exists, it returns at once and no modes change. For /a/b/c with only /a present, /a/b
// and /a/b/c are made and chmod'ed to mode.
void makeFolders(const QString& folder, mode_t mode) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir()) return;
    QString prefix;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(prefix);
        if (::mkdir(name.constData(), mode) == 0) {
            // The umask must not narrow nor widen what others may do here.
            if (::chmod(name.constData(), mode) != 0)
                throw systemError(QStringLiteral("cannot set the mode of folder"), prefix);
        } else if (errno != EEXIST) {
            throw systemError(QStringLiteral("cannot create folder"), prefix);
        }
    }
}

// Another user who may add, remove or rename files in the folder could put a
// link or a file of their own where the writer expects its temporary file,
// lock or hive.
void checkFolder(const QString& folder) {
    struct stat st {};
    // stat follows links, so a folder reached through a symbolic link is judged by the folder it
    // points to.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        throw systemError(QStringLiteral("cannot use folder"), folder);
    if (!S_ISDIR(st.st_mode))
        throw RegistryError(
            (QStringLiteral("cannot use ") + folder + QStringLiteral(": not a folder"))
                .toStdString());
    // Group or world write is accepted only with the sticky bit, as on /tmp, where others cannot
    // remove or rename files they do not own. Mode 01777 passes; 0775 is refused.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        throw RegistryError(QStringLiteral("refusing to write the registry in %1: other users may "
                                           "write to that folder (mode %2) and could replace the "
                                           "files in it; take their write permission away "
                                           "(chmod go-w) or set the sticky bit")
                                .arg(folder, octal(st.st_mode))
                                .toStdString());
    // The owner must be this effective user or root. Another user's folder is refused even with a
    // tight mode, because its owner could change that mode.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        throw RegistryError(QStringLiteral("refusing to write the registry in %1: the folder "
                                           "belongs to the user %2, who could replace the files "
                                           "in it; write as that user or give the folder to root")
                                .arg(folder, userName(st.st_uid))
                                .toStdString());
}

// An exclusive flock on a file beside the hive. The hive itself cannot carry
// the lock because every write replaces it by a rename. A link at the lock's
// name is never followed. The lock is its owner's alone (0600): anybody who
// can open it could hold it and stall every writer.
class HiveLock {
public:
    // Makes up to ten tries: create the lock exclusively, else open the existing one, and loop
    // when it vanished between the two opens. A lock this user cannot open read-write is opened
    // read-only, which is enough for flock.
    explicit HiveLock(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        for (int attempt = 0; fd_ < 0 && attempt < 10; ++attempt) {
            fd_ =
                ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) break;
            if (errno != EEXIST) break;
            fd_ = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (fd_ < 0 && errno == EACCES)
                fd_ = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd_ < 0 && errno != ENOENT) break;  // ENOENT: removed meanwhile, try again
        }
        // errno still belongs to the last failed open here, so ELOOP means O_NOFOLLOW met a
        // symbolic link.
        if (fd_ < 0) {
            if (errno == ELOOP)
                throw RegistryError((QStringLiteral("refusing the lock file ") + path +
                                     QStringLiteral(": it is a symbolic link"))
                                        .toStdString());
            throw systemError(QStringLiteral("cannot open lock file"), path);
        }
        struct stat st {};
        // The member fail closes fd_ before throwing, because a constructor that throws never runs
        // the destructor.
        if (::fstat(fd_, &st) != 0) fail(QStringLiteral("cannot open lock file"), path);
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw RegistryError((QStringLiteral("refusing the lock file ") + path +
                                 QStringLiteral(": not a regular file"))
                                    .toStdString());
        }
        // Whatever the umask, and also for a lock left wider by an earlier version.
        if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0600 && ::fchmod(fd_, 0600) != 0)
            fail(QStringLiteral("cannot set the mode of"), path);
        // Blocks until every other holder has closed its descriptor. EINTR restarts the wait; any
        // other error closes and throws.
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) fail(QStringLiteral("cannot lock"), path);
    }
    ~HiveLock() { ::close(fd_); }  // closing releases the lock
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    // Stays -1 until an open succeeds; every lock that finishes construction holds a valid, locked
    // descriptor.
    int fd_ = -1;

    [[noreturn]] void fail(const QString& what, const QString& path) {
        RegistryError error = systemError(what, path);
        ::close(fd_);
        throw error;
    }
};

// Null by default, so names come from the system random generator; setTemporaryNameSource sets it
// for the whole process.
QString (*temporaryNameSource)() = nullptr;

// Gives either the installed source's name or 128 random bits as 32 hexadecimal digits.
QByteArray temporarySuffix() {
    if (temporaryNameSource) return QFile::encodeName(temporaryNameSource());
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// Creates a new temporary file beside the target, under a name nobody can
// foresee; O_EXCL never opens anything that already exists, a link included.
int createTemporary(const QByteArray& target, QByteArray& temp) {
    // Tries at most 100 names, and only EEXIST leads to a new one. Any other failure returns -1
    // with errno set for the caller's message; after 100 collisions, errno is still EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + ".tmp-" + temporarySuffix();
        const int fd =
            ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the new file its owner, group and mode: those of the file it replaces
// (so that a rewrite by root leaves a user's file theirs), else the kind's own.
// Returns false with errno set when the mode cannot be set.
bool setOwnerAndMode(int fd, const struct stat* old, FileKind kind, const QString& secretsGroup) {
    std::optional<gid_t> wantedGroup;
    mode_t mode = newFileMode(kind);
    // With an old file, its group is the wanted one, its owner and group are copied when they
    // differ from this process's, and its mode is masked by keptModeBits. So root rewriting a
    // user's 0600 private hive gives it back to that user at 0600.
    if (old) {
        wantedGroup = old->st_gid;
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            // Only root may give a file away; a member may still set the group.
            if (::fchown(fd, old->st_uid, old->st_gid) != 0)
                (void)::fchown(fd, uid_t(-1), old->st_gid);
        }
        mode = old->st_mode & keptModeBits(kind);
    } else if (kind == FileKind::Secret) {
        wantedGroup = groupId(secretsGroup);
        if (wantedGroup && ::fchown(fd, uid_t(-1), *wantedGroup) == 0) mode = 0640;
    }
    if (kind == FileKind::Secret) {
        // Any other group than the intended one must not read the secrets.
        struct stat now {};
        if (::fstat(fd, &now) != 0) return false;
        // When the file did not end up in the wanted group, for instance because fchown above
        // could not give it the old group, all group bits are cleared. Old secrets at 0640 then
        // become 0600.
        if (!wantedGroup || now.st_gid != *wantedGroup) mode &= ~mode_t(0070);
    }
    // fchmod is not subject to the umask, so the file ends with exactly this mode.
    return ::fchmod(fd, mode) == 0;
}

// Writes a temporary file beside the target and renames it over the target,
// so that readers see either the old or the new file, never a partial one.
void writeAtomically(const QString& path, const QByteArray& bytes, FileKind kind,
                     const QString& secretsGroup) {
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    // Uses lstat, not stat: a symbolic link at the target counts as no old file. The new file then
    // gets the kind's default owner and mode, and the rename replaces the link itself.
    const bool existed = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

    QByteArray temp;
    // The temporary lies in the target's folder, so the rename stays on one file system.
    const int fd = createTemporary(target, temp);
    const QString tempName = QFile::decodeName(temp);
    if (fd < 0) throw systemError(QStringLiteral("cannot create a temporary file"), tempName);
    // Captures errno in the error first, then closes and removes the temporary. Callers throw what
    // it returns.
    auto abandon = [&](const QString& what) {
        RegistryError error = systemError(what, tempName);
        ::close(fd);
        ::unlink(temp.constData());
        return error;
    };

    if (!setOwnerAndMode(fd, existed ? &old : nullptr, kind, secretsGroup))
        throw abandon(QStringLiteral("cannot set the mode of"));

    // write may accept fewer bytes than asked, so the loop advances by what was written. Empty
    // bytes still produce an empty file.
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw abandon(QStringLiteral("cannot write"));
        }
        p += n;
        left -= n;
    }
    // Syncs the data before the rename, so the rename never publishes content still held only in
    // cache.
    if (::fsync(fd) != 0) throw abandon(QStringLiteral("cannot write"));
    // Close is checked because some file systems report write errors only then. The descriptor is
    // gone either way, so only the unlink remains to do.
    if (::close(fd) != 0) {
        RegistryError error = systemError(QStringLiteral("cannot write"), tempName);
        ::unlink(temp.constData());
        throw error;
    }
    // When the rename fails, the old file is left as it was and the temporary is removed.
    if (::rename(temp.constData(), target.constData()) != 0) {
        RegistryError error = systemError(QStringLiteral("cannot replace"), path);
        ::unlink(temp.constData());
        throw error;
    }
    // Make the rename itself durable; failing here loses nothing already written.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// Walks one child per name, case-insensitively. An empty path returns the root itself; any missing
// name gives nullptr.
Key* findKey(Key& root, const QStringList& path) {
    Key* key = &root;
    for (const QString& name : path)
        if (!(key = key->child(name))) return nullptr;
    return key;
}

// Shares the walk with the mutable overload, which modifies nothing.
const Key* findKey(const Key& root, const QStringList& path) {
    return findKey(const_cast<Key&>(root), path);
}

// Appends missing keys at the end of their parent's children, keeping file order. created is only
// ever set to true, so a caller can accumulate it across calls. With only A present, the path {A,
// B} appends B under A.
Key& ensureKey(Key& root, const QStringList& path, bool* created = nullptr) {
    Key* key = &root;
    for (const QString& name : path) {
        Key* next = key->child(name);
        if (!next) {
            key->children.append(Key{name, {}, {}});
            next = &key->children.last();
            if (created) *created = true;
        }
        key = next;
    }
    return *key;
}

// Sets a value, keeping the spelling and place of an existing one.
bool putValue(Key& key, const Value& value) {
    // A match keeps its stored name and position; only type and data change. An identical value
    // returns false, so a file is not rewritten for nothing.
    if (Value* old = key.value(value.name)) {
        if (old->type == value.type && old->data == value.data) return false;
        old->type = value.type;
        old->data = value.data;
        return true;
    }
    key.values.append(value);
    return true;
}

// Removes only the first case-insensitive match.
bool removeValue(Key& key, const QString& name) {
    for (qsizetype i = 0; i < key.values.size(); ++i) {
        if (sameName(key.values[i].name, name)) {
            key.values.removeAt(i);
            return true;
        }
    }
    return false;
}

// The path must not be empty, because path.last() is taken; deleteKey and importFile reject the
// hive root beforehand. The matching child is removed with its whole subtree.
bool removeKey(Key& root, const QStringList& path) {
    Key* parent = findKey(root, path.mid(0, path.size() - 1));
    if (!parent) return false;
    for (qsizetype i = 0; i < parent->children.size(); ++i) {
        if (sameName(parent->children[i].name, path.last())) {
            parent->children.removeAt(i);
            return true;
        }
    }
    return false;
}

// One loaded hive file: its tree, the text style to keep when rewriting, and whether the file
// existed at all.
struct StoredHive {
    Key root;
    format::TextStyle style;
    bool exists = false;
};

// A missing file gives an empty root named after the hive. A section of another hive, or any
// deletion entry, makes the hive file malformed and throws with its line. Repeated sections for
// one key merge, with later values replacing earlier ones of the same name.
StoredHive load(Hive hive, const QString& path) {
    StoredHive stored;
    stored.root.name = hiveName(hive);
    const std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) return stored;
    stored.exists = true;
    const format::Document doc = format::parse(*bytes, path);
    // A blank or zero-length file keeps the default style, UTF-8 with CRLF, for the rewrite.
    if (!doc.empty) stored.style = doc.style;
    for (const format::Section& section : doc.sections) {
        if (section.hive != hive)
            format::fail(path, section.line,
                         QStringLiteral("section of %1 in the file of %2")
                             .arg(hiveName(section.hive), hiveName(hive)));
        if (section.remove)
            format::fail(path, section.line, QStringLiteral("key deletion in a hive file"));
        Key& key = ensureKey(stored.root, section.path);
        for (const format::ValueEntry& entry : section.values) {
            if (entry.remove)
                format::fail(path, entry.line, QStringLiteral("value deletion in a hive file"));
            putValue(key, entry.value);
        }
    }
    return stored;
}

// Locked read-modify-write of one file of HKEY_... sections.
void updateFile(Hive hive, const QString& path, FileKind kind, const QString& secretsGroup,
                const std::function<bool(Key& root)>& change) {
    // The order is needed. The folder is made and checked before the lock file is created in it,
    // and the hive is loaded only while the lock is held, so each change builds on the last
    // writer's result. A malformed hive throws in load before change runs. Private folders get
    // 0700 and others 0755, but only when they are newly created.
    const QString folder = QFileInfo(path).absolutePath();
    makeFolders(folder, kind == FileKind::Private ? 0700 : 0755);
    checkFolder(folder);
    HiveLock lock(path + QStringLiteral(".lock"));
    StoredHive stored = load(hive, path);
    // Returning false skips the write. The lock is released when it goes out of scope, on
    // exceptions too.
    if (!change(stored.root)) return;
    const QString eol = stored.style.eol();
    QString text = format::header(eol);
    // Writes the whole tree each time, with an empty path and without a section for the valueless
    // root.
    format::appendSections(text, hive, {}, stored.root, false, eol);
    writeAtomically(path, format::encode(text, stored.style.encoding), kind, secretsGroup);
}

// Names of up to 40 characters stay whole; longer ones keep 40 and gain "...", so 300 characters
// become 43.
QString shortened(const QString& name) {
    return name.size() <= 40 ? name : name.left(40) + QStringLiteral("...");
}

}  // namespace

// Appends " (only <who> may)" only when who is not empty.
AccessDenied::AccessDenied(const QString& file, const QString& who)
    : RegistryError((QStringLiteral("cannot read ") + file + QStringLiteral(": permission denied") +
                     (who.isEmpty() ? QString() : QStringLiteral(" (only %1 may)").arg(who)))
                        .toStdString()),
      path(file),
      readers(who) {}

Value Value::string(const QString& name, const QString& text) {
    return Value{name, RegSz, utf16WithNul(text)};
}

Value Value::expandString(const QString& name, const QString& text) {
    return Value{name, RegExpandSz, utf16WithNul(text)};
}

// Stores the number little-endian: 0x12345678 becomes the bytes 78 56 34 12.
Value Value::dword(const QString& name, quint32 number) {
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i) data[i] = char((number >> (8 * i)) & 0xff);
    return Value{name, RegDword, data};
}

// Decodes UTF-16LE pairs, ignoring an odd trailing byte, then strips every trailing NUL, so the
// data 61 00 00 00 gives "a".
QString Value::text() const {
    if (!isString()) return {};
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    QString out(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    while (out.endsWith(QChar(u'\0'))) out.chop(1);
    return out;
}

// Requires exactly four bytes; a DWORD of any other length reads as 0. Rebuilds the number from
// the most significant byte down.
quint32 Value::number() const {
    if (type != RegDword || data.size() != 4) return 0;
    quint32 n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | uchar(data[i]);
    return n;
}

// VANTORA_REGISTRY_DIR puts all four files in one folder. Otherwise an empty or relative
// XDG_CONFIG_HOME falls back to $HOME/.config, and an empty HOME to QDir::homePath. With
// HOME=/home/u, the user hive is /home/u/.config/vantora/HKEY_CURRENT_USER.reg. secretsGroup keeps
// its default.
HiveFiles HiveFiles::standard() {
    const QString folder = qEnvironmentVariable("VANTORA_REGISTRY_DIR");
    if (!folder.isEmpty()) return inFolder(folder);

    const QString prefix = sys::installPrefix();

    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) home = QDir::homePath();
        config = home + QStringLiteral("/.config");
    }
    const QString user = config + QStringLiteral("/vantora/");
    const QString machine = QDir::cleanPath(prefix + QStringLiteral("/etc/vantora"));
    HiveFiles files;
    files.localMachine = machine + QStringLiteral("/HKEY_LOCAL_MACHINE.reg");
    files.currentUser = user + QStringLiteral("HKEY_CURRENT_USER.reg");
    files.classesRoot = user + QStringLiteral("HKEY_CLASSES_ROOT.reg");
    files.machineSecrets = machine + QStringLiteral("/secrets.reg");
    return files;
}

HiveFiles HiveFiles::inFolder(const QString& folder) {
    HiveFiles files;
    files.localMachine = folder + QStringLiteral("/HKEY_LOCAL_MACHINE.reg");
    files.currentUser = folder + QStringLiteral("/HKEY_CURRENT_USER.reg");
    files.classesRoot = folder + QStringLiteral("/HKEY_CLASSES_ROOT.reg");
    files.machineSecrets = folder + QStringLiteral("/secrets.reg");
    return files;
}

// The empty result is reached only for a value outside the three enumerators.
QString hiveName(Hive hive) {
    switch (hive) {
        case Hive::LocalMachine:
            return QStringLiteral("HKEY_LOCAL_MACHINE");
        case Hive::CurrentUser:
            return QStringLiteral("HKEY_CURRENT_USER");
        case Hive::ClassesRoot:
            return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    return {};
}

// Accepts the full or the short name, case-insensitively, so "hkcu" and "HKEY_current_USER" both
// give CurrentUser; anything else gives nullopt.
std::optional<Hive> hiveFromName(const QString& name) {
    static const struct {
        Hive hive;
        const char* brief;
    } hives[] = {
        {Hive::LocalMachine, "HKLM"}, {Hive::CurrentUser, "HKCU"}, {Hive::ClassesRoot, "HKCR"}};
    for (const auto& h : hives)
        if (sameName(name, hiveName(h.hive)) || sameName(name, QLatin1String(h.brief)))
            return h.hive;
    return std::nullopt;
}

// Returns the first case-insensitive match. The pointer points into children, so any change to
// that list can leave it dangling.
Key* Key::child(const QString& childName) {
    for (Key& k : children)
        if (sameName(k.name, childName)) return &k;
    return nullptr;
}

const Key* Key::child(const QString& childName) const {
    return const_cast<Key*>(this)->child(childName);
}

Value* Key::value(const QString& valueName) {
    for (Value& v : values)
        if (sameName(v.name, valueName)) return &v;
    return nullptr;
}

const Value* Key::value(const QString& valueName) const {
    return const_cast<Key*>(this)->value(valueName);
}

// Splits on backslashes only. Empty parts vanish, so "\Software\x\" and "Software\x" both give
// {Software, x}, and "" or "\" gives the hive root.
QStringList splitKeyPath(const QString& key) {
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Length counts UTF-16 code units; a name of exactly MaxNameLength passes.
void checkName(const QString& name, const char* what) {
    if (name.size() > MaxNameLength)
        throw RegistryError(
            QStringLiteral("%1 of %2 characters is longer than the limit of %3: \"%4\"")
                .arg(QLatin1String(what))
                .arg(name.size())
                .arg(MaxNameLength)
                .arg(shortened(name))
                .toStdString());
}

// Depth is checked before any name, so a 600-level path fails on depth even if one of its names is
// also too long.
void checkKeyPath(const QStringList& path) {
    if (path.size() > MaxKeyDepth)
        throw RegistryError(
            QStringLiteral("key path of %1 levels is deeper than the limit of %2: \"%3\"")
                .arg(path.size())
                .arg(MaxKeyDepth)
                .arg(shortened(path.join(QLatin1Char('\\'))))
                .toStdString());
    for (const QString& name : path) checkName(name, "key name");
}

// Applies to every temporary file name created afterwards in this process.
void setTemporaryNameSource(QString (*source)()) {
    temporaryNameSource = source;
}

Registry::Registry(HiveFiles files) : files_(std::move(files)) {}

// The secrets file has no Hive value, so it is reached only through readSecrets and updateSecrets,
// never through this function.
QString Registry::fileOf(Hive hive) const {
    switch (hive) {
        case Hive::LocalMachine:
            return files_.localMachine;
        case Hive::CurrentUser:
            return files_.currentUser;
        case Hive::ClassesRoot:
            return files_.classesRoot;
    }
    return {};
}

// Reads without the lock. Because writers replace the file by rename, a read sees one whole
// version. Throws for a malformed or unreadable file.
Key Registry::read(Hive hive) const {
    return load(hive, fileOf(hive)).root;
}

void Registry::update(Hive hive, const std::function<bool(Key& root)>& change) {
    // The per-user and class hives may hold enciphered passwords; the machine
    // hive must stay readable for every user.
    updateFile(hive, fileOf(hive),
               hive == Hive::LocalMachine ? FileKind::Public : FileKind::Private, {}, change);
}

// The file is loaded as HKEY_LOCAL_MACHINE, so every section in it must name that hive.
std::optional<Key> Registry::readSecrets() const {
    StoredHive stored = load(Hive::LocalMachine, files_.machineSecrets);
    if (!stored.exists) return std::nullopt;
    return std::move(stored.root);
}

void Registry::updateSecrets(const std::function<bool(Key& root)>& change) {
    updateFile(Hive::LocalMachine, files_.machineSecrets, FileKind::Secret, files_.secretsGroup,
               change);
}

// Every query reloads and parses the whole hive; nothing is cached between calls.
bool Registry::keyExists(Hive hive, const QString& key) const {
    return findKey(read(hive), splitKeyPath(key)) != nullptr;
}

// Returns names as stored, in file order. A missing key gives the same empty list as a key without
// sub-keys.
QStringList Registry::subKeys(Hive hive, const QString& key) const {
    const Key root = read(hive);
    QStringList names;
    if (const Key* k = findKey(root, splitKeyPath(key)))
        for (const Key& c : k->children) names.append(c.name);
    return names;
}

QList<Value> Registry::values(Hive hive, const QString& key) const {
    const Key root = read(hive);
    const Key* k = findKey(root, splitKeyPath(key));
    return k ? k->values : QList<Value>{};
}

// The name is matched case-insensitively; an empty name asks for the key's default value.
std::optional<Value> Registry::value(Hive hive, const QString& key, const QString& name) const {
    const Key root = read(hive);
    if (const Key* k = findKey(root, splitKeyPath(key)))
        if (const Value* v = k->value(name)) return *v;
    return std::nullopt;
}

// Validates before taking the lock, so a bad path throws without touching the file. An existing
// key leaves the file unwritten.
void Registry::createKey(Hive hive, const QString& key) {
    const QStringList path = splitKeyPath(key);
    checkKeyPath(path);
    update(hive, [&](Key& root) {
        bool created = false;
        ensureKey(root, path, &created);
        return created;
    });
}

void Registry::setValue(Hive hive, const QString& key, const Value& value) {
    setValues(hive, key, {value});
}

// Checks every name first, then applies all values under one lock and one write. putValue comes
// first in the ||, so it runs for each value even after changed is true.
void Registry::setValues(Hive hive, const QString& key, const QList<Value>& values) {
    const QStringList path = splitKeyPath(key);
    checkKeyPath(path);
    for (const Value& v : values) checkName(v.name, "value name");
    update(hive, [&](Key& root) {
        bool changed = false;
        Key& k = ensureKey(root, path, &changed);
        for (const Value& v : values) changed = putValue(k, v) || changed;
        return changed;
    });
}

// Checks no limits: a path or name that cannot exist finds nothing and returns false, and nothing
// is written.
bool Registry::deleteValue(Hive hive, const QString& key, const QString& name) {
    const QStringList path = splitKeyPath(key);
    bool removed = false;
    update(hive, [&](Key& root) {
        Key* k = findKey(root, path);
        removed = k && removeValue(*k, name);
        return removed;
    });
    return removed;
}

// The root is refused here because removeKey needs a parent and a last name.
bool Registry::deleteKey(Hive hive, const QString& key) {
    const QStringList path = splitKeyPath(key);
    if (path.isEmpty())
        throw RegistryError(
            (QStringLiteral("the root of ") + hiveName(hive) + QStringLiteral(" cannot be deleted"))
                .toStdString());
    bool removed = false;
    update(hive, [&](Key& root) { return removed = removeKey(root, path); });
    return removed;
}

void Registry::importFile(const QString& path) {
    QFile file(path);
    // Reads the import file through QFile, so an open failure reports Qt's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw RegistryError(
            (QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString())
                .toStdString());
    // Parsed completely before anything changes, so a bad file changes nothing.
    const format::Document doc = format::parse(file.readAll(), path);
    // A blank import file counts as a bad header, unlike a blank hive file, which load treats as
    // empty.
    if (doc.empty) format::fail(path, 1, QStringLiteral("bad header"));

    // Hives are kept in the order the file first names them, and they are updated in that order.
    QList<Hive> hives;
    for (const format::Section& section : doc.sections) {
        if (section.remove && section.path.isEmpty())
            format::fail(path, section.line, QStringLiteral("a hive root cannot be deleted"));
        if (!hives.contains(section.hive)) hives.append(section.hive);
    }
    // A malformed hive file stops the import before any other hive changes.
    for (Hive hive : hives) read(hive);

    // Each hive is written under its own lock in turn, so a hive already written stays written if
    // a later one fails. Sections apply in file order: a "[-key]" after values for that key
    // removes them, and one before them is followed by re-creating the key.
    for (Hive hive : hives) {
        update(hive, [&](Key& root) {
            bool changed = false;
            for (const format::Section& section : doc.sections) {
                if (section.hive != hive) continue;
                if (section.remove) {
                    changed = removeKey(root, section.path) || changed;
                    continue;
                }
                Key& key = ensureKey(root, section.path, &changed);
                for (const format::ValueEntry& entry : section.values)
                    changed = (entry.remove ? removeValue(key, entry.value.name)
                                            : putValue(key, entry.value)) ||
                              changed;
            }
            return changed;
        });
    }
}

// Walks the path itself to collect the stored spellings; a missing key gives empty bytes. Export
// always uses CRLF and plain Utf8, not Utf8Bom, whatever the hive file uses. It includes the key's
// own section even when that section holds no values.
QByteArray Registry::exportKey(Hive hive, const QString& key) const {
    const Key root = read(hive);
    // Sections carry the names as stored, not as the caller spelled them.
    const Key* k = &root;
    QStringList path;
    for (const QString& name : splitKeyPath(key)) {
        if (!(k = k->child(name))) return {};
        path.append(k->name);
    }
    const QString eol = QStringLiteral("\r\n");
    QString text = format::header(eol);
    format::appendSections(text, hive, path, *k, true, eol);
    return format::encode(text, format::Encoding::Utf8);
}

}  // namespace vantora::reg
