/*
 * Holds a report template open in a designer: the Document, the index of the report page on show,
 * a selection of Node pointers into the tree, an undo stack and the state of a mouse drag. On
 * screen, bands are stacked in the order of their stored Top, each below a caption strip, so
 * screen positions are computed from heights and never read from Top. Every edit calls Begin,
 * which clones the whole tree, then changes the tree in place, then calls Commit, which pushes a
 * DesignSnapshot only when the tree really differs. Undo and redo replace the whole tree through
 * Restore, which finds the selected nodes again by child-index paths, because the old pointers die
 * with the old tree. Changed and SelectionChanged tell the view to repaint and refresh.
 */
#include "report/design/ReportDesign.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>

namespace vantora::report {

namespace {

// The place of a band kind on the page: titles and headers above the data,
// footers and summaries below it.
int BandRank(BandKind kind) {
    // AddBand inserts a new band after every band whose rank is lower or equal, so a second
    // GroupHeader goes after an existing one. None, and any kind not listed, ranks last.
    switch (kind) {
        case BandKind::ReportTitle: return 0;
        case BandKind::PageHeader: return 1;
        case BandKind::ColumnHeader: return 2;
        case BandKind::Header: return 3;
        case BandKind::GroupHeader: return 4;
        case BandKind::MasterData: return 5;
        case BandKind::DetailData: return 6;
        case BandKind::SubdetailData: return 7;
        case BandKind::Child: return 8;
        case BandKind::GroupFooter: return 9;
        case BandKind::Footer: return 10;
        case BandKind::ReportSummary: return 11;
        case BandKind::ColumnFooter: return 12;
        case BandKind::PageFooter: return 13;
        case BandKind::Overlay: return 14;
        case BandKind::None: break;
    }
    return 15;
}

// Unknown kinds count as objects, so view classes the model does not know can still be selected,
// moved, copied and deleted with the rest. Bands and pages are not objects.
bool IsObject(const Node& node) {
    switch (KindOf(node)) {
        case ObjectKind::Memo:
        case ObjectKind::SysMemo:
        case ObjectKind::Line:
        case ObjectKind::Shape:
        case ObjectKind::Picture:
        case ObjectKind::Gradient:
        case ObjectKind::CheckBox:
        case ObjectKind::Unknown:
            return true;
        default:
            return false;
    }
}

// Commit uses this deep comparison to skip empty undo steps. Properties are compared as ordered
// lists, so the same values in a different order count as a change.
bool SameTree(const Node& a, const Node& b) {
    if (a.Type() != b.Type() || a.Props() != b.Props() || a.Children().size() != b.Children().size())
        return false;
    for (size_t i = 0; i < a.Children().size(); ++i)
        if (!SameTree(*a.Children()[i], *b.Children()[i])) return false;
    return true;
}

// "Memo12" -> "Memo"; a name without digits stays.
QString NameBase(const QString& name) {
    // A name made only of digits, such as "12", gives an empty base, and PasteFragment then falls
    // back to the type name.
    QString base = name;
    while (!base.isEmpty() && base.back().isDigit()) base.chop(1);
    return base;
}

void CollectNames(const Node& node, QSet<QString>& names) {
    const QString name = node.Name();
    // Names are stored in upper case so UniqueName compares them without case: an existing "memo1"
    // keeps "Memo1" from being handed out.
    if (!name.isEmpty()) names.insert(name.toUpper());
    for (const auto& child : node.Children()) CollectNames(*child, names);
}

// Keeps the top-left corner and clamps a negative width or height to zero. Unlike
// QRectF::normalized it never flips the rectangle.
QRectF Normal(const QRectF& rect) {
    return QRectF(rect.left(), rect.top(), std::max(0.0, rect.width()), std::max(0.0, rect.height()));
}

}  // namespace

// One undo step: the whole tree before and after the change. Trees of
// templates are small, and a copy keeps every property and unknown object
// exactly as it was.
class DesignSnapshot : public QUndoCommand {
public:
    // The command owns both trees, and Restore clones from them, so each snapshot stays whole for
    // any number of undo and redo steps.
    DesignSnapshot(ReportDesign& design, std::unique_ptr<Node> before, std::unique_ptr<Node> after,
                   const QString& text)
        : QUndoCommand(text), design_(design), before_(std::move(before)), after_(std::move(after)) {}

