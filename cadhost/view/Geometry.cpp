/*
 * Turns the entities of a DXF drawing into QPainterPath outlines in world coordinates for the
 * view. readTags collects the group values an entity needs into a Tags record, and readVertices
 * adds a POLYLINE's VERTEX entities. Builder::Draw turns that record into path pieces by entity
 * type and, for INSERT, recurses through the block definition with a combined transform and an
 * inherited layer and colour. Builder::Entity adds the attribute texts, the colour, the fill flag
 * and the bounds, and BuildShapes runs it over model-space entities, dropping those that draw
 * nothing.
 */
#include "Geometry.h"

#include "Aci.h"

#include <QFont>
#include <QTransform>

#include <cmath>

namespace vantora::cadview {

namespace {

// Limit on nested block references; deeper inserts, including a block that inserts itself, are
// simply not drawn.
constexpr int kMaxBlockDepth = 8;
constexpr double kPi = 3.14159265358979323846;

// The groups of one entity that drawing needs, pulled from its tags.
struct Tags {
    QString type, layer, text, blockName;
    int color = 256;  // BYLAYER
    QList<QPointF> points;   // 10/20 in order (LWPOLYLINE vertices)
    QList<double> bulges;    // 42 per vertex
    QPointF p[4];            // 10, 11, 12, 13
    double height = 0, radius = 0, start = 0, end = 0, rotation = 0, ratio = 1;
    double sx = 1, sy = 1;
    int flags = 0;
    QStringList extraText;  // MTEXT 3 groups come before 1
    QList<QPointF> vertices;  // POLYLINE: its VERTEX entities
    QList<double> vertexBulges;
};

// The VERTEX entities after a POLYLINE; spline frame points and mesh
// vertices are left out.
void readVertices(dxf::TagReader reader, Tags& t) {
    QPointF point;
    double bulge = 0;
    int flags = 0;
    bool inVertex = false;
    // A vertex is stored only once the next 0 group, or the end of the tags, closes it; entries
    // that are not VERTEX leave inVertex false and contribute nothing, and vertices with flag 16,
    // 64 or 128 are dropped.
    const auto flush = [&] {
        if (inVertex && !(flags & (16 | 64 | 128))) {
            t.vertices.append(point);
            t.vertexBulges.append(bulge);
        }
    };
    while (reader.Next()) {
        switch (reader.Code()) {
            case 0:
                flush();
                // Values are reset at each entity so that nothing from one vertex carries into the
                // next.
                inVertex = reader.Text().compare(QLatin1String("VERTEX"), Qt::CaseInsensitive) == 0;
                point = QPointF();
                bulge = 0;
                flags = 0;
                break;
            case 10: point.setX(reader.Real()); break;
            case 20: point.setY(reader.Real()); break;
            case 42: bulge = reader.Real(); break;
            case 70: flags = int(reader.Int()); break;
            default: break;
        }
    }
    flush();
}

Tags readTags(dxf::TagReader reader) {
    Tags t;
    // Index of the latest 10 group, so that the 20 and 42 groups which follow attach to that
    // vertex.
    int lastVertex = -1;
    while (reader.Next()) {
        const int code = reader.Code();
        switch (code) {
            case 0: t.type = reader.Text().toUpper(); break;
            case 8: t.layer = reader.Text(); break;
            case 62: t.color = int(reader.Int()); break;
            case 1: t.text = reader.Text(); break;
            case 3: t.extraText.append(reader.Text()); break;
            case 2: t.blockName = reader.Text(); break;
            case 10:
                t.p[0].setX(reader.Real());
                // Each 10 group starts a new entry in points, so an LWPOLYLINE's repeated 10/20/42
                // groups become its vertex list, while p[0] keeps the last point read;
                // single-point entities leave one unused entry.
                t.points.append(QPointF(reader.Real(), 0));
                t.bulges.append(0);
                lastVertex = int(t.points.size()) - 1;
                break;
            case 20:
                t.p[0].setY(reader.Real());
                if (lastVertex >= 0) t.points[lastVertex].setY(reader.Real());
                break;
            case 11: t.p[1].setX(reader.Real()); break;
            case 21: t.p[1].setY(reader.Real()); break;
            case 12: t.p[2].setX(reader.Real()); break;
            case 22: t.p[2].setY(reader.Real()); break;
            case 13: t.p[3].setX(reader.Real()); break;
            case 23: t.p[3].setY(reader.Real()); break;
            // One code means different things by type (40: text height, radius or ellipse ratio;
            // 41/42: insert scales or ellipse start and end parameters; 50: rotation or arc start
            // angle), so every field it may stand for is set, and Draw reads only the fields that
            // fit the type.
            case 40:
                t.height = reader.Real();
                t.radius = reader.Real();
                t.ratio = reader.Real();
                break;
            case 41:
                t.sx = reader.Real();
                t.start = reader.Real();
                break;
            case 42:
                if (lastVertex >= 0) t.bulges[lastVertex] = reader.Real();
                t.sy = reader.Real();
                t.end = reader.Real();
                break;
            case 50:
                t.rotation = reader.Real();
                t.start = reader.Real();
                break;
            case 51: t.end = reader.Real(); break;
            case 70: t.flags = int(reader.Int()); break;
            default: break;
        }
    }
    return t;
}

// An arc of a bulged polyline segment from a to b.
void addBulge(QPainterPath& path, QPointF a, QPointF b, double bulge) {
    // A near-zero bulge is a straight segment.
    if (std::abs(bulge) < 1e-12) {
        path.lineTo(b);
        return;
    }
    // A bulge is the tangent of a quarter of the included angle, so theta is the sweep; a positive
    // bulge turns counter-clockwise in world coordinates.
    const double theta = 4 * std::atan(bulge);
    const double chord = std::hypot(b.x() - a.x(), b.y() - a.y());
    // Coincident end points add nothing, and the path stays at a.
    if (chord < 1e-12) return;
    // radius keeps the sign of theta, so the apothem places the centre on the correct side of the
    // chord. Example: a (0,0), b (2,0), bulge 1: theta is pi, radius 1, apothem 0, centre (1,0),
    // start 180 degrees, and a sweep of -180 Qt degrees passes through (1,-1).
    const double radius = chord / (2 * std::sin(theta / 2));
    const QPointF mid = (a + b) / 2;
    const double apothem = radius * std::cos(theta / 2);
    const QPointF normal(-(b.y() - a.y()) / chord, (b.x() - a.x()) / chord);
    const QPointF centre = mid + normal * apothem;
    const double r = std::abs(radius);
    const double startAngle = std::atan2(a.y() - centre.y(), a.x() - centre.x()) * 180 / kPi;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Qt counts angles counter-clockwise with y down; in world coordinates
    // (y up) the sign flips.
    path.arcTo(box, -startAngle, -theta * 180 / kPi);
}

QString plainMText(const QStringList& parts, const QString& last) {
    // 3 groups hold the leading chunks of a long text, so they come before the 1 group; \P
    // paragraph breaks become newlines before the scan.
    QString text = parts.join(QString()) + last;
    text.replace(QStringLiteral("\\P"), QStringLiteral("\n"));
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '{' || c == '}') continue;
        // A lone backslash at the end fails this test and is kept as an ordinary character.
        if (c == '\\' && i + 1 < text.size()) {
            const QChar f = text[i + 1];
            if (f == '\\' || f == '{' || f == '}') {
                out += f;
                ++i;
            } else if (QStringLiteral("fFcCHhTtQqWwAaSp").contains(f)) {
                // These codes take an argument that ends at ';'. The scan jumps to the ';', or to
                // the end when there is none, and the loop's ++i steps past it. Example:
                // "{\fArial;Hello}" gives "Hello".
                const qsizetype semi = text.indexOf(';', i);
                i = semi < 0 ? text.size() : semi;
            } else {
                ++i;  // \L \l \O \o \K \k and the like switch formatting only
            }
            continue;
        }
        out += c;
    }
    return out;
}

