/*
 * Paints each Glyph as vector shapes on a 32-unit square and turns the result into an icon. Render
 * scales a painter so those 32 units fill a square pixmap of the requested size. Draw then paints
 * the glyph with a few shared helpers for sheets, arrows, people and text lines. GlyphIcon puts
 * 16, 24 and 32 pixel renderings into one QIcon. GlyphNamed maps an enumerator's name to its
 * value, for callers that name pictures as text.
 */
#include "Glyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vantora::widgets {

namespace {

const QColor kBlue(0x2f, 0x6f, 0xc0), kGreen(0x2e, 0x8b, 0x3e), kRed(0xc8, 0x3a, 0x2e), kOrange(0xe0, 0x8a, 0x1e);
const QColor kSheet(0xfa, 0xfa, 0xf7), kInk(0x44, 0x4a, 0x52), kYellow(0xf2, 0xc2, 0x2e);

// A page outline whose top-right corner is cut off by 6 units, filled with the sheet colour and
// outlined in ink. r is given in the 32-unit space.
void Sheet(QPainter& p, const QRectF& r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kSheet);
    p.drawPath(path);
}

// Draws the shaft from 'from' to 'to' and the head at 'to'. The reversed line starts at the tip,
// so each wing is cut to 7 units from the tip and turned 35 degrees to either side of the shaft.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QLineF line(to, from);
    QLineF wing = line;
    wing.setLength(7);
    wing.setAngle(line.angle() + 35);
    p.drawLine(wing);
    wing.setAngle(line.angle() - 35);
    p.drawLine(wing);
}

// A head circle of radius 5 and a rounded body 18 by 12 units that starts 6 units below the head's
// centre, all multiplied by scale. For example, scale 1.2 gives a head radius of 6.
void Person(QPainter& p, QPointF head, double scale, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(head, 5 * scale, 5 * scale);
    p.drawRoundedRect(QRectF(head.x() - 9 * scale, head.y() + 6 * scale, 18 * scale, 12 * scale), 5 * scale,
                      5 * scale);
}

// Draws count horizontal strokes of width w, 4 units apart starting at y, in a lighter ink; they
// stand for lines of text.
void Lines(QPainter& p, double x, double y, double w, int count) {
    p.setPen(QPen(kInk.lighter(150), 1.5));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(x, y + i * 4), QPointF(x + w, y + i * 4));
}

