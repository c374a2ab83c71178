/*
 * Shared pieces of the file exports. OutputFiles collects path and byte pairs and writes them in
 * Commit() in two passes: first each file goes to a hidden temporary file in its target folder,
 * then each is renamed into place, and a failure undoes the steps taken so far. PageFileName and
 * PicturesFolder derive sibling names from the export's path. PictureSet encodes each added image
 * with EncodePicture and can reuse the index of byte-identical pictures.
 */
#include "report/export/ExportFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cstdio>
#include <cerrno>
#include <cstring>

namespace vantora::report {

namespace {

// Permissions a plain new file gets (0666 less the umask): temporary files
// are created private, the exported ones are not.
QFileDevice::Permissions NewFilePermissions() {
    // umask() can only be read by setting it, so it is set to 0 and put back at once. For example,
    // a mask of 022 gives 0666 & ~022 = 0644: the owner can read and write, and group and others
    // can read.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (mode & S_IRUSR) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP) p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP) p |= QFileDevice::WriteGroup;
    if (mode & S_IROTH) p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH) p |= QFileDevice::WriteOther;
    return p;
}

}  // namespace

void OutputFiles::Add(const QString& path, QByteArray bytes) {
    files_.push_back({QFileInfo(path).absoluteFilePath(), std::move(bytes)});
}

bool OutputFiles::Commit(QString* error) {
    struct Staged {
        QString temp;
        QString target;
        bool existed = false;
        bool moved = false;
    };
    std::vector<Staged> staged;
    QStringList madeFolders;  // deepest last
    // Temporary files not yet renamed are removed, and renamed targets that did not exist before
    // are removed. A target that replaced an existing file stays as written. Folders go deepest
    // first, and rmdir() only removes empty ones.
    const auto cleanUp = [&] {
        for (const Staged& s : staged) {
            if (!s.moved)
                QFile::remove(s.temp);
            else if (!s.existed)
                QFile::remove(s.target);
        }
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it) QDir().rmdir(*it);
    };
    const auto fail = [&](const QString& message) {
        cleanUp();
        if (error) *error = message;
        return false;
    };

    const QFileDevice::Permissions permissions = NewFilePermissions();
    for (const File& file : files_) {
        const QFileInfo info(file.path);
        // A folder at the target path would make the rename fail later, so it is refused before
        // anything is written.
        if (info.isDir()) return fail(QStringLiteral("Cannot write %1: it is a folder").arg(file.path));
        const QString folder = info.absolutePath();
        if (!QFileInfo(folder).isDir()) {
            // Remember each folder made on the way so a failure can take it away.
            QStringList missing;
            // Walks up until a path exists, prepending each missing one so the shallowest comes
            // first, as mkdir() needs: for /a/b/c with only /a present this gives /a/b, /a/b/c.
            // The root is its own parent, which ends the walk.
            for (QString f = folder; !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
                missing.prepend(f);
                if (QFileInfo(f).absolutePath() == f) break;
            }
            for (const QString& f : missing) {
                if (!QDir().mkdir(f)) return fail(QStringLiteral("Cannot create the folder %1").arg(f));
                madeFolders.append(f);
            }
        }
        // The temporary file sits hidden in the target's own folder, so the later rename stays on
        // one file system.
        QTemporaryFile temp(folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                            QStringLiteral(".XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open())
            return fail(QStringLiteral("Cannot write %1: %2").arg(file.path, temp.errorString()));
        // The file is staged before writing, so a failed write still gets its temporary file
        // removed. existed is read now, before anything replaces the target.
        staged.push_back({temp.fileName(), file.path, info.exists()});
        if (temp.write(file.bytes) != file.bytes.size() || !temp.flush()) {
            const QString reason = temp.errorString();
            temp.close();
            return fail(QStringLiteral("Cannot write %1: %2").arg(file.path, reason));
        }
        temp.close();
        // QTemporaryFile creates its file private to the owner; this gives it the permissions a
        // plain new file would have.
        QFile::setPermissions(temp.fileName(), permissions);
    }
    // This pass is only reached once every file was written. If two entries share a path, the
    // later rename wins.
    for (Staged& s : staged) {
        // rename() replaces an existing file in one step.
        if (std::rename(QFile::encodeName(s.temp).constData(), QFile::encodeName(s.target).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            return fail(QStringLiteral("Cannot write %1: %2").arg(s.target, reason));
        }
        s.moved = true;
    }
    return true;
}

QString PageFileName(const QString& path, int pageIndex, int pageCount) {
    // Only the last suffix moves behind the number: "out/report.jpg" as pageIndex 1 of 3 gives
    // "out/report.2.jpg", and "report" without a suffix gives "report.2".
    if (pageCount <= 1) return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString base = path;
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    QString name = base + QLatin1Char('.') + QString::number(pageIndex + 1);
    if (!suffix.isEmpty()) name += QLatin1Char('.') + suffix;
    return name;
}

QString PicturesFolder(const QString& htmlPath) {
    const QFileInfo info(htmlPath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".files");
}

QByteArray EncodePicture(const QImage& image, bool png, int jpegQuality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (png) {
        QImageWriter writer(&buffer, "png");
        writer.write(image);
    } else {
        // JPEG has no alpha: transparent parts become white.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        flat.setDotsPerMeterX(image.dotsPerMeterX());
        flat.setDotsPerMeterY(image.dotsPerMeterY());
        {
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        }
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(jpegQuality);
        writer.write(flat);
    }
    return bytes;
}

int PictureSet::Add(const QImage& image) {
    if (image.isNull()) return -1;
    // Pictures are compared by their encoded bytes, not as QImage objects.
    QByteArray bytes = EncodePicture(image, png_);
    if (unify_) {
        const auto found = index_.constFind(bytes);
        if (found != index_.constEnd()) return found.value();
        // The recorded index is the size before the push, which is the position the bytes are
        // about to take.
        index_.insert(bytes, int(bytes_.size()));
    }
    bytes_.push_back(std::move(bytes));
    return int(bytes_.size()) - 1;
}

QString PictureSet::FileName(int index) const {
    return QStringLiteral("img%1.%2").arg(index + 1).arg(png_ ? QStringLiteral("png") : QStringLiteral("jpg"));
}

QString PictureSet::MimeType() const {
    return png_ ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

QString PictureSet::DataUri(int index) const {
    return QStringLiteral("data:") + MimeType() + QStringLiteral(";base64,") +
           QString::fromLatin1(Bytes(index).toBase64());
}

}  // namespace vantora::report
