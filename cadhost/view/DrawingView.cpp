/*
 * Displays the shapes of one drawing and turns mouse and key input into view changes and entity
 * picks. SetDrawing builds the shape list once and indexes it by entity in shapeOfEntity_, and
 * RebuildEntity patches single entries. Every hit test and the paint pass go through
 * WorldToWidget, which is rebuilt from centre_ and scale_ on each call, so zooming and panning
 * only change those two fields. Picking runs from BeginPick to FinishPick: clicks and drags in
 * between edit picked_, and pickFinished hands the result back.
 */
#include "DrawingView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace vantora::cadview {

namespace {
const QColor kBackground(33, 40, 48);
constexpr int kPickTolerance = 4;  // pixels
constexpr int kDragThreshold = 4;

// Bounds of lines may have no width or height, so compare edges inclusively.
bool whollyInside(const QRectF& window, const QRectF& b) {
    return b.left() >= window.left() && b.right() <= window.right() && b.top() >= window.top() &&
           b.bottom() <= window.bottom();
}

// True when the rectangles share any point, edges included, so a window that only grazes the
// zero-height bounds of a horizontal line still counts as touching.
bool touches(const QRectF& window, const QRectF& b) {
    return b.left() <= window.right() && b.right() >= window.left() && b.top() <= window.bottom() &&
           b.bottom() >= window.top();
}
}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
    // Strong focus lets Enter and Esc reach keyPressEvent during picking, and mouse tracking makes
    // mouseMoveEvent, and so cursorMoved, fire with no button held.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void DrawingView::SetDrawing(const dxf::Drawing* drawing) {
    drawing_ = drawing;
    // A null drawing empties the view; the extents are then rebuilt as the union of all shape
    // bounds, seeded by the first shape's bounds.
    shapes_ = drawing ? BuildShapes(*drawing) : QList<Shape>();
    shapeOfEntity_.clear();
    extents_ = QRectF();
    for (int i = 0; i < shapes_.size(); ++i) {
        shapeOfEntity_.insert(shapes_[i].entity, i);
        extents_ = extents_.isNull() ? shapes_[i].bounds : extents_.united(shapes_[i].bounds);
    }
    // Highlights and picks name entities of the previous drawing, so both are dropped before
    // zooming to the new extents.
    highlighted_.clear();
    picked_.clear();
    ZoomExtents();
}

void DrawingView::RebuildEntity(int entity) {
    // An entity that already has a shape is replaced in place and keeps its draw order, even when
    // its new path is empty; one without a shape is appended, and so drawn on top, only when it
    // now draws something.
    if (!drawing_) return;
    Shape shape = BuildShape(*drawing_, entity);
    const auto at = shapeOfEntity_.constFind(entity);
    if (at != shapeOfEntity_.constEnd())
        shapes_[*at] = std::move(shape);
    else if (!shape.path.isEmpty()) {
        shapeOfEntity_.insert(entity, int(shapes_.size()));
        shapes_.append(std::move(shape));
    }
    update();
}

QTransform DrawingView::WorldToWidget() const {
    // The steps apply in reverse: centre_ is moved to the origin, y is negated while scaling
    // (world y up, widget y down), then the origin goes to the widget centre. Example: scale_ 2,
    // centre (10,10), a 400x300 widget: world (15,10) maps to (210,150).
    QTransform t;
    t.translate(width() / 2.0, height() / 2.0);
    t.scale(scale_, -scale_);
    t.translate(-centre_.x(), -centre_.y());
    return t;
}

QPointF DrawingView::ToWidget(QPointF world) const {
    return WorldToWidget().map(world);
}

QPointF DrawingView::ToWorld(QPointF widget) const {
    return WorldToWidget().inverted().map(widget);
}

QRectF DrawingView::VisibleWorld() const {
    return WorldToWidget().inverted().mapRect(QRectF(rect()));
}

