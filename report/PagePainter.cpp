/*
 * Draws prepared report pages and single objects with a QPainter. PaintPage scales the painter
 * once so every object is drawn in report units, then hands each object, by its kind, to the text,
 * line, shape or picture painter. Fills and frames share helpers, and pen widths are raised to at
 * least one device pixel by way of the scale. Text goes through PaintTextInUnits, which handles
 * gaps and quarter-turn rotation, into DrawTextIn, which lays it out with QTextLayout, after first
 * turning simple HTML into format ranges when the object asks for it. PaintText draws one text
 * object into a rectangle given in the caller's own coordinates.
 */
#include "report/PagePainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vantora::report {

namespace {

// Everything is drawn in report units under a scaling transform, so a text
// breaks into the same lines at every zoom and on every device.
constexpr double UnitsPerPoint = 96.0 / 72.0;

// The logical vertical DPI of the painter's device, or 96 when there is no device or it reports
// none; UnitFont divides by it, so it must never be zero.
int DeviceDpi(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
}

// The object's font, sized so that it is pointSize * 96/72 units high in the
// painter's (unit) coordinates whatever the device's resolution.
QFont UnitFont(const FontSpec& look, int deviceDpi) {
    QFont font = look.ToQFont();
    // Example: pointSize 9.75 on a 300 dpi device gives 9.75 * 96/72 * 72/300 = 3.12 pt, which is
    // 13 device pixels, so 13 units before the painter's scale. Sizes below 0.5 pt are raised to
    // 0.5.
    font.setPointSizeF(std::max(look.pointSize, 0.5) * UnitsPerPoint * 72.0 / deviceDpi);
    // Hinting would fit glyphs to the layout size, and then the lines would
    // break differently at different zooms.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Pens thinner than one device pixel vanish at small zooms.
double VisibleWidth(double width, double scale) {
    // One device pixel covers 1/scale units under PaintPage's scaling. Example: at scale 0.5, a
    // width of 0.5 becomes 2. A scale of zero or below leaves the width as given.
    return std::max(width, scale > 0 ? 1.0 / scale : width);
}

// Double maps to a solid pen; its two lines are drawn separately by DrawStyledLine and DrawFrame.
Qt::PenStyle PenStyleOf(LineStyle style) {
    switch (style) {
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::DashDot: return Qt::DashDotLine;
    case LineStyle::DashDotDot: return Qt::DashDotDotLine;
    case LineStyle::Solid:
    case LineStyle::Double: break;
    }
    return Qt::SolidLine;
}

QPen FramePen(const FrameSpec& frame, double scale) {
    // An invalid color falls back to black. Flat caps and miter joins keep the ends and corners on
    // the given points instead of letting them stick out past them.
    QPen pen(frame.color.isValid() ? frame.color : QColor(Qt::black));
    pen.setWidthF(VisibleWidth(frame.width, scale));
    pen.setStyle(PenStyleOf(frame.style));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// A line, or two parallel ones for the double style, `width` apart on each
// side of the given line.
void DrawStyledLine(QPainter& painter, const QLineF& line, const FrameSpec& frame, double scale) {
    const QPen pen = FramePen(frame, scale);
    painter.setPen(pen);
    if (frame.style != LineStyle::Double) {
        painter.drawLine(line);
        return;
    }
    const double length = line.length();
    // A zero-length line has no direction for the normal, and dividing by its length would fail,
    // so nothing is drawn.
    if (length <= 0) return;
    const double d = pen.widthF();
    // The normal is perpendicular to the line and one pen width long. Example: a horizontal line
    // with dx 10, dy 0 and pen width 1 gives (0, 1), so the two lines run one unit above and below
    // it.
    const QPointF normal(-line.dy() / length * d, line.dx() / length * d);
    painter.drawLine(line.translated(normal));
    painter.drawLine(line.translated(-normal));
}

void DrawFrame(QPainter& painter, const QRectF& r, const FrameSpec& frame, double scale) {
    // Nothing is drawn when no side is set or the width is zero or negative.
    if (!(frame.sides & FrameAll) || frame.width <= 0) return;
    painter.save();
    // Antialiasing is off so that axis-aligned frame lines stay crisp instead of being smeared
    // over two pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen pen = FramePen(frame, scale);
    painter.setPen(pen);
    const bool twice = frame.style == LineStyle::Double;
    // The second line of a double frame runs inside the first.
    const double inset = twice ? 2 * pen.widthF() : 0;
    for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
        const QRectF b = pass == 0 ? r : r.adjusted(inset, inset, -inset, -inset);
        // Only solid frames with all four sides qualify; double frames always take the line path,
        // once for each pass.
        if ((frame.sides & FrameAll) == FrameAll && frame.style == LineStyle::Solid) {
            // One rectangle instead of four lines: a quarter of the drawing
            // operations in a grid of framed cells.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(b);
            continue;
        }
        if (frame.sides & FrameTop) painter.drawLine(QLineF(b.topLeft(), b.topRight()));
        if (frame.sides & FrameBottom) painter.drawLine(QLineF(b.bottomLeft(), b.bottomRight()));
        if (frame.sides & FrameLeft) painter.drawLine(QLineF(b.topLeft(), b.bottomLeft()));
        if (frame.sides & FrameRight) painter.drawLine(QLineF(b.topRight(), b.bottomRight()));
    }
    painter.restore();
}

void FillRect(QPainter& painter, const QRectF& r, const QColor& fill) {
    // An invalid or fully transparent fill is skipped. The save and restore keep the antialiasing
    // change local.
    if (!fill.isValid() || fill.alpha() == 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(r, fill);
    painter.restore();
}

// ---- Text ----------------------------------------------------------------

struct StyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

// Line breaks of every kind become the layout's forced line separator.
QString WithLineSeparators(const QString& text) {
    QString out;
    out.reserve(text.size());
    // CR LF counts as one break, and a lone CR or LF as one each. Example: "a\r\nb\rc" gives three
    // lines.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            out += QChar::LineSeparator;
        } else if (c == QLatin1Char('\n')) {
            out += QChar::LineSeparator;
        } else {
            out += c;
        }
    }
    return out;
}

QString DecodeEntity(const QString& name) {
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // Numeric references are decimal, or hex after "#x". A zero, out-of-range or unreadable
        // code returns an empty string, which the caller takes as no entity, so it keeps the text
        // as written.
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t ch = code;
            return QString::fromUcs4(&ch, 1);
        }
        return {};
    }
    static const struct {
        const char* name;
        char16_t ch;
    } known[] = {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u'\u00a0'}};
    // Named entities match without regard to case.
    for (const auto& k : known)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) return QString(QChar(k.ch));
    return {};
}

