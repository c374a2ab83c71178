/*
 * Renders each page, encodes it as JPEG in memory and hands all pages to one OutputFiles commit. A
 * render or encoding failure on any page stops the export before any file is written.
 */
#include "report/export/JpegExport.h"

#include "report/export/ExportFiles.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>

namespace vantora::report {

bool JpegExport::Export(const PreparedReport& report, const QString& path) {
    if (!CheckInput(report)) return false;
    OutputFiles files;
    const int count = int(report.pages.size());
    for (int i = 0; i < count; ++i) {
        const QImage image = RenderPage(report.pages[size_t(i)]);
        if (image.isNull()) return false;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        // A quality outside 0 to 100 is clamped, so -5 becomes 0.
        writer.setQuality(std::clamp(quality, 0, 100));
        if (!writer.write(image)) return Fail(QStringLiteral("Cannot encode page %1: %2").arg(QString::number(i + 1), writer.errorString()));
        files.Add(PageFileName(path, i, count), bytes);
    }
    QString error;
    if (!files.Commit(&error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
