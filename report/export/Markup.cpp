/*
 * Turns prepared report objects into HTML, CSS and inline SVG fragments for markup exports. Every
 * user text passes through Escape or EscapeBreaks, which also drop characters XML cannot hold,
 * while SimpleTagsToHtml lets a small set of formatting tags through and escapes the rest. Number
 * formats every coordinate and size and CssColor every colour, so TextCss, PlaceCss and ShapeSvg
 * all emit the same compact notation. TextCss relies on the flex-column box from TextBoxBaseCss
 * for its vertical alignment.
 */
#include "report/export/Markup.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vantora::report::markup {

namespace {

// Escapes the five characters that are significant in markup. A high surrogate is kept only
// together with a following low surrogate, and lone surrogates are dropped, so the output is valid
// UTF-16. CR LF, a lone CR and LF each become one line break, written either as a newline or as
// the &#10; entity.
QString EscapeImpl(const QString& text, bool breaksAsEntities) {
    QString out;
    // Reserves room for some escapes, so short texts rarely reallocate.
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); continue;
        case u'<': out += QLatin1String("&lt;"); continue;
        case u'>': out += QLatin1String("&gt;"); continue;
        case u'"': out += QLatin1String("&quot;"); continue;
        case u'\'': out += QLatin1String("&#39;"); continue;
        case u'\t': out += c; continue;
        case u'\r':
            if (i + 1 < n && text.at(i + 1) == u'\n') ++i;
            [[fallthrough]];
        case u'\n':
            if (breaksAsEntities)
                out += QLatin1String("&#10;");
            else
                out += QLatin1Char('\n');
            continue;
        default: break;
        }
        // The remaining C0 controls, DEL, C1 controls and U+FFFE/U+FFFF are dropped, which keeps
        // the output within the characters XML 1.0 permits.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF) continue;
        out += c;
    }
    return out;
}

// Builds one CSS border value of the form 'width px style colour'. CSS has no dash-dot styles, so
// all three dash variants become dashed.
QString Side(const FrameSpec& frame) {
    QString style;
    switch (frame.style) {
    case LineStyle::Solid: style = QStringLiteral("solid"); break;
    case LineStyle::Dash:
    case LineStyle::DashDot:
    case LineStyle::DashDotDot: style = QStringLiteral("dashed"); break;
    case LineStyle::Dot: style = QStringLiteral("dotted"); break;
    case LineStyle::Double: style = QStringLiteral("double"); break;
    }
    // A double line needs three pixels to show its two strokes.
    const double width = frame.style == LineStyle::Double ? std::max(frame.width, 3.0) : frame.width;
    return Number(width) + QStringLiteral("px ") + style + QLatin1Char(' ') + CssColor(frame.color);
}

// Builds an SVG stroke-dasharray scaled by the line width, with widths below 1 treated as 1.
// Example: Dash at width 2 gives ' stroke-dasharray="8,4"'. Solid and Double return empty, which
// leaves a continuous stroke.
QString DashArray(LineStyle style, double width) {
    const double w = std::max(width, 1.0);
    QList<double> dashes;
    switch (style) {
    case LineStyle::Dash: dashes = {4 * w, 2 * w}; break;
    case LineStyle::Dot: dashes = {w, w}; break;
    case LineStyle::DashDot: dashes = {4 * w, 2 * w, w, 2 * w}; break;
    case LineStyle::DashDotDot: dashes = {4 * w, 2 * w, w, 2 * w, w, 2 * w}; break;
    default: return {};
    }
    QStringList parts;
    for (double d : dashes) parts << Number(d);
    return QStringLiteral(" stroke-dasharray=\"") + parts.join(QLatin1Char(',')) + QLatin1Char('"');
}

}  // namespace

// For element content, where a newline can stay as it is.
QString Escape(const QString& text) {
    return EscapeImpl(text, false);
}

// For attribute values, where XML would turn a raw newline into a space; the entity keeps the line
// break.
QString EscapeBreaks(const QString& text) {
    return EscapeImpl(text, true);
}

