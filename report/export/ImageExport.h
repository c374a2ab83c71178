#pragma once

// What the picture exports (JPEG, TIFF) share: pages painted by the page
// painter into images on white paper at a chosen resolution.

#include "report/ExportFilter.h"

#include <QImage>

namespace vantora::report {

class ImageExport : public ExportFilter {
public:
    int resolution = 96;  // dots per inch; 96 paints one pixel per report unit
    // The picture exports' own switch for objects marked not printable (the
    // report set-up gives it the negated print right); the common
    // exportNotPrintable asks for them too.
    bool paintNotPrintable = false;

protected:
    // The page at the resolution, or a null image (with ErrorString) when it
    // cannot be made.
    QImage RenderPage(const PreparedPage& page);
    // False with ErrorString when there is nothing to write or the resolution is unusable.
    bool CheckInput(const PreparedReport& report);
};

}  // namespace vantora::report
