/*
 * Implements the report designer dialog, which edits one ReportDesign held by the window through a
 * unique_ptr. DesignCanvas paints the current template page with its bands and objects and turns
 * clicks, drags, keys and field drops into calls on that design. DesignProperties builds editors
 * for the first selected node, and its edits go back through the design's setters. ReportDesigner
 * lays out the field tree, canvas and panel, builds both toolbars and handles save, preview and
 * the close prompt. The canvas, the panel and the window repaint, rebuild or refresh from the
 * design's Changed, SelectionChanged and undo-stack signals, so every one of them must be gone
 * before the design is destroyed.
 */
#include "report/ui/ReportDesigner.h"

#include "report/ExportFilter.h"
#include "report/PagePainter.h"
#include "report/Renderer.h"
#include "report/ReportModel.h"
#include "report/design/ReportDesign.h"
#include "report/ui/PreviewWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vantora::report {

namespace {

// What the data tree drags: the data set and the field, one a line.
const QString kFieldMime = QStringLiteral("application/x-vantora-report-field");

// Chooses the Polish or the English literal and decodes it as UTF-8, because the Polish texts hold
// non-ASCII letters. Every user-visible text in this file goes through it or through a Tr wrapper.
QString T(bool english, const char* polish, const char* en) { return QString::fromUtf8(english ? en : polish); }

// Pairs a band kind with its caption in both languages. Band headers on the canvas use this
// caption, and the toolbar's band menu uses it too.
struct BandCaption {
    BandKind kind;
    const char* polish;
    const char* english;
};
// The order of this table is the order of the "Add a band" menu items in BuildToolBar. A kind left
// out of it gets no menu entry and an empty caption.
const BandCaption kBandCaptions[] = {
    {BandKind::ReportTitle, "Tytuł raportu", "Report title"},
    {BandKind::PageHeader, "Nagłówek strony", "Page header"},
    {BandKind::ColumnHeader, "Nagłówek kolumny", "Column header"},
    {BandKind::Header, "Nagłówek", "Header"},
    {BandKind::GroupHeader, "Nagłówek grupy", "Group header"},
    {BandKind::MasterData, "Dane główne", "Master data"},
    {BandKind::DetailData, "Dane szczegółowe", "Detail data"},
    {BandKind::SubdetailData, "Dane podszczegółowe", "Subdetail data"},
    {BandKind::GroupFooter, "Stopka grupy", "Group footer"},
    {BandKind::Footer, "Stopka", "Footer"},
    {BandKind::ReportSummary, "Podsumowanie raportu", "Report summary"},
    {BandKind::ColumnFooter, "Stopka kolumny", "Column footer"},
    {BandKind::PageFooter, "Stopka strony", "Page footer"},
    {BandKind::Child, "Pasmo podrzędne", "Child band"},
    {BandKind::Overlay, "Nakładka", "Overlay"},
};

// Does a linear search over kBandCaptions. A kind not found gives an empty string, and the canvas
// header then starts with just ": " and the band name.
QString BandCaptionOf(BandKind kind, bool english) {
    for (const BandCaption& c : kBandCaptions)
        if (c.kind == kind) return T(english, c.polish, c.english);
    return {};
}

// The data tree: fields drag out as kFieldMime.
class FieldTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only the first dragged item counts. Top-level data-set rows have no parent and start no
    // drag, and neither does a child without a data-set name in UserRole, which rules out the
    // report-variable rows. The payload is "dataSet\nfield" in UTF-8, which
    // DesignCanvas::dropEvent splits back into exactly two parts.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.isEmpty() || !items.front()->parent()) return nullptr;
        const QString dataSet = items.front()->data(0, Qt::UserRole).toString();
        if (dataSet.isEmpty()) return nullptr;
        auto* mime = new QMimeData;
        mime->setData(kFieldMime, (dataSet + QLatin1Char('\n') + items.front()->text(0)).toUtf8());
        return mime;
    }
    // Declares only kFieldMime, so what the tree drags carries only the custom field format that
    // the canvas checks for.
    QStringList mimeTypes() const override { return {kFieldMime}; }
};

}  // namespace

// ---------------------------------------------------------------------------
// The canvas: the page with its margins and bands, the objects as designed.

class DesignCanvas : public QWidget {
public:
    // Select is the resting tool. Each of the other tools places a single object on the next click
    // and then falls back to Select.
    enum class Tool { Select, Text, SysText, Line, Rectangle, Shape, Picture };

    // Strong focus lets the canvas take the editing keys, and mouse tracking delivers moves with
    // no button held so the cursor shape can follow the handles. Changed triggers a resize plus
    // repaint, because bands may have grown. SelectionChanged needs only a repaint.
    DesignCanvas(ReportDesign& design, bool english, QWidget* parent) : QWidget(parent), design_(design), english_(english) {
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        setMouseTracking(true);
        setAutoFillBackground(false);
        connect(&design_, &ReportDesign::Changed, this, [this] { Relayout(); });
        connect(&design_, &ReportDesign::SelectionChanged, this, [this] { update(); });
        Relayout();
    }

    // Set by ReportDesigner to its DropField. The field drop is ignored while this is empty. It
    // receives the data set, the field and the drop point in canvas pixels.
    std::function<void(const QString&, const QString&, const QPointF&)> dropField;
    // Public so that the toolbar's tool actions can set it directly. mousePressEvent puts it back
    // to Select after any click made with a drawing tool.
    Tool tool = Tool::Select;
    // Called after a drawing tool has been used, so the owner can check the Select action again to
    // match the reset tool.
    std::function<void()> toolDone;

    double Scale() const { return zoom_ / 100.0; }
    double Zoom() const { return zoom_; }
    // Accepts only 25 to 400 percent. Zooming in by 1.25 from 400 asks for 500 and stays at 400.
    // The widget is resized at once.
    void SetZoom(double percent) {
        zoom_ = std::clamp(percent, 25.0, 400.0);
        Relayout();
    }
    // One design unit is Scale() pixels, shifted by the fixed margin. For example, at 150 % the
    // design point (10, 20) maps to (10·1.5+16, 20·1.5+16) = (31, 46). ToDesign undoes this
    // exactly.
    QPointF ToCanvas(const QPointF& design) const { return design * Scale() + QPointF(kMargin, kMargin); }
    QPointF ToDesign(const QPointF& canvas) const { return (canvas - QPointF(kMargin, kMargin)) / Scale(); }

    // The canvas is as tall as the page or the lowest laid-out band plus 40 units, whichever is
    // larger, so bands past the paper's edge can still be reached. The fixed size is what makes
    // the surrounding scroll area scroll. At 50 %, a page 794 units wide becomes int(397) + 32 =
    // 429 pixels wide.
    void Relayout() {
        const QSizeF page = design_.PageSize();
        const double height = std::max(page.height(), design_.LayoutBottom() + 40);
        setFixedSize(int(page.width() * Scale()) + 2 * kMargin, int(height * Scale()) + 2 * kMargin);
        update();
    }

protected:
    // The pixel border around the page on every side. ReportDesigner::showEvent also counts this
    // 16 when it fits the page width.
    static constexpr int kMargin = 16;
    static constexpr double kHandle = 3;  // half a handle's side, pixels

    // Maps both corners through ToCanvas, so the resulting rectangle already includes zoom and
    // margin.
    QRectF Pixels(const QRectF& design) const {
        return QRectF(ToCanvas(design.topLeft()), ToCanvas(design.bottomRight()));
    }