    void undo() override { design_.Restore(*before_); }
    // QUndoStack::push calls redo at once, when the live tree already equals after_, so that first
    // call is skipped.
    void redo() override {
        if (first_) {  // the change is already made
            first_ = false;
            return;
        }
        design_.Restore(*after_);
    }

private:
    ReportDesign& design_;
    std::unique_ptr<Node> before_;
    std::unique_ptr<Node> after_;
    bool first_ = true;
};

// Builds the look of an object in design mode. It is always drawn as printable, a memo shows its
// raw text with HTML off, so expressions and tags show as written, and a gradient is drawn as a
// flat shape in its BeginColor, with white passed as the fallback.
PreparedObject DesignViewOf(const Node& node, const QRectF& rect) {
    // Drawn as printed, the memo's text as written.
    PreparedObject o = LookOf(node, rect);
    o.printable = true;
    switch (KindOf(node)) {
        case ObjectKind::Memo:
        case ObjectKind::SysMemo:
            o.text = MemoText(node);
            o.html = false;
            break;
        case ObjectKind::Line:
        case ObjectKind::Shape:
            break;
        case ObjectKind::Picture:
            o.picture = PictureOf(node);
            break;
        case ObjectKind::Gradient:
            o.kind = PreparedObject::Kind::Shape;
            o.fill = ColorOf(node.Prop(QStringLiteral("BeginColor")), Qt::white);
            o.frame.sides = 0;
            break;
        default:
            // A placeholder: the window hatches it and shows the class.
            o.kind = PreparedObject::Kind::Text;
            o.text = node.Type();
            o.frame.sides = FrameAll;
            o.frame.color = Qt::gray;
            o.font.color = Qt::darkGray;
            o.font.pointSize = 8;
            break;
    }
    return o;
}

ReportDesign::ReportDesign(Document document, QObject* parent)
    : QObject(parent), document_(std::move(document)) {
    // Every other method dereferences document_.root, so a document without one is replaced by a
    // new empty report.
    if (!document_.root) document_ = NewReport();
    pageIndex_ = 0;
}

ReportDesign::~ReportDesign() = default;

// ---------------------------------------------------------------------------
// Pages and layout

int ReportDesign::PageCount() const {
    // Only report pages are counted, so page indices here skip the data page and any other child
    // of the root.
    int count = 0;
    for (const auto& child : document_.root->Children())
        if (KindOf(*child) == ObjectKind::ReportPage) ++count;
    return count;
}

void ReportDesign::SetPageIndex(int index) {
    // An index out of range, or the page already shown, changes nothing. Otherwise the selection
    // is cleared because it points into the old page.
    if (index < 0 || index >= PageCount() || index == pageIndex_) return;
    pageIndex_ = index;
    ClearSelection();
    emit Changed();
}

Node* ReportDesign::Page() const {
    int at = 0;
    // at advances only on report pages. The result is null when the index lies past the last
    // report page.
    for (const auto& child : document_.root->Children())
        if (KindOf(*child) == ObjectKind::ReportPage && at++ == pageIndex_) return child.get();
    return nullptr;
}

PageSetup ReportDesign::Setup() const {
    const Node* page = Page();
    return page ? PageSetupOf(*page) : PageSetup();
}

QSizeF ReportDesign::PageSize() const {
    const PageSetup s = Setup();
    // The paper size in millimetres is multiplied by UnitsPerMm to give the units that object
    // geometry uses.
    return QSizeF(s.paperWidth * UnitsPerMm, s.paperHeight * UnitsPerMm);
}

QRectF ReportDesign::PrintArea() const {
    const PageSetup s = Setup();
    // The paper minus its four margins. For example, 210 mm paper with 10 mm left and right
    // margins gives a print area 190 mm wide.
    return QRectF(QPointF(s.leftMargin * UnitsPerMm, s.topMargin * UnitsPerMm),
                  QPointF((s.paperWidth - s.rightMargin) * UnitsPerMm, (s.paperHeight - s.bottomMargin) * UnitsPerMm));
}

QList<Node*> ReportDesign::Bands() const {
    QList<Node*> bands;
    if (Node* page = Page())
        for (const auto& child : page->Children())
            if (KindOf(*child) == ObjectKind::Band) bands.push_back(child.get());
    // Top is used only to order the bands. The stable sort keeps bands with equal Top in file
    // order.
    std::stable_sort(bands.begin(), bands.end(),
                     [](const Node* a, const Node* b) { return GeometryOf(*a).top() < GeometryOf(*b).top(); });
    return bands;
}

// Stacks the bands from the top of the print area, each under a strip of CaptionHeight. For
// example, with bands 20 and 30 high, the second band starts at area top + CaptionHeight + 20 +
// CaptionHeight. A negative height counts as zero, and a band not on the page gives an empty
// rectangle.
QRectF ReportDesign::BandRect(const Node* band) const {
    const QRectF area = PrintArea();
    double y = area.top();
    for (const Node* b : Bands()) {
        y += CaptionHeight;
        const double height = std::max(0.0, GeometryOf(*b).height());
        if (b == band) return QRectF(area.left(), y, area.width(), height);
        y += height;
    }
    return {};
}

QRectF ReportDesign::CaptionRect(const Node* band) const {
    const QRectF rect = BandRect(band);
    return QRectF(rect.left(), rect.top() - CaptionHeight, rect.width(), CaptionHeight);
}

// The same sum as BandRect over all bands; the two must stay in step or the area drawn below the
// last band would be wrong.
double ReportDesign::LayoutBottom() const {
    double y = PrintArea().top();
    for (const Node* b : Bands()) y += CaptionHeight + std::max(0.0, GeometryOf(*b).height());
    return y;
}

Node* ReportDesign::BandAt(const QPointF& pos) const {
    for (Node* band : Bands()) {
        // The caption counts as part of the band. The interval is half-open, so a point on the
        // line between two bands belongs to the lower one.
        const QRectF rect = BandRect(band).united(CaptionRect(band));
        if (pos.y() >= rect.top() && pos.y() < rect.bottom()) return band;
    }
    return nullptr;
}

QRectF ReportDesign::ObjectRect(const Node* object) const {
    const Node* band = object->Parent();
    const QRectF geometry = GeometryOf(*object);
    // Object geometry is stored relative to its band and moved here into page coordinates. An
    // object whose parent is not a band is returned in its own coordinates.
    if (!band || KindOf(*band) != ObjectKind::Band) return geometry;
    return geometry.translated(BandRect(band).topLeft());
}

QList<Node*> ReportDesign::ObjectsOf(const Node* band) {
    QList<Node*> objects;
    if (band)
        for (const auto& child : band->Children())
            if (IsObject(*child)) objects.push_back(child.get());
    return objects;
}

// Searches from the last band and the last child, the ones drawn on top, so the topmost object
// wins. The 2-unit margin lets lines of zero height or width be hit.
Node* ReportDesign::ObjectAt(const QPointF& pos) const {
    const QList<Node*> bands = Bands();
    for (auto b = bands.rbegin(); b != bands.rend(); ++b) {
        const QList<Node*> objects = ObjectsOf(*b);
        for (auto o = objects.rbegin(); o != objects.rend(); ++o)
            if (Normal(ObjectRect(*o)).adjusted(-2, -2, 2, 2).contains(pos)) return *o;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Undo

void ReportDesign::Begin() { before_ = document_.root->Clone(); }

// Commit without a Begin does nothing. before_ is consumed either way, and an unchanged tree adds
// no undo step and emits no Changed.
void ReportDesign::Commit(const QString& text) {
    if (!before_) return;
    std::unique_ptr<Node> before = std::move(before_);
    if (SameTree(*before, *document_.root)) return;
    undo_.push(new DesignSnapshot(*this, std::move(before), document_.root->Clone(), text));
    emit Changed();
}

void ReportDesign::Restore(const Node& root) {
    // Paths are taken before the swap because the old nodes are freed when root is replaced. A
    // path that no longer leads anywhere drops that entry from the selection.
    QList<QList<int>> paths;
    for (const Node* node : selection_) paths.push_back(PathOf(node));
    document_.root = root.Clone();
    selection_.clear();
    for (const auto& path : paths)
        if (Node* node = NodeAt(path)) selection_.push_back(node);
    // Falls back to the first report page when the restored tree has fewer pages.
    if (pageIndex_ >= PageCount()) pageIndex_ = 0;
    emit Changed();
    emit SelectionChanged();
}

// Child indices from the root down. For example, child 2 of child 0 of the root gives [0, 2], and
// the root itself gives an empty path, which NodeAt maps back to the root.
QList<int> ReportDesign::PathOf(const Node* node) const {
    QList<int> path;
    for (; node && node->Parent(); node = node->Parent()) {
        const auto& siblings = node->Parent()->Children();
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == node) path.prepend(int(i));
    }
    return path;
}

Node* ReportDesign::NodeAt(const QList<int>& path) const {
    Node* node = document_.root.get();
    for (int i : path) {
        // Any index outside a node's children makes the whole path lead nowhere.
        if (!node || i < 0 || size_t(i) >= node->Children().size()) return nullptr;
        node = node->Children()[size_t(i)].get();
    }
    return node;
}

double ReportDesign::Snap(double value) const {
    // Rounds to the nearest multiple of the grid when snapping is on. With grid 10, 17 becomes 20
    // and 14 becomes 10.
    return snap_ ? std::round(value / grid_) * grid_ : value;
}

// ---------------------------------------------------------------------------
// Bands

void ReportDesign::SetBandTops(const QList<Node*>& order) {
    // Rewrites Top so that sorting by Top keeps the order given. The first band keeps its top,
    // clamped at zero, and each next one starts 20 units below the previous band's bottom: a band
    // at 0 that is 30 high puts the next at 50.
    double top = order.isEmpty() ? 0 : std::max(0.0, GeometryOf(*order.front()).top());
    for (Node* band : order) {
        QRectF geometry = GeometryOf(*band);
        // Top is written only when it differs, so a band already in place keeps its Top text as
        // read. The +1 on both sides is there because qFuzzyCompare does not work with zero.
        if (!qFuzzyCompare(geometry.top() + 1, top + 1)) band->SetNumber(QStringLiteral("Top"), top);
        top += std::max(0.0, geometry.height()) + 20;
    }
}

Node* ReportDesign::AddBand(BandKind kind) {
    Node* page = Page();
    if (!page || kind == BandKind::None) return nullptr;
    Begin();
    QList<Node*> order = Bands();
    int at = 0;
    while (at < order.size() && BandRank(BandKindOf(*order[at])) <= BandRank(kind)) ++at;
    const QString type = BandTypeName(kind);
    Node* band = page->AddChild(type);
    // The name is the class name without its first four characters plus the first free number.
    band->SetProp(QStringLiteral("Name"), UniqueName(type.mid(4)));
    const QRectF area = PrintArea();
    band->SetNumber(QStringLiteral("Height"), 22.67718);
    band->SetNumber(QStringLiteral("Left"), 0);
    // Top is a placeholder until SetBandTops gives the new band its place in the order.
    band->SetNumber(QStringLiteral("Top"), 0);
    band->SetNumber(QStringLiteral("Width"), area.width());
    order.insert(at, band);
    SetBandTops(order);
    selection_ = {band};
    Commit(tr("Add band"));
    emit SelectionChanged();
    return band;
}

void ReportDesign::RemoveBand(Node* band) {
    if (!band || KindOf(*band) != ObjectKind::Band || !band->Parent()) return;
    Begin();
    // The band and the objects directly on it leave the selection before TakeChild's result is
    // dropped and the band freed, so the selection holds no freed pointers.
    selection_.removeIf([band](Node* n) { return n == band || n->Parent() == band; });
    band->Parent()->TakeChild(band);
    Commit(tr("Delete band"));
    emit SelectionChanged();
}

// delta counts steps in the sorted band order, so -1 swaps the band with the one above it. A move
// out of range leaves the tree alone and makes no undo step.
void ReportDesign::MoveBand(Node* band, int delta) {
    QList<Node*> order = Bands();
    const int from = int(order.indexOf(band));
    const int to = from + delta;
    if (from < 0 || to < 0 || to >= order.size() || delta == 0) return;
    Begin();
    order.move(from, to);
    SetBandTops(order);
    Commit(tr("Move band"));
}

void ReportDesign::ResizeBand(Node* band, double height) {
    if (!band || KindOf(*band) != ObjectKind::Band) return;
    Begin();
    // The height is snapped and clamped at zero. The tops are then re-spaced in the current order,
    // because a taller band would otherwise reach past the next band's Top.
    band->SetNumber(QStringLiteral("Height"), std::max(0.0, Snap(height)));
    // The bands below keep their order.
    SetBandTops(Bands());
    Commit(tr("Resize band"));
}

// ---------------------------------------------------------------------------
// Objects

QString ReportDesign::TypeNameOf(ObjectKind kind) {
    // Kinds without a class here give an empty name, which AddObject rejects.
    switch (kind) {
        case ObjectKind::Memo: return QStringLiteral("TfrxMemoView");
        case ObjectKind::SysMemo: return QStringLiteral("TfrxSysMemoView");
        case ObjectKind::Line: return QStringLiteral("TfrxLineView");
        case ObjectKind::Shape: return QStringLiteral("TfrxShapeView");
        case ObjectKind::Picture: return QStringLiteral("TfrxPictureView");
        case ObjectKind::Gradient: return QStringLiteral("TfrxGradientView");
        case ObjectKind::CheckBox: return QStringLiteral("TfrxCheckBoxView");
        default: return {};
    }
}

// Tries base1, base2 and so on, and returns the first name not used anywhere in the document, in
// any case. Gaps are filled first: with only Memo2 present, the result is Memo1. The whole tree is
// scanned on each call.
QString ReportDesign::UniqueName(const QString& base) const {
    QSet<QString> names;
    CollectNames(*document_.root, names);
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!names.contains(name.toUpper())) return name;
    }
}

