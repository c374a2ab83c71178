/*
 * Builds the fixed list of folder names and paths from Qt's writable standard locations and the
 * installation prefix. Each path passes through withSeparator, so every non-empty path ends in a
 * slash.
 */
#include "KnownFolders.h"

#include "ProgramFile.h"

#include <QStandardPaths>

namespace vantora::sys {

namespace {
QString withSeparator(QString path) {
    // An empty location, which writableLocation may return, stays empty instead of becoming "/".
    if (!path.isEmpty() && !path.endsWith(u'/')) path += u'/';
    return path;
}

QString location(QStandardPaths::StandardLocation where) {
    return withSeparator(QStandardPaths::writableLocation(where));
}
}  // namespace

QList<QPair<QString, QString>> knownFolders() {
    // With the prefix /usr/local this gives /usr/local/share/vantora/ for IDProgramData and
    // /usr/local/ for IDProgramFiles.
    const QString prefix = withSeparator(installPrefix());
    return {
        {QStringLiteral("IDDocuments"), location(QStandardPaths::DocumentsLocation)},
        {QStringLiteral("IDRoamingAppData"), location(QStandardPaths::GenericConfigLocation)},
        {QStringLiteral("IDLocalAppData"), location(QStandardPaths::GenericDataLocation)},
        {QStringLiteral("IDProgramData"), prefix + QStringLiteral("share/vantora/")},
        {QStringLiteral("IDMyPictures"), location(QStandardPaths::PicturesLocation)},
        {QStringLiteral("IDPublicDocuments"), location(QStandardPaths::PublicShareLocation)},
        {QStringLiteral("IDProfile"), location(QStandardPaths::HomeLocation)},
        {QStringLiteral("IDProgramFiles"), prefix},
        // no such folder here; an empty, stored value
        {QStringLiteral("IDOneDrive"), QStringLiteral("")},
        {QStringLiteral("IDDownloads"), location(QStandardPaths::DownloadLocation)},
    };
}

}  // namespace vantora::sys