// The simple tags a report text may hold: <b> <i> <u> <s> <sub> <sup>
// <font color=..> <br>. Anything else stays as it is written.
StyledText ParseSimpleHtml(const QString& source, const QColor& baseColor) {
    // Counters rather than flags track nesting, so in "<b><b>x</b>y</b>" the y stays bold. Each
    // font tag pushes a color that its closing tag pops.
    struct State {
        int bold = 0, italic = 0, underline = 0, strike = 0, sub = 0, sup = 0;
        std::vector<QColor> colors;
    } state;
    StyledText out;
    QString& text = out.text;
    int runStart = 0;

    const auto currentFormat = [&] {
        QTextCharFormat f;
        if (state.bold) f.setFontWeight(QFont::Bold);
        if (state.italic) f.setFontItalic(true);
        if (state.underline) f.setFontUnderline(true);
        if (state.strike) f.setFontStrikeOut(true);
        if (state.sup) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (state.sub) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        f.setForeground(state.colors.empty() ? baseColor : state.colors.back());
        return f;
    };
    // Closes the run of text written under the current state.
    const auto flush = [&] {
        // Must run before any state change, so that the text written so far gets the format it was
        // written under.
        if (text.size() > runStart) {
            out.formats.append({runStart, int(text.size()) - runStart, currentFormat()});
        }
        runStart = int(text.size());
    };

    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('<')) {
            const qsizetype close = source.indexOf(QLatin1Char('>'), i + 1);
            // A '<' with no later '>', or with a tag that is not handled, falls through and is
            // written as plain text.
            if (close > i) {
                const QString tag = source.mid(i + 1, close - i - 1).trimmed();
                const bool ending = tag.startsWith(QLatin1Char('/'));
                QString name = (ending ? tag.mid(1) : tag).trimmed();
                const qsizetype space = name.indexOf(QLatin1Char(' '));
                const QString attributes = space < 0 ? QString() : name.mid(space + 1);
                name = (space < 0 ? name : name.left(space)).toLower();
                // Lets "<br/>" match; in "<br />" the space already split the slash off into the
                // attributes.
                if (name.endsWith(QLatin1Char('/'))) name.chop(1);
                int* counter = nullptr;
                if (name == QLatin1String("b") || name == QLatin1String("strong")) counter = &state.bold;
                else if (name == QLatin1String("i") || name == QLatin1String("em")) counter = &state.italic;
                else if (name == QLatin1String("u")) counter = &state.underline;
                else if (name == QLatin1String("s") || name == QLatin1String("strike")) counter = &state.strike;
                else if (name == QLatin1String("sub")) counter = &state.sub;
                else if (name == QLatin1String("sup")) counter = &state.sup;
                if (counter) {
                    flush();
                    *counter = std::max(0, *counter + (ending ? -1 : 1));
                    i = close + 1;
                    continue;
                }
                // No flush is needed: the separator belongs to the current run like any other
                // character.
                if (name == QLatin1String("br")) {
                    text += QChar::LineSeparator;
                    i = close + 1;
                    continue;
                }
                if (name == QLatin1String("font")) {
                    flush();
                    if (ending) {
                        if (!state.colors.empty()) state.colors.pop_back();
                    } else {
                        // The new color starts as the enclosing one, so a missing or unreadable
                        // color attribute still pushes an entry for the matching </font> to pop.
                        QColor color = state.colors.empty() ? baseColor : state.colors.back();
                        const qsizetype at = attributes.indexOf(QLatin1String("color"), 0, Qt::CaseInsensitive);
                        if (at >= 0) {
                            qsizetype v = attributes.indexOf(QLatin1Char('='), at);
                            if (v >= 0) {
                                QString value = attributes.mid(v + 1).trimmed();
                                if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) {
                                    const QChar quote = value.at(0);
                                    const qsizetype end = value.indexOf(quote, 1);
                                    // An unclosed quote takes the rest of the attributes as the
                                    // value.
                                    value = value.mid(1, end < 0 ? -1 : end - 1);
                                } else {
                                    value = value.section(QLatin1Char(' '), 0, 0);
                                }
                                const QColor parsed = QColor::fromString(value.trimmed());
                                if (parsed.isValid()) color = parsed;
                            }
                        }
                        state.colors.push_back(color);
                    }
                    i = close + 1;
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            const qsizetype semi = source.indexOf(QLatin1Char(';'), i + 1);
            // Only a semicolon within 10 characters ends an entity; otherwise the '&' is kept
            // literally.
            if (semi > i && semi - i <= 10) {
                const QString decoded = DecodeEntity(source.mid(i + 1, semi - i - 1));
                if (!decoded.isEmpty()) {
                    text += decoded;
                    i = semi + 1;
                    continue;
                }
            }
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < source.size() && source.at(i + 1) == QLatin1Char('\n')) ++i;
            text += QChar::LineSeparator;
            ++i;
            continue;
        }
        text += c;
        ++i;
    }
    flush();
    return out;
}

