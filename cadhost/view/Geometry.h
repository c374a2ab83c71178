#pragma once

#include "dxf/Drawing.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

namespace vantora::cadview {

// What the view draws for one model-space entity: its outline (block
// references expanded with their attributes) in world coordinates.
struct Shape {
    int entity = -1;  // index in the drawing
    QPainterPath path;
    QColor color;
    bool filled = false;  // solids and text glyphs
    QRectF bounds;
};

// The shapes of every model-space entity the view knows how to draw: lines,
// polylines with bulges, circles, arcs, ellipses, points, texts, mtexts
// (plain), solids and block references with their attributes.
QList<Shape> BuildShapes(const dxf::Drawing& drawing);

// The shape of one entity (for a redraw after a change); empty path when
// the entity draws nothing.
Shape BuildShape(const dxf::Drawing& drawing, int entity);

}  // namespace vantora::cadview