Node* ReportDesign::AddObject(ObjectKind kind, Node* band, const QPointF& pos, const QSizeF& size,
                              const QString& shape) {
    const QString type = TypeNameOf(kind);
    if (type.isEmpty() || !band || KindOf(*band) != ObjectKind::Band) return nullptr;
    QSizeF box = size;
    // QSizeF::isEmpty is true for a zero height, so a horizontal line with a width keeps its drawn
    // size; a line with no width gets the default.
    if (box.isEmpty() && !(kind == ObjectKind::Line && box.width() > 0)) {
        switch (kind) {
            case ObjectKind::Line: box = QSizeF(94.48825, 0); break;
            case ObjectKind::Shape: box = QSizeF(94.48825, 37.7953); break;
            case ObjectKind::Picture: box = QSizeF(75.5906, 75.5906); break;
            default: box = QSizeF(94.48825, 18.89765); break;
        }
    }
    Begin();
    Node* object = band->AddChild(type);
    // The class name minus its first four and last four characters: "TfrxMemoView" gives
    // "MemoView" and then "Memo", so the name becomes "Memo1" or the next free one.
    object->SetProp(QStringLiteral("Name"), UniqueName(type.mid(4).chopped(4)));
    // The drop point is moved into band coordinates and snapped; the size is not snapped.
    const QPointF at = pos - BandRect(band).topLeft();
    SetGeometry(*object, QRectF(QPointF(Snap(at.x()), Snap(at.y())), box));
    if (kind == ObjectKind::Line) object->SetBool(QStringLiteral("Diagonal"), false);
    if (kind == ObjectKind::Shape) object->SetProp(QStringLiteral("Shape"), shape.isEmpty() ? QStringLiteral("skRectangle") : shape);
    if (kind == ObjectKind::Memo || kind == ObjectKind::SysMemo) {
        SetMemoText(*object, {});
        SetFont(*object, FontSpec());  // Arial 13 pixels, not the parent's font
    }
    selection_ = {object};
    Commit(tr("Add object"));
    emit SelectionChanged();
    return object;
}