// Glyph outlines of a text line at the base point, cap height h, rotated.
QPainterPath textPath(const QString& text, QPointF base, double height, double rotationDeg) {
    QPainterPath glyphs;
    // Empty text or a non-positive height gives an empty path, which Draw then skips.
    if (text.isEmpty() || height <= 0) return glyphs;
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(100);
    const QStringList lines = text.split('\n');
    // Lines sit 160 font pixels apart at a 100-pixel font, going downward in the font's y-down
    // space.
    for (int i = 0; i < lines.size(); ++i) glyphs.addText(QPointF(0, i * 160), font, lines[i]);
    // The steps apply in reverse: the glyphs are scaled by height/72 with y negated, rotated
    // counter-clockwise by the given degrees, then moved to the base point.
    QTransform t;
    t.translate(base.x(), base.y());
    t.rotate(rotationDeg);
    t.scale(height / 72.0, -height / 72.0);  // glyphs are drawn y-down
    return t.map(glyphs);
}

class Builder {
public:
    explicit Builder(const dxf::Drawing& drawing) : drawing_(drawing) {}

    Shape Entity(int index) {
        Shape shape;
        shape.entity = index;
        Tags t = readTags(drawing_.EntityTags(index));
        if (t.type == QLatin1String("POLYLINE")) readVertices(drawing_.EntityVertexTags(index), t);
        // color starts invalid and is filled only by the top-level Draw, because nested calls pass
        // nullptr, so the shape takes the entity's own resolved colour and not that of its block
        // content.
        QColor color;
        Draw(t, QTransform(), QString(), QColor(), 0, shape, &color);
        if (t.type == QLatin1String("INSERT")) {
            // The attributes of the reference, drawn where they stand.
            const dxf::EntityInfo info = drawing_.Entity(index);
            // Attribute texts use their own stored points untransformed and join the same path as
            // the block content; those with flag 1 are skipped.
            for (int a = 0; a < info.attributes.size(); ++a) {
                const Tags at = readTags(drawing_.AttributeTags(index, a));
                if (at.flags & 1) continue;  // invisible
                shape.path.addPath(textPath(at.text, at.p[0], at.height, at.rotation));
            }
        }
        shape.color = color.isValid() ? color : Qt::white;
        // Only these types are filled, so an INSERT stays unfilled even when its block holds text
        // or solids, and its glyphs are then hit only near their outlines.
        shape.filled = t.type == QLatin1String("SOLID") || t.type == QLatin1String("TEXT") ||
                       t.type == QLatin1String("MTEXT");
        // These bounds, computed once, feed the view's culling, hit testing and extents.
        shape.bounds = shape.path.boundingRect();
        return shape;
    }

private:
    QColor Resolve(const Tags& t, const QString& parentLayer, const QColor& parentColor) const {
        // Colour 0 (BYBLOCK) takes the enclosing reference's colour; at the top level there is
        // none, so it falls through to the layer colour, like 256 (BYLAYER).
        if (t.color == 0 && parentColor.isValid()) return parentColor;  // BYBLOCK
        if (t.color > 0 && t.color < 256) return AciColor(t.color);
        // An entity on layer 0 inside a block takes the layer of the insert; a negative layer
        // colour is used by its absolute value.
        const QString layer =
            t.layer == QLatin1String("0") && !parentLayer.isEmpty() ? parentLayer : t.layer;
        return AciColor(std::abs(drawing_.LayerColor(layer)));
    }