// Formats with two fixed decimals, then trims trailing zeros and a bare point. NaN and infinity
// become 0. Example: 12.5 gives '12.50' and then '12.5', 3.0 gives '3', and -0.001 gives '-0.00',
// trims to '-0' and becomes '0'.
QString Number(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    QString s = QString::number(value, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

// Opaque colours are written as #rrggbb, others as rgba with the alpha as a 0..1 fraction.
// Example: alpha 128 has alphaF of about 0.502, which Number writes as 0.5.
QString CssColor(const QColor& color) {
    if (color.alpha() == 255) return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(Number(color.alphaF()));
}

// Wraps the cleaned name in single quotes with sans-serif as the fallback. An empty or fully
// stripped name gives sans-serif alone.
QString CssFontFamily(const QString& family) {
    QString clean;
    for (QChar c : family) {
        // Quotes, backslashes and markup characters cannot end the string or the element.
        if (c == u'"' || c == u'\'' || c == u'\\' || c == u'<' || c == u'>' || c == u'&' || c == u';' ||
            c == u'{' || c == u'}' || c.unicode() < 0x20)
            continue;
        clean += c;
    }
    clean = clean.trimmed();
    if (clean.isEmpty()) return QStringLiteral("sans-serif");
    return QLatin1Char('\'') + clean + QStringLiteral("',sans-serif");
}

// Scans for <...> pairs and escapes the text between them. b, i, u, s, sub and sup pass through
// lower-cased, br becomes a newline, and font color=... becomes a span. Unknown tags, and a '<'
// with no later '>', are written as escaped text.
QString SimpleTagsToHtml(const QString& text) {
    // The colour value may hold only '#', letters and digits, so it cannot leave the style
    // attribute. QColor then decides whether it names a colour.
    static const QRegularExpression fontColor(
        QStringLiteral("^font\\s+color\\s*=\\s*[\"']?([#A-Za-z0-9]+)[\"']?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QStringList simple = {QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u"),
                                       QStringLiteral("s"), QStringLiteral("sub"), QStringLiteral("sup")};
    QString out;
    QStringList open;  // tags open, innermost last ("font" for a colour span)
    const auto closeTag = [](const QString& tag) {
        return tag == QLatin1String("font") ? QStringLiteral("</span>") : QStringLiteral("</%1>").arg(tag);
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype lt = text.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            out += Escape(text.mid(i));
            break;
        }
        out += Escape(text.mid(i, lt - i));
        const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0) {
            out += Escape(text.mid(lt));
            break;
        }
        const QString inner = text.mid(lt + 1, gt - lt - 1).trimmed();
        const QString lower = inner.toLower();
        bool known = true;
        if (simple.contains(lower)) {
            out += QStringLiteral("<%1>").arg(lower);
            open.append(lower);
        } else if (lower == QLatin1String("br") || lower == QLatin1String("br/") ||
                   lower == QLatin1String("br /")) {
            out += QLatin1Char('\n');
        } else if (const auto m = fontColor.match(inner); m.hasMatch()) {
            const QColor color = QColor::fromString(m.captured(1));
            // An unknown colour still opens a plain span, so the later closing tag has something
            // to close.
            out += color.isValid() ? QStringLiteral("<span style=\"color:%1\">").arg(CssColor(color))
                                   : QStringLiteral("<span>");
            open.append(QStringLiteral("font"));
        } else if (lower.startsWith(QLatin1Char('/'))) {
            const QString name = lower.mid(1).trimmed();
            const qsizetype at = open.lastIndexOf(name);
            if (at >= 0) {
                // Close what was opened inside it too, so the result stays well formed.
                while (open.size() > at) out += closeTag(open.takeLast());
            } else if (!simple.contains(name) && name != QLatin1String("font")) {
                known = false;
            }
        } else {
            known = false;
        }
        if (!known) out += Escape(text.mid(lt, gt - lt + 1));
        i = gt + 1;
    }
    while (!open.isEmpty()) out += closeTag(open.takeLast());
    return out;
}

// Unless keepEmptyLines is set, line ends are unified to LF and every blank or whitespace-only
// line is removed. The html flag then chooses between the tag subset and plain escaping.
QString TextContent(const PreparedObject& text, bool keepEmptyLines) {
    QString source = text.text;
    if (!keepEmptyLines) {
        source.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines = source.split(QLatin1Char('\n'));
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        source = lines.join(QLatin1Char('\n'));
    }
    return text.html ? SimpleTagsToHtml(source) : Escape(source);
}

