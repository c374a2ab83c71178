#pragma once

// The designer's model, without widgets: a report definition being edited,
// the selection, and every change as an undoable step. The designer window
// draws it and feeds it the mouse and the keyboard; tests drive it directly.
//
// Design coordinates are report units from the paper's top-left corner. The
// bands of a page are laid out one under the other from the top margin, each
// below a caption strip, in the order of their Top; an object's place is its
// band's place plus its own Left/Top.

#include "report/ReportModel.h"
#include "report/ReportNode.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace vantora::report {

// How the designer draws an object: its text as written ("[DS."F"]"), not
// evaluated; the rectangle in design coordinates. Unknown objects give a Shape
// the window hatches.
PreparedObject DesignViewOf(const Node& object, const QRectF& rect);

class ReportDesign : public QObject {
    Q_OBJECT

public:
    // The height of the caption strip above each band (units).
    static constexpr double CaptionHeight = 16;

    explicit ReportDesign(Document document, QObject* parent = nullptr);
    ~ReportDesign() override;

    const Document& Doc() const { return document_; }
    QUndoStack& UndoStack() { return undo_; }
    // Undo and redo put back a copy of the tree: nodes held from before are
    // gone (the selection is carried over); find them again by name.
    void Undo() { undo_.undo(); }
    void Redo() { undo_.redo(); }
    // Changed since it was opened or last saved.
    bool Modified() const { return !undo_.isClean(); }
    void SetUnmodified() { undo_.setClean(); }

    // The report page being designed (the first report page by default).
    int PageCount() const;
    void SetPageIndex(int index);
    int PageIndex() const { return pageIndex_; }
    Node* Page() const;
    PageSetup Setup() const;
    QSizeF PageSize() const;  // units
    QRectF PrintArea() const;  // within the margins, units

    // Grid (units); moves and sizes snap to it when snapping is on.
    double Grid() const { return grid_; }
    void SetGrid(double grid) { grid_ = grid > 0 ? grid : 1; }
    bool SnapToGrid() const { return snap_; }
    void SetSnapToGrid(bool on) { snap_ = on; }

    // Bands of the page in layout order, and their design rectangles (the caption above excluded).
    QList<Node*> Bands() const;
    QRectF BandRect(const Node* band) const;
    QRectF CaptionRect(const Node* band) const;
    // The band under a design point (its caption included); null when none.
    Node* BandAt(const QPointF& pos) const;
    // An object's rectangle in design coordinates.
    QRectF ObjectRect(const Node* object) const;
    // The bottom of the laid-out bands (units).
    double LayoutBottom() const;
    // Objects of a band (anything that is not a band or a collection), in painting order.
    static QList<Node*> ObjectsOf(const Node* band);
    // The topmost object under a design point.
    Node* ObjectAt(const QPointF& pos) const;

    // Bands: added in their kind's place (titles and headers above the data,
    // footers and summaries below), removed with their objects, moved one
    // place up or down, resized.
    Node* AddBand(BandKind kind);
    void RemoveBand(Node* band);
    void MoveBand(Node* band, int delta);
    void ResizeBand(Node* band, double height);

    // Objects: a new one of the kind on the band at a design point, with a
    // unique Name; for Unknown and the collections nothing is added.
    // A Shape takes `shape` ("skEllipse"; empty: a rectangle).
    Node* AddObject(ObjectKind kind, Node* band, const QPointF& pos, const QSizeF& size = {},
                    const QString& shape = {});
    // A field of a data set dropped on a band: a memo showing [DS."FIELD"], bound to it.
    Node* DropField(Node* band, const QPointF& pos, const QString& dataSet, const QString& field);
    QString UniqueName(const QString& base) const;  // "Memo" -> "Memo3"
    static QString TypeNameOf(ObjectKind kind);

    // Selection: objects, or one band.
    const QList<Node*>& Selection() const { return selection_; }
    bool IsSelected(const Node* node) const { return selection_.contains(const_cast<Node*>(node)); }
    void Select(Node* node, bool toggle = false);
    void SelectRect(const QRectF& rect, bool add = false);  // objects inside the rectangle
    void SelectAll();  // the objects of the page
    void ClearSelection();

    // Keyboard: arrows move by a grid step, with Ctrl by one unit, with Shift
    // they resize (Ctrl+Shift: by one unit). False when the key is not one of these.
    bool KeyMove(int key, Qt::KeyboardModifiers modifiers);
    void MoveSelection(const QPointF& delta);
    void ResizeSelection(const QSizeF& delta);

    // The mouse: a drag of the selection or one of its handles, one undo step.
    enum class Handle { Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
    void BeginDrag(Handle handle, const QPointF& pos);
    void UpdateDrag(const QPointF& pos);
    void EndDrag();
    void CancelDrag();
    bool Dragging() const { return drag_.active; }

    enum class Align { Left, Right, Top, Bottom, HorizontalCenter, VerticalCenter };
    // Aligns the selection to its first object.
    void AlignSelection(Align align);
    // Equal gaps between the selected objects (three or more), first and last kept.
    void SpaceEvenly(Qt::Orientation orientation);

    // The clipboard: the selected objects as an .fr3 fragment (<TfrxReportFragment> holding them).
    QByteArray CopyFragment() const;
    void Copy() const;  // to the system clipboard as text
    void Cut();
    // Pasted into band (or the selected object's band, or the first band) with new unique Names;
    // false when the text holds no objects.
    bool PasteFragment(const QByteArray& fragment, Node* band = nullptr);
    bool Paste(Node* band = nullptr);  // from the system clipboard
    // Deletes the selected objects, or the selected band with its objects.
    void DeleteSelection();

    // Properties of the selection, one undo step each.
    void SetText(const QString& text);
    void SetFontOf(const FontSpec& font);
    void SetFrameOf(const FrameSpec& frame);
    void SetFillOf(const QColor& fill);
    void SetAlignmentOf(Qt::Alignment align);
    void SetWordWrap(bool wrap);
    void SetStretchOf(StretchMode mode);
    void SetDisplayFormatOf(const DisplayFormat& format);
    void SetDataField(const QString& dataSet, const QString& field);
    // Bands.
    void SetBandDataSet(const QString& dataSet);
    void SetCondition(const QString& condition);
    void SetKeepTogether(bool keep);
    // Any change to every selected node as one undo step.
    void ChangeSelection(const QString& text, const std::function<void(Node&)>& change);

signals:
    void Changed();
    void SelectionChanged();

private:
    friend class DesignSnapshot;
    // Changes are made between Begin and Commit: the tree before and after
    // becomes one undo step.
    void Begin();
    void Commit(const QString& text);
    void Restore(const Node& root);
    QList<int> PathOf(const Node* node) const;
    Node* NodeAt(const QList<int>& path) const;
    void SetBandTops(const QList<Node*>& order);
    Node* BandOf(Node* node) const;
    double Snap(double value) const;

    Document document_;
    QUndoStack undo_;
    int pageIndex_ = 0;
    double grid_ = 4;
    bool snap_ = true;
    QList<Node*> selection_;
    std::unique_ptr<Node> before_;

    struct Drag {
        bool active = false;
        Handle handle = Handle::Move;
        QPointF start;
        QList<QRectF> rects;  // the selection's geometry when the drag began
    } drag_;
};

}  // namespace vantora::report