// Lays out and draws the text inside `area` (units, unrotated), honouring
// alignment, justification and wrapping. With a clip box given, the text is
// clipped to it only when it does not fit (most texts fit: no clip path).
void DrawTextIn(QPainter& painter, const PreparedObject& object, const QRectF& area, int deviceDpi,
                const QRectF* clipBox = nullptr) {
    const QFont font = UnitFont(object.font, deviceDpi);
    const QColor color = object.font.color.isValid() ? object.font.color : QColor(Qt::black);

    StyledText styled;
    if (object.html) styled = ParseSimpleHtml(object.text, color);
    else styled.text = WithLineSeparators(object.text);
    if (styled.text.isEmpty()) return;

    // The device is passed so that font metrics come from the device the text is drawn on.
    QTextLayout layout(styled.text, font, painter.device());
    QTextOption option;
    Qt::Alignment horizontal = object.align & Qt::AlignHorizontal_Mask;
    if (!horizontal) horizontal = Qt::AlignLeft;
    // Left to right always, so left means left; the layout justifies only
    // when the alignment is exactly AlignJustify.
    option.setAlignment(horizontal);
    // With this mode a word wider than the line is broken inside itself rather than running past
    // the edge.
    option.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setFormats(styled.formats);
    layout.setCacheEnabled(true);

    // The width has a floor of 1 unit so that the layout always gets a positive line width.
    const double width = std::max(area.width(), 1.0);
    double height = 0;
    bool overflows = false;
    layout.beginLayout();
    // Lines are stacked from y 0 and their heights summed. A line wider than the area (possible
    // with NoWrap or a single glyph) marks an overflow, as does a total height larger than the
    // area.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        overflows = overflows || line.naturalTextWidth() > width;
    }
    layout.endLayout();
    overflows = overflows || height > area.height();

    double top = area.top();
    const Qt::Alignment vertical = object.align & Qt::AlignVertical_Mask;
    // Example: area top 0, height 20, text height 12: AlignVCenter gives top 4 and AlignBottom
    // gives top 8. Text taller than the area starts above its top.
    if (vertical & Qt::AlignBottom) top = area.bottom() - height;
    else if (vertical & Qt::AlignVCenter) top = area.top() + (area.height() - height) / 2;

    painter.setPen(color);
    painter.setFont(font);
    // The clip is set only when the text overflows, which spares the common case a clip path.
    if (clipBox && overflows) {
        painter.save();
        painter.setClipRect(*clipBox, Qt::IntersectClip);
        layout.draw(&painter, QPointF(area.left(), top));
        painter.restore();
        return;
    }
    layout.draw(&painter, QPointF(area.left(), top));
}

