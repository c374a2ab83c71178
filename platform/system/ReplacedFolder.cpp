/*
 * Replaces a folder's whole content with freshly written output, without writing into anything
 * another user could control. Inspect checks the target, every folder above it and its contents.
 * The constructor runs Inspect without creating anything, so Check is only that test. A caller
 * must then use Begin, which inspects again, opens the parent and makes a hidden private sibling
 * folder; then WriteFile for each file; then Commit, which swaps the sibling into place and
 * deletes the old output. parentFd_, newFd_, dev_, ino_ and mode_ carry what Inspect found to the
 * later steps, and the destructor removes output that was never committed.
 */
#include "ReplacedFolder.h"

#include "PrivateFolder.h"
#include "Signals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora::sys {

namespace {

QString octal(mode_t mode) {
    return ModeText(mode);
}

// Names a user for messages, by login name when known, else as "the user with uid 1001".
QString userName(uid_t uid) {
    const QString name = LoginNameOf(uid);
    return name.isEmpty() ? QStringLiteral("the user with uid %1").arg(uid) : QStringLiteral("the user ") + name;
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Group or other write permission counts unless the sticky bit limits removal to owners: mode 0775
// is writable by others, while /tmp's 1777 is not.
bool othersMayWrite(mode_t mode) {
    return (mode & (S_IWGRP | S_IWOTH)) && !(mode & S_ISVTX);
}

// The umask without changing it (not even for a moment: other threads may
// create files meanwhile).
mode_t currentUmask() {
    // The Umask line is octal, so "Umask:\t0022" gives 022. Only when /proc cannot be read is the
    // umask set and restored.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8) & 0777);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

QString realPath(const QString& path, int* error) {
    // realpath with a null buffer allocates the result, which is freed here; on failure its errno
    // is passed out through error.
    char* real = ::realpath(native(path).constData(), nullptr);
    if (!real) {
        *error = errno;
        return {};
    }
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

// Removes the entries of a folder of files; false when some stayed.
bool removeEntries(int folderFd) {
    // closedir closes the descriptor it was given, so a duplicate is read and folderFd stays open
    // for unlinkat. The duplicate shares the read position with folderFd, hence the rewind.
    const int fd = ::dup(folderFd);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    ::rewinddir(dir);
    std::vector<QByteArray> names;
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(dir);
    bool all = true;
    // unlinkat without AT_REMOVEDIR fails on subfolders, which makes the result false.
    for (const QByteArray& name : names)
        if (::unlinkat(folderFd, name.constData(), 0) != 0) all = false;
    return all;
}

}  // namespace

ReplacedFolder::ReplacedFolder(const QString& path, OwnedName owned) : path_(path), owned_(std::move(owned)) {
    // Because the constructor inspects, a refused folder throws FolderRefused before anything is
    // made.
    Inspect(false);
}

ReplacedFolder::~ReplacedFolder() {
    // Uncommitted output is removed before the descriptors it needs are closed.
    if (!committed_) RemoveNew();
    if (newFd_ >= 0) ::close(newFd_);
    if (parentFd_ >= 0) ::close(parentFd_);
}

void ReplacedFolder::Check(const QString& path, const OwnedName& owned) {
    // The object is only built and dropped: construction inspects, and with nothing begun the
    // destructor has nothing to remove.
    ReplacedFolder folder(path, owned);
}

void ReplacedFolder::Inspect(bool prepare) {
    const auto refuse = [this](const QString& cause) {
        throw FolderRefused(QStringLiteral("refusing to write into the folder %1: %2").arg(path_, cause).toStdString());
    };
    if (path_.isEmpty()) refuse(QStringLiteral("no folder is named"));
    // A relative path is made absolute against the working folder, then cleaned, so "out/../x"
    // becomes the working folder's x.
    QString full = QDir::cleanPath(QFileInfo(path_).absoluteFilePath());
    if (full == QStringLiteral("/")) refuse(QStringLiteral("it is the root folder"));
    struct stat st {};
    // A link in the folder's place is followed only when it is the user's own.
    if (::lstat(native(full).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != ::geteuid())
                refuse(QStringLiteral("it is a symbolic link of %1").arg(userName(st.st_uid)));
            // A link of the user's own is replaced by its resolved target, and all the checks
            // below apply to that target.
            int error = 0;
            const QString target = realPath(full, &error);
            if (target.isEmpty()) refuse(QStringLiteral("it is a symbolic link that leads nowhere: %1").arg(systemText(error)));
            full = target;
            if (full == QStringLiteral("/")) refuse(QStringLiteral("it is the root folder"));
        }
    } else if (errno != ENOENT) {
        refuse(systemText(errno));
    }
    const QString parentPath = QFileInfo(full).path();
    name_ = QFileInfo(full).fileName();

    // Every folder above it: nobody but the user or root may move things there.
    const auto checkChain = [&](const QString& real) {
        QString prefix;
        const QStringList parts = real.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = -1; i < parts.size(); ++i) {
            // The prefix grows one part at a time: for /home/u/out the loop checks /, /home,
            // /home/u and /home/u/out.
            prefix = i < 0 ? QStringLiteral("/") : (i == 0 ? QString() : prefix) + QLatin1Char('/') + parts[i];
            struct stat a {};
            if (::lstat(native(prefix).constData(), &a) != 0)
                refuse(QStringLiteral("cannot check the folder %1 above it: %2").arg(prefix, systemText(errno)));
            if (!S_ISDIR(a.st_mode)) refuse(QStringLiteral("%1 above it is not a folder").arg(prefix));
            // Folders owned by root are accepted as well as the user's own.
            if (a.st_uid != ::geteuid() && a.st_uid != 0)
                refuse(QStringLiteral("the folder %1 above it belongs to %2, who could move it or put "
                                      "a folder of their own in its place")
                           .arg(prefix, userName(a.st_uid)));
            if (othersMayWrite(a.st_mode))
                refuse(QStringLiteral("other users may write to the folder %1 above it (mode %2) and could put "
                                      "a link or a folder of their own in its place")
                           .arg(prefix, octal(a.st_mode)));
        }
    };
    // The deepest folder above it that exists; the rest is made here.
    QString existing = parentPath;
    // stat follows links here. For a parent /home/u/a/b where only /home/u exists, existing ends
    // as /home/u.
    while (::stat(native(existing).constData(), &st) != 0) {
        if (errno != ENOENT) refuse(QStringLiteral("cannot check the folder %1 above it: %2").arg(existing, systemText(errno)));
        existing = QFileInfo(existing).path();
    }
    int error = 0;
    const QString realExisting = realPath(existing, &error);
    if (realExisting.isEmpty())
        refuse(QStringLiteral("cannot check the folder %1 above it: %2").arg(existing, systemText(error)));
    checkChain(realExisting);
    if (existing != parentPath) {
        // In check mode a missing parent ends the inspection here, before the target itself is
        // looked at.
        if (!prepare) return;  // nothing below it exists yet: all of it is made by this user
        if (!QDir().mkpath(parentPath)) refuse(QStringLiteral("cannot create the folder %1 above it").arg(parentPath));
    }
    parent_ = realPath(parentPath, &error);
    if (parent_.isEmpty())
        refuse(QStringLiteral("cannot check the folder %1 above it: %2").arg(parentPath, systemText(error)));
    // Folders just made by mkpath lie below realExisting, so the chain is checked again from the
    // resolved parent.
    if (existing != parentPath) checkChain(parent_);

    // In check mode no descriptor is held; the lookups below use AT_FDCWD with the path joined
    // from parent_ and name_.
    int parentFd = AT_FDCWD;
    struct stat parent {};
    if (prepare) {
        if (parentFd_ >= 0) ::close(parentFd_);
        // O_NOFOLLOW refuses a link. Comparing the descriptor's device and inode with a fresh
        // lstat confirms that the opened folder is still the one at parent_.
        parentFd_ = ::open(native(parent_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (parentFd_ < 0) refuse(QStringLiteral("cannot open the folder %1 above it: %2").arg(parent_, systemText(errno)));
        struct stat checked {};
        if (::fstat(parentFd_, &parent) != 0 || ::lstat(native(parent_).constData(), &checked) != 0 ||
            parent.st_dev != checked.st_dev || parent.st_ino != checked.st_ino)
            refuse(QStringLiteral("the folder %1 above it changed while it was checked").arg(parent_));
        parentFd = parentFd_;
    } else if (::stat(native(parent_).constData(), &parent) != 0) {
        refuse(QStringLiteral("cannot check the folder %1 above it: %2").arg(parent_, systemText(errno)));
    }
    const QByteArray name = native(prepare ? name_ : QDir(parent_).filePath(name_));

    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) refuse(systemText(errno));
        existed_ = false;
        // A new folder: private in a folder others may add to, else as the
        // umask says but never writable by others.
        mode_ = (parent.st_mode & (S_IWGRP | S_IWOTH)) ? mode_t(0700) : (0777 & ~currentUmask() & ~mode_t(022));
        return;
    }
    if (S_ISLNK(st.st_mode)) refuse(QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode)) refuse(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::geteuid())
        refuse(QStringLiteral("it belongs to %1, who could put links or files of their own in it; "
                              "write into a folder of your own")
                   .arg(userName(st.st_uid)));
    if (othersMayWrite(st.st_mode))
        refuse(QStringLiteral("other users may write to it (mode %1) and could put links or files of their own "
                              "in it; take their write permission away (chmod go-w) or choose another folder")
                   .arg(octal(st.st_mode)));
    // It is replaced whole: it may hold nothing but an earlier output.
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) refuse(systemText(errno));
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        refuse(systemText(errno));
    }
    QString foreign;
    // Every entry must be a regular file of this user that owned_ accepts; the first entry that is
    // not ends the scan and is named in the refusal.
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat entry {};
        const QString entryName = QFile::decodeName(e->d_name);
        if (::fstatat(::dirfd(dir), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode) ||
            entry.st_uid != ::geteuid() || !owned_(entryName)) {
            foreign = entryName;
            if (S_ISLNK(entry.st_mode)) foreign += QStringLiteral(" (a symbolic link)");
            else if (S_ISDIR(entry.st_mode)) foreign += QStringLiteral(" (a folder)");
            else if (entry.st_uid != ::geteuid()) foreign += QStringLiteral(" (of %1)").arg(userName(entry.st_uid));
            break;
        }
    }
    ::closedir(dir);
    if (!foreign.isEmpty())
        refuse(QStringLiteral("it holds %1, which is not a file of an earlier output and would be removed with it; "
                              "move it away or choose another folder")
                   .arg(foreign));
    // Device and inode let Commit see whether the folder was replaced meanwhile; its permission
    // bits become the new folder's mode.
    existed_ = true;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    mode_ = st.st_mode & 07777;
}

