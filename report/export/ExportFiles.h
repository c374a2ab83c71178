#pragma once

// Helpers the file exports share: a set of files written all or nothing, the
// file names of exports that write one file per page, and pictures as bytes.

#include "report/Prepared.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <vector>

namespace vantora::report {

// Files an export writes together (an HTML page and its pictures, one image
// per page). Commit() writes each to a temporary file beside its place and
// moves them into place only when all were written; on failure nothing new is
// left behind (neither files nor the folders it made).
class OutputFiles {
public:
    void Add(const QString& path, QByteArray bytes);
    bool Commit(QString* error);
    int Count() const { return int(files_.size()); }

private:
    struct File {
        QString path;
        QByteArray bytes;
    };
    std::vector<File> files_;
};

// "report.jpg" for a single page; "report.1.jpg", "report.2.jpg"... for more.
QString PageFileName(const QString& path, int pageIndex, int pageCount);

// Where an HTML file's pictures go: "<folder>/<name>.files" for "<folder>/<name>.html".
QString PicturesFolder(const QString& htmlPath);

// The picture encoded as PNG, or as JPEG when png is false (no alpha kept).
QByteArray EncodePicture(const QImage& image, bool png, int jpegQuality = 90);

// The distinct pictures of an export, each encoded once.
class PictureSet {
public:
    // png false: JPEG. unify: an equal picture added again gets the first one's index.
    explicit PictureSet(bool png, bool unify = true) : png_(png), unify_(unify) {}
    // The picture's index; -1 for a null picture.
    int Add(const QImage& image);
    int Count() const { return int(bytes_.size()); }
    const QByteArray& Bytes(int index) const { return bytes_[size_t(index)]; }
    QString FileName(int index) const;  // "img1.png"
    QString MimeType() const;           // "image/png"
    QString DataUri(int index) const;   // "data:image/png;base64,..."

private:
    bool png_;
    bool unify_;
    std::vector<QByteArray> bytes_;
    QHash<QByteArray, int> index_;
};

// Whether an export writes the object (printable ones always, others on request).
inline bool Exported(const PreparedObject& object, bool notPrintable) {
    return object.printable || notPrintable;
}

}  // namespace vantora::report