// A memo bound to a data field, with the text expression in the form [Orders."Total"]. The y
// position is clamped at zero, so a drop on the caption lands at the top of the band. Empty inputs
// return null and add no undo step.
Node* ReportDesign::DropField(Node* band, const QPointF& pos, const QString& dataSet, const QString& field) {
    if (!band || KindOf(*band) != ObjectKind::Band || dataSet.isEmpty() || field.isEmpty()) return nullptr;
    Begin();
    Node* memo = band->AddChild(TypeNameOf(ObjectKind::Memo));
    memo->SetProp(QStringLiteral("Name"), UniqueName(QStringLiteral("Memo")));
    const QPointF at = pos - BandRect(band).topLeft();
    SetGeometry(*memo, QRectF(QPointF(Snap(at.x()), Snap(std::max(0.0, at.y()))), QSizeF(94.48825, 18.89765)));
    SetFont(*memo, FontSpec());
    memo->SetProp(QStringLiteral("DataField"), field);
    memo->SetProp(QStringLiteral("DataSetName"), dataSet);
    SetMemoText(*memo, QStringLiteral("[%1.\"%2\"]").arg(dataSet, field));
    selection_ = {memo};
    Commit(tr("Add field"));
    emit SelectionChanged();
    return memo;
}

// ---------------------------------------------------------------------------
// Selection

