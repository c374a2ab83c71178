/*
 * Paints the tool bar glyphs as vector shapes on a 16-unit square and packs them into icons.
 * FormGlyphIcon renders each glyph at 16, 24 and 32 pixels through Render, which scales the
 * painter so that Draw's coordinates fill the pixmap. Outlines use the application palette's
 * active window-text colour, while the arrows, plus, minus, pencil, refresh, tick and cross use
 * fixed colours.
 */
#include "OrbFormGlyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace vantora {

namespace {

// Draws on a 16-unit square.
void Draw(QPainter& p, FormGlyph glyph, const QColor& ink) {
    const QColor green(0x2e, 0x9d, 0x4a);
    const QColor red(0xd0, 0x3b, 0x3b);
    const QColor blue(0x2f, 0x7b, 0xd6);
    // The ink pen serves the outline glyphs; the coloured glyphs set a pen of their own.
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Fills a triangle whose tip lies at tipX on the middle line y 8, with half its height above
    // and below the tip and its base 1.4 × half away from the tip. For example, tip 5.5 with half
    // 4.5 gives a base at x 11.8 running from y 3.5 to 12.5.
    const auto triangle = [&](double tipX, bool left, double half) {
        QPainterPath path;
        const double baseX = left ? tipX + half * 1.4 : tipX - half * 1.4;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 8 - half);
        path.lineTo(baseX, 8 + half);
        path.closeSubpath();
        p.fillPath(path, blue);
    };
    switch (glyph) {
        case FormGlyph::First:
            // The bar spans x 3 to 4.8 and the same height as the triangle, 3.5 to 12.5, and the
            // triangle's tip sits just right of it.
            p.fillRect(QRectF(3, 3.5, 1.8, 9), blue);
            triangle(5.5, true, 4.5);
            break;
        case FormGlyph::Prior:
            triangle(4.5, true, 4.5);
            break;
        case FormGlyph::Next:
            triangle(11.5, false, 4.5);
            break;
        case FormGlyph::Last:
            // Mirrors First: a bar from x 11.2 to 13, and a triangle with its tip at 10.5 and its
            // base at 4.2.
            p.fillRect(QRectF(11.2, 3.5, 1.8, 9), blue);
            triangle(10.5, false, 4.5);
            break;
        case FormGlyph::Insert:
            p.setPen(QPen(green, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 3), QPointF(8, 13));
            p.drawLine(QPointF(3, 8), QPointF(13, 8));
            break;
        case FormGlyph::Delete:
            p.setPen(QPen(red, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 8), QPointF(13, 8));
            break;
        case FormGlyph::Edit: {
            QPainterPath pencil;
            pencil.moveTo(3, 13);
            pencil.lineTo(4, 10);
            pencil.lineTo(11, 3);
            pencil.lineTo(13, 5);
            pencil.lineTo(6, 12);
            pencil.closeSubpath();
            p.fillPath(pencil, QColor(0xe0, 0xa0, 0x30));
            p.drawPath(pencil);
            break;
        }
        case FormGlyph::Refresh: {
            p.setPen(QPen(green, 1.8, Qt::SolidLine, Qt::RoundCap));
            // Qt's angles are in sixteenths of a degree: the arc starts at 60° and sweeps 280°,
            // leaving an 80° gap between 340° and 60°, next to the arrowhead.
            p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
            QPainterPath head;
            head.moveTo(10.2, 1.6);
            head.lineTo(13.4, 4.6);
            head.lineTo(9.2, 5.8);
            head.closeSubpath();
            p.fillPath(head, green);
            break;
        }
        case FormGlyph::Post:
            p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
            break;
        case FormGlyph::Cancel:
            p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case FormGlyph::Expand:
        case FormGlyph::Collapse:
            // Both glyphs draw the box and the minus stroke; only Expand adds the vertical stroke
            // that makes a plus.
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
            if (glyph == FormGlyph::Expand) p.drawLine(QPointF(8, 5), QPointF(8, 11));
            break;
        case FormGlyph::RestoreView:
            p.drawRect(QRectF(2.5, 3.5, 11, 9));
            p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
            p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
            p.drawLine(QPointF(10, 6.5), QPointF(10, 12.5));
            break;
        case FormGlyph::Copy:
            // Two sheets, the copy laid over the original.
            p.drawPolyline(QPolygonF{QPointF(6.5, 11.5), QPointF(2.5, 11.5), QPointF(2.5, 2.5), QPointF(9.5, 2.5),
                                     QPointF(9.5, 5.5)});
            p.drawRect(QRectF(6.5, 5.5, 7, 9));
            break;
    }
}

QPixmap Render(FormGlyph glyph, int size, const QColor& ink) {
    QPixmap pixmap(size, size);
    // Starts transparent so that only the painted shapes show.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // For example, size 24 scales by 1.5, so Draw's edge at 16 lands on pixel 24.
    p.scale(size / 16.0, size / 16.0);
    Draw(p, glyph, ink);
    return pixmap;
}

}  // namespace

QIcon FormGlyphIcon(FormGlyph glyph) {
    const QPalette palette = QApplication::palette();
    QIcon icon;
    // Several sizes let QIcon pick the nearest pixmap instead of scaling a single one.
    for (int size : {16, 24, 32}) {
        // The disabled look is derived by the style (greyed).
        icon.addPixmap(Render(glyph, size, palette.color(QPalette::Active, QPalette::WindowText)), QIcon::Normal);
    }
    return icon;
}

}  // namespace vantora
