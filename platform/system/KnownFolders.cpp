#include "KnownFolders.h"

#include "ProgramFile.h"

#include <QStandardPaths>

namespace vantora::sys {

namespace {
QString withSeparator(QString path) {
    if (!path.isEmpty() && !path.endsWith('/')) path += '/';
    return path;
}

QString location(QStandardPaths::StandardLocation where) {
    return withSeparator(QStandardPaths::writableLocation(where));
}
}  // namespace

QList<QPair<QString, QString>> knownFolders() {
    const QString prefix = withSeparator(installPrefix());
    return {
        {"IDDocuments", location(QStandardPaths::DocumentsLocation)},
        {"IDRoamingAppData", location(QStandardPaths::GenericConfigLocation)},
        {"IDLocalAppData", location(QStandardPaths::GenericDataLocation)},
        {"IDProgramData", prefix + "share/vantora/"},
        {"IDMyPictures", location(QStandardPaths::PicturesLocation)},
        {"IDPublicDocuments", location(QStandardPaths::PublicShareLocation)},
        {"IDProfile", location(QStandardPaths::HomeLocation)},
        {"IDProgramFiles", prefix},
        {"IDOneDrive", QStringLiteral("")},  // no such folder here; an empty, stored value
        {"IDDownloads", location(QStandardPaths::DownloadLocation)},
    };
}

}  // namespace vantora::sys