void ReportDesign::Select(Node* node, bool toggle) {
    // A click on nothing clears the selection unless it is a toggle click.
    if (!node) {
        if (!toggle) ClearSelection();
        return;
    }
    const bool band = KindOf(*node) == ObjectKind::Band;
    // A toggle on an object adds it or removes it, and first drops any band, since a band is never
    // selected together with objects. A band, or any plain click, replaces the whole selection.
    if (toggle && !band) {
        selection_.removeIf([](Node* n) { return KindOf(*n) == ObjectKind::Band; });
        if (selection_.contains(node))
            selection_.removeAll(node);
        else
            selection_.push_back(node);
    } else {
        selection_ = {node};
    }
    emit SelectionChanged();
}

void ReportDesign::SelectRect(const QRectF& rect, bool add) {
    if (!add) selection_.clear();
    selection_.removeIf([](Node* n) { return KindOf(*n) == ObjectKind::Band; });
    const QRectF area = rect.normalized();
    for (Node* band : Bands())
        for (Node* object : ObjectsOf(band)) {
            const QRectF r = Normal(ObjectRect(object)).adjusted(0, 0, 0.01, 0.01);
            if (area.intersects(r) && !selection_.contains(object)) selection_.push_back(object);
        }
    emit SelectionChanged();
}

void ReportDesign::SelectAll() {
    selection_.clear();
    // Only objects on the bands of the current page are selected; bands themselves are not.
    for (Node* band : Bands()) selection_ += ObjectsOf(band);
    emit SelectionChanged();
}

void ReportDesign::ClearSelection() {
    // No signal when nothing was selected.
    if (selection_.isEmpty()) return;
    selection_.clear();
    emit SelectionChanged();
}

Node* ReportDesign::BandOf(Node* node) const {
    while (node && KindOf(*node) != ObjectKind::Band) node = node->Parent();
    return node;
}

// ---------------------------------------------------------------------------
// Moving and sizing

bool ReportDesign::KeyMove(int key, Qt::KeyboardModifiers modifiers) {
    double dx = 0, dy = 0;
    switch (key) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        // Returns false for keys other than the arrows, so the caller can handle them.
        default: return false;
    }
    // Ctrl moves or resizes by one unit, and no modifier by one grid step.
    const double step = (modifiers & Qt::ControlModifier) ? 1 : grid_;
    if (modifiers & Qt::ShiftModifier) {
        // With a single band selected, Shift resizes its height; left and right leave it as it is.
        if (selection_.size() == 1 && KindOf(*selection_.front()) == ObjectKind::Band) {
            ResizeBand(selection_.front(), GeometryOf(*selection_.front()).height() + dy * step);
            return true;
        }
        ResizeSelection(QSizeF(dx * step, dy * step));
    } else {
        MoveSelection(QPointF(dx * step, dy * step));
    }
    return true;
}

// Moves the band-relative geometry without snapping; bands in the selection are skipped. An object
// moved past its band's edge stays a child of that band. With nothing selected, Commit finds no
// change and adds no step.
void ReportDesign::MoveSelection(const QPointF& delta) {
    Begin();
    for (Node* node : selection_) {
        if (KindOf(*node) == ObjectKind::Band) continue;
        SetGeometry(*node, GeometryOf(*node).translated(delta));
    }
    Commit(tr("Move"));
}

void ReportDesign::ResizeSelection(const QSizeF& delta) {
    Begin();
    for (Node* node : selection_) {
        if (KindOf(*node) == ObjectKind::Band) continue;
        QRectF r = GeometryOf(*node);
        // The top-left corner stays where it is, and the size is clamped at zero.
        r.setWidth(std::max(0.0, r.width() + delta.width()));
        r.setHeight(std::max(0.0, r.height() + delta.height()));
        SetGeometry(*node, r);
    }
    Commit(tr("Resize"));
}

void ReportDesign::BeginDrag(Handle handle, const QPointF& pos) {
    // A running drag is cancelled first, which restores the tree from its snapshot.
    if (drag_.active) CancelDrag();
    drag_ = Drag();
    if (selection_.isEmpty()) return;
    // The snapshot stays pending until EndDrag commits it or CancelDrag restores it. rects lines
    // up with selection_ by index, so the selection must not change during a drag.
    Begin();
    drag_.active = true;
    drag_.handle = handle;
    drag_.start = pos;
    for (Node* node : selection_) drag_.rects.push_back(GeometryOf(*node));
}

