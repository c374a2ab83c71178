#pragma once

// One designed column of a grid over a data set: what the grid of a window
// shows of a field and what it sums under it. Shared by the grid widgets and
// the descriptions of what windows show, which know nothing of widgets.

#include <QList>
#include <QString>

namespace vantora::data {

class DataSet;

enum class SummaryKind { None, Sum, Count, Min, Max, Average };

// A button drawn at the right of every cell of a column; pressing it makes
// the cell current and tells the grid view which button it was.
struct CellButton {
    enum class Glyph { Ellipsis, Document };
    Glyph glyph = Glyph::Ellipsis;
    QString hint;  // tool tip
};

struct GridColumn {
    QString field;
    QString caption;  // empty: the field's display label
    int width = 100;  // design width in pixels; 0: fit to the content
    bool visible = true;
    SummaryKind summary = SummaryKind::None;
    QString summaryFormat;  // empty: the field's display format
    // A lookup column shows lookupResult of the row of `lookup` whose
    // lookupKey equals the cell, and edits by picking such a row.
    DataSet* lookup = nullptr;
    QString lookupKey;
    QString lookupResult;
    // An integer holding a Windows colour value: shown as a swatch with the
    // colour's name and edited by picking from the colour palette.
    bool colour = false;
    // Edited as an amount of money: printed with two decimals.
    bool currency = false;
    // A large text (a document, a report definition): the cell shows a
    // marker instead of the text and is not edited in place.
    bool largeObject = false;
    QList<CellButton> buttons;

    // A plain column of a field, as the list windows design theirs.
    static GridColumn Of(const char* field, int width = 100, bool visible = true) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        c.visible = visible;
        return c;
    }
};

}  // namespace vantora::data
