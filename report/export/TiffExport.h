#pragma once

// TIFF through libtiff: every page in one multi-page file, or one file per
// page ("<name>.1.tiff"...); colour (LZW) or black and white (CCITT G4).

#include "report/export/ImageExport.h"

namespace vantora::report {

class TiffExport : public ImageExport {
public:
    QString Name() const override { return QStringLiteral("TIFF"); }
    QString NameFilter() const override { return QStringLiteral("TIFF (*.tiff *.tif)"); }
    QString DefaultExtension() const override { return QStringLiteral(".tiff"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    bool multiPage = true;    // off: a file per page
    bool monochrome = false;  // one bit per pixel, black and white
};

}  // namespace vantora::report