// The flex column lets TextCss place text vertically through justify-content. box-sizing keeps
// borders and padding inside the placed size.
QString TextBoxBaseCss() {
    return QStringLiteral(
        "position:absolute;box-sizing:border-box;overflow:hidden;display:flex;flex-direction:column;margin:0");
}

QString TextCss(const PreparedObject& text) {
    QStringList css;
    const FontSpec& font = text.font;
    css << QStringLiteral("font-family:") + CssFontFamily(font.family);
    css << QStringLiteral("font-size:") + Number(font.pointSize) + QStringLiteral("pt");
    if (font.bold) css << QStringLiteral("font-weight:bold");
    if (font.italic) css << QStringLiteral("font-style:italic");
    if (font.underline || font.strikeOut) {
        QStringList lines;
        if (font.underline) lines << QStringLiteral("underline");
        if (font.strikeOut) lines << QStringLiteral("line-through");
        css << QStringLiteral("text-decoration:") + lines.join(QLatin1Char(' '));
    }
    css << QStringLiteral("color:") + CssColor(font.color);
    if (text.fill.isValid() && text.fill.alpha() > 0) css << QStringLiteral("background-color:") + CssColor(text.fill);
    if (text.frame.width > 0) {
        const QString side = Side(text.frame);
        if (text.frame.sides & FrameLeft) css << QStringLiteral("border-left:") + side;
        if (text.frame.sides & FrameRight) css << QStringLiteral("border-right:") + side;
        if (text.frame.sides & FrameTop) css << QStringLiteral("border-top:") + side;
        if (text.frame.sides & FrameBottom) css << QStringLiteral("border-bottom:") + side;
    }
    const Qt::Alignment h = text.align & Qt::AlignHorizontal_Mask;
    // Justify is tested first, then right, then centre. Left is also the result when no horizontal
    // flag is set.
    if (h & Qt::AlignJustify)
        css << QStringLiteral("text-align:justify");
    else if (h & Qt::AlignRight)
        css << QStringLiteral("text-align:right");
    else if (h & Qt::AlignHCenter)
        css << QStringLiteral("text-align:center");
    else
        css << QStringLiteral("text-align:left");
    const Qt::Alignment v = text.align & Qt::AlignVertical_Mask;
    if (v & Qt::AlignBottom)
        css << QStringLiteral("justify-content:flex-end");
    else if (v & Qt::AlignVCenter)
        css << QStringLiteral("justify-content:center");
    else
        css << QStringLiteral("justify-content:flex-start");
    // Both values keep the source's spaces and line breaks; only pre-wrap also wraps long lines.
    css << QStringLiteral("white-space:") + (text.wordWrap ? QStringLiteral("pre-wrap") : QStringLiteral("pre"));
    css << QStringLiteral("padding:%1px %2px").arg(Number(text.gapY), Number(text.gapX));
    // Normalizes the rotation to 0..359, negative values included. Example: -90 gives ((-90 % 360)
    // + 360) % 360 = 270. Only 90, 180 and 270 change the CSS; any other angle is drawn unrotated.
    const int rotation = ((text.rotation % 360) + 360) % 360;
    if (rotation == 90)
        css << QStringLiteral("writing-mode:vertical-rl;transform:rotate(180deg)");
    else if (rotation == 270)
        css << QStringLiteral("writing-mode:vertical-rl");
    else if (rotation == 180)
        css << QStringLiteral("transform:rotate(180deg)");
    return css.join(QLatin1Char(';'));
}

QString PlaceCss(const QRectF& rect) {
    return QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px")
        .arg(Number(rect.left()), Number(rect.top()), Number(rect.width()), Number(rect.height()));
}

// Normalizes the rect, so a line drawn leftward or upward still gets a positive box. Each side is
// at least 1 px, so a horizontal or vertical line keeps a usable SVG viewport.
QRectF ShapeBox(const PreparedObject& object) {
    QRectF box = object.rect.normalized();
    if (box.width() < 1) box.setWidth(1);
    if (box.height() < 1) box.setHeight(1);
    return box;
}

