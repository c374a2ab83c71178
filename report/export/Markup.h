#pragma once

// Text of the markup exports (HTML, HTML 5, XML spreadsheet): escaping, CSS
// for a text object's look and SVG for lines and shapes.

#include "report/Prepared.h"

#include <QColor>
#include <QString>

namespace vantora::report::markup {

// Text made safe for element content and quoted attributes of HTML and XML:
// & < > " ' become entities, line breaks become "\n", and characters XML
// cannot carry (controls other than tab and line break, lone surrogates,
// U+FFFE, U+FFFF) are dropped.
QString Escape(const QString& text);
// The same with line breaks written as "&#10;" (attribute values, cells).
QString EscapeBreaks(const QString& text);

// A length or coordinate: at most two decimals, '.' as separator, no exponent.
QString Number(double value);
// "#rrggbb", or rgba() for a partly transparent colour.
QString CssColor(const QColor& color);
// A font family as a quoted CSS string with a generic fallback.
QString CssFontFamily(const QString& family);

// A text object's text with its simple tags (<b> <i> <u> <s> <sub> <sup>
// <font color=..> <br>) as well-formed HTML; anything else is shown as text.
QString SimpleTagsToHtml(const QString& text);
// The text as HTML content: escaped, or converted from its simple tags.
// Blank lines are dropped when keepEmptyLines is false.
QString TextContent(const PreparedObject& text, bool keepEmptyLines);

// CSS every text box shares (absolute place, border box, vertical alignment by
// flex). The box holds its text in one <span>, so the text's own tags stay in
// one line of flow instead of each becoming a flex item.
QString TextBoxBaseCss();
// CSS of one text object's look: font, colours, fill, frame, alignment, gaps,
// word wrap and rotation (no place).
QString TextCss(const PreparedObject& text);
// Place and size in CSS pixels.
QString PlaceCss(const QRectF& rect);

// An <svg> element for a line or a shape, placed with the given CSS.
QString ShapeSvg(const PreparedObject& object, const QString& placeCss);
// The box an SVG of the object covers (a line's rectangle normalised, at least a pixel wide).
QRectF ShapeBox(const PreparedObject& object);

// CSS object-fit / object-position of a picture object.
QString PictureFitCss(const PreparedObject& picture);

}  // namespace vantora::report::markup