void ReportDesign::UpdateDrag(const QPointF& pos) {
    if (!drag_.active) return;
    // The delta is always taken from the start point and applied to the starting rectangles, so
    // snapping errors do not add up over many mouse moves.
    const QPointF delta = pos - drag_.start;
    // A band: its bottom edge follows the mouse.
    if (selection_.size() == 1 && KindOf(*selection_.front()) == ObjectKind::Band) {
        const QRectF r = drag_.rects.front();
        // The band's height changes directly, with no undo step until EndDrag.
        selection_.front()->SetNumber(QStringLiteral("Height"), std::max(0.0, Snap(r.height() + delta.y())));
        emit Changed();
        return;
    }
    // The first object snaps; the others keep their distance to it.
    const QRectF first = drag_.rects.front();
    double dx = delta.x(), dy = delta.y();
    const bool left = drag_.handle == Handle::Left || drag_.handle == Handle::TopLeft || drag_.handle == Handle::BottomLeft;
    const bool right = drag_.handle == Handle::Right || drag_.handle == Handle::TopRight || drag_.handle == Handle::BottomRight;
    const bool top = drag_.handle == Handle::Top || drag_.handle == Handle::TopLeft || drag_.handle == Handle::TopRight;
    const bool bottom = drag_.handle == Handle::Bottom || drag_.handle == Handle::BottomLeft || drag_.handle == Handle::BottomRight;
    if (drag_.handle == Handle::Move) {
        // Only the first object's edge is snapped, and the same offset moves every object. With
        // grid 10, a first left of 13 and a mouse move of 5, Snap(18) = 20, so every object moves
        // 7.
        dx = Snap(first.left() + dx) - first.left();
        dy = Snap(first.top() + dy) - first.top();
    } else {
        if (left) dx = Snap(first.left() + dx) - first.left();
        if (right) dx = Snap(first.right() + dx) - first.right();
        if (top) dy = Snap(first.top() + dy) - first.top();
        if (bottom) dy = Snap(first.bottom() + dy) - first.bottom();
    }
    for (int i = 0; i < selection_.size(); ++i) {
        Node* node = selection_[i];
        if (KindOf(*node) == ObjectKind::Band) continue;
        QRectF r = drag_.rects[i];
        if (drag_.handle == Handle::Move) {
            r.translate(dx, dy);
        } else {
            // An edge stops at the opposite edge, so the rectangle shrinks to zero width or height
            // rather than flipping.
            if (left) r.setLeft(std::min(r.left() + dx, r.right()));
            if (right) r.setRight(std::max(r.right() + dx, r.left()));
            if (top) r.setTop(std::min(r.top() + dy, r.bottom()));
            if (bottom) r.setBottom(std::max(r.bottom() + dy, r.top()));
        }
        SetGeometry(*node, r);
    }
    emit Changed();
}

void ReportDesign::EndDrag() {
    if (!drag_.active) return;
    drag_.active = false;
    if (selection_.size() == 1 && KindOf(*selection_.front()) == ObjectKind::Band) {
        // Resizing a band changes its height only, so the tops are re-spaced before the change is
        // committed.
        SetBandTops(Bands());
        Commit(tr("Resize band"));
        return;
    }
    // An object moved onto another band belongs to that band from now on.
    if (drag_.handle == Handle::Move) {
        for (Node*& node : selection_) {
            if (KindOf(*node) == ObjectKind::Band) continue;
            const QRectF rect = ObjectRect(node);
            // The probe point is on the left edge, one unit below the top, or half the height for
            // objects thinner than two units. For example, a height of 0.4 probes 0.2 below the
            // top.
            Node* target = BandAt(QPointF(rect.left(), rect.top() + std::min(rect.height() / 2, 1.0)));
            Node* band = node->Parent();
            // The object stays where it is when no band lies under the probe, when the band is its
            // own, or when its parent is not a band.
            if (!target || target == band || KindOf(*band) != ObjectKind::Band) continue;
            const QPointF origin = BandRect(target).topLeft();
            std::unique_ptr<Node> taken = band->TakeChild(node);
            Node* moved = target->InsertChild(target->Children().size(), std::move(taken));
            // The page position is kept across the move: only the new band's origin is taken off
            // and the top is snapped. The selection entry takes the pointer that InsertChild
            // returns, and the object goes to the end of the band's children, so it draws on top.
            const QRectF placed = rect.translated(-origin);
            SetGeometry(*moved, QRectF(QPointF(placed.left(), Snap(placed.top())), placed.size()));
            node = moved;
        }
    }
    Commit(drag_.handle == Handle::Move ? tr("Move") : tr("Resize"));
}

// Restores the tree from the pending snapshot without an undo step; Restore also finds the
// selection again and undoes any band height set during the drag.
void ReportDesign::CancelDrag() {
    if (!drag_.active) return;
    drag_.active = false;
    if (before_) {
        std::unique_ptr<Node> before = std::move(before_);
        Restore(*before);
    }
}

// ---------------------------------------------------------------------------
// Align and space