    // Builds eight squares of 2·kHandle pixels, centred on the corners and edge midpoints, going
    // clockwise from the top-left. HandleAt depends on this exact order.
    QList<QRectF> Handles(const QRectF& r) const {
        QList<QRectF> out;
        const QList<QPointF> points = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(),
                                       QPointF(r.right(), r.center().y()), r.bottomRight(),
                                       QPointF(r.center().x(), r.bottom()), r.bottomLeft(),
                                       QPointF(r.left(), r.center().y())};
        for (const QPointF& p : points) out << QRectF(p - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle));
        return out;
    }

    // Paints in layers: grey background, page shadow, white page, margin guides, then for each
    // band its caption, outline, grid and objects, then the empty-page hint, the selection handles
    // and the rubber band. Later layers cover earlier ones.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xd8, 0xdc, 0xe2));
        const QSizeF pageSize = design_.PageSize();
        // Uses the same height rule as Relayout, so the white page always fills the canvas apart
        // from its margins.
        const double pageHeight = std::max(pageSize.height(), design_.LayoutBottom() + 40);
        const QRectF page = Pixels(QRectF(QPointF(0, 0), QSizeF(pageSize.width(), pageHeight)));
        // The shadow is the page offset by 3 pixels, and it is drawn first so the white page
        // covers all of it except a strip on the right and bottom.
        p.fillRect(page.translated(3, 3), QColor(0, 0, 0, 40));
        p.fillRect(page, Qt::white);
        // Margins.
        const QRectF area = Pixels(design_.PrintArea());
        p.setPen(QPen(QColor(170, 170, 200), 1, Qt::DashLine));
        // The dashed vertical lines show the left and right print margins down the whole page
        // height. The horizontal line marks the top margin. The bottom margin is not drawn.
        p.drawRect(QRectF(area.left(), page.top(), area.width(), page.height()).adjusted(0, 0, -1, -1));
        p.drawLine(QPointF(page.left(), area.top()), QPointF(page.right(), area.top()));

        QFont captionFont = font();
        // The caption size follows the zoom but never drops below 9 px and stops growing at 1.5×.
        // At 50 % the size is max(9, 5) = 9; at 200 % it is int(10·1.5) = 15.
        captionFont.setPixelSize(std::max(9, int(10 * std::min(Scale(), 1.5))));
        for (Node* band : design_.Bands()) {
            const QRectF caption = Pixels(design_.CaptionRect(band));
            const QRectF body = Pixels(design_.BandRect(band));
            const bool selected = design_.IsSelected(band);
            p.fillRect(caption, selected ? QColor(0xf6, 0xd3, 0x7a) : QColor(0xe4, 0xea, 0xf4));
            p.setPen(QColor(90, 100, 120));
            p.setFont(captionFont);
            // The caption reads "kind: name", followed by the band's DataSetName in brackets when
            // that property is present.
            p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       BandCaptionOf(BandKindOf(*band), english_) + QStringLiteral(": ") + band->Name() +
                           (band->Has(QStringLiteral("DataSetName"))
                                ? QStringLiteral("  [") + band->Prop(QStringLiteral("DataSetName")) + QLatin1Char(']')
                                : QString()));
            p.setPen(QPen(QColor(150, 160, 180), 1, Qt::DotLine));
            p.drawRect(body.adjusted(0, 0, -1, -1));
            // Grid dots at a readable spacing.
            const double step = design_.Grid() * Scale() < 8 ? design_.Grid() * std::ceil(8 / (design_.Grid() * Scale())) : design_.Grid();
            p.setPen(QColor(200, 205, 215));
            const QRectF b = design_.BandRect(band);
            for (double y = 0; y < b.height(); y += step)
                for (double x = 0; x < b.width(); x += step) p.drawPoint(ToCanvas(b.topLeft() + QPointF(x, y)));

            // Objects, in the painter's report units.
            for (Node* object : ReportDesign::ObjectsOf(band)) {
                // The rectangle stays in design units, because the painter below is translated and
                // scaled to the design's coordinate space rather than to pixels.
                const QRectF r = design_.ObjectRect(object);
                const PreparedObject view = DesignViewOf(*object, r);
                p.save();
                // With this transform PaintObject draws the object as it would on a prepared page,
                // in report units. save and restore keep the transform from leaking into the
                // pixel-based drawing that follows.
                p.translate(QPointF(kMargin, kMargin));
                p.scale(Scale(), Scale());
                const ObjectKind kind = KindOf(*object);
                // Unknown objects and check boxes get a grey hatch under whatever PaintObject
                // draws, so they can still be seen and clicked on the canvas.
                if (kind == ObjectKind::Unknown || kind == ObjectKind::CheckBox) {
                    p.fillRect(r, QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
                }
                PaintObject(p, view, Scale());
                p.restore();
                // Drawn after restore so the dotted outline stays one pixel wide at every zoom.
                // Text objects with all four frame sides set already show their border and get no
                // outline.
                if ((kind == ObjectKind::Memo || kind == ObjectKind::SysMemo) && view.frame.sides != FrameAll) {
                    p.setPen(QPen(QColor(180, 180, 180), 1, Qt::DotLine));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(Pixels(r).adjusted(0, 0, -1, -1));
                }
            }
        }
        // With no bands there is nothing to click or drop onto, so the print area shows a hint
        // pointing to the Band menu.
        if (design_.Bands().isEmpty()) {
            p.setPen(QColor(120, 120, 140));
            p.setFont(font());
            p.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       T(english_, "Strona nie ma pasm: dodaj je z menu „Pasmo”.",
                         "The page has no bands: add them from the Band menu."));
        }
        // Selection handles.
        p.setPen(QColor(20, 20, 20));
        // Handles are blue squares with a dark outline. Bands get a single handle at the bottom
        // centre of their body, and objects get the eight squares from Handles.
        p.setBrush(QColor(40, 110, 220));
        for (Node* node : design_.Selection()) {
            if (KindOf(*node) == ObjectKind::Band) {
                const QRectF body = Pixels(design_.BandRect(node));
                p.drawRect(QRectF(QPointF(body.center().x() - kHandle, body.bottom() - kHandle), QSizeF(2 * kHandle, 2 * kHandle)));
                continue;
            }
            for (const QRectF& h : Handles(Pixels(design_.ObjectRect(node)))) p.drawRect(h);
        }
        // The rubber rectangle is stored in widget pixels and is normalised, so dragging up or to
        // the left draws correctly.
        if (rubber_) {
            p.setPen(QPen(QColor(40, 110, 220), 1, Qt::DashLine));
            p.setBrush(QColor(40, 110, 220, 30));
            p.drawRect(QRectF(rubberStart_, rubberEnd_).normalized());
        }
    }

    // Scans the selected objects in selection order and returns the first handle under the pixel,
    // with each square grown by one pixel on every side (6×6 becomes 8×8). Bands are skipped
    // because they are resized through BandEdgeAt. When nothing is hit, *found is false and Move
    // is returned, and callers must not use that value.
    ReportDesign::Handle HandleAt(const QPointF& pixel, bool* found) const {
        static const ReportDesign::Handle order[] = {
            ReportDesign::Handle::TopLeft, ReportDesign::Handle::Top, ReportDesign::Handle::TopRight,
            ReportDesign::Handle::Right, ReportDesign::Handle::BottomRight, ReportDesign::Handle::Bottom,
            ReportDesign::Handle::BottomLeft, ReportDesign::Handle::Left};
        *found = false;
        for (Node* node : design_.Selection()) {
            if (KindOf(*node) == ObjectKind::Band) continue;
            const QList<QRectF> handles = Handles(Pixels(design_.ObjectRect(node)));
            for (int i = 0; i < handles.size(); ++i)
                if (handles[i].adjusted(-1, -1, 1, 1).contains(pixel)) {
                    *found = true;
                    return order[i];
                }
        }
        return ReportDesign::Handle::Move;
    }

    // A band edge is hit within 3 pixels above or below its body's bottom and inside its width.
    // The first band in Bands() order wins where edges come close.
    Node* BandEdgeAt(const QPointF& pixel) const {
        for (Node* band : design_.Bands()) {
            const QRectF body = Pixels(design_.BandRect(band));
            if (std::fabs(pixel.y() - body.bottom()) <= 3 && pixel.x() >= body.left() && pixel.x() <= body.right()) return band;
        }
        return nullptr;
    }

    // With a drawing tool, a click on a band adds the matching object there, and any click returns
    // the canvas to Select. Otherwise the click is handled in priority order: resize handle,
    // object (Shift adds it without starting a drag), band bottom edge, band caption, and finally
    // the rubber band on empty space.
    void mousePressEvent(QMouseEvent* event) override {
        setFocus();
        if (event->button() != Qt::LeftButton) return;
        const QPointF pixel = event->position();
        const QPointF pos = ToDesign(pixel);
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        if (tool != Tool::Select) {
            Node* band = design_.BandAt(pos);
            if (band) {
                // Rectangle and Shape both create ObjectKind::Shape. Only the Shape tool passes
                // "skEllipse" as the shape, and the other tools pass an empty string.
                static const std::pair<Tool, ObjectKind> kinds[] = {
                    {Tool::Text, ObjectKind::Memo},      {Tool::SysText, ObjectKind::SysMemo},
                    {Tool::Line, ObjectKind::Line},      {Tool::Rectangle, ObjectKind::Shape},
                    {Tool::Shape, ObjectKind::Shape},    {Tool::Picture, ObjectKind::Picture}};
                for (const auto& [t, kind] : kinds)
                    if (t == tool)
                        design_.AddObject(kind, band, pos, {}, tool == Tool::Shape ? QStringLiteral("skEllipse") : QString());
            }
            // The tool is reset even when the click missed every band, so a stray click also ends
            // the drawing mode.
            tool = Tool::Select;
            if (toolDone) toolDone();
            return;
        }
        bool onHandle = false;
        const ReportDesign::Handle handle = HandleAt(pixel, &onHandle);
        if (onHandle) {
            design_.BeginDrag(handle, pos);
            return;
        }
        if (Node* object = design_.ObjectAt(pos)) {
            if (shift) {
                design_.Select(object, true);
                return;
            }
            // A click on an object that is already selected keeps the whole selection, so a
            // multi-selection can be moved together. A click on an unselected object selects only
            // that object first.
            if (!design_.IsSelected(object)) design_.Select(object);
            design_.BeginDrag(ReportDesign::Handle::Move, pos);
            return;
        }
        if (Node* band = BandEdgeAt(pixel)) {
            design_.Select(band);
            // Grabbing a band's edge drags its Bottom handle, which changes the band's height.
            design_.BeginDrag(ReportDesign::Handle::Bottom, pos);
            return;
        }
        Node* band = design_.BandAt(pos);
        if (band && design_.CaptionRect(band).contains(pos)) {
            design_.Select(band);
            return;
        }
        // Empty space without Shift drops the selection. With Shift, the rubber band adds to what
        // is already selected.
        if (!shift) design_.ClearSelection();
        rubber_ = true;
        rubberShift_ = shift;
        rubberStart_ = rubberEnd_ = pixel;
    }

    // While a drag is open every move goes to the design. While the rubber band is open only its
    // end point moves. Otherwise the cursor shows what a press here would do, in the same priority
    // order as mousePressEvent.
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF pixel = event->position();
        if (design_.Dragging()) {
            design_.UpdateDrag(ToDesign(pixel));
            return;
        }
        if (rubber_) {
            rubberEnd_ = pixel;
            update();
            return;
        }
        bool onHandle = false;
        const ReportDesign::Handle handle = HandleAt(pixel, &onHandle);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (onHandle) {
            switch (handle) {
                case ReportDesign::Handle::Left:
                case ReportDesign::Handle::Right: shape = Qt::SizeHorCursor; break;
                case ReportDesign::Handle::Top:
                case ReportDesign::Handle::Bottom: shape = Qt::SizeVerCursor; break;
                case ReportDesign::Handle::TopLeft:
                case ReportDesign::Handle::BottomRight: shape = Qt::SizeFDiagCursor; break;
                // TopRight and BottomLeft fall into this default case and get the rising-diagonal
                // cursor.
                default: shape = Qt::SizeBDiagCursor; break;
            }
        } else if (BandEdgeAt(pixel)) {
            shape = Qt::SizeVerCursor;
        } else if (tool != Tool::Select) {
            shape = Qt::CrossCursor;
        }
        setCursor(shape);
    }

    // Sends the release point to the design once more before EndDrag, so the final position counts
    // even when no move event arrived right before the release.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (design_.Dragging()) {
            design_.UpdateDrag(ToDesign(event->position()));
            design_.EndDrag();
            return;
        }
        if (rubber_) {
            rubber_ = false;
            // Converts both corners back to design units. A rectangle of at most one unit in width
            // and height counts as a plain click, which has already cleared the selection at press
            // time.
            const QRectF area(ToDesign(rubberStart_), ToDesign(rubberEnd_));
            if (area.normalized().width() > 1 || area.normalized().height() > 1) design_.SelectRect(area, rubberShift_);
            update();
        }
    }

    // Escape cancels an open drag. While a drag is open all other keys are swallowed. KeyMove gets
    // each key first and, when it handles the key, no shortcut below runs. Ctrl+Y is accepted as
    // Redo alongside the platform's own Redo sequence.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && design_.Dragging()) {
            design_.CancelDrag();
            return;
        }
        if (design_.Dragging()) return;  // the mouse's step is still open
        if (design_.KeyMove(event->key(), event->modifiers())) return;
        if (event->key() == Qt::Key_Delete) {
            design_.DeleteSelection();
        } else if (event->matches(QKeySequence::Copy)) {
            design_.Copy();
        } else if (event->matches(QKeySequence::Cut)) {
            design_.Cut();
        } else if (event->matches(QKeySequence::Paste)) {
            design_.Paste();
        } else if (event->matches(QKeySequence::Undo)) {
            design_.Undo();
        } else if (event->matches(QKeySequence::Redo) ||
                   (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
            design_.Redo();
        } else if (event->matches(QKeySequence::SelectAll)) {
            design_.SelectAll();
        } else {
            QWidget::keyPressEvent(event);
        }
    }

    // Accepts anywhere over the canvas at first. dragMoveEvent then limits the drop to points over
    // a band.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(kFieldMime)) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasFormat(kFieldMime) && design_.BandAt(ToDesign(event->position())))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // The payload must split into exactly a data set and a field. The point is passed on in canvas
    // pixels, and the callback converts it.
    void dropEvent(QDropEvent* event) override {
        const QStringList parts = QString::fromUtf8(event->mimeData()->data(kFieldMime)).split(QLatin1Char('\n'));
        if (parts.size() != 2 || !dropField) return;
        dropField(parts[0], parts[1], event->position());
        event->acceptProposedAction();
    }