// All coordinates are in the 32-unit square, which Render has already scaled to the pixmap.
void Draw(QPainter& p, Glyph glyph) {
    switch (glyph) {
    case Glyph::Read:
        Sheet(p, {4, 3, 19, 25});
        p.setPen(QPen(kBlue, 1.5));
        p.drawRect(QRectF(8, 9, 8, 6));
        p.drawLine(QPointF(8, 20), QPointF(18, 20));
        // The arrow starts inside the sheet and leaves it to the right.
        Arrow(p, {16, 23}, {29, 23}, kGreen);
        break;
    case Glyph::Edit: {
        Sheet(p, {4, 3, 19, 25});
        Lines(p, 8, 10, 10, 3);
        // The pencil is drawn in a frame turned -45 degrees about (20, 20), so its body and tip
        // can be written as if upright. restore() returns the painter to Render's plain scale for
        // the rest of the call.
        p.save();
        p.translate(20, 20);
        p.rotate(-45);
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kOrange);
        p.drawRect(QRectF(-3, -14, 6, 18));
        p.setBrush(kInk);
        QPolygonF tip;
        // The tip points along +y in the turned frame, so it sits at the lower end of the pencil
        // body.
        tip << QPointF(-3, 4) << QPointF(3, 4) << QPointF(0, 10);
        p.drawPolygon(tip);
        p.restore();
        break;
    }
    case Glyph::Show:
        // Mid-grey and blue, so the lens shows on light and dark ribbons alike.
        p.setPen(QPen(QColor(0x8a, 0x6a, 0x3c), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        p.setPen(QPen(kBlue, 3));
        p.setBrush(QColor(0xcf, 0xe4, 0xfa));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        break;
    case Glyph::Write:
        Sheet(p, {9, 3, 19, 25});
        p.setPen(QPen(kBlue, 1.5));
        p.drawEllipse(QPointF(19, 12), 4, 4);
        // This arrow runs from the left into the sheet, the opposite direction to the one in Read.
        Arrow(p, {2, 21}, {16, 21}, kRed);
        break;
    case Glyph::Communes: {
        QPainterPath pin;
        pin.moveTo(16, 30);
        // Pin outline: a curve up from the point at the bottom to the left side, then the upper
        // half of a 20-unit circle from left to right, then a mirrored curve back down to the
        // point.
        pin.cubicTo(6, 18, 6, 14, 6, 12);
        // Starting at 180 degrees with a sweep of -180 runs clockwise over the top of the circle
        // to 0 degrees.
        pin.arcTo(QRectF(6, 2, 20, 20), 180, -180);
        pin.cubicTo(26, 14, 26, 18, 16, 30);
        p.setPen(QPen(kRed.darker(130), 1.5));
        p.setBrush(kRed);
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 12), 4, 4);
        break;
    }
    case Glyph::ExportXls:
        p.setPen(QPen(kGreen.darker(120), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 5, 24, 22));
        // The header band is filled after the outline, so it covers the outline's top part in
        // solid colour.
        p.fillRect(QRectF(4, 5, 24, 6), kGreen);
        p.drawLine(QPointF(12, 11), QPointF(12, 27));
        p.drawLine(QPointF(20, 11), QPointF(20, 27));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.drawLine(QPointF(4, 21), QPointF(28, 21));
        break;
    case Glyph::Print:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kSheet);
        p.drawRect(QRectF(9, 3, 14, 9));
        p.setBrush(QColor(0x8a, 0x94, 0xa0));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        p.setBrush(kSheet);
        p.drawRect(QRectF(9, 18, 14, 11));
        Lines(p, 12, 22, 8, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
        break;
    case Glyph::BestWidth:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kSheet);
        p.drawRect(QRectF(9, 4, 14, 24));
        p.fillRect(QRectF(9.75, 4.75, 12.5, 5), QColor(0xcf, 0xe4, 0xfa));
        Arrow(p, {14, 18}, {2, 18}, kBlue);
        Arrow(p, {18, 18}, {30, 18}, kBlue);
        break;
    case Glyph::Filter: {
        QPolygonF funnel;
        funnel << QPointF(3, 5) << QPointF(29, 5) << QPointF(19, 17) << QPointF(19, 28) << QPointF(13, 24)
               << QPointF(13, 17);
        p.setPen(QPen(kBlue.darker(130), 1.5));
        p.setBrush(kBlue);
        p.drawPolygon(funnel);
        break;
    }
    case Glyph::Dictionary:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0x8c, 0x3b, 0x2a));
        p.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
        p.setBrush(kSheet);
        p.drawRect(QRectF(9, 24, 17, 4));
        p.setPen(QPen(kYellow, 2));
        p.drawLine(QPointF(11, 10), QPointF(21, 10));
        p.drawLine(QPointF(11, 14), QPointF(18, 14));
        break;
    case Glyph::Layers:
        // Layers are painted from the bottom one (i = 2, centre y 22) to the top one (i = 0,
        // centre y 8), so each upper diamond covers the one beneath it.
        for (int i = 2; i >= 0; --i) {
            QPolygonF layer;
            const double y = 8 + i * 7;
            layer << QPointF(16, y - 6) << QPointF(29, y) << QPointF(16, y + 6) << QPointF(3, y);
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(i == 0 ? kYellow : i == 1 ? kGreen : kBlue);
            p.drawPolygon(layer);
        }
        break;
    case Glyph::Blocks:
        p.setPen(QPen(kBlue.darker(120), 1.5));
        p.setBrush(QColor(0xcf, 0xe4, 0xfa));
        p.drawRect(QRectF(4, 10, 13, 13));
        p.drawLine(QPointF(4, 10), QPointF(17, 23));
        p.drawLine(QPointF(17, 10), QPointF(4, 23));
        Lines(p, 20, 10, 9, 4);
        break;
    case Glyph::Config:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xd8, 0xdd, 0xe3));
        p.drawRect(QRectF(4, 8, 18, 16));
        // The top ellipse is drawn over the body rectangle, so the cylinder's lid shows whole.
        p.drawEllipse(QRectF(4, 4, 18, 8));
        // drawArc takes angles in sixteenths of a degree: start 180 and span 180 give the lower
        // half of the bottom ellipse.
        p.drawArc(QRectF(4, 20, 18, 8), 180 * 16, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawEllipse(QPointF(24, 24), 6, 6);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 24), 2.2, 2.2);
        break;
    case Glyph::User:
        Person(p, {16, 9}, 1.2, kBlue);
        break;
    case Glyph::Users:
        // The back person is drawn first and lighter, and the front person is drawn over it.
        Person(p, {21, 9}, 1.0, kBlue.lighter(140));
        Person(p, {12, 12}, 1.0, kBlue);
        break;
    case Glyph::Reports:
        Sheet(p, {5, 3, 22, 26});
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(9, 18, 3, 7));
        p.setBrush(kGreen);
        p.drawRect(QRectF(14, 13, 3, 12));
        p.setBrush(kOrange);
        p.drawRect(QRectF(19, 9, 3, 16));
        break;
    case Glyph::Labels: {
        QPolygonF tag;
        tag << QPointF(4, 9) << QPointF(20, 9) << QPointF(29, 16) << QPointF(20, 23) << QPointF(4, 23);
        p.setPen(QPen(kOrange.darker(140), 1.5));
        p.setBrush(kYellow);
        p.drawPolygon(tag);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(21, 16), 2, 2);
        break;
    }
    case Glyph::Hints: {
        QPainterPath bubble;
        // The bubble and its tail are joined into one path before drawing.
        bubble.addRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
        QPolygonF tail;
        tail << QPointF(8, 21) << QPointF(8, 29) << QPointF(15, 21);
        bubble.addPolygon(tail);
        p.setPen(QPen(kBlue.darker(130), 1.5));
        p.setBrush(QColor(0xfd, 0xf3, 0xc4));
        // simplified() merges the overlapping rectangle and tail, so the outline runs around both
        // with no line across the join.
        p.drawPath(bubble.simplified());
        Lines(p, 8, 10, 16, 2);
        break;
    }
    case Glyph::Exit:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xa0, 0x6a, 0x3c));
        p.drawRect(QRectF(5, 3, 14, 26));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(16, 16), 1.5, 1.5);
        Arrow(p, {15, 16}, {30, 16}, kRed);
        break;
    case Glyph::Help:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(Qt::white);
        {
            // The font's pixel size is in the 32-unit space, so the painter's scale shrinks it
            // along with the circle.
            QFont font(QStringLiteral("Sans"));
            font.setPixelSize(22);
            font.setBold(true);
            p.setFont(font);
        }
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case Glyph::Document:
        Sheet(p, {6, 3, 20, 26});
        Lines(p, 10, 11, 12, 4);
        break;
    }
}