    void Draw(const Tags& t, const QTransform& m, const QString& parentLayer,
              const QColor& parentColor, int depth, Shape& shape, QColor* color) {
        const QColor own = Resolve(t, parentLayer, parentColor);
        if (color && !color->isValid()) *color = own;
        QPainterPath p;
        const QString& type = t.type;
        if (type == QLatin1String("LINE")) {
            p.moveTo(t.p[0]);
            p.lineTo(t.p[1]);
        } else if (type == QLatin1String("LWPOLYLINE") && !t.points.isEmpty()) {
            p.moveTo(t.points[0]);
            // bulges[i - 1] belongs to the segment leaving vertex i - 1; flag 1 closes the shape
            // with the last vertex's bulge.
            for (int i = 1; i < t.points.size(); ++i) addBulge(p, t.points[i - 1], t.points[i], t.bulges[i - 1]);
            if (t.flags & 1) addBulge(p, t.points.last(), t.points.first(), t.bulges.last());
        } else if (type == QLatin1String("POLYLINE") && !t.vertices.isEmpty() && !(t.flags & (16 | 64))) {
            p.moveTo(t.vertices[0]);
            for (int i = 1; i < t.vertices.size(); ++i)
                addBulge(p, t.vertices[i - 1], t.vertices[i], t.vertexBulges[i - 1]);
            if (t.flags & 1) addBulge(p, t.vertices.last(), t.vertices.first(), t.vertexBulges.last());
        } else if (type == QLatin1String("CIRCLE")) {
            p.addEllipse(t.p[0], t.radius, t.radius);
        } else if (type == QLatin1String("ARC")) {
            const double r = t.radius;
            // The sweep is brought into (0, 360]: start 350 and end 10 give 20, and equal angles
            // give a full circle.
            double sweep = t.end - t.start;
            while (sweep <= 0) sweep += 360;
            const QRectF box(t.p[0].x() - r, t.p[0].y() - r, 2 * r, 2 * r);
            // arcMoveTo begins the subpath at the arc start so no connecting line is drawn; the
            // angles are negated to match Qt's y-down convention.
            p.arcMoveTo(box, -t.start);
            p.arcTo(box, -t.start, -sweep);
        } else if (type == QLatin1String("ELLIPSE")) {
            // p[1] is the end of the major axis relative to the centre, and start and end are
            // parameter angles in radians. When end is not after start a full turn is added, so 0
            // to 0 draws the whole ellipse in 64 segments.
            const QPointF major = t.p[1];
            const double a = std::hypot(major.x(), major.y());
            const double b = a * t.ratio;
            double s = t.start, e = t.end;
            if (e <= s) e += 2 * kPi;
            const double angle = std::atan2(major.y(), major.x());
            const int steps = 64;
            for (int i = 0; i <= steps; ++i) {
                const double u = s + (e - s) * i / steps;
                const QPointF local(a * std::cos(u), b * std::sin(u));
                const QPointF q(t.p[0].x() + local.x() * std::cos(angle) - local.y() * std::sin(angle),
                                t.p[0].y() + local.x() * std::sin(angle) + local.y() * std::cos(angle));
                if (i == 0)
                    p.moveTo(q);
                else
                    p.lineTo(q);
            }
        } else if (type == QLatin1String("POINT")) {
            // A point is drawn as a circle of fixed 0.05 world-unit radius.
            p.addEllipse(t.p[0], 0.05, 0.05);
        } else if (type == QLatin1String("TEXT")) {
            p = textPath(t.text, t.p[0], t.height, t.rotation);
        } else if (type == QLatin1String("MTEXT")) {
            // The base is moved down one text height, so the insertion point acts as the top of
            // the first line.
            p = textPath(plainMText(t.extraText, t.text), t.p[0] - QPointF(0, t.height), t.height, t.rotation);
        } else if (type == QLatin1String("SOLID")) {
            // The corners are joined in the order 10, 11, 13, 12.
            p.moveTo(t.p[0]);
            p.lineTo(t.p[1]);
            p.lineTo(t.p[3]);
            p.lineTo(t.p[2]);
            p.closeSubpath();
        } else if (type == QLatin1String("INSERT") && depth < kMaxBlockDepth &&
                   drawing_.HasBlock(t.blockName)) {
            const dxf::Point base = drawing_.BlockBasePoint(t.blockName);
            QTransform local;
            // The steps apply in reverse: the block base point goes to the origin, the result is
            // scaled (a zero scale is taken as 1), rotated, then moved to the insertion point.
            // local * m then applies the parent's transform after these steps.
            local.translate(t.p[0].x(), t.p[0].y());
            local.rotate(t.rotation);
            local.scale(t.sx == 0 ? 1 : t.sx, t.sy == 0 ? 1 : t.sy);
            local.translate(-base.x, -base.y);
            const QTransform inner = local * m;
            const QString layer = t.layer == QLatin1String("0") ? parentLayer : t.layer;
            for (int i = 0; i < drawing_.BlockEntityCount(t.blockName); ++i) {
                Tags child = readTags(drawing_.BlockEntityTags(t.blockName, i));
                if (child.type == QLatin1String("POLYLINE"))
                    readVertices(drawing_.BlockEntityVertexTags(t.blockName, i), child);
                if (child.type == QLatin1String("ATTDEF")) continue;  // the reference carries its own
                // own is passed as the parent colour, so BYBLOCK children use this insert's
                // resolved colour.
                Draw(child, inner, layer, own, depth + 1, shape, nullptr);
            }
        }
        // Every piece of one entity, nested block content included, accumulates in the single
        // shape path after being mapped by m.
        if (!p.isEmpty()) shape.path.addPath(m.map(p));
    }

    const dxf::Drawing& drawing_;
};

}  // namespace

Shape BuildShape(const dxf::Drawing& drawing, int entity) {
    // Unlike BuildShapes, this does not skip paper-space entities.
    return Builder(drawing).Entity(entity);
}

QList<Shape> BuildShapes(const dxf::Drawing& drawing) {
    QList<Shape> shapes;
    Builder builder(drawing);
    for (int i = 0; i < drawing.EntityCount(); ++i) {
        // Skipped and empty entities make list positions differ from entity indices, so the view
        // maps between the two with shapeOfEntity_.
        if (drawing.EntityInPaperSpace(i)) continue;
        Shape s = builder.Entity(i);
        if (!s.path.isEmpty()) shapes.append(std::move(s));
    }
    return shapes;
}

}  // namespace vantora::cadview