private:
    // A reference into the design that ReportDesigner owns. The canvas must not outlive it, which
    // the designer's destructor ensures.
    ReportDesign& design_;
    const bool english_;
    // A percentage; Scale() divides it by 100.
    double zoom_ = 100;
    // True between a press on empty space and the release. rubberShift_ remembers whether that
    // press held Shift.
    bool rubber_ = false;
    bool rubberShift_ = false;
    QPointF rubberStart_, rubberEnd_;
};

// ---------------------------------------------------------------------------
// The property panel: editors for the selection, rebuilt when it changes.

class DesignProperties : public QWidget {
public:
    // dataSets_ keeps a reference to the designer's list, which must stay alive as long as the
    // panel does. A change of selection or of the undo index schedules a rebuild, so editors
    // always show the values after an undo or redo.
    DesignProperties(ReportDesign& design, ui::Prompter& prompter, bool english, const QList<DesignDataSet>& dataSets,
                     QWidget* parent)
        : QWidget(parent), design_(design), prompter_(prompter), english_(english), dataSets_(dataSets) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(4, 4, 4, 4);
        title_ = new QLabel(this);
        QFont bold = title_->font();
        bold.setBold(true);
        title_->setFont(bold);
        outer->addWidget(title_);
        body_ = new QWidget(this);
        outer->addWidget(body_);
        outer->addStretch(1);
        connect(&design_, &ReportDesign::SelectionChanged, this, [this] { Schedule(); });
        connect(&design_.UndoStack(), &QUndoStack::indexChanged, this, [this] { Schedule(); });
        Rebuild();
    }

    // Gives access to the form layout of the current build. It is replaced on every Rebuild.
    QFormLayout* Form() const { return form_; }