void DrawingView::ZoomExtents() {
    QRectF box = extents_;
    // An empty drawing falls back to a 100 by 100 box.
    if (box.isNull() || !box.isValid()) box = QRectF(0, 0, 100, 100);
    centre_ = box.center();
    // The clamp keeps the division finite for a zero-width or zero-height extent, and 0.9 leaves a
    // 5 % margin on each side in the limiting direction. Example: 200x100 extents in a 400x300
    // widget give 0.9 * min(2, 3) = 1.8 pixels per unit.
    const double w = std::max(box.width(), 1e-9), h = std::max(box.height(), 1e-9);
    scale_ = 0.9 * std::min(width() / w, height() / h);
    if (!std::isfinite(scale_) || scale_ <= 0) scale_ = 1;
    viewMoved_ = false;
    update();
}

void DrawingView::ZoomCenter(QPointF world, double viewHeight) {
    centre_ = world;
    // A non-positive height only recentres and keeps the current zoom.
    if (viewHeight > 0) scale_ = height() / viewHeight;
    viewMoved_ = true;
    update();
}

void DrawingView::SetHighlighted(int entity, bool on) {
    if (on)
        highlighted_.insert(entity);
    else
        highlighted_.remove(entity);
    update();
}

void DrawingView::BeginPick(std::function<bool(int)> filter) {
    picking_ = true;
    filter_ = std::move(filter);
    picked_.clear();
    setCursor(Qt::CrossCursor);
    setFocus();
    update();
}

QList<int> DrawingView::Picked() const {
    return picked_;
}

void DrawingView::FinishPick(bool cancelled) {
    // The early return makes the signal fire once per pick. The result is copied before picked_ is
    // cleared, a cancel yields an empty list, and the signal goes out last, after pick mode has
    // ended, so a slot can start a new pick at once.
    if (!picking_) return;
    picking_ = false;
    unsetCursor();
    const QList<int> result = cancelled ? QList<int>() : picked_;
    picked_.clear();
    update();
    emit pickFinished(result, cancelled);
}

void DrawingView::TogglePick(int entity) {
    // The -1 that EntityAt returns on a miss is ignored, as are entities the filter rejects;
    // clicking an entity that is already picked unpicks it.
    if (entity < 0 || (filter_ && !filter_(entity))) return;
    if (picked_.contains(entity))
        picked_.removeAll(entity);
    else
        picked_.append(entity);
}

int DrawingView::EntityAt(QPoint position) const {
    const QPointF at = ToWorld(position);
    // The pixel tolerance converted to world units: at scale_ 2 it is 2 units, and the stroke
    // below is 4 units wide, so a line is hit within 2 units on either side.
    const double tolerance = kPickTolerance / scale_;
    // The topmost (last drawn) shape wins; outlines are hit near their
    // lines, solids and texts anywhere inside.
    for (int i = int(shapes_.size()) - 1; i >= 0; --i) {
        const Shape& s = shapes_[i];
        // The padded bounds reject most shapes cheaply before the costlier path tests.
        if (!s.bounds.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(at)) continue;
        if (s.filled && s.path.contains(at)) return s.entity;
        QPainterPathStroker stroker;
        stroker.setWidth(2 * tolerance);
        if (stroker.createStroke(s.path).contains(at)) return s.entity;
    }
    return -1;
}

QList<int> DrawingView::EntitiesInWindow(QPoint from, QPoint to) const {
    // A window dragged right to left is a crossing window; mapRect returns the bounds of the
    // mapped rectangle, so the y flip cannot turn it inside out.
    const bool crossing = to.x() < from.x();
    const QRectF window = WorldToWidget().inverted().mapRect(QRectF(from, to).normalized());
    QList<int> found;
    QPainterPathStroker stroker;
    // One pixel expressed in world units, so that outlines get an area that can intersect the
    // window.
    stroker.setWidth(1 / scale_);
    for (const Shape& s : shapes_) {
        bool take = false;
        if (!crossing)
            take = whollyInside(window, s.bounds);
        else if (touches(window, s.bounds))
            take = whollyInside(window, s.bounds) ||
                   (s.filled ? s.path.intersects(window) : stroker.createStroke(s.path).intersects(window));
        if (take) found.append(s.entity);
    }
    return found;
}

void DrawingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform t = WorldToWidget();
    const QRectF visible = VisibleWorld();
    const QSet<int> picked(picked_.begin(), picked_.end());
    for (const Shape& s : shapes_) {
        // Under QRectF::intersects, bounds of zero width or height never overlap anything, so such
        // shapes are drawn instead of culled.
        if (!visible.intersects(s.bounds) && !s.bounds.isEmpty()) continue;
        const bool marked = highlighted_.contains(s.entity) || picked.contains(s.entity);
        QPen pen(marked ? QColor(255, 200, 0) : s.color, marked ? 2 : 1);
        // A cosmetic pen keeps its width in pixels at any zoom; filled shapes use the pen colour,
        // so a marked solid or text turns yellow as well.
        pen.setCosmetic(true);
        if (marked) pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(s.filled ? QBrush(pen.color()) : Qt::NoBrush);
        painter.drawPath(t.map(s.path));
    }
    // The rubber band appears only once the drag threshold is passed, and it uses the same
    // right-to-left test as EntitiesInWindow.
    if (dragging_ && picking_) {
        const bool crossing = dragTo_.x() < pressAt_.x();
        QPen pen(Qt::white, 1, crossing ? Qt::DashLine : Qt::SolidLine);
        painter.setPen(pen);
        painter.setBrush(crossing ? QColor(60, 160, 60, 50) : QColor(60, 90, 200, 50));
        painter.drawRect(QRect(pressAt_, dragTo_).normalized());
    }
}

void DrawingView::wheelEvent(QWheelEvent* event) {
    const QPointF anchor = ToWorld(event->position());
    // Each 120-unit wheel step scales by 1.2, so two steps give 1.44 and negative deltas zoom out
    // by the inverse; comparing the anchor before and after the change gives the shift for
    // centre_.
    const double factor = std::pow(1.2, event->angleDelta().y() / 120.0);
    scale_ *= factor;
    // Keep the point under the cursor where it is.
    centre_ += anchor - ToWorld(event->position());
    viewMoved_ = true;
    update();
}

void DrawingView::mousePressEvent(QMouseEvent* event) {
    // Every press records pressAt_, which a release in pick mode uses as one corner of the window.
    pressAt_ = dragTo_ = event->position().toPoint();
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && !picking_)) {
        panning_ = true;
        panFrom_ = event->position();
    }
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
    emit cursorMoved(ToWorld(event->position()));
    if (panning_) {
        const QPointF delta = event->position() - panFrom_;
        // Dividing by scale_ turns pixels into world units; the y term is negated because widget y
        // grows downward while world y grows upward.
        centre_ -= QPointF(delta.x() / scale_, -delta.y() / scale_);
        panFrom_ = event->position();
        viewMoved_ = true;
        update();
        return;
    }
    if (picking_ && (event->buttons() & Qt::LeftButton)) {
        dragTo_ = event->position().toPoint();
        // The drag state is re-evaluated on each move, so moving back within 4 pixels of the press
        // turns the gesture into a click again.
        dragging_ = (dragTo_ - pressAt_).manhattanLength() > kDragThreshold;
        update();
    }
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
    // A pan consumes its own release, so a left drag outside pick mode never picks anything.
    if (panning_) {
        panning_ = false;
        return;
    }
    if (!picking_ || event->button() != Qt::LeftButton) return;
    if (dragging_) {
        // A window pick only adds: entities already picked stay picked, and the filter is applied
        // to each new one.
        for (int entity : EntitiesInWindow(pressAt_, event->position().toPoint()))
            if (!picked_.contains(entity) && (!filter_ || filter_(entity))) picked_.append(entity);
    } else {
        TogglePick(EntityAt(event->position().toPoint()));
    }
    dragging_ = false;
    update();
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
    if (picking_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        FinishPick(false);
    } else if (picking_ && event->key() == Qt::Key_Escape) {
        FinishPick(true);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void DrawingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the user moves the view, it keeps showing the whole drawing.
    if (!viewMoved_) ZoomExtents();
}

}  // namespace vantora::cadview
