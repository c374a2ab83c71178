/*
 * Writes a byte buffer through QSaveFile, so the target path is replaced only if opening, a
 * full-length write and commit all succeed.
 */
#include "report/ExportFilter.h"

#include <QSaveFile>

namespace vantora::report {

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace vantora::report