private:
    QString Tr(const char* polish, const char* english) const { return T(english_, polish, english); }

    // Merges a burst of signals into one Rebuild on the next event-loop turn. For example, an undo
    // that also changes the selection rebuilds the panel once. Deferring it also keeps the editor
    // whose signal caused the change from being deleted inside that signal's handler.
    void Schedule() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            Rebuild();
        });
    }

    // Compares names case-insensitively. An unknown or empty name gives no fields.
    QStringList FieldsOf(const QString& dataSet) const {
        for (const DesignDataSet& d : dataSets_)
            if (d.name.compare(dataSet, Qt::CaseInsensitive) == 0) return d.fields;
        return {};
    }

    // Editable so that a name outside the known sets can be typed. The first item is empty,
    // meaning no data set, and setCurrentText also shows a current name that is not in the list.
    QComboBox* DataSetBox(const QString& current) {
        auto* box = new QComboBox(body_);
        box->setEditable(true);
        box->addItem(QString());
        for (const DesignDataSet& d : dataSets_) box->addItem(d.name);
        box->setCurrentText(current);
        return box;
    }

    // Discards the previous editors by deleting body_ and puts a fresh body at layout index 1,
    // between the title (0) and the stretch (2). Only the first selected node decides which
    // editors appear. With several nodes selected, the title shows their count.
    void Rebuild() {
        delete body_;
        body_ = new QWidget(this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, body_);
        form_ = new QFormLayout(body_);
        form_->setContentsMargins(0, 0, 0, 0);
        form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        const QList<Node*>& selection = design_.Selection();
        if (selection.isEmpty()) {
            title_->setText(Tr("Nic nie zaznaczono", "Nothing selected"));
            return;
        }
        // Editors are filled from the first node, while the design's setters act on the selection;
        // BuildShape and BuildPicture restrict their changes to nodes of the matching kind.
        Node* first = selection.front();
        const ObjectKind kind = KindOf(*first);
        title_->setText(selection.size() > 1
                            ? Tr("Zaznaczone obiekty: ", "Selected objects: ") + QString::number(selection.size())
                            : first->Name() + QStringLiteral(" (") + first->Type() + QLatin1Char(')'));
        if (kind == ObjectKind::Band) {
            BuildBand(*first);
            return;
        }
        // Text objects get text, frame and format sections, pictures a loader plus the frame, and
        // shapes a shape box plus the frame. Unknown kinds get only the title.
        const bool text = kind == ObjectKind::Memo || kind == ObjectKind::SysMemo;
        if (text) BuildText(*first);
        if (kind == ObjectKind::Picture) BuildPicture();
        if (kind == ObjectKind::Shape) BuildShape(*first);
        if (kind != ObjectKind::Unknown) BuildFrame(*first, kind);
        if (text) BuildFormat(*first);
        // Enter in an editor of the panel must not press one of its buttons.
        for (QPushButton* button : body_->findChildren<QPushButton*>()) button->setAutoDefault(false);
    }

    // The data set falls back from DataSetName to DataSet. textActivated fires when an item is
    // chosen or Enter is pressed in the editable box. The height label is only informative: it
    // converts the band's height with UnitsPerMm and shows one decimal.
    void BuildBand(Node& band) {
        auto* dataSet = DataSetBox(band.Prop(QStringLiteral("DataSetName"), band.Prop(QStringLiteral("DataSet"))));
        dataSet->setObjectName(QStringLiteral("bandDataSet"));
        form_->addRow(Tr("Zbiór danych:", "Data set:"), dataSet);
        connect(dataSet, &QComboBox::textActivated, this, [this](const QString& t) { design_.SetBandDataSet(t); });
        if (BandKindOf(band) == BandKind::GroupHeader) {
            auto* condition = new QLineEdit(band.Prop(QStringLiteral("Condition")), body_);
            condition->setObjectName(QStringLiteral("condition"));
            form_->addRow(Tr("Warunek grupy:", "Group condition:"), condition);
            // editingFinished also fires when focus simply leaves the field. The isModified check
            // stops an unchanged condition from becoming an undo step.
            connect(condition, &QLineEdit::editingFinished, this, [this, condition] {
                if (condition->isModified()) design_.SetCondition(condition->text());
            });
        }
        auto* keep = new QCheckBox(Tr("Trzymaj razem", "Keep together"), body_);
        keep->setObjectName(QStringLiteral("keepTogether"));
        keep->setChecked(band.Bool(QStringLiteral("KeepTogether")));
        form_->addRow(QString(), keep);
        connect(keep, &QCheckBox::toggled, this, [this](bool on) { design_.SetKeepTogether(on); });
        auto* height = new QLabel(QString::number(GeometryOf(band).height() / UnitsPerMm, 'f', 1) + QStringLiteral(" mm"), body_);
        form_->addRow(Tr("Wysokość:", "Height:"), height);
    }

    // The text edit is not applied as it changes. Only the Apply button sends its content to
    // SetText, whereas each system-text preset is applied as soon as it is picked.
    void BuildText(Node& memo) {
        auto* text = new QPlainTextEdit(MemoText(memo), body_);
        text->setObjectName(QStringLiteral("text"));
        text->setFixedHeight(64);
        text->setToolTip(Tr("Tekst; wyrażenia w nawiasach: [ZBIÓR.\"POLE\"], [Zmienna], [Page#]",
                            "Text; expressions in brackets: [DATASET.\"FIELD\"], [Variable], [Page#]"));
        form_->addRow(Tr("Tekst:", "Text:"), text);
        if (KindOf(memo) == ObjectKind::SysMemo) {
            // The system texts a page usually prints.
            auto* presets = new QComboBox(body_);
            presets->setObjectName(QStringLiteral("systemText"));
            presets->addItem(Tr("(wybierz)", "(choose)"));
            const QList<std::pair<QString, QString>> items = {
                {Tr("Data", "Date"), QStringLiteral("[Date]")},
                {Tr("Czas", "Time"), QStringLiteral("[Time]")},
                {Tr("Numer strony", "Page number"), QStringLiteral("[Page#]")},
                {Tr("Liczba stron", "Page count"), QStringLiteral("[TotalPages#]")},
                {Tr("Strona N z M", "Page N of M"),
                 Tr("Strona [Page#] z [TotalPages#]", "Page [Page#] of [TotalPages#]")}};
            for (const auto& [name, value] : items) presets->addItem(name, value);
            form_->addRow(Tr("Tekst systemowy:", "System text:"), presets);
            connect(presets, &QComboBox::activated, this, [this, presets](int index) {
                // Index 0 is the "(choose)" prompt, which carries no value and is never applied.
                if (index > 0) design_.SetText(presets->itemData(index).toString());
            });
        }
        auto* apply = new QPushButton(Tr("Zastosuj tekst", "Apply text"), body_);
        apply->setObjectName(QStringLiteral("applyText"));
        form_->addRow(QString(), apply);
        connect(apply, &QPushButton::clicked, this, [this, text] { design_.SetText(text->toPlainText()); });

        // The font button captures this FontSpec by value, and the dialog starts from it. Any
        // fields the dialog does not set are kept from the original in the FontSpec sent to
        // SetFontOf.
        const FontSpec font = FontOf(memo);
        auto* fontButton = new QPushButton(
            // Heights in whole pixels read as 9.75 pt and the like: shown to the half point.
            QStringLiteral("%1, %2 pt").arg(font.family).arg(std::round(font.pointSize * 2) / 2) +
                (font.bold ? Tr(", pogrubiona", ", bold") : QString()) + (font.italic ? Tr(", kursywa", ", italic") : QString()),
            body_);
        fontButton->setObjectName(QStringLiteral("font"));
        form_->addRow(Tr("Czcionka:", "Font:"), fontButton);
        connect(fontButton, &QPushButton::clicked, this, [this, font] {
            QFontDialog dialog(font.ToQFont(), this);
            dialog.setWindowTitle(Tr("Czcionka", "Font"));
            if (prompter_.execForm(dialog) != QDialog::Accepted) return;
            const QFont chosen = dialog.selectedFont();
            FontSpec picked = font;
            picked.family = chosen.family();
            picked.pointSize = chosen.pointSizeF();
            picked.bold = chosen.bold();
            picked.italic = chosen.italic();
            picked.underline = chosen.underline();
            picked.strikeOut = chosen.strikeOut();
            design_.SetFontOf(picked);
        });

        const Qt::Alignment align = AlignmentOf(memo);
        auto* halign = new QComboBox(body_);
        halign->setObjectName(QStringLiteral("halign"));
        const QList<std::pair<Qt::Alignment, QString>> hs = {{Qt::AlignLeft, Tr("Do lewej", "Left")},
                                                             {Qt::AlignHCenter, Tr("Do środka", "Centre")},
                                                             {Qt::AlignRight, Tr("Do prawej", "Right")},
                                                             {Qt::AlignJustify, Tr("Wyjustuj", "Justify")}};
        // Each box stores the alignment flag as int item data. The last item whose flag is set in
        // the object's alignment becomes current, and with no matching flag the first item stays
        // current.
        for (const auto& [a, name] : hs) {
            halign->addItem(name, int(a));
            if (align & a) halign->setCurrentIndex(halign->count() - 1);
        }
        auto* valign = new QComboBox(body_);
        valign->setObjectName(QStringLiteral("valign"));
        const QList<std::pair<Qt::Alignment, QString>> vs = {{Qt::AlignTop, Tr("Do góry", "Top")},
                                                             {Qt::AlignVCenter, Tr("Do środka", "Middle")},
                                                             {Qt::AlignBottom, Tr("Do dołu", "Bottom")}};
        for (const auto& [a, name] : vs) {
            valign->addItem(name, int(a));
            if (align & a) valign->setCurrentIndex(valign->count() - 1);
        }
        auto* alignRow = new QHBoxLayout;
        alignRow->addWidget(halign);
        alignRow->addWidget(valign);
        form_->addRow(Tr("Wyrównanie:", "Alignment:"), alignRow);
        // Combines the horizontal and vertical items' flags into one alignment, so changing either
        // box sends both.
        auto applyAlign = [this, halign, valign] {
            design_.SetAlignmentOf(Qt::Alignment(halign->currentData().toInt() | valign->currentData().toInt()));
        };
        connect(halign, &QComboBox::activated, this, applyAlign);
        connect(valign, &QComboBox::activated, this, applyAlign);

        auto* wrap = new QCheckBox(Tr("Zawijaj wiersze", "Word wrap"), body_);
        wrap->setObjectName(QStringLiteral("wordWrap"));
        wrap->setChecked(memo.Bool(QStringLiteral("WordWrap"), true));
        form_->addRow(QString(), wrap);
        connect(wrap, &QCheckBox::toggled, this, [this](bool on) { design_.SetWordWrap(on); });

        auto* stretch = new QComboBox(body_);
        stretch->setObjectName(QStringLiteral("stretch"));
        stretch->addItem(Tr("Nie rozciągaj", "Do not stretch"), int(StretchMode::None));
        stretch->addItem(Tr("Wysokość tekstu", "Actual height"), int(StretchMode::ActualHeight));
        stretch->addItem(Tr("Największa wysokość", "Maximum height"), int(StretchMode::MaxHeight));
        // The current index is the StretchMode value itself, so the three items must be added in
        // the enum's order.
        stretch->setCurrentIndex(int(StretchOf(memo)));
        form_->addRow(Tr("Rozciąganie:", "Stretch:"), stretch);
        connect(stretch, &QComboBox::activated, this,
                [this, stretch] { design_.SetStretchOf(StretchMode(stretch->currentData().toInt())); });
    }

    // Each item's data is the shape's property value. A missing Shape property counts as
    // skRectangle, and a value not in the list leaves the first item current.
    void BuildShape(Node& shape) {
        auto* box = new QComboBox(body_);
        box->setObjectName(QStringLiteral("shapeKind"));
        const QList<std::pair<const char*, QString>> kinds = {
            {"skRectangle", Tr("Prostokąt", "Rectangle")},
            {"skRoundRectangle", Tr("Zaokrąglony prostokąt", "Rounded rectangle")},
            {"skEllipse", Tr("Elipsa", "Ellipse")},
            {"skTriangle", Tr("Trójkąt", "Triangle")},
            {"skDiamond", Tr("Romb", "Diamond")},
            {"skDiagonal1", Tr("Przekątna \\", "Diagonal \\")},
            {"skDiagonal2", Tr("Przekątna /", "Diagonal /")}};
        const QString current = shape.Prop(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
        for (const auto& [value, name] : kinds) {
            box->addItem(name, QString::fromLatin1(value));
            if (current == QLatin1String(value)) box->setCurrentIndex(box->count() - 1);
        }
        form_->addRow(Tr("Kształt:", "Shape:"), box);
        connect(box, &QComboBox::activated, this, [this, box] {
            const QString value = box->currentData().toString();
            // Only Shape nodes in the selection are changed. Other selected kinds are skipped, all
            // inside one ChangeSelection named "Shape".
            design_.ChangeSelection(Tr("Kształt", "Shape"), [&value](Node& n) {
                if (KindOf(n) == ObjectKind::Shape) n.SetProp(QStringLiteral("Shape"), value);
            });
        });
    }

    // An empty result from the file dialog means it was cancelled and nothing changes. A file that
    // QImage cannot read shows an error instead of clearing the picture, and only Picture nodes in
    // the selection get the image.
    void BuildPicture() {
        auto* load = new QPushButton(Tr("Wczytaj z pliku…", "Load from a file…"), body_);
        load->setObjectName(QStringLiteral("loadPicture"));
        form_->addRow(Tr("Obraz:", "Picture:"), load);
        connect(load, &QPushButton::clicked, this, [this] {
            ui::FileRequest request;
            request.title = Tr("Obraz", "Picture");
            request.filter = Tr("Obrazy (*.png *.jpg *.jpeg *.bmp)", "Pictures (*.png *.jpg *.jpeg *.bmp)");
            const std::optional<QString> path = prompter_.fileName(request);
            if (!path) return;
            const QImage image(*path);
            if (image.isNull()) {
                prompter_.show(ui::MsgType::Error, Tr("Nie można odczytać obrazu: ", "Cannot read the picture: ") + *path);
                return;
            }
            design_.ChangeSelection(Tr("Obraz", "Picture"), [&image](Node& n) {
                if (KindOf(n) == ObjectKind::Picture) SetPicture(n, image);
            });
        });
    }

    // An invalid colour shows the given "none" text and no swatch, and a valid one shows its name
    // with a 14×14 swatch.
    QPushButton* ColorButton(const QColor& color, const QString& none) {
        auto* button = new QPushButton(color.isValid() ? color.name() : none, body_);
        if (color.isValid()) {
            QPixmap swatch(14, 14);
            swatch.fill(color);
            button->setIcon(QIcon(swatch));
        }
        return button;
    }

    // Lines and shapes get no side boxes. Lines also get no fill, because they return right after
    // their colour row. Every lambda here starts from the FrameSpec captured at build time, which
    // Rebuild refreshes after each change.
    void BuildFrame(Node& object, ObjectKind kind) {
        const FrameSpec frame = FrameOf(object);
        if (kind != ObjectKind::Line && kind != ObjectKind::Shape) {
            auto* sides = new QGridLayout;
            const QList<std::pair<int, QString>> names = {{FrameLeft, Tr("Lewa", "Left")},
                                                          {FrameTop, Tr("Górna", "Top")},
                                                          {FrameRight, Tr("Prawa", "Right")},
                                                          {FrameBottom, Tr("Dolna", "Bottom")}};
            for (const auto& [bit, name] : names) {
                auto* box = new QCheckBox(name, body_);
                // The count before each add places the four boxes in a 2×2 grid: 0→(0,0), 1→(0,1),
                // 2→(1,0), 3→(1,1).
                sides->addWidget(box, sides->count() / 2, sides->count() % 2);
                box->setObjectName(QStringLiteral("frame%1").arg(bit));
                box->setChecked(frame.sides & bit);
                connect(box, &QCheckBox::toggled, this, [this, frame, b = bit](bool on) {
                    FrameSpec f = frame;
                    // Sets or clears only this box's bit on the captured frame. Other sides keep
                    // the values they had when the panel was built.
                    f.sides = on ? (f.sides | b) : (f.sides & ~b);
                    design_.SetFrameOf(f);
                });
            }
            form_->addRow(Tr("Ramka:", "Frame:"), sides);
        }
        auto* frameColor = ColorButton(frame.color, Tr("brak", "none"));
        frameColor->setObjectName(QStringLiteral("frameColor"));
        form_->addRow(kind == ObjectKind::Line ? Tr("Kolor linii:", "Line colour:") : Tr("Kolor ramki:", "Frame colour:"),
                      frameColor);
        connect(frameColor, &QPushButton::clicked, this, [this, frame] {
            QColorDialog dialog(frame.color, this);
            dialog.setWindowTitle(Tr("Kolor ramki", "Frame colour"));
            if (prompter_.execForm(dialog) != QDialog::Accepted) return;
            FrameSpec f = frame;
            f.color = dialog.selectedColor();
            design_.SetFrameOf(f);
        });
        if (kind == ObjectKind::Line) return;
        auto* fill = ColorButton(FillOf(object), Tr("przezroczyste", "transparent"));
        fill->setObjectName(QStringLiteral("fill"));
        auto* clear = new QToolButton(body_);
        clear->setText(QStringLiteral("×"));
        clear->setToolTip(Tr("Bez wypełnienia", "No fill"));
        auto* fillRow = new QHBoxLayout;
        fillRow->addWidget(fill, 1);
        fillRow->addWidget(clear);
        form_->addRow(Tr("Wypełnienie:", "Fill:"), fillRow);
        // An invalid QColor stands for no fill, the same convention ColorButton shows as
        // "transparent".
        connect(clear, &QToolButton::clicked, this, [this] { design_.SetFillOf(QColor()); });
        connect(fill, &QPushButton::clicked, this, [this, current = FillOf(object)] {
            // The dialog starts at white when the object has no fill.
            QColorDialog dialog(current.isValid() ? current : QColor(Qt::white), this);
            dialog.setWindowTitle(Tr("Wypełnienie", "Fill"));
            if (prompter_.execForm(dialog) != QDialog::Accepted) return;
            design_.SetFillOf(dialog.selectedColor());
        });
    }

    // The kind box's index is the DisplayFormat::Kind value, so its items follow the enum's order.
    // apply sends a change only when the kind or the format string differs from the built value,
    // so leaving the field without editing it does not add an undo step.
    void BuildFormat(Node& memo) {
        const DisplayFormat format = DisplayFormatOf(memo);
        auto* kind = new QComboBox(body_);
        kind->setObjectName(QStringLiteral("formatKind"));
        kind->addItem(Tr("Tekst", "Text"), int(DisplayFormat::Kind::Text));
        kind->addItem(Tr("Liczba", "Number"), int(DisplayFormat::Kind::Numeric));
        kind->addItem(Tr("Data i czas", "Date and time"), int(DisplayFormat::Kind::DateTime));
        kind->addItem(Tr("Wartość logiczna", "Boolean"), int(DisplayFormat::Kind::Boolean));
        kind->setCurrentIndex(int(format.kind));
        auto* text = new QLineEdit(format.format, body_);
        text->setObjectName(QStringLiteral("formatText"));
        text->setPlaceholderText(QStringLiteral("%2.2f"));
        text->setToolTip(Tr("Np. %2.2f dla liczb, dd.mm.yyyy dla dat, Nie,Tak dla wartości logicznych",
                            "E.g. %2.2f for numbers, dd.mm.yyyy for dates, No,Yes for booleans"));
        auto* row = new QHBoxLayout;
        row->addWidget(kind);
        row->addWidget(text, 1);
        form_->addRow(Tr("Format:", "Format:"), row);
        auto apply = [this, kind, text, format] {
            DisplayFormat f = format;
            f.kind = DisplayFormat::Kind(kind->currentData().toInt());
            f.format = text->text();
            if (!(f == format)) design_.SetDisplayFormatOf(f);
        };
        connect(kind, &QComboBox::activated, this, apply);
        connect(text, &QLineEdit::editingFinished, this, apply);

        // The data set falls back from DataSetName to DataSet. The field list is filled from that
        // set, and a bound field that is not in it still shows as the edit text.
        const QString currentSet = memo.Prop(QStringLiteral("DataSetName"), memo.Prop(QStringLiteral("DataSet")));
        auto* dataSet = DataSetBox(currentSet);
        dataSet->setObjectName(QStringLiteral("dataSet"));
        auto* field = new QComboBox(body_);
        field->setObjectName(QStringLiteral("dataField"));
        field->setEditable(true);
        field->addItem(QString());
        field->addItems(FieldsOf(currentSet));
        field->setCurrentText(memo.Prop(QStringLiteral("DataField")));
        form_->addRow(Tr("Zbiór danych:", "Data set:"), dataSet);
        form_->addRow(Tr("Pole:", "Field:"), field);
        // Choosing a data set only refills the field list and binds nothing. The binding happens
        // when a field is chosen, and it takes whatever data set is current at that moment.
        connect(dataSet, &QComboBox::textActivated, this, [this, field](const QString& set) {
            field->clear();
            field->addItem(QString());
            field->addItems(FieldsOf(set));
        });
        connect(field, &QComboBox::textActivated, this,
                [this, dataSet](const QString& f) { design_.SetDataField(dataSet->currentText(), f); });
    }

    // The design is owned by ReportDesigner. The panel keeps references only.
    ReportDesign& design_;
    ui::Prompter& prompter_;
    const bool english_;
    const QList<DesignDataSet>& dataSets_;
    QLabel* title_ = nullptr;
    QWidget* body_ = nullptr;
    QFormLayout* form_ = nullptr;
    // Set while a deferred Rebuild is queued, so that further signals do not queue a second one.
    bool pending_ = false;
};