void ReportDesign::AlignSelection(Align align) {
    QList<Node*> objects = selection_;
    objects.removeIf([](Node* n) { return KindOf(*n) == ObjectKind::Band; });
    if (objects.size() < 2) return;
    // The first selected object, in selection order, is the reference. Page coordinates are
    // compared so that objects on different bands line up on screen, and the offset is then
    // applied to each object's band-relative geometry.
    const QRectF ref = ObjectRect(objects.front());
    Begin();
    for (Node* node : objects.mid(1)) {
        const QRectF r = ObjectRect(node);
        QPointF d;
        switch (align) {
            case Align::Left: d.setX(ref.left() - r.left()); break;
            case Align::Right: d.setX(ref.right() - r.right()); break;
            case Align::Top: d.setY(ref.top() - r.top()); break;
            case Align::Bottom: d.setY(ref.bottom() - r.bottom()); break;
            case Align::HorizontalCenter: d.setX(ref.center().x() - r.center().x()); break;
            case Align::VerticalCenter: d.setY(ref.center().y() - r.center().y()); break;
        }
        SetGeometry(*node, GeometryOf(*node).translated(d));
    }
    Commit(tr("Align"));
}

void ReportDesign::SpaceEvenly(Qt::Orientation orientation) {
    QList<Node*> objects = selection_;
    objects.removeIf([](Node* n) { return KindOf(*n) == ObjectKind::Band; });
    // The first and the last objects in position stay put. The others are set so the gaps between
    // neighbours are equal: gap = (span - total size) / (count - 1).
    if (objects.size() < 3) return;
    const bool horizontal = orientation == Qt::Horizontal;
    std::stable_sort(objects.begin(), objects.end(), [&](Node* a, Node* b) {
        return horizontal ? ObjectRect(a).left() < ObjectRect(b).left() : ObjectRect(a).top() < ObjectRect(b).top();
    });
    double total = 0;
    for (Node* n : objects) total += horizontal ? ObjectRect(n).width() : ObjectRect(n).height();
    const QRectF first = ObjectRect(objects.front()), last = ObjectRect(objects.back());
    const double span = horizontal ? last.right() - first.left() : last.bottom() - first.top();
    // For example, three objects 10 wide, the first at left 0 and the last ending at 100: span
    // 100, total 30, gap 35, giving lefts 0, 45 and 90. Objects that overlap give a negative gap.
    const double gap = (span - total) / (objects.size() - 1);
    Begin();
    double at = horizontal ? first.left() : first.top();
    for (Node* n : objects) {
        const QRectF r = ObjectRect(n);
        const QPointF d = horizontal ? QPointF(at - r.left(), 0) : QPointF(0, at - r.top());
        SetGeometry(*n, GeometryOf(*n).translated(d));
        at += (horizontal ? r.width() : r.height()) + gap;
    }
    Commit(tr("Space evenly"));
}

// ---------------------------------------------------------------------------
// Clipboard and delete

QByteArray ReportDesign::CopyFragment() const {
    // The selected objects, with their children, are written under a bare TfrxReport root as .fr3
    // XML, so PasteFragment can read them back with ReadFr3. Bands are skipped, and no objects
    // give empty bytes. Geometry stays relative to the source band.
    Document fragment;
    fragment.root = std::make_unique<Node>(QStringLiteral("TfrxReport"));
    bool any = false;
    for (const Node* node : selection_) {
        if (KindOf(*node) == ObjectKind::Band) continue;
        fragment.root->InsertChild(fragment.root->Children().size(), node->Clone());
        any = true;
    }
    return any ? WriteFr3(fragment) : QByteArray();
}

void ReportDesign::Copy() const {
    const QByteArray fragment = CopyFragment();
    if (fragment.isEmpty()) return;
    // The clipboard is used only when a QGuiApplication is running, and the XML goes there as
    // plain text.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(QString::fromUtf8(fragment));
}

void ReportDesign::Cut() {
    // Only the delete makes an undo step; copying changes nothing in the tree.
    Copy();
    DeleteSelection();
}

bool ReportDesign::PasteFragment(const QByteArray& fragment, Node* band) {
    Document pasted;
    QString error;
    // Any failure returns false before Begin, leaving the tree and the undo stack as they were.
    if (fragment.isEmpty() || !ReadFr3(fragment, pasted, &error)) return false;
    QList<Node*> objects;
    // Only top-level objects of the fragment are pasted; anything else under its root is ignored.
    for (const auto& child : pasted.root->Children())
        if (IsObject(*child)) objects.push_back(child.get());
    if (objects.isEmpty()) return false;
    // The target band is the one given, else the band of the first selected node, else the top
    // band of the page. The pasted objects keep their band-relative positions.
    if (!band && !selection_.isEmpty()) band = BandOf(selection_.front());
    if (!band) {
        const QList<Node*> bands = Bands();
        if (bands.isEmpty()) return false;
        band = bands.front();
    }
    Begin();
    selection_.clear();
    for (Node* object : objects) {
        Node* copy = band->InsertChild(band->Children().size(), object->Clone());
        // Fresh names for the copy and whatever it holds.
        std::function<void(Node&)> rename = [&](Node& node) {
            if (node.Has(QStringLiteral("Name"))) {
                QString base = NameBase(node.Name());
                if (base.isEmpty()) base = node.Type().mid(4);
                // The copy is already in the tree when UniqueName scans it, so its own name is
                // cleared first. After cutting Memo1 and pasting it, the copy gets Memo1 back
                // rather than Memo2.
                node.SetProp(QStringLiteral("Name"), QString());
                node.SetProp(QStringLiteral("Name"), UniqueName(base));
            }
            for (const auto& child : node.Children()) rename(*child);
        };
        rename(*copy);
        selection_.push_back(copy);
    }
    Commit(tr("Paste"));
    emit SelectionChanged();
    return true;
}

