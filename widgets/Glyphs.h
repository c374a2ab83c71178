#pragma once

// Command pictures painted in code, so the program carries no icon set of
// its own. Each glyph is drawn on a 32-unit square at 16 and 32 pixels.

#include <QIcon>
#include <QStringView>

#include <optional>

namespace vantora::widgets {

enum class Glyph {
    Read,        // drawing with an arrow out of it
    Edit,        // pencil over a sheet
    Show,        // magnifier
    Write,       // arrow into a drawing
    Communes,    // map pin
    ExportXls,   // green table
    Print,       // printer
    BestWidth,   // column with arrows
    Filter,      // funnel
    Dictionary,  // book
    Layers,      // stacked sheets
    Blocks,      // block with attributes
    Config,      // database cylinder with a cog
    User,        // one person
    Users,       // two people
    Reports,     // report sheet with bars
    Labels,      // tag
    Hints,       // speech bubble
    Exit,        // door with arrow
    Help,        // question mark in a circle
    Document,    // plain sheet
};

QIcon GlyphIcon(Glyph glyph);
// The glyph of its enumerator's name ("Read", "ExportXls", ...), for tables
// that name their pictures without knowing this library.
std::optional<Glyph> GlyphNamed(QStringView name);

}  // namespace vantora::widgets