// Text in object coordinates: the object's box is (0, 0, size) in units.
void PaintTextInUnits(QPainter& painter, const PreparedObject& object, const QSizeF& size) {
    const QRectF box(QPointF(0, 0), size);
    const QRectF inner = box.adjusted(object.gapX, object.gapY, -object.gapX, -object.gapY);
    // The angle is rounded to a quarter turn and normalised to 0..270. Example: -90 gives
    // lround(-1) = -1, then (-1 % 4 + 4) % 4 = 3, so 270; 45 rounds half away from zero to 90.
    const int rotation = ((int(std::lround(object.rotation / 90.0)) % 4) + 4) % 4 * 90;
    const bool sideways = rotation == 90 || rotation == 270;
    // On its side the text runs along the box's height, so the layout area swaps width and height.
    const QSizeF area = sideways ? inner.size().transposed() : inner.size();
    if (area.width() <= 0 || area.height() <= 0) return;

    painter.save();
    if (rotation == 0) {
        // The clip is the whole box, expressed in the coordinates after the translation to the
        // inner centre, so text may reach into the gaps but not beyond the box.
        const QRectF clip = box.translated(-inner.center());
        painter.translate(inner.center());
        DrawTextIn(painter, object, QRectF(QPointF(-area.width() / 2, -area.height() / 2), area),
                   DeviceDpi(painter), &clip);
        painter.restore();
        return;
    }
    // Rotated text is always clipped to the box, set before the translation while still in object
    // coordinates.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.translate(inner.center());
    // Counter-clockwise on the paper; Qt turns clockwise for a positive angle.
    painter.rotate(-rotation);
    DrawTextIn(painter, object, QRectF(QPointF(-area.width() / 2, -area.height() / 2), area), DeviceDpi(painter));
    painter.restore();
}

// ---- Objects -------------------------------------------------------------

void PaintTextObject(QPainter& painter, const PreparedObject& object, double scale) {
    // Order matters: fill first, then text, then the frame on top.
    FillRect(painter, object.rect, object.fill);
    if (!object.text.isEmpty()) {
        painter.save();
        painter.translate(object.rect.topLeft());
        PaintTextInUnits(painter, object, object.rect.size());
        painter.restore();
    }
    DrawFrame(painter, object.rect, object.frame, scale);
}

void PaintLine(QPainter& painter, const PreparedObject& object, double scale) {
    painter.save();
    // Horizontal and vertical lines are drawn without antialiasing so they stay sharp; slanted
    // ones are antialiased.
    const bool straight = object.rect.width() == 0 || object.rect.height() == 0;
    painter.setRenderHint(QPainter::Antialiasing, !straight);
    DrawStyledLine(painter, QLineF(object.rect.topLeft(), object.rect.bottomRight()), object.frame, scale);
    painter.restore();
}