// Draws in local coordinates with the box's top-left as origin. The viewBox equals the width and
// height with preserveAspectRatio none, so stretching the element stretches the drawing.
QString ShapeSvg(const PreparedObject& object, const QString& placeCss) {
    const QRectF box = ShapeBox(object);
    const double w = box.width(), h = box.height();
    const double strokeWidth = object.frame.width;
    QString stroke = strokeWidth > 0 ? QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"")
                                           .arg(CssColor(object.frame.color), Number(strokeWidth))
                                     : QStringLiteral(" stroke=\"none\"");
    // The stroke keeps its width when a page of relative width stretches the box.
    if (strokeWidth > 0)
        stroke += DashArray(object.frame.style, strokeWidth) + QStringLiteral(" vector-effect=\"non-scaling-stroke\"");
    QString body;
    if (object.kind == PreparedObject::Kind::Line) {
        // The end points come from the unnormalized rect, so the line keeps its direction.
        // Example: a rect from (10,20) to (0,0) gives a box at (0,0) and a line from (10,20) to
        // (0,0).
        const QPointF a = object.rect.topLeft() - box.topLeft();
        const QPointF b = object.rect.bottomRight() - box.topLeft();
        body = QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"%5/>")
                   .arg(Number(a.x()), Number(a.y()), Number(b.x()), Number(b.y()), stroke);
    } else {
        const QString fill = object.fill.isValid() && object.fill.alpha() > 0
                                 ? QStringLiteral(" fill=\"%1\"").arg(CssColor(object.fill))
                                 : QStringLiteral(" fill=\"none\"");
        // Inset by half the stroke so the outline stays inside the box.
        const double in = std::min({strokeWidth / 2, w / 2, h / 2});
        // Example: a stroke of 4 in a 20 by 10 box gives in = 2 and a rect at (2,2) that is 16 by
        // 6.
        const double x0 = in, y0 = in, x1 = w - in, y1 = h - in;
        const auto points = [&](std::initializer_list<QPointF> list) {
            QStringList parts;
            for (const QPointF& p : list) parts << Number(p.x()) + QLatin1Char(',') + Number(p.y());
            return QStringLiteral("<polygon points=\"%1\"%2%3/>").arg(parts.join(QLatin1Char(' ')), fill, stroke);
        };
        switch (object.shape) {
        case ShapeKind::Rectangle:
        case ShapeKind::RoundRectangle: {
            const QString round = object.shape == ShapeKind::RoundRectangle
                                      ? QStringLiteral(" rx=\"%1\"").arg(Number(std::min(w, h) / 8))
                                      : QString();
            body = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"%5%6%7/>")
                       .arg(Number(x0), Number(y0), Number(x1 - x0), Number(y1 - y0), round, fill, stroke);
            break;
        }
        case ShapeKind::Ellipse:
            body = QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"%5%6/>")
                       .arg(Number(w / 2), Number(h / 2), Number(w / 2 - in), Number(h / 2 - in), fill, stroke);
            break;
        case ShapeKind::Triangle: body = points({{w / 2, y0}, {x1, y1}, {x0, y1}}); break;
        case ShapeKind::Diamond: body = points({{w / 2, y0}, {x1, h / 2}, {w / 2, y1}, {x0, h / 2}}); break;
        // Diagonals run corner to corner of the whole box without the inset: Diagonal1 from
        // bottom-left to top-right, Diagonal2 from top-left to bottom-right.
        case ShapeKind::Diagonal1:
            body = QStringLiteral("<line x1=\"0\" y1=\"%1\" x2=\"%2\" y2=\"0\"%3/>").arg(Number(h), Number(w), stroke);
            break;
        case ShapeKind::Diagonal2:
            body = QStringLiteral("<line x1=\"0\" y1=\"0\" x2=\"%1\" y2=\"%2\"%3/>").arg(Number(w), Number(h), stroke);
            break;
        }
    }
    // overflow:visible lets any part of a stroke beyond the box edge, such as on lines and
    // diagonals, still show.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" style=\"position:absolute;overflow:visible;%1\" "
                          "width=\"%2\" height=\"%3\" viewBox=\"0 0 %2 %3\" preserveAspectRatio=\"none\">%4</svg>")
        .arg(placeCss, Number(w), Number(h), body);
}

// keepAspect chooses contain (scaled to fit with proportions kept) over fill (stretched to the
// box). center chooses centred over top-left placement inside the box.
QString PictureFitCss(const PreparedObject& picture) {
    QString css = picture.keepAspect ? QStringLiteral("object-fit:contain") : QStringLiteral("object-fit:fill");
    css += picture.center ? QStringLiteral(";object-position:center") : QStringLiteral(";object-position:left top");
    return css;
}

}  // namespace vantora::report::markup
