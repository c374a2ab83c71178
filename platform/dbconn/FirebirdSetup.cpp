// The Firebird client library reads its configuration once, at its first
// call in a process, from the folder the environment variable FIREBIRD names
// (the system's folder otherwise). The system's configuration keeps the
// engine's default mode, Super, in which the first process to open a
// database file holds it alone; the embedded engine of a second process is
// then refused ("Database already opened with engine instance, incompatible
// with current"). A private folder with a configuration in the shared mode,
// SuperClassic, and links to everything else of the system's folder lets
// every program of the user open the database at once; they coordinate
// through the one lock folder FIREBIRD_LOCK.
#include "UniConnection.h"

#include "platform/system/PrivateFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vantora::dbconn {

namespace {

// The engine's folder found when the program was built.
QString systemRoot() {
    const QString root = QStringLiteral(VANTORA_FIREBIRD_ROOT);
    if (root.isEmpty() || !QFileInfo(root + QStringLiteral("/plugins")).isDir()) return {};
    return root;
}

// A folder of this user alone: made when missing, refused when someone else
// owns it or may write to it.
// Another account may have made it first (links planted inside): only this
// user's own 0700 folder is used, and none found is changed.
void ensurePrivateFolder(const QString& folder) {
    QString error;
    if (!sys::EnsurePrivateFolder(folder, &error))
        throw ConnectionError(QStringLiteral("Embedded Firebird: %1").arg(error).toStdString());
}

// A link that points to target, swapped in whole so that a program reading
// the folder at the same moment sees the old link or the new one.
void ensureLink(const QString& link, const QString& target) {
    if (QFileInfo(link).symLinkTarget() == target) return;
    const QByteArray temporary = QFile::encodeName(link + QStringLiteral(".%1").arg(::getpid()));
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0 ||
        std::rename(temporary.constData(), QFile::encodeName(link).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temporary.constData());
        throw ConnectionError(
            QStringLiteral("Cannot link %1 to %2: %3").arg(link, target, reason).toStdString());
    }
}

void ensureFile(const QString& path, const QByteArray& content) {
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content) return;
    current.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw ConnectionError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

// The client's folder: its own firebird.conf, links for the rest.
void prepareRoot(const QString& root, const QString& system) {
    ensurePrivateFolder(root);
    const QString ownConf = QStringLiteral("firebird.conf");
    const QDir systemDir(system);
    for (const QString& name : systemDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (name == ownConf) continue;
        ensureLink(root + u'/' + name, systemDir.filePath(name));
    }
    // The first value of a setting counts, so the shared mode goes before the
    // system's settings, which stay in force for everything else.
    QByteArray conf =
        "# Written by Vantora: the embedded engine in the shared mode, so that\n"
        "# several programs can open one database file at once.\n"
        "ServerMode = SuperClassic\n";
    if (QFileInfo::exists(systemDir.filePath(ownConf)))
        conf += "include " + QFile::encodeName(systemDir.filePath(ownConf)) + '\n';
    ensureFile(root + u'/' + ownConf, conf);
}

}  // namespace

QString FirebirdUserFolder() {
    // Not XDG_RUNTIME_DIR or TMPDIR: a program started without a session (or
    // with another temporary folder) must find the same lock folder. Tests
    // point it elsewhere.
    const QString chosen = qEnvironmentVariable("VANTORA_FIREBIRD_DIR");
    if (!chosen.isEmpty()) return chosen;
    return QStringLiteral("/tmp/vantora-firebird-%1").arg(::getuid());
}

void PrepareFirebirdClient() {
    const bool lockSet = qEnvironmentVariableIsSet("FIREBIRD_LOCK");
    const bool rootSet = qEnvironmentVariableIsSet("FIREBIRD");
    if (lockSet && rootSet) return;
    const QString folder = FirebirdUserFolder();
    ensurePrivateFolder(folder);
    if (!lockSet) qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    if (rootSet) return;
    const QString system = systemRoot();
    if (system.isEmpty()) return;  // no embedded engine here: the system's defaults do
    const QString root = folder + QStringLiteral("/root");
    prepareRoot(root, system);
    qputenv("FIREBIRD", QFile::encodeName(root));
}

}  // namespace vantora::dbconn