void PaintShape(QPainter& painter, const PreparedObject& object, double scale) {
    const QRectF r = object.rect;
    painter.save();
    QPen pen = FramePen(object.frame, scale);
    // A frame width of zero or below leaves the shape with no outline, only the fill.
    if (object.frame.width <= 0) pen = QPen(Qt::NoPen);
    painter.setPen(pen);
    painter.setBrush(object.fill.isValid() ? QBrush(object.fill) : QBrush(Qt::NoBrush));
    switch (object.shape) {
    case ShapeKind::Rectangle:
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawRect(r);
        break;
    case ShapeKind::RoundRectangle: {
        // The corner radius is a quarter of the shorter side. Example: a 40 x 20 box gets radius
        // 5.
        const double radius = std::min(r.width(), r.height()) / 4;
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case ShapeKind::Ellipse: painter.drawEllipse(r); break;
    case ShapeKind::Triangle:
        // The apex is at the top centre and the base runs along the bottom edge.
        painter.drawPolygon(QPolygonF({r.bottomLeft(), QPointF(r.center().x(), r.top()), r.bottomRight()}));
        break;
    case ShapeKind::Diamond:
        painter.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                       QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case ShapeKind::Diagonal1:
        // Diagonals use the frame's pen and style, double included; the fill brush plays no part.
        DrawStyledLine(painter, QLineF(r.bottomLeft(), r.topRight()), object.frame, scale);
        break;
    case ShapeKind::Diagonal2:
        DrawStyledLine(painter, QLineF(r.topLeft(), r.bottomRight()), object.frame, scale);
        break;
    }
    painter.restore();
}

void PaintPicture(QPainter& painter, const PreparedObject& object, double scale) {
    const QRectF r = object.rect;
    FillRect(painter, r, object.fill);
    if (!object.picture.isNull() && r.width() > 0 && r.height() > 0) {
        QRectF target = r;
        if (object.keepAspect) {
            // Example: a 200 x 100 picture in a 50 x 50 box becomes 50 x 25 at the top left; with
            // center set it moves down to the vertical middle.
            QSizeF size = QSizeF(object.picture.size());
            size.scale(r.size(), Qt::KeepAspectRatio);
            target = QRectF(r.topLeft(), size);
        }
        if (object.center) target.moveCenter(r.center());
        painter.save();
        // Drawing is confined to the object's rectangle.
        painter.setClipRect(r, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, object.picture);
        painter.restore();
    }
    DrawFrame(painter, r, object.frame, scale);
}

}  // namespace

// Dispatches on the object's kind; each painter saves and restores any painter state it changes.
void PaintObject(QPainter& painter, const PreparedObject& object, double scale) {
    switch (object.kind) {
    case PreparedObject::Kind::Text: PaintTextObject(painter, object, scale); break;
    case PreparedObject::Kind::Line: PaintLine(painter, object, scale); break;
    case PreparedObject::Kind::Shape: PaintShape(painter, object, scale); break;
    case PreparedObject::Kind::Picture: PaintPicture(painter, object, scale); break;
    }
}

void PaintPage(QPainter& painter, const PreparedPage& page, double scale, const PaintOptions& options) {
    // A scale of zero or below draws nothing, which also keeps 1/scale in VisibleWidth finite.
    if (scale <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    // The white page fill has antialiasing off so that its edges land on whole pixels.
    if (options.background) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(QPointF(0, 0), page.size), Qt::white);
        painter.restore();
    }
    for (const PreparedObject& object : page.objects) {
        // Non-printable objects are drawn only when the options ask for them.
        if (!object.printable && !options.nonPrintable) continue;
        PaintObject(painter, object, scale);
    }
    painter.restore();
}

void PaintText(QPainter& painter, const PreparedObject& text, const QRectF& rect, double scale) {
    if (scale <= 0) return;
    painter.save();
    // The translation comes before the scale, so rect stays in the caller's coordinates while the
    // object is drawn in units. Example: a 200 x 100 rect at scale 2 lays the text out in 100 x 50
    // units.
    painter.translate(rect.topLeft());
    painter.scale(scale, scale);
    PaintTextInUnits(painter, text, rect.size() / scale);
    painter.restore();
}

}  // namespace vantora::report
