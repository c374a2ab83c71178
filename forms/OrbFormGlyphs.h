#pragma once

// Pictures of the list windows' tool bar, painted in the palette's text
// colour so that they follow the colour scheme.

#include <QIcon>

namespace vantora {

enum class FormGlyph {
    First,
    Prior,
    Next,
    Last,
    Insert,
    Edit,
    Delete,
    Refresh,
    Post,
    Cancel,
    Expand,
    Collapse,
    RestoreView,
    Copy,
};

QIcon FormGlyphIcon(FormGlyph glyph);

}  // namespace vantora
