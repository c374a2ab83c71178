/*
 * Common part of the picture exports. CheckInput() runs first and rejects an empty report or a
 * resolution outside 1 to 2400 dpi. RenderPage() then paints each page through PaintPage onto
 * white, returning a null image when the image cannot be made.
 */
#include "report/export/ImageExport.h"

#include "report/PagePainter.h"

#include <QPainter>

#include <cmath>

namespace vantora::report {

namespace {

// Beyond this a page image would not fit in memory anyway (A4 at 2400 dpi).
constexpr int MaxResolution = 2400;

}  // namespace

bool ImageExport::CheckInput(const PreparedReport& report) {
    ClearError();
    if (report.pages.empty()) return Fail(QStringLiteral("The report has no pages to export"));
    if (resolution < 1 || resolution > MaxResolution)
        return Fail(QStringLiteral("The resolution %1 dpi is outside 1 to %2 dpi").arg(resolution).arg(MaxResolution));
    return true;
}

QImage ImageExport::RenderPage(const PreparedPage& page) {
    // Report units are 96 per inch: at 300 dpi the scale is 3.125, and a page 794 wide becomes
    // 2481 pixels. Each side is at least 1.
    const double scale = resolution / 96.0;
    const QSize size(std::max(1, int(std::lround(page.size.width() * scale))),
                     std::max(1, int(std::lround(page.size.height() * scale))));
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        Fail(QStringLiteral("Not enough memory for a page of %1 x %2 pixels").arg(size.width()).arg(size.height()));
        return image;
    }
    image.fill(Qt::white);
    // Dots per inch divided by 0.0254 metres: 300 dpi stores about 11811 dots per metre.
    const int dotsPerMeter = int(std::lround(resolution / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    PaintOptions options;
    options.nonPrintable = paintNotPrintable || exportNotPrintable;
    options.background = true;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintPage(painter, page, scale, options);
    return image;
}

}  // namespace vantora::report
