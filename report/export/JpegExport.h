#pragma once

// JPEG: one picture per page, "<name>.jpg" for a single page and
// "<name>.1.jpg", "<name>.2.jpg"... for more.

#include "report/export/ImageExport.h"

namespace vantora::report {

class JpegExport : public ImageExport {
public:
    QString Name() const override { return QStringLiteral("JPEG"); }
    QString NameFilter() const override { return QStringLiteral("JPEG (*.jpg *.jpeg)"); }
    QString DefaultExtension() const override { return QStringLiteral(".jpg"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    int quality = 90;  // 0 (smallest) to 100 (best)
};

}  // namespace vantora::report