void ReplacedFolder::Begin() {
    // Inspecting again with prepare makes any missing parents and opens parentFd_, which every
    // later step works relative to.
    Inspect(true);
    for (int attempt = 0; newFd_ < 0; ++attempt) {
        // A random 32-bit number in eight hex digits makes a hidden sibling such as
        // .out.new-0a1b2c3d. A name already taken is retried, up to 100 times.
        const QString candidate = QStringLiteral(".%1.new-%2")
                                      .arg(name_)
                                      .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        // Mode 0700 keeps the contents private until Commit sets mode_.
        if (::mkdirat(parentFd_, native(candidate).constData(), 0700) != 0) {
            if (errno == EEXIST && attempt < 100) continue;
            throw std::runtime_error(
                QStringLiteral("cannot create a folder in %1: %2").arg(parent_, systemText(errno)).toStdString());
        }
        newName_ = candidate;
        // The path stays registered while the folder exists and is unregistered wherever the
        // folder is dropped or committed.
        RegisterTemporaryFolder(QDir(parent_).filePath(newName_));
        newFd_ = ::openat(parentFd_, native(newName_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // If the folder cannot be opened it is removed at once, so a failed Begin leaves nothing
        // behind.
        if (newFd_ < 0) {
            const int error = errno;
            ::unlinkat(parentFd_, native(newName_).constData(), AT_REMOVEDIR);
            UnregisterTemporaryFolder(QDir(parent_).filePath(newName_));
            newName_.clear();
            throw std::runtime_error(
                QStringLiteral("cannot open a folder in %1: %2").arg(parent_, systemText(error)).toStdString());
        }
    }
}

void ReplacedFolder::WriteFile(const QString& name, const QByteArray& bytes) {
    const auto fail = [&](int error) {
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(QDir(path_).filePath(name), systemText(error)).toStdString());
    };
    // Only a single name inside the new folder is accepted, and only after Begin; anything else is
    // reported as EINVAL.
    if (newFd_ < 0 || name.isEmpty() || name.contains(QLatin1Char('/'))) fail(EINVAL);
    // 0666 less the umask.
    const int fd = ::openat(newFd_, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
    if (fd < 0) fail(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write cut short by a signal is retried, and a write of zero bytes counts as EIO, so
        // the loop always ends.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            fail(error);
        }
        done += n;
    }
    // An fsync that fails with EINVAL, as on files that do not support syncing, is not treated as
    // an error.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        fail(error);
    }
    if (::close(fd) != 0) fail(errno);
}