// ---------------------------------------------------------------------------
// The window

ReportDesigner::ReportDesigner(ui::Prompter& prompter, bool english, report::Document document,
                               QList<report::DesignDataSet> dataSets, QStringList variables, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      english_(english),
      design_(std::make_unique<ReportDesign>(std::move(document))),
      dataSets_(std::move(dataSets)),
      variables_(std::move(variables)) {
    // Builds the widgets in dependency order. The canvas and the panel need the design created in
    // the initialiser list, BuildToolBar needs the canvas, and RefreshActions and SetZoom come
    // last because they look up actions and zoomLabel_ that BuildToolBar creates.
    setWindowTitle(Tr("Projektant raportu", "Report designer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 760);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolBar_);
    secondBar_ = new QToolBar(this);
    secondBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(secondBar_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);

    dataTree_ = new FieldTree(splitter);
    dataTree_->setObjectName(QStringLiteral("dataTree"));
    dataTree_->setHeaderLabel(Tr("Dane", "Data"));
    dataTree_->setDragEnabled(true);
    dataTree_->setDragDropMode(QAbstractItemView::DragOnly);
    dataTree_->setToolTip(Tr("Przeciągnij pole na pasmo, aby wstawić tekst z danymi",
                             "Drag a field onto a band to insert a text bound to it"));

    scroll_ = new QScrollArea(splitter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    canvas_ = new DesignCanvas(*design_, english_, scroll_);
    canvas_->setObjectName(QStringLiteral("designCanvas"));
    scroll_->setWidget(canvas_);
    canvas_->dropField = [this](const QString& dataSet, const QString& field, const QPointF& pos) {
        DropField(dataSet, field, pos);
    };

    auto* propertyScroll = new QScrollArea(splitter);
    propertyScroll->setWidgetResizable(true);
    propertyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    properties_ = new DesignProperties(*design_, prompter_, english_, dataSets_, propertyScroll);
    properties_->setObjectName(QStringLiteral("propertyPanel"));
    propertyScroll->setWidget(properties_);
    propertyScroll->setMinimumWidth(330);

    // Only the canvas column grows with the window. The data tree and the property panel keep the
    // widths set below.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({170, 600, 330});

    BuildDataTree();
    BuildToolBar();
    // The undo and redo enablement, the arranging actions and the " *" in the title follow every
    // design change, every selection change and every change of the undo stack's clean state.
    connect(design_.get(), &ReportDesign::Changed, this, [this] { RefreshActions(); });
    connect(design_.get(), &ReportDesign::SelectionChanged, this, [this] { RefreshActions(); });
    connect(&design_->UndoStack(), &QUndoStack::cleanChanged, this, [this] { RefreshActions(); });
    RefreshActions();
    // Sets 100 % and fills in the zoom label. showEvent later refits the page to the viewport.
    SetZoom(100);
    canvas_->setFocus();
}

// Members are destroyed after this body runs, while the QWidget base deletes child widgets only
// after that. Without the explicit delete, the canvas and the panel would outlive design_.
// Disconnecting first keeps the design's signals from reaching this window's lambdas during
// teardown.
ReportDesigner::~ReportDesigner() {
    // The canvas and the panel hold the design: they go before it does.
    QObject::disconnect(design_.get(), nullptr, nullptr, nullptr);
    QObject::disconnect(&design_->UndoStack(), nullptr, nullptr, nullptr);
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

QString ReportDesigner::Tr(const char* polish, const char* english) const { return T(english_, polish, english); }

const report::Document& ReportDesigner::Document() const { return design_->Doc(); }
bool ReportDesigner::Modified() const { return design_->Modified(); }
QWidget* ReportDesigner::Canvas() const { return canvas_; }
// Lets callers turn a design point into a pixel on the canvas widget, the inverse of what
// DropField does.
QPointF ReportDesigner::CanvasPos(const QPointF& designPos) const { return canvas_->ToCanvas(designPos); }
QWidget* ReportDesigner::PropertyPanel() const { return properties_; }
double ReportDesigner::Zoom() const { return canvas_->Zoom(); }
// zoomLabel_ is null until BuildToolBar has run. The label shows the zoom after the canvas has
// clamped it, as a rounded percentage.
void ReportDesigner::SetZoom(double percent) {
    canvas_->SetZoom(percent);
    if (zoomLabel_) zoomLabel_->setText(QString::number(std::lround(canvas_->Zoom())) + QLatin1Char('%'));
}

// Fits only on the first show, because fitted_ stops later shows from changing a zoom the user has
// chosen. The result stays between 50 and 100. For example, a viewport 800 px wide and a page 794
// units wide give 100·762/794 ≈ 96 %.
void ReportDesigner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (fitted_) return;
    fitted_ = true;
    // The page's width fits the view when the window first shows.
    const double margins = 2 * 16 + 6;  // the canvas's own margins and the page's shadow
    const double fit = 100.0 * (scroll_->viewport()->width() - margins) / design_->PageSize().width();
    SetZoom(std::clamp(fit, 50.0, 100.0));
}

// Searches in the order the actions were created and returns the first match, or null.
// RefreshActions relies on the null case for actions that were never created.
QAction* ReportDesigner::FindAction(const QString& objectName) const {
    for (QAction* action : actions_)
        if (action->objectName() == objectName) return action;
    return nullptr;
}

// Data-set rows are enabled only, so they cannot be selected or dragged. Field rows carry their
// data set's name in UserRole, which FieldTree::mimeData needs in order to drag them. Variable
// rows cannot be dragged and only show, in their tooltip, how to write them in a text.
void ReportDesigner::BuildDataTree() {
    for (const DesignDataSet& dataSet : dataSets_) {
        auto* item = new QTreeWidgetItem(dataTree_, {dataSet.name});
        item->setFlags(Qt::ItemIsEnabled);
        for (const QString& field : dataSet.fields) {
            auto* child = new QTreeWidgetItem(item, {field});
            child->setData(0, Qt::UserRole, dataSet.name);
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    if (!variables_.isEmpty()) {
        auto* item = new QTreeWidgetItem(dataTree_, {Tr("Zmienne raportu", "Report variables")});
        item->setFlags(Qt::ItemIsEnabled);
        for (const QString& name : variables_) {
            auto* child = new QTreeWidgetItem(item, {name});
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            child->setToolTip(0, Tr("W tekście: [", "In a text: [") + name + QLatin1Char(']'));
        }
    }
    dataTree_->expandAll();
}

// Builds the actions from one table. A null name marks a separator. Entries with a tool value
// become checkable actions in one group that set the canvas tool, and the rest call their run
// function. Every created action, including the band-menu items, goes into actions_ so FindAction
// and RefreshActions can reach it by object name.
void ReportDesigner::BuildToolBar() {
    using Tool = DesignCanvas::Tool;
    struct Entry {
        const char* name;
        const char* polish;
        const char* english;
        const char* tipPolish;
        const char* tipEnglish;
        std::function<void()> run;
        // -1 marks an entry with no drawing tool, one whose run function is used instead.
        int tool = -1;  // a drawing tool of the canvas
    };
    ReportDesign& d = *design_;
    const QList<Entry> table = {
        {"save", "Zapisz", "Save", "Zapisz szablon (Ctrl+S)", "Save the template (Ctrl+S)", [this] { Save(); }},
        {"saveAs", "Zapisz jako", "Save as", "Zapisz szablon do pliku .fr3", "Save the template to an .fr3 file",
         [this] { SaveAs(); }},
        {"preview", "Podgląd", "Preview", "Podgląd wydruku", "Print preview", [this] { Preview(); }},
        {nullptr, nullptr, nullptr, nullptr, nullptr, {}},
        {"undo", "Cofnij", "Undo", "Cofnij (Ctrl+Z)", "Undo (Ctrl+Z)", [&d] { d.Undo(); }},
        {"redo", "Ponów", "Redo", "Ponów (Ctrl+Y)", "Redo (Ctrl+Y)", [&d] { d.Redo(); }},
        {nullptr, nullptr, nullptr, nullptr, nullptr, {}},
        {"toolSelect", "Wskaż", "Select", "Zaznaczanie i przesuwanie obiektów", "Select and move objects", {}, int(Tool::Select)},
        {"toolText", "Tekst", "Text", "Wstaw tekst: kliknij na paśmie", "Insert a text: click on a band", {}, int(Tool::Text)},
        {"toolSysText", "Tekst systemowy", "System text", "Wstaw tekst systemowy (data, numer strony)",
         "Insert a system text (date, page number)", {}, int(Tool::SysText)},
        {"toolLine", "Linia", "Line", "Wstaw linię", "Insert a line", {}, int(Tool::Line)},
        {"toolRectangle", "Prostokąt", "Rectangle", "Wstaw prostokąt", "Insert a rectangle", {}, int(Tool::Rectangle)},
        {"toolShape", "Kształt", "Shape", "Wstaw kształt (elipsę)", "Insert a shape (an ellipse)", {}, int(Tool::Shape)},
        {"toolPicture", "Obraz", "Picture", "Wstaw obraz", "Insert a picture", {}, int(Tool::Picture)},
        {nullptr, nullptr, nullptr, nullptr, nullptr, {}},
        {"alignLeft", "Do lewej", "Left", "Wyrównaj do lewej krawędzi pierwszego", "Align to the first one's left edge",
         [&d] { d.AlignSelection(ReportDesign::Align::Left); }},
        {"alignRight", "Do prawej", "Right", "Wyrównaj do prawej krawędzi pierwszego", "Align to the first one's right edge",
         [&d] { d.AlignSelection(ReportDesign::Align::Right); }},
        {"alignTop", "Do góry", "Top", "Wyrównaj do górnej krawędzi pierwszego", "Align to the first one's top edge",
         [&d] { d.AlignSelection(ReportDesign::Align::Top); }},
        {"alignBottom", "Do dołu", "Bottom", "Wyrównaj do dolnej krawędzi pierwszego", "Align to the first one's bottom edge",
         [&d] { d.AlignSelection(ReportDesign::Align::Bottom); }},
        {"alignHCenter", "Środki poziomo", "Centres across", "Wyrównaj środki w poziomie", "Align the centres horizontally",
         [&d] { d.AlignSelection(ReportDesign::Align::HorizontalCenter); }},
        {"alignVCenter", "Środki pionowo", "Centres down", "Wyrównaj środki w pionie", "Align the centres vertically",
         [&d] { d.AlignSelection(ReportDesign::Align::VerticalCenter); }},
        {"spaceHorizontal", "Odstępy poziomo", "Space across", "Równe odstępy w poziomie", "Equal gaps across",
         [&d] { d.SpaceEvenly(Qt::Horizontal); }},
        {"spaceVertical", "Odstępy pionowo", "Space down", "Równe odstępy w pionie", "Equal gaps down",
         [&d] { d.SpaceEvenly(Qt::Vertical); }},
        {nullptr, nullptr, nullptr, nullptr, nullptr, {}},
        {"zoomOut", "−", "−", "Pomniejsz", "Zoom out", [this] { SetZoom(Zoom() / 1.25); }},
        {"zoomIn", "+", "+", "Powiększ", "Zoom in", [this] { SetZoom(Zoom() * 1.25); }},
    };
    // QActionGroup is exclusive by default, so checking one drawing tool unchecks the one before.
    auto* tools = new QActionGroup(this);
    QToolBar* bar = toolBar_;
    for (const Entry& e : table) {
        if (!e.name) {
            bar->addSeparator();
            continue;
        }
        // Once alignLeft is reached, every later entry, the separator before zoom included, goes
        // onto the second bar.
        if (QString::fromLatin1(e.name) == QLatin1String("alignLeft")) {
            // Arranging and zoom on a second row: one row does not hold them in both languages.
            bar = secondBar_;
        }
        QAction* action = bar->addAction(Tr(e.polish, e.english));
        action->setObjectName(QString::fromLatin1(e.name));
        action->setToolTip(Tr(e.tipPolish, e.tipEnglish));
        if (e.tool >= 0) {
            action->setCheckable(true);
            action->setChecked(e.tool == int(Tool::Select));
            tools->addAction(action);
            connect(action, &QAction::triggered, this, [this, tool = e.tool] {
                canvas_->tool = Tool(tool);
                canvas_->setFocus();
            });
        } else {
            connect(action, &QAction::triggered, this, e.run);
        }
        actions_ << action;
        // The band menu goes onto the first toolbar right after the Picture tool. Its move items
        // act only when exactly one band is selected, moving it one place up (-1) or down (+1).
        if (QString::fromLatin1(e.name) == QLatin1String("toolPicture")) {
            // Bands after the drawing tools.
            auto* bandButton = new QToolButton(toolBar_);
            bandButton->setText(Tr("Pasmo", "Band"));
            bandButton->setToolTip(Tr("Dodaj pasmo", "Add a band"));
            bandButton->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(bandButton);
            for (const BandCaption& c : kBandCaptions) {
                QAction* add = menu->addAction(Tr(c.polish, c.english));
                // The object name is "addBand" followed by the band type name without its first
                // four characters.
                add->setObjectName(QStringLiteral("addBand") + BandTypeName(c.kind).mid(4));
                connect(add, &QAction::triggered, this, [this, kind = c.kind] { design_->AddBand(kind); });
                actions_ << add;
            }
            menu->addSeparator();
            QAction* up = menu->addAction(Tr("Przesuń pasmo w górę", "Move the band up"));
            up->setObjectName(QStringLiteral("bandUp"));
            QAction* down = menu->addAction(Tr("Przesuń pasmo w dół", "Move the band down"));
            down->setObjectName(QStringLiteral("bandDown"));
            auto moveBand = [this](int delta) {
                if (design_->Selection().size() == 1 && KindOf(*design_->Selection().front()) == ObjectKind::Band)
                    design_->MoveBand(design_->Selection().front(), delta);
            };
            connect(up, &QAction::triggered, this, [moveBand] { moveBand(-1); });
            connect(down, &QAction::triggered, this, [moveBand] { moveBand(1); });
            actions_ << up << down;
            bandButton->setMenu(menu);
            toolBar_->addWidget(bandButton);
        }
        // A page box is shown only when the template has more than one page. It lists pages
        // counted from 1 and passes the index counted from 0 to SetPageIndex.
        if (QString::fromLatin1(e.name) == QLatin1String("zoomIn") && design_->PageCount() > 1) {
            auto* pages = new QComboBox(secondBar_);
            pages->setObjectName(QStringLiteral("pageBox"));
            pages->setToolTip(Tr("Strona szablonu", "Page of the template"));
            for (int i = 0; i < design_->PageCount(); ++i)
                pages->addItem(Tr("Strona ", "Page ") + QString::number(i + 1));
            connect(pages, &QComboBox::activated, this, [this](int index) { design_->SetPageIndex(index); });
            secondBar_->addWidget(pages);
        }
        if (QString::fromLatin1(e.name) == QLatin1String("zoomIn")) {
            zoomLabel_ = new QLabel(secondBar_);
            zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
            zoomLabel_->setContentsMargins(6, 0, 6, 0);
            secondBar_->addWidget(zoomLabel_);
        }
    }
    // The canvas resets its own tool after placing an object. This callback checks Select so the
    // toolbar shows the same state.
    canvas_->toolDone = [this] {
        if (QAction* select = FindAction(QStringLiteral("toolSelect"))) select->setChecked(true);
    };
    // A shortcut action with no button, attached to the dialog so that Ctrl+S saves wherever the
    // focus is.
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { Save(); });
    addAction(save);
}

// Aligning needs at least two selected nodes, one to align to and one to move. Spacing evenly
// needs at least three. The title gets " *" while the design is modified.
void ReportDesigner::RefreshActions() {
    if (QAction* a = FindAction(QStringLiteral("undo"))) a->setEnabled(design_->UndoStack().canUndo());
    if (QAction* a = FindAction(QStringLiteral("redo"))) a->setEnabled(design_->UndoStack().canRedo());
    const int selected = int(design_->Selection().size());
    for (const char* name : {"alignLeft", "alignRight", "alignTop", "alignBottom", "alignHCenter", "alignVCenter"})
        if (QAction* a = FindAction(QString::fromLatin1(name))) a->setEnabled(selected >= 2);
    for (const char* name : {"spaceHorizontal", "spaceVertical"})
        if (QAction* a = FindAction(QString::fromLatin1(name))) a->setEnabled(selected >= 3);
    const QString title = Tr("Projektant raportu", "Report designer");
    setWindowTitle(design_->Modified() ? title + QStringLiteral(" *") : title);
}

// Saving goes only through the owner's saveTemplate callback. With no callback, or when it reports
// a failure, nothing changes and false is returned. Only a successful save clears the modified
// state.
bool ReportDesigner::Save() {
    if (!saveTemplate) return false;
    if (!saveTemplate(design_->Doc())) return false;
    design_->SetUnmodified();
    return true;
}

// Writes the template to a chosen .fr3 file through WriteFileAtomically and reports any error
// through the prompter. The modified state is left as it is, since only Save clears it.
bool ReportDesigner::SaveAs() {
    ui::FileRequest request;
    request.save = true;
    request.title = Tr("Zapisz szablon", "Save the template");
    request.filter = Tr("Pliki raportów fr3 (*.fr3)", "fr3 report files (*.fr3)");
    request.defaultExt = QStringLiteral("fr3");
    const std::optional<QString> path = prompter_.fileName(request);
    if (!path) return false;
    QString error;
    if (!WriteFileAtomically(*path, WriteFr3(design_->Doc()), &error)) {
        prompter_.show(ui::MsgType::Error, Tr("Nie można zapisać pliku: ", "Cannot save the file: ") + error);
        return false;
    }
    return true;
}

// Uses the owner's renderPreview when it is set and otherwise renders with a default
// RenderContext. The preview is a modal child of this window, with no export filters set.
void ReportDesigner::Preview() {
    PreparedReport report;
    if (renderPreview) {
        report = renderPreview(design_->Doc());
    } else {
        report = Render(design_->Doc(), RenderContext());
    }
    ReportPreview preview(prompter_, english_, this);
    preview.SetReport(std::move(report));
    prompter_.execForm(preview);
}

// Converts the canvas pixel to design units and finds the band there. The result is false when no
// band is under the point or when the design creates no text object for the field.
bool ReportDesigner::DropField(const QString& dataSet, const QString& field, const QPointF& canvasPos) {
    const QPointF pos = canvas_->ToDesign(canvasPos);
    Node* band = design_->BandAt(pos);
    if (!band) return false;
    Node* memo = design_->DropField(band, pos, dataSet, field);
    canvas_->setFocus();
    return memo != nullptr;
}

// Returns true when the window may close. While a close is already under way, or when nothing is
// modified, there is no question. Yes closes only if Save succeeds; No closes without saving;
// Cancel, or any other answer, keeps the window open.
bool ReportDesigner::AskToClose() {
    if (closing_ || !design_->Modified()) return true;
    ui::Message question;
    question.type = ui::MsgType::Confirmation;
    question.text = Tr("Zapisać zmiany w szablonie?", "Save the changes to the template?");
    question.buttons = ui::BtnYes | ui::BtnNo | ui::BtnCancel;
    question.defaultButton = ui::BtnYes;
    switch (prompter_.message(question)) {
        case ui::BtnYes: return Save();
        case ui::BtnNo: return true;
        default: return false;
    }
}

// Once the user has answered, closing_ makes the AskToClose call inside the base class's reject
// return true at once, so the question is asked only once. The flag is cleared again so a later
// close still asks.
void ReportDesigner::closeEvent(QCloseEvent* event) {
    if (!AskToClose()) {
        event->ignore();
        return;
    }
    closing_ = true;  // the base class rejects: asked once
    QDialog::closeEvent(event);
    closing_ = false;
}

// Escape and the dialog's reject go through the same question. closing_ guards the nested close
// for the same reason as in closeEvent.
void ReportDesigner::reject() {
    if (!AskToClose()) return;
    closing_ = true;
    QDialog::reject();
    closing_ = false;
}

}  // namespace vantora::report