bool ReportDesign::Paste(Node* band) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return false;
    return PasteFragment(app->clipboard()->text().toUtf8(), band);
}

void ReportDesign::DeleteSelection() {
    if (selection_.isEmpty()) return;
    // With a band first in the selection, only that band is removed, together with its objects,
    // whatever else is selected.
    if (KindOf(*selection_.front()) == ObjectKind::Band) {
        RemoveBand(selection_.front());
        return;
    }
    Begin();
    // The list is copied and the selection cleared before the nodes are freed, so selection_ never
    // holds freed pointers. A node without a parent is skipped.
    const QList<Node*> doomed = selection_;
    selection_.clear();
    for (Node* node : doomed)
        if (node->Parent()) node->Parent()->TakeChild(node);
    Commit(tr("Delete"));
    emit SelectionChanged();
}

// ---------------------------------------------------------------------------
// Properties

void ReportDesign::ChangeSelection(const QString& text, const std::function<void(Node&)>& change) {
    // One undo step per call, under the given label. Each node, band or object, goes to change,
    // and the setters below filter by kind. If nothing changes, no step is added.
    if (selection_.isEmpty()) return;
    Begin();
    for (Node* node : selection_) change(*node);
    Commit(text);
}

namespace {
bool IsText(const Node& n) { return KindOf(n) == ObjectKind::Memo || KindOf(n) == ObjectKind::SysMemo; }
bool IsBand(const Node& n) { return KindOf(n) == ObjectKind::Band; }
}  // namespace

void ReportDesign::SetText(const QString& text) {
    ChangeSelection(tr("Text"), [&](Node& n) { if (IsText(n)) SetMemoText(n, text); });
}
void ReportDesign::SetFontOf(const FontSpec& font) {
    ChangeSelection(tr("Font"), [&](Node& n) {
        if (!IsText(n)) return;
        SetFont(n, font);
        // ParentFont is set to False only when the object already has it, so an object read
        // without it gains no new property.
        if (n.Has(QStringLiteral("ParentFont"))) n.SetBool(QStringLiteral("ParentFont"), false);
    });
}
void ReportDesign::SetFrameOf(const FrameSpec& frame) {
    ChangeSelection(tr("Frame"), [&](Node& n) { if (!IsBand(n)) SetFrame(n, frame); });
}
void ReportDesign::SetFillOf(const QColor& fill) {
    ChangeSelection(tr("Fill"), [&](Node& n) { if (!IsBand(n)) SetFill(n, fill); });
}
void ReportDesign::SetAlignmentOf(Qt::Alignment align) {
    ChangeSelection(tr("Alignment"), [&](Node& n) { if (IsText(n)) SetAlignment(n, align); });
}
void ReportDesign::SetWordWrap(bool wrap) {
    ChangeSelection(tr("Word wrap"), [&](Node& n) { if (IsText(n)) n.SetBool(QStringLiteral("WordWrap"), wrap); });
}
void ReportDesign::SetStretchOf(StretchMode mode) {
    ChangeSelection(tr("Stretch"), [&](Node& n) { if (IsText(n)) SetStretch(n, mode); });
}
void ReportDesign::SetDisplayFormatOf(const DisplayFormat& format) {
    ChangeSelection(tr("Display format"), [&](Node& n) { if (IsText(n)) SetDisplayFormat(n, format); });
}
void ReportDesign::SetDataField(const QString& dataSet, const QString& field) {
    ChangeSelection(tr("Data field"), [&](Node& n) {
        if (IsBand(n)) return;
        // An empty data set or field unbinds the object by removing all three binding properties.
        if (dataSet.isEmpty() || field.isEmpty()) {
            n.RemoveProp(QStringLiteral("DataField"));
            n.RemoveProp(QStringLiteral("DataSet"));
            n.RemoveProp(QStringLiteral("DataSetName"));
            return;
        }
        n.SetProp(QStringLiteral("DataField"), field);
        n.RemoveProp(QStringLiteral("DataSet"));  // a component name of another program
        n.SetProp(QStringLiteral("DataSetName"), dataSet);
    });
}
void ReportDesign::SetBandDataSet(const QString& dataSet) {
    ChangeSelection(tr("Data set"), [&](Node& n) {
        if (!IsBand(n)) return;
        // DataSet is always removed, so the band stays bound by DataSetName alone, or not at all
        // when the name is empty.
        n.RemoveProp(QStringLiteral("DataSet"));
        if (dataSet.isEmpty())
            n.RemoveProp(QStringLiteral("DataSetName"));
        else
            n.SetProp(QStringLiteral("DataSetName"), dataSet);
    });
}
void ReportDesign::SetCondition(const QString& condition) {
    // An empty condition is kept as an empty property rather than removed.
    ChangeSelection(tr("Condition"), [&](Node& n) { if (IsBand(n)) n.SetProp(QStringLiteral("Condition"), condition); });
}
void ReportDesign::SetKeepTogether(bool keep) {
    ChangeSelection(tr("Keep together"), [&](Node& n) { if (IsBand(n)) n.SetBool(QStringLiteral("KeepTogether"), keep); });
}

}  // namespace vantora::report
