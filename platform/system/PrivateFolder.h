#pragma once

// A folder only its user may reach. The running-object table's sockets and
// the embedded Firebird engine's lock files live in one, and under /tmp
// another account could make it first: so a folder found there is used only
// when it is a real folder (not a link) of this user with mode 0700, and a
// folder the program did not make itself is never changed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vantora::sys {

// A mode's permission bits as messages show them: "0755".
inline QString ModeText(mode_t mode) {
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// The login name of a user id; empty when the system knows none.
inline QString LoginNameOf(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return {};
}

// Why the folder cannot be trusted; empty when it can.
inline QString PrivateFolderProblem(const QString& path) {
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("it is not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user (uid %1)").arg(st.st_uid);
    if ((st.st_mode & 0777) != 0700)
        return QStringLiteral("its mode is %1, not 0700").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

// Makes the folder with mode 0700 when it is missing (its parents as usual),
// then checks it. False with a message naming the folder and the reason.
inline bool EnsurePrivateFolder(const QString& path, QString* error) {
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(clean).absolutePath());
        // EEXIST: someone made it meanwhile; the check below judges it.
        (void)::mkdir(native.constData(), 0700);
    }
    const QString problem = PrivateFolderProblem(clean);
    if (problem.isEmpty()) return true;
    if (error) *error = QStringLiteral("refusing to use the folder %1: %2").arg(clean, problem);
    return false;
}

}  // namespace vantora::sys
