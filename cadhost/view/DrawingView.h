#pragma once

#include "Geometry.h"

#include <QSet>
#include <QWidget>

#include <functional>

namespace vantora::cadview {

// Shows one drawing on a dark background: zoom with the wheel, pan with the
// middle button (or left drag outside pick mode), zoom to extents, centre on
// a point; highlights entities; in pick mode the user clicks entities or
// drags a window (left to right: entities inside, right to left: crossing),
// Enter finishes and Esc cancels.
class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);

    // Rebuilds the shapes; the drawing must outlive the view or be replaced.
    void SetDrawing(const dxf::Drawing* drawing);
    void RebuildEntity(int entity);  // after the drawing changed it
    const dxf::Drawing* Drawing() const { return drawing_; }

    void ZoomExtents();
    void ZoomCenter(QPointF world, double height);
    QRectF Extents() const { return extents_; }
    QRectF VisibleWorld() const;

    void SetHighlighted(int entity, bool on);
    bool IsHighlighted(int entity) const { return highlighted_.contains(entity); }

    // In pick mode only entities the filter accepts can be picked.
    void BeginPick(std::function<bool(int entity)> filter);
    bool Picking() const { return picking_; }
    QList<int> Picked() const;
    void FinishPick(bool cancelled);

    // Hit tests in widget coordinates.
    int EntityAt(QPoint position) const;
    QList<int> EntitiesInWindow(QPoint from, QPoint to) const;

    QPointF ToWorld(QPointF widget) const;
    QPointF ToWidget(QPointF world) const;

signals:
    void pickFinished(const QList<int>& entities, bool cancelled);
    void cursorMoved(QPointF world);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTransform WorldToWidget() const;
    void TogglePick(int entity);

    const dxf::Drawing* drawing_ = nullptr;
    QList<Shape> shapes_;
    QHash<int, int> shapeOfEntity_;
    QRectF extents_;
    QPointF centre_;
    double scale_ = 1;  // pixels per drawing unit
    QSet<int> highlighted_;
    bool picking_ = false;
    std::function<bool(int)> filter_;
    QList<int> picked_;
    QPoint pressAt_, dragTo_;
    bool dragging_ = false, panning_ = false;
    bool viewMoved_ = false;  // zoomed or panned since the last zoom to extents
    QPointF panFrom_;
};

}  // namespace vantora::cadview
