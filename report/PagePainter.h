#pragma once

// Draws prepared pages with a QPainter: the preview, the printer, PDF and the
// image exports all paint through here so they agree.

#include "report/Prepared.h"

class QPainter;

namespace vantora::report {

struct PaintOptions {
    bool nonPrintable = true;  // also draw objects marked not printable
    bool background = true;    // white paper under the page
};

// Paints the page with one report unit scaled to `scale` device pixels, the
// page's top-left corner at the painter's origin.
void PaintPage(QPainter& painter, const PreparedPage& page, double scale, const PaintOptions& options = {});
// Paints one object; the painter is already in report units, `scale` device
// pixels to the unit (pens and fonts are sized by it).
void PaintObject(QPainter& painter, const PreparedObject& object, double scale);
// Draws a text object's text (plain or with its simple HTML tags) into rect,
// which is the object's box in device pixels (the object's rect times scale);
// the gaps, alignment, wrapping and rotation are the object's, the font is
// scaled by scale and the text is clipped to rect.
void PaintText(QPainter& painter, const PreparedObject& text, const QRectF& rect, double scale);

}  // namespace vantora::report
