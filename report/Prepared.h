#pragma once

// The prepared report: pages of positioned objects, what the renderer makes
// of a definition and its data, and all that the preview, the printer and
// every export read. Lengths are report units (1/96 inch) from the paper's
// top-left corner.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace vantora::report {

// Report units per millimetre (96 / 25.4).
constexpr double UnitsPerMm = 3.77953;

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;

    QFont ToQFont() const;
    bool operator==(const FontSpec&) const = default;
};

enum FrameSide { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8, FrameAll = 15 };
enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };

struct FrameSpec {
    int sides = 0;  // FrameSide bits
    QColor color = Qt::black;
    double width = 1;  // units
    LineStyle style = LineStyle::Solid;
    bool operator==(const FrameSpec&) const = default;
};

enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

struct PreparedObject {
    enum class Kind { Text, Line, Shape, Picture };
    Kind kind = Kind::Text;
    QString name;  // the template object's Name
    QRectF rect;
    bool printable = true;  // false: shown in the preview, printed and exported only on request

    // Text: what is printed, formats applied.
    QString text;
    bool html = false;  // text holds the simple tags <b> <i> <u> <s> <sub> <sup> <font color=..>
    // The native value behind a text that shows exactly one field or aggregate
    // (spreadsheet exports write it as a number, date or boolean); invalid otherwise.
    QVariant value;
    QString numberFormat;  // spreadsheet number format for value ("0.00", "dd.mm.yyyy"); empty: general
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    double gapX = 2;  // text inset from the left and right edges
    double gapY = 1;  // from the top and bottom edges
    int rotation = 0;  // degrees, counter-clockwise, multiples of 90 honoured
    FrameSpec frame;
    QColor fill;  // invalid: transparent

    // Line: from rect.topLeft() to rect.bottomRight(); drawn with frame.color/width/style.
    // Shape: shape within rect, outlined with frame, filled with fill.
    ShapeKind shape = ShapeKind::Rectangle;
    // Picture: drawn into rect.
    QImage picture;
    bool keepAspect = true;
    bool center = false;
};

struct PreparedPage {
    QSizeF size;  // units (paper width and height times UnitsPerMm, orientation applied)
    int paperSize = 9;  // Windows paper code; 256: custom
    bool landscape = false;
    std::vector<PreparedObject> objects;  // in painting order
};

struct OutlineEntry {
    QString text;
    int page = 0;   // index into pages
    double top = 0;  // units
    int level = 0;
};

struct PreparedReport {
    QString name;
    std::vector<PreparedPage> pages;
    std::vector<OutlineEntry> outline;
    // What the renderer could not do (an unknown object, a script, a function),
    // each said once, in English.
    QStringList notices;
};

}  // namespace vantora::report