// size / 32 maps the 32 units onto size pixels. For size 16 the factor is 0.5, so the point (16,
// 16) lands on pixel (8, 8). Filling with transparent first leaves every unpainted part of the
// square see-through.
QPixmap Render(Glyph glyph, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    Draw(p, glyph);
    return pixmap;
}

}  // namespace

QIcon GlyphIcon(Glyph glyph) {
    QIcon icon;
    // Three separate renderings let QIcon pick the closest size instead of scaling one bitmap.
    for (int size : {16, 24, 32}) icon.addPixmap(Render(glyph, size));
    return icon;
}

std::optional<Glyph> GlyphNamed(QStringView name) {
    // The table is built once, on first use. The lookup matches exact, case-sensitive names, so
    // "read" gives nullopt.
    static const QHash<QString, Glyph> names{
        {QStringLiteral("Read"), Glyph::Read},           {QStringLiteral("Edit"), Glyph::Edit},
        {QStringLiteral("Show"), Glyph::Show},           {QStringLiteral("Write"), Glyph::Write},
        {QStringLiteral("Communes"), Glyph::Communes},   {QStringLiteral("ExportXls"), Glyph::ExportXls},
        {QStringLiteral("Print"), Glyph::Print},         {QStringLiteral("BestWidth"), Glyph::BestWidth},
        {QStringLiteral("Filter"), Glyph::Filter},       {QStringLiteral("Dictionary"), Glyph::Dictionary},
        {QStringLiteral("Layers"), Glyph::Layers},       {QStringLiteral("Blocks"), Glyph::Blocks},
        {QStringLiteral("Config"), Glyph::Config},       {QStringLiteral("User"), Glyph::User},
        {QStringLiteral("Users"), Glyph::Users},         {QStringLiteral("Reports"), Glyph::Reports},
        {QStringLiteral("Labels"), Glyph::Labels},       {QStringLiteral("Hints"), Glyph::Hints},
        {QStringLiteral("Exit"), Glyph::Exit},           {QStringLiteral("Help"), Glyph::Help},
        {QStringLiteral("Document"), Glyph::Document},
    };
    // The view is converted to a QString because the hash is keyed by QString.
    const auto it = names.constFind(name.toString());
    if (it == names.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace vantora::widgets