void ReplacedFolder::Commit() {
    const auto fail = [this](const QString& what, int error) {
        throw std::runtime_error(QStringLiteral("cannot put the new output in place of %1: %2: %3")
                                     .arg(path_, what, systemText(error))
                                     .toStdString());
    };
    if (newFd_ < 0) fail(QStringLiteral("nothing was begun"), EINVAL);
    // The new folder gets the mode Inspect chose: the old folder's bits, or the computed mode for
    // a new one.
    if (::fchmod(newFd_, mode_) != 0) fail(QStringLiteral("the mode"), errno);
    const QByteArray name = native(name_);
    const QByteArray fresh = native(newName_);
    // The folder must still be the one checked.
    struct stat st {};
    // If the name exists, it must be the very folder inspected, with the same device and inode. If
    // it is missing, it must have been missing at inspection too.
    if (::fstatat(parentFd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!existed_ || !S_ISDIR(st.st_mode) || st.st_dev != dev_ || st.st_ino != ino_)
            throw FolderRefused(QStringLiteral("refusing to write into the folder %1: it was replaced while the "
                                               "output was written")
                                    .arg(path_)
                                    .toStdString());
    } else if (errno != ENOENT || existed_) {
        fail(QStringLiteral("the folder is gone"), errno);
    }
    QByteArray old;
    if (existed_) {
        // RENAME_EXCHANGE swaps both names in one step, so the target never stops existing, and
        // the old output then sits under the temporary name.
        if (::renameat2(parentFd_, fresh.constData(), parentFd_, name.constData(), RENAME_EXCHANGE) == 0) {
            old = fresh;  // the swapped-out folder now has the new folder's name
        } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            // A file system without the exchange: the old folder aside, then the new one in.
            old = native(QStringLiteral(".%1.old-%2")
                             .arg(name_)
                             .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')));
            // On this path the target is briefly absent between the two renames. If the second
            // rename fails, the old folder is moved back before the error is reported.
            if (::renameat(parentFd_, name.constData(), parentFd_, old.constData()) != 0)
                fail(QStringLiteral("moving the old folder aside"), errno);
            if (::renameat(parentFd_, fresh.constData(), parentFd_, name.constData()) != 0) {
                const int error = errno;
                ::renameat(parentFd_, old.constData(), parentFd_, name.constData());
                fail(QStringLiteral("renaming"), error);
            }
        } else {
            fail(QStringLiteral("renaming"), errno);
        }
    } else if (::renameat2(parentFd_, fresh.constData(), parentFd_, name.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            throw FolderRefused(QStringLiteral("refusing to write into the folder %1: it was made by someone else "
                                               "while the output was written")
                                    .arg(path_)
                                    .toStdString());
        if ((errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) ||
            ::renameat(parentFd_, fresh.constData(), parentFd_, name.constData()) != 0)
            fail(QStringLiteral("renaming"), errno);
    }
    // This is set before the old output is cleaned up, so from here on the destructor leaves the
    // placed output alone.
    committed_ = true;
    if (!old.isEmpty()) {
        // The old output: only its own files, checked before.
        const int fd = ::openat(parentFd_, old.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat o {};
        // Only a folder that is still the inspected one, by device and inode, is emptied and
        // removed. A failure here leaves that folder in place, but the commit still stands.
        if (fd >= 0 && ::fstat(fd, &o) == 0 && o.st_dev == dev_ && o.st_ino == ino_) {
            removeEntries(fd);
            ::unlinkat(parentFd_, old.constData(), AT_REMOVEDIR);
        }
        if (fd >= 0) ::close(fd);
    }
    // The temporary path is unregistered now that the new output sits under the target's name.
    UnregisterTemporaryFolder(QDir(parent_).filePath(newName_));
}

void ReplacedFolder::RemoveNew() {
    // Without Begin there is nothing to remove.
    if (newFd_ < 0) return;
    // newFd_ still refers to the new folder, so its files are removed through it before the folder
    // itself is removed by name.
    removeEntries(newFd_);
    ::unlinkat(parentFd_, native(newName_).constData(), AT_REMOVEDIR);
    UnregisterTemporaryFolder(QDir(parent_).filePath(newName_));
}

}  // namespace vantora::sys
