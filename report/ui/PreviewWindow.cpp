/*
 * Shows a prepared report in a print-preview window with tool-bar commands for print, export,
 * e-mail, find, outline, page navigation and zoom. PreviewPages stacks the pages vertically and
 * paints only those in view through PaintPage. It reads the report through a pointer to the
 * ReportPreview's own copy. currentPage_ is shared state: navigation, user scrolling (through the
 * onScroll callback), find and zoom all set it, and UpdatePageCounter mirrors it in the page box
 * and status line. The zoom mode and percent become a scale through ScaleFor, and ApplyZoom
 * applies it after a new report, on show and on resize in the fitting modes. Printing, file export
 * and the mail filter all talk to the user through the Prompter.
 */
#include "report/ui/PreviewWindow.h"

#include "report/ExportFilter.h"
#include "report/PagePainter.h"
#include "widgets/Glyphs.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vantora::report {

namespace {

// This is used as the margin around the pages in the layout, in the zoom fit and as the default
// offset when scrolling to a page.
constexpr int PageGap = 12;  // pixels around and between the pages
constexpr double MinPercent = 10;
constexpr double MaxPercent = 800;
// The steps must stay ascending. ZoomIn takes the first step above the current percent, and
// ZoomOut walks this list backwards.
const double ZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800};

enum class NavGlyph { First, Prior, Next, Last, ZoomIn, ZoomOut, PageWidth, WholePage, Outline };

// Small pictures for the tool bar, in the palette's text colour where they
// are not coloured.
QIcon NavIcon(NavGlyph glyph) {
    // A 32×32 pixmap at device ratio 2 is a 16×16 logical icon, which is why every coordinate
    // below lies between 0 and 16.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x2f, 0x7b, 0xd6);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    // The tip sits at tipX, level with y 8. The base lies 6.3 units toward the other side and
    // spans y 3.5 to 12.5. For example, Prior's tip is at 4.5 with its base at 10.8.
    const auto triangle = [&](double tipX, bool left) {
        QPainterPath path;
        const double baseX = left ? tipX + 6.3 : tipX - 6.3;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 3.5);
        path.lineTo(baseX, 12.5);
        path.closeSubpath();
        p.fillPath(path, blue);
    };
    const auto sheet = [&](const QRectF& r) {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
    };
    switch (glyph) {
    case NavGlyph::First:
        p.fillRect(QRectF(3, 3.5, 1.8, 9), blue);
        triangle(5.5, true);
        break;
    case NavGlyph::Prior: triangle(4.5, true); break;
    case NavGlyph::Next: triangle(11.5, false); break;
    case NavGlyph::Last:
        p.fillRect(QRectF(11.2, 3.5, 1.8, 9), blue);
        triangle(10.5, false);
        break;
    case NavGlyph::ZoomIn:
    case NavGlyph::ZoomOut:
        p.setPen(QPen(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 10.5), QPointF(14, 14));
        p.setPen(QPen(blue, 1.4));
        p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        if (glyph == NavGlyph::ZoomIn) p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
        break;
    case NavGlyph::PageWidth:
        sheet(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(blue, 1.4));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        p.drawLine(QPointF(1, 8), QPointF(3, 6));
        p.drawLine(QPointF(1, 8), QPointF(3, 10));
        p.drawLine(QPointF(15, 8), QPointF(13, 6));
        p.drawLine(QPointF(15, 8), QPointF(13, 10));
        break;
    case NavGlyph::WholePage:
        sheet(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(blue, 1));
        for (double y : {4.5, 7.0, 9.5}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        break;
    case NavGlyph::Outline:
        p.setPen(QPen(ink, 1.2));
        for (double y : {3.5, 8.0, 12.5}) p.drawLine(QPointF(2, y), QPointF(4, y));
        p.setPen(QPen(blue, 1.2));
        p.drawLine(QPointF(6, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(8, 8), QPointF(14, 8));
        p.drawLine(QPointF(8, 12.5), QPointF(14, 12.5));
        break;
    }
    return QIcon(pixmap);
}

// What find compares: the text as printed, without the simple HTML tags.
QString SearchableText(const PreparedObject& object) {
    // Non-HTML text is compared as it is.
    if (!object.html) return object.text;
    // The static expression is compiled once and reused for every object searched.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = object.text;
    text.remove(tags);
    // &amp; is replaced last, so "&amp;lt;" becomes the literal "&lt;" and not "<".
    return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The paper of a prepared page, for the printer.
QPageLayout PageLayoutOf(const PreparedPage& page) {
    // Page units are converted to millimetres for QPageSize.
    const double w = page.size.width() / UnitsPerMm;
    const double h = page.size.height() / UnitsPerMm;
    // QPageSize takes the portrait form, with the smaller side first, and the orientation is set
    // separately. A 297×210 mm page becomes size 210×297 in landscape. FuzzyMatch lets a nearby
    // standard size be chosen.
    const bool landscape = w > h;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
    // Full-page mode with zero margins makes drawing start at the paper edge, matching setFullPage
    // in PrintTo.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

}  // namespace

// The pages one below the other, each centred, only the visible ones
// painted. Positions are in pixels of the scrolled content.
class PreviewPages : public QAbstractScrollArea {
public:
    explicit PreviewPages(QWidget* parent) : QAbstractScrollArea(parent) {
        // The bar always takes its room, so the viewport width does not change when the content
        // grows taller than the view. A page-width fit therefore does not shift when a scroll bar
        // would appear.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFocusPolicy(Qt::StrongFocus);
        // paintEvent fills the whole viewport itself.
        viewport()->setAutoFillBackground(false);
        setFrameShape(QFrame::NoFrame);
        // quiet_ is set around every scroll made in code, so only scrolling by the user reports a
        // new current page.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (!quiet_ && onScroll) onScroll();
        });
    }

    std::function<void()> onScroll;
    std::function<void(int steps)> onZoomStep;

    // The report is not owned; the pointer must stay valid while it is shown. The highlight is
    // cleared because its page and rectangle may not exist in the new report.
    void SetReport(const PreparedReport* report) {
        report_ = report;
        ClearHighlight();
        Relayout();
    }

    double Scale() const { return scale_; }
    void SetScale(double scale) {
        // An unchanged scale neither relayouts nor scrolls.
        if (scale == scale_) return;
        // Keep the place under the top of the view where it was.
        const int page = PageAtContentY(verticalScrollBar()->value());
        double unitsDown = 0;
        if (page >= 0) unitsDown = (verticalScrollBar()->value() - tops_[size_t(page)]) / scale_;
        scale_ = scale;
        Relayout();
        if (page >= 0) ScrollTo(page, std::max(0.0, unitsDown), 0);
    }

    int Count() const { return report_ ? int(report_->pages.size()) : 0; }

    QSize PageSizePx(int index) const {
        // Each side is at least one pixel, even at tiny scales.
        const QSizeF s = report_->pages[size_t(index)].size * scale_;
        return QSize(std::max(1, int(std::lround(s.width()))), std::max(1, int(std::lround(s.height()))));
    }

    // The page's rectangle in viewport pixels.
    QRect PageRect(int index) const {
        const QSize size = PageSizePx(index);
        // The page is centred in the wider of viewport and content, never nearer the left than
        // PageGap. Example: viewport 1000, page 800, content 824 gives x 100 before horizontal
        // scrolling.
        const int x = std::max(PageGap, (std::max(viewport()->width(), contentWidth_) - size.width()) / 2) -
                      horizontalScrollBar()->value();
        return QRect(QPoint(x, tops_[size_t(index)] - verticalScrollBar()->value()), size);
    }

    // The page at a content position; within a gap, the page below it.
    int PageAtContentY(int y) const {
        // upper_bound needs tops_ ascending. The index is the last page whose top is at or above
        // y, and a y above the first top gives page 0. Example: tops 12 and 1147 with pages 1123
        // high, y 1140 falls in the gap after page 0's bottom at 1135, so page 1 is returned. A y
        // below the last page stays on the last page.
        if (tops_.empty()) return -1;
        const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
        int index = int(it - tops_.begin()) - 1;
        if (index < 0) return 0;
        if (y >= tops_[size_t(index)] + PageSizePx(index).height() && index + 1 < int(tops_.size())) ++index;
        return index;
    }

    // The page taking the middle of the view.
    int PageInView() const {
        // The page under the vertical middle of the viewport counts as current.
        return PageAtContentY(verticalScrollBar()->value() + viewport()->height() / 2);
    }

    // Brings the page to the top of the view, `top` units down from its
    // paper edge, plus `offset` pixels of the view above it.
    void ScrollTo(int index, double top, int offset = PageGap) {
        if (index < 0 || index >= Count()) return;
        quiet_ = true;
        // The default offset leaves the gap above the page in view. QScrollBar clamps the value to
        // its range, so the last pages may not reach the top.
        verticalScrollBar()->setValue(tops_[size_t(index)] + int(std::lround(top * scale_)) - offset);
        quiet_ = false;
        viewport()->update();
    }

    // Scrolls only as far as needed for a rectangle of a page to be seen.
    void EnsureVisible(int index, const QRectF& units) {
        const QRect page = PageRect(index);
        // The rectangle is converted from page units to viewport pixels. It must fit inside the
        // view less PageGap at top and bottom.
        const QRect r = QRectF(units.topLeft() * scale_, units.size() * scale_).toAlignedRect().translated(page.topLeft());
        const QRect view = viewport()->rect().adjusted(0, PageGap, 0, -PageGap);
        quiet_ = true;
        if (!view.contains(r)) {
            // A rectangle that is not wholly visible is put a third of the way down the view. The
            // horizontal bar moves only when that rectangle would still be cut off at a side, and
            // it puts the left edge PageGap from the view's edge.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top() - viewport()->height() / 3);
            const QRect moved = r.translated(0, -(r.top() - viewport()->height() / 3));
            if (moved.left() < 0 || moved.right() > viewport()->width())
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + moved.left() - PageGap);
        }
        quiet_ = false;
        viewport()->update();
    }

    void SetHighlight(int page, const QRectF& units) {
        highlightPage_ = page;
        highlight_ = units;
        viewport()->update();
    }
    void ClearHighlight() { SetHighlight(-1, QRectF()); }

    void Relayout() {
        // The tops are built in page order, so they ascend as PageAtContentY requires. Example:
        // two pages 1123 high at scale 1 give tops 12 and 1147 and a content height of 2282,
        // including the gap after the last page.
        tops_.clear();
        int y = PageGap;
        int widest = 0;
        for (int i = 0; i < Count(); ++i) {
            tops_.push_back(y);
            const QSize s = PageSizePx(i);
            y += s.height() + PageGap;
            widest = std::max(widest, s.width());
        }
        contentHeight_ = y;
        contentWidth_ = widest + 2 * PageGap;
        UpdateScrollBars();
        viewport()->update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        // The scroll ranges depend on the viewport size, so they are recomputed on every resize.
        UpdateScrollBars();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        // The dark background is the colour of the gaps between and around the pages.
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
        if (!report_ || tops_.empty()) return;
        const int top = verticalScrollBar()->value();
        const int bottom = top + viewport()->height();
        int index = PageAtContentY(top);
        // When the view top is in a gap, PageAtContentY gives the page below. Stepping back still
        // draws the page above, whose 2-pixel shadow can reach into the visible gap.
        if (index > 0 && tops_[size_t(index)] > top) --index;
        PaintOptions options;
        // Preview paints non-printable objects too; PrintTo turns them off.
        options.nonPrintable = true;
        // Drawing stops at the first page that starts at or below the view's bottom edge.
        for (; index < Count() && tops_[size_t(index)] < bottom; ++index) {
            const QRect rect = PageRect(index);
            // The shadow is drawn first, offset 2 pixels, so the page covers all of it except a
            // 2-pixel strip on its right and bottom.
            painter.fillRect(rect.translated(2, 2), QColor(0, 0, 0, 50));
            painter.save();
            painter.translate(rect.topLeft());
            // The clip keeps objects that reach past the paper from drawing onto the gap or the
            // neighbouring pages.
            painter.setClipRect(QRect(QPoint(0, 0), rect.size()));
            PaintPage(painter, report_->pages[size_t(index)], scale_, options);
            if (index == highlightPage_ && !highlight_.isNull()) {
                // The highlight is kept in page units and scaled like the page, so it stays on its
                // object at any zoom.
                const QRectF r(highlight_.topLeft() * scale_, highlight_.size() * scale_);
                painter.fillRect(r, QColor(255, 200, 0, 90));
                painter.setPen(QPen(QColor(230, 120, 0), 2));
                painter.drawRect(r.adjusted(-1, -1, 1, 1));
            }
            painter.restore();
            // The border is drawn after restore, in viewport coordinates and without the page
            // clip.
            painter.setPen(QColor(0, 0, 0, 90));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }

    void wheelEvent(QWheelEvent* event) override {
        if (event->modifiers() & Qt::ControlModifier) {
            // Wheel angles are accumulated, so high-resolution wheels sending small deltas still
            // zoom once per 120. For example, 40, 40, 40 gives one step. Division truncates toward
            // zero, so -130 gives one step out and keeps -10 for the next event.
            wheelAngle_ += event->angleDelta().y();
            const int steps = wheelAngle_ / 120;
            if (steps != 0) {
                wheelAngle_ -= steps * 120;
                if (onZoomStep) onZoomStep(steps);
            }
            event->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(event);
    }

    // Positions are always computed from the scroll bar values, so a scroll only needs a repaint
    // and no pixels are moved.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    void UpdateScrollBars() {
        const QSize view = viewport()->size();
        verticalScrollBar()->setPageStep(view.height());
        verticalScrollBar()->setSingleStep(std::max(20, view.height() / 20));
        horizontalScrollBar()->setPageStep(view.width());
        horizontalScrollBar()->setSingleStep(20);
        // Changing the range can clamp the value and emit valueChanged. quiet_ keeps that from
        // being reported as user scrolling.
        quiet_ = true;
        verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - view.height()));
        horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - view.width()));
        quiet_ = false;
    }

    const PreparedReport* report_ = nullptr;
    double scale_ = 1;
    // The content y of each page's top edge, in page order.
    std::vector<int> tops_;
    int contentHeight_ = 0;
    int contentWidth_ = 0;
    int highlightPage_ = -1;
    QRectF highlight_;
    int wheelAngle_ = 0;
    // True while the scroll bar is moved by code, which mutes onScroll.
    bool quiet_ = false;
};

ReportPreview::ReportPreview(ui::Prompter& prompter, bool english, QWidget* parent)
    : QDialog(parent), prompter_(prompter), english_(english) {
    setObjectName(QStringLiteral("ReportPreview"));
    // The preview is its own top-level window with minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setWindowTitle(Tr("Podgląd wydruku", "Print preview"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("PreviewToolBar"));
    toolBar_->setIconSize(QSize(16, 16));
    root->addWidget(toolBar_);

    // What the renderer could not do, said once above the pages.
    noticeBar_ = new QFrame(this);
    noticeBar_->setObjectName(QStringLiteral("NoticeBar"));
    noticeBar_->setStyleSheet(QStringLiteral("#NoticeBar { background: #fff4c2; border-bottom: 1px solid #d9c77a; }"));
    auto* noticeRow = new QHBoxLayout(noticeBar_);
    noticeRow->setContentsMargins(8, 2, 2, 2);
    noticeText_ = new QLabel(noticeBar_);
    noticeText_->setObjectName(QStringLiteral("NoticeText"));
    noticeText_->setWordWrap(true);
    noticeText_->setTextFormat(Qt::PlainText);
    auto* noticeClose = new QToolButton(noticeBar_);
    noticeClose->setObjectName(QStringLiteral("NoticeClose"));
    noticeClose->setAutoRaise(true);
    noticeClose->setText(QStringLiteral("\u2715"));
    noticeClose->setToolTip(Tr("Zamknij", "Close"));
    noticeRow->addWidget(noticeText_, 1);
    noticeRow->addWidget(noticeClose, 0, Qt::AlignTop);
    // The close button only hides the bar; SetReport shows it again when the next report has
    // notices.
    connect(noticeClose, &QToolButton::clicked, noticeBar_, &QWidget::hide);
    noticeBar_->hide();
    root->addWidget(noticeBar_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("PreviewSplitter"));
    splitter_->setChildrenCollapsible(false);
    outline_ = new QTreeWidget(splitter_);
    outline_->setObjectName(QStringLiteral("Outline"));
    outline_->setHeaderHidden(true);
    outline_->setMinimumWidth(120);
    pages_ = new PreviewPages(splitter_);
    pages_->setObjectName(QStringLiteral("Pages"));
    splitter_->addWidget(outline_);
    splitter_->addWidget(pages_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({200, 800});
    // The outline stays hidden until BuildOutline finds entries.
    outline_->hide();
    root->addWidget(splitter_, 1);
    // A click, and activation by Enter or double-click, both jump to the entry.
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OutlineClicked(item); });
    connect(outline_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OutlineClicked(item); });
    pages_->onScroll = [this] { PageScrolled(); };
    pages_->onZoomStep = [this](int steps) {
        // Each wheel step is one ZoomIn or ZoomOut; +2 zooms in two steps.
        for (int i = 0; i < std::abs(steps); ++i) steps > 0 ? ZoomIn() : ZoomOut();
    };

    // The find bar below the pages.
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("FindBar"));
    auto* findRow = new QHBoxLayout(findBar_);
    findRow->setContentsMargins(6, 3, 6, 3);
    auto* findLabel = new QLabel(Tr("Znajdź:", "Find:"), findBar_);
    findEdit_ = new QLineEdit(findBar_);
    findEdit_->setObjectName(QStringLiteral("FindEdit"));
    findEdit_->setClearButtonEnabled(true);
    findEdit_->setMinimumWidth(220);
    findLabel->setBuddy(findEdit_);
    auto* findNext = new QPushButton(Tr("Znajdź następny", "Find next"), findBar_);
    findNext->setObjectName(QStringLiteral("FindNext"));
    findNext->setAutoDefault(false);
    auto* findClose = new QToolButton(findBar_);
    findClose->setObjectName(QStringLiteral("FindClose"));
    findClose->setAutoRaise(true);
    findClose->setText(QStringLiteral("\u2715"));
    findClose->setToolTip(Tr("Zamknij wyszukiwanie", "Close find"));
    findRow->addWidget(findLabel);
    findRow->addWidget(findEdit_);
    findRow->addWidget(findNext);
    findRow->addStretch(1);
    findRow->addWidget(findClose);
    findBar_->hide();
    root->addWidget(findBar_);
    // Enter in the box and the button both search for the box's current text.
    const auto findFromBox = [this] { FindNext(findEdit_->text()); };
    connect(findEdit_, &QLineEdit::returnPressed, this, findFromBox);
    connect(findNext, &QPushButton::clicked, this, findFromBox);
    connect(findClose, &QToolButton::clicked, this, [this] {
        findBar_->hide();
        pages_->setFocus();
    });
    // The filter catches Esc in the find box; see eventFilter.
    findEdit_->installEventFilter(this);

    // The status line: the page counter and what the last command said.
    auto* statusBar = new QFrame(this);
    statusBar->setObjectName(QStringLiteral("StatusLine"));
    statusBar->setFrameShape(QFrame::StyledPanel);
    auto* statusRow = new QHBoxLayout(statusBar);
    statusRow->setContentsMargins(8, 2, 8, 2);
    pageStatus_ = new QLabel(statusBar);
    pageStatus_->setObjectName(QStringLiteral("PageStatus"));
    pageStatus_->setMinimumWidth(140);
    status_ = new QLabel(statusBar);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setTextFormat(Qt::PlainText);
    statusRow->addWidget(pageStatus_);
    statusRow->addWidget(status_, 1);
    root->addWidget(statusBar);

    // The tool bar must exist first, because the updates that follow use pageBox_, zoomBox_ and
    // exportMenu_.
    BuildToolBar();
    UpdatePageCounter();
    UpdateZoomBox();
    UpdateExportMenu();
    // Room for a whole A4 page at a readable size where the screen has it.
    QSize size(1100, 860);
    // The size is bounded to 90% of the available screen. On a 1280×720 area this gives 1100×648.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

ReportPreview::~ReportPreview() = default;

QString ReportPreview::Tr(const char* polish, const char* english) const {
    // Both literals are UTF-8, so Polish letters come through.
    return QString::fromUtf8(english_ ? english : polish);
}

QWidget* ReportPreview::PagesView() const { return pages_; }

void ReportPreview::BuildToolBar() {
    const auto add = [this](const QIcon& icon, const QString& text, const char* name, const QList<QKeySequence>& keys,
                            auto slot) {
        // Each action belongs to the dialog and gets its shortcuts, and the first shortcut is
        // shown in the tooltip. For example, Print becomes "Print (Ctrl+P)" on platforms using
        // that key.
        auto* action = new QAction(icon, text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        if (!keys.isEmpty())
            action->setToolTip(text + QStringLiteral(" (") + keys.first().toString(QKeySequence::NativeText) +
                               QLatin1Char(')'));
        connect(action, &QAction::triggered, this, slot);
        addAction(action);  // shortcuts work while the tool bar hides the action
        return action;
    };

    auto* print = add(widgets::GlyphIcon(widgets::Glyph::Print), Tr("Drukuj", "Print"), "AcPrint",
                      {QKeySequence::Print}, [this] { Print(); });
    toolBar_->addAction(print);
    // Only Print shows its text beside the icon.
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(print)))
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    exportMenu_ = new QMenu(this);
    exportMenu_->setObjectName(QStringLiteral("ExportMenu"));
    exportButton_ = new QToolButton(toolBar_);
    exportButton_->setObjectName(QStringLiteral("BtExport"));
    exportButton_->setIcon(widgets::GlyphIcon(widgets::Glyph::Document));
    exportButton_->setText(Tr("Eksport", "Export"));
    exportButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup makes a click open the filter menu at once, with no separate arrow.
    exportButton_->setPopupMode(QToolButton::InstantPopup);
    exportButton_->setMenu(exportMenu_);
    toolBar_->addWidget(exportButton_);
    toolBar_->addSeparator();

    auto* find = add(widgets::GlyphIcon(widgets::Glyph::Show), Tr("Znajdź", "Find"), "AcFind", {QKeySequence::Find},
                     [this] { ShowFind(); });
    toolBar_->addAction(find);
    // Outline is checkable and toggles the tree. BuildOutline shows it only when the report has
    // entries.
    outlineAction_ = add(NavIcon(NavGlyph::Outline), Tr("Spis treści", "Outline"), "AcOutline", {}, [this](bool on) {
        outline_->setVisible(on);
    });
    outlineAction_->setCheckable(true);
    toolBar_->addAction(outlineAction_);
    outlineAction_->setVisible(false);
    toolBar_->addSeparator();

    toolBar_->addAction(add(NavIcon(NavGlyph::First), Tr("Pierwsza strona", "First page"), "AcFirst",
                            {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)}, [this] { FirstPage(); }));
    toolBar_->addAction(add(NavIcon(NavGlyph::Prior), Tr("Poprzednia strona", "Previous page"), "AcPrior",
                            {QKeySequence(Qt::Key_PageUp)}, [this] { PriorPage(); }));
    auto* pageLabel = new QLabel(Tr(" Strona ", " Page "), toolBar_);
    toolBar_->addWidget(pageLabel);
    pageBox_ = new QLineEdit(toolBar_);
    pageBox_->setObjectName(QStringLiteral("PageBox"));
    pageBox_->setAlignment(Qt::AlignCenter);
    pageBox_->setFixedWidth(52);
    toolBar_->addWidget(pageBox_);
    pageOf_ = new QLabel(toolBar_);
    pageOf_->setObjectName(QStringLiteral("PageOf"));
    toolBar_->addWidget(pageOf_);
    connect(pageBox_, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        // A number outside 1..count is clamped, so 99 in a 12-page report goes to page 12. Text
        // that is not a number, or a report with no pages, just restores the counter. Focus always
        // goes back to the pages.
        const int number = pageBox_->text().trimmed().toInt(&ok);
        if (ok && PageCount() > 0) GoToPage(std::clamp(number, 1, PageCount()) - 1);
        else UpdatePageCounter();
        pages_->setFocus();
    });
    toolBar_->addAction(add(NavIcon(NavGlyph::Next), Tr("Następna strona", "Next page"), "AcNext",
                            {QKeySequence(Qt::Key_PageDown)}, [this] { NextPage(); }));
    toolBar_->addAction(add(NavIcon(NavGlyph::Last), Tr("Ostatnia strona", "Last page"), "AcLast",
                            {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)}, [this] { LastPage(); }));
    toolBar_->addSeparator();

    toolBar_->addAction(add(NavIcon(NavGlyph::PageWidth), Tr("Szerokość strony", "Page width"), "AcPageWidth", {},
                            [this] { SetZoom(ZoomMode::PageWidth, zoomPercent_); }));
    toolBar_->addAction(add(NavIcon(NavGlyph::WholePage), Tr("Cała strona", "Whole page"), "AcWholePage", {},
                            [this] { SetZoom(ZoomMode::WholePage, zoomPercent_); }));
    toolBar_->addAction(add(NavIcon(NavGlyph::ZoomOut), Tr("Pomniejsz", "Zoom out"), "AcZoomOut",
                            {QKeySequence::ZoomOut}, [this] { ZoomOut(); }));
    zoomBox_ = new QComboBox(toolBar_);
    zoomBox_->setObjectName(QStringLiteral("ZoomBox"));
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->setMinimumContentsLength(14);
    zoomBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The fitting entries are matched by their text in ApplyZoomText, so they must use the same Tr
    // strings.
    for (int percent : {50, 75, 100, 150, 200}) zoomBox_->addItem(QStringLiteral("%1%").arg(percent));
    zoomBox_->addItem(Tr("Szerokość strony", "Page width"));
    zoomBox_->addItem(Tr("Cała strona", "Whole page"));
    toolBar_->addWidget(zoomBox_);
    // textActivated covers choices from the list, and returnPressed covers a value typed into the
    // box.
    connect(zoomBox_, &QComboBox::textActivated, this, [this](const QString& text) { ApplyZoomText(text); });
    connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { ApplyZoomText(zoomBox_->lineEdit()->text()); });
    auto* zoomIn = add(NavIcon(NavGlyph::ZoomIn), Tr("Powiększ", "Zoom in"), "AcZoomIn",
                       {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { ZoomIn(); });
    toolBar_->addAction(zoomIn);
    toolBar_->addSeparator();

    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    // Close rejects the dialog.
    auto* close = add(QIcon(), Tr("Zamknij", "Close"), "AcClose", {}, [this] { reject(); });
    toolBar_->addAction(close);
}

void ReportPreview::SetReport(PreparedReport report) {
    // The report is moved into the dialog's own copy, which PreviewPages then points at. Resetting
    // the hits and lastFind_ makes the next find start afresh.
    report_ = std::move(report);
    hitPage_ = hitObject_ = -1;
    lastFind_.clear();
    currentPage_ = 0;
    if (!report_.name.isEmpty())
        setWindowTitle(Tr("Podgląd wydruku", "Print preview") + QStringLiteral(" - ") + report_.name);
    pages_->SetReport(&report_);
    // ApplyZoom must run before scrolling, because the scale decides where the page tops lie.
    ApplyZoom();
    pages_->ScrollTo(0, 0);
    BuildOutline();
    if (!report_.notices.isEmpty()) {
        // All notices are joined into one line.
        noticeText_->setText(Tr("Uwagi: ", "Notes: ") + report_.notices.join(QStringLiteral("; ")));
        noticeBar_->show();
    } else {
        noticeBar_->hide();
    }
    SetStatus(QString());
    UpdatePageCounter();
}

void ReportPreview::SetExportFilters(const QList<ExportFilter*>& filters) {
    filters_ = filters;
    UpdateExportMenu();
}

void ReportPreview::SetMailFilter(ExportFilter* filter) {
    mail_ = filter;
    UpdateExportMenu();
}

void ReportPreview::UpdateExportMenu() {
    // The menu is rebuilt from scratch on every change, and null filters are skipped.
    exportMenu_->clear();
    for (ExportFilter* filter : filters_) {
        if (!filter) continue;
        QAction* action = exportMenu_->addAction(filter->Name() + QStringLiteral("..."));
        action->setObjectName(QStringLiteral("Export_") + filter->Name());
        // The lambda keeps the raw filter pointer, so each filter must outlive its menu action.
        connect(action, &QAction::triggered, this, [this, filter] { RunExport(*filter); });
    }
    if (mail_) {
        // The separator appears only when there are file filters above the mail entry.
        if (!filters_.isEmpty()) exportMenu_->addSeparator();
        QAction* action = exportMenu_->addAction(QStringLiteral("E-mail..."));
        action->setObjectName(QStringLiteral("ExportMail"));
        connect(action, &QAction::triggered, this, [this] { RunMail(); });
    }
    // With neither filters nor mail, the export button is disabled.
    exportButton_->setEnabled(!exportMenu_->isEmpty());
}

void ReportPreview::BuildOutline() {
    outline_->clear();
    // A level is clamped to at most one deeper than the entries before it, and negative levels
    // become 0. Levels 0 and 2 put the second entry as a child of the first. The item stores its
    // index into report_.outline.
    std::vector<QTreeWidgetItem*> parents;  // the last item of each level
    for (int i = 0; i < int(report_.outline.size()); ++i) {
        const OutlineEntry& entry = report_.outline[size_t(i)];
        const int level = std::clamp(entry.level, 0, int(parents.size()));
        parents.resize(size_t(level));
        auto* item = level == 0 ? new QTreeWidgetItem(outline_) : new QTreeWidgetItem(parents.back());
        item->setText(0, entry.text);
        item->setData(0, Qt::UserRole, i);
        parents.push_back(item);
    }
    outline_->expandAll();
    // The tree and its checked toggle follow whether any entry exists.
    const bool any = !report_.outline.empty();
    outlineAction_->setVisible(any);
    outlineAction_->setChecked(any);
    outline_->setVisible(any);
}

void ReportPreview::OutlineClicked(QTreeWidgetItem* item) {
    if (!item) return;
    const int index = item->data(0, Qt::UserRole).toInt();
    // An index outside the current outline is ignored.
    if (index < 0 || index >= int(report_.outline.size())) return;
    const OutlineEntry& entry = report_.outline[size_t(index)];
    GoToPage(entry.page, entry.top);
}

// ---- Zoom -------------------------------------------------------------------

double ReportPreview::ScaleFor(ZoomMode mode, double percent, const QSizeF& pageSize, const QSize& viewport,
                               double dpi) {
    // The percent is clamped to 10..800 and scaled by dpi/96, with dpi 96 when unknown. 150% at
    // 120 dpi gives 1.875.
    const double actual = std::clamp(percent, MinPercent, MaxPercent) / 100.0 * (dpi > 0 ? dpi : 96) / 96.0;
    // Percent mode, or a page with no size, returns that scale. The fitting modes ignore the
    // percent and its limits.
    if (mode == ZoomMode::Percent || pageSize.width() <= 0 || pageSize.height() <= 0) return actual;
    // Example: a viewport 1000 wide with a page 794 wide gives (1000 − 24) / 794 ≈ 1.229. Whole
    // page takes the smaller of the width and height fits.
    const double width = std::max(1, viewport.width() - 2 * PageGap) / pageSize.width();
    if (mode == ZoomMode::PageWidth) return width;
    const double height = std::max(1, viewport.height() - 2 * PageGap) / pageSize.height();
    return std::min(width, height);
}

double ReportPreview::Scale() const { return pages_->Scale(); }

double ReportPreview::ZoomPercent() const {
    // In the fitting modes the percent is worked back from the scale, which undoes the dpi factor
    // in ScaleFor.
    return zoomMode_ == ZoomMode::Percent ? zoomPercent_ : Scale() * 96.0 / logicalDpiX() * 100.0;
}

void ReportPreview::SetZoom(ZoomMode mode, double percent) {
    zoomMode_ = mode;
    zoomPercent_ = std::clamp(percent, MinPercent, MaxPercent);
    ApplyZoom();
}

void ReportPreview::ApplyZoom() {
    // The fitting modes fit the largest page, so that no page of another
    // size or orientation is cut off and the scale stays while scrolling.
    QSizeF page;
    // The largest width and largest height may come from different pages. An empty report uses a
    // fixed fallback size.
    for (const PreparedPage& p : report_.pages) page = page.expandedTo(p.size);
    if (page.isEmpty()) page = QSizeF(794, 1123);
    // currentPage_ is restored after rescaling so the counter keeps the page shown before. Whole
    // page then brings that page to the top.
    const int keep = currentPage_;
    pages_->SetScale(ScaleFor(zoomMode_, zoomPercent_, page, pages_->viewport()->size(), logicalDpiX()));
    if (zoomMode_ == ZoomMode::WholePage) pages_->ScrollTo(keep, 0);
    currentPage_ = keep;
    UpdateZoomBox();
    UpdatePageCounter();
}

void ReportPreview::ApplyZoomText(const QString& text) {
    const QString t = text.trimmed();
    // The fitting mode names are matched without regard to case.
    if (t.compare(Tr("Szerokość strony", "Page width"), Qt::CaseInsensitive) == 0) {
        SetZoom(ZoomMode::PageWidth, zoomPercent_);
    } else if (t.compare(Tr("Cała strona", "Whole page"), Qt::CaseInsensitive) == 0) {
        SetZoom(ZoomMode::WholePage, zoomPercent_);
    } else {
        // The percent sign is dropped and a decimal comma is accepted, so "125,5 %" gives 125.5.
        // SetZoom clamps large values. Zero, negatives and non-numbers put back the box's previous
        // text.
        QString number = t;
        number.remove(QLatin1Char('%'));
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double percent = number.trimmed().toDouble(&ok);
        if (ok && percent > 0) SetZoom(ZoomMode::Percent, percent);
        else UpdateZoomBox();
    }
    pages_->setFocus();
}

void ReportPreview::UpdateZoomBox() {
    if (!zoomBox_) return;
    // The box shows the mode's name or the percent rounded to a whole number.
    if (zoomMode_ == ZoomMode::PageWidth) zoomBox_->setEditText(Tr("Szerokość strony", "Page width"));
    else if (zoomMode_ == ZoomMode::WholePage) zoomBox_->setEditText(Tr("Cała strona", "Whole page"));
    else zoomBox_->setEditText(QStringLiteral("%1%").arg(std::lround(zoomPercent_)));
}

void ReportPreview::ZoomIn() {
    // The 0.5 margin skips a step the zoom is already at. A fitted 99.8% goes to 125, since 100 is
    // not above 100.3. Past the last step, MaxPercent is used.
    const double now = ZoomPercent();
    for (double step : ZoomSteps)
        if (step > now + 0.5) return SetZoom(ZoomMode::Percent, step);
    SetZoom(ZoomMode::Percent, MaxPercent);
}

void ReportPreview::ZoomOut() {
    // The same rule downward: 100 goes to 75, and below the first step MinPercent is used.
    const double now = ZoomPercent();
    for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it)
        if (*it < now - 0.5) return SetZoom(ZoomMode::Percent, *it);
    SetZoom(ZoomMode::Percent, MinPercent);
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only the fitting modes depend on the view size; percent mode keeps its scale.
    if (zoomMode_ != ZoomMode::Percent) ApplyZoom();
}

void ReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The viewport has its final size only once the window is shown, so the fit is redone here.
    ApplyZoom();
    pages_->setFocus();
}

// ---- Pages ------------------------------------------------------------------

void ReportPreview::GoToPage(int index, double top) {
    if (PageCount() == 0) return;
    // The index is clamped, so Prior on the first page stays there. An outline position inside the
    // page scrolls with no offset; the page's top edge keeps the PageGap above it.
    currentPage_ = std::clamp(index, 0, PageCount() - 1);
    pages_->ScrollTo(currentPage_, top, top > 0 ? 0 : PageGap);
    UpdatePageCounter();
}

void ReportPreview::FirstPage() { GoToPage(0); }
void ReportPreview::PriorPage() { GoToPage(currentPage_ - 1); }
void ReportPreview::NextPage() { GoToPage(currentPage_ + 1); }
void ReportPreview::LastPage() { GoToPage(PageCount() - 1); }

void ReportPreview::PageScrolled() {
    // This runs only for user scrolling and updates the counter only when the middle page changes.
    const int page = pages_->PageInView();
    if (page >= 0 && page != currentPage_) {
        currentPage_ = page;
        UpdatePageCounter();
    }
}

QString ReportPreview::PageCounterText() const {
    // A report with no pages reads "Page 0 of 0".
    const int shown = PageCount() == 0 ? 0 : currentPage_ + 1;
    return Tr("Strona %1 z %2", "Page %1 of %2").arg(shown).arg(PageCount());
}

void ReportPreview::UpdatePageCounter() {
    pageStatus_->setText(PageCounterText());
    // The box is not overwritten while the user is typing a page number in it.
    if (!pageBox_->hasFocus()) pageBox_->setText(QString::number(PageCount() == 0 ? 0 : currentPage_ + 1));
    pageOf_->setText(Tr(" z %1 ", " of %1 ").arg(PageCount()));
}

// ---- Find -------------------------------------------------------------------

void ReportPreview::ShowFind() {
    findBar_->show();
    findEdit_->setFocus();
    findEdit_->selectAll();
}

bool ReportPreview::FindNext(const QString& text) {
    // Whitespace-only text counts as empty. Other text is searched untrimmed.
    const QString needle = text.trimmed().isEmpty() ? QString() : text;
    if (needle.isEmpty()) return false;
    // The comparison ignores case, so the same word in other case continues from the last hit.
    if (needle.compare(lastFind_, Qt::CaseInsensitive) != 0) {
        // A new text: look from the page in view.
        lastFind_ = needle;
        hitPage_ = currentPage_;
        hitObject_ = -1;
    }
    const int pageCount = PageCount();
    // The clamp keeps the start inside the report.
    const int startPage = std::clamp(hitPage_, 0, std::max(0, pageCount - 1));
    const int startObject = hitObject_;
    // Once round every page from just after the last hit, ending on the
    // objects of its own page up to and including it.
    for (int step = 0; step <= pageCount && pageCount > 0; ++step) {
        const int page = (startPage + step) % pageCount;
        const auto& objects = report_.pages[size_t(page)].objects;
        const int from = step == 0 ? startObject + 1 : 0;
        const int to = step == pageCount ? std::min(startObject + 1, int(objects.size())) : int(objects.size());
        for (int i = from; i < to; ++i) {
            const PreparedObject& o = objects[size_t(i)];
            // Only text objects are searched.
            if (o.kind != PreparedObject::Kind::Text) continue;
            if (!SearchableText(o).contains(needle, Qt::CaseInsensitive)) continue;
            hitPage_ = page;
            hitObject_ = i;
            currentPage_ = page;
            pages_->SetHighlight(page, o.rect);
            pages_->EnsureVisible(page, o.rect);
            currentPage_ = page;
            UpdatePageCounter();
            // Wrapped means the walk passed the last page. From page 1 of 3, a hit at step 2 lands
            // on page 0 and is reported as continued from the start.
            const bool wrapped = startPage + step >= pageCount;
            SetStatus(wrapped ? Tr("Szukanie od początku raportu.", "Search continued from the start of the report.")
                              : QString());
            return true;
        }
    }
    // hitPage_ is kept, so after a failure the same text is searched again from the start of that
    // page.
    hitObject_ = -1;
    pages_->ClearHighlight();
    SetStatus(Tr("Nie znaleziono tekstu „%1”.", "Text \"%1\" not found.").arg(needle));
    return false;
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // Esc would otherwise reach QDialog and close the whole preview.
    if (watched == findEdit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Esc in the find box closes the find bar, not the window.
        findBar_->hide();
        pages_->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Print ------------------------------------------------------------------

void ReportPreview::Print() {
    // PrintTo repeats this check, so neither entry point prints without permission.
    if (!canPrint_) {
        prompter_.show(ui::MsgType::Warning, Tr("Nie masz uprawnień do drukowania.", "You are not allowed to print."));
        return;
    }
    if (PageCount() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_.name);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(Tr("Drukuj", "Print"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    // The dialog's page range is limited to 1..count.
    dialog.setMinMax(1, PageCount());
    if (prompter_.execForm(dialog) != QDialog::Accepted) return;
    PrintTo(printer);
}

bool ReportPreview::PrintTo(QPrinter& printer) {
    if (!canPrint_) {
        prompter_.show(ui::MsgType::Warning, Tr("Nie masz uprawnień do drukowania.", "You are not allowed to print."));
        return false;
    }
    std::vector<int> pages;
    const int count = PageCount();
    // Current page prints currentPage_. A range is 1-based and turned into indexes, so "2-3" gives
    // 1 and 2, and numbers past the count are dropped. Everything else prints all pages.
    if (printer.printRange() == QPrinter::CurrentPage) {
        if (count > 0) pages.push_back(currentPage_);
    } else if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty()) {
        for (int n = 1; n <= count; ++n)
            if (printer.pageRanges().contains(n)) pages.push_back(n - 1);
    } else {
        for (int i = 0; i < count; ++i) pages.push_back(i);
    }
    if (pages.empty()) {
        SetStatus(Tr("Nie ma stron do wydrukowania.", "There are no pages to print."));
        return false;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The paper of the first printed page is set before begin(). Each further page gets its own
    // layout before newPage(), so pages of different sizes or orientation print on matching paper.
    printer.setFullPage(true);
    printer.setPageLayout(PageLayoutOf(report_.pages[size_t(pages.front())]));
    QPainter painter;
    if (!painter.begin(&printer)) {
        QApplication::restoreOverrideCursor();
        prompter_.show(ui::MsgType::Error, Tr("Nie udało się rozpocząć drukowania.", "Printing could not be started."));
        return false;
    }
    PaintOptions options;
    options.nonPrintable = false;
    // One page unit becomes resolution/96 printer dots, for example 6.25 at 600 dpi. This is the
    // same relation ScaleFor uses with the screen's dpi.
    const double scale = printer.resolution() / 96.0;
    for (size_t i = 0; i < pages.size(); ++i) {
        const PreparedPage& page = report_.pages[size_t(pages[i])];
        if (i > 0) {
            printer.setPageLayout(PageLayoutOf(page));
            printer.newPage();
        }
        PaintPage(painter, page, scale, options);
    }
    const bool ok = painter.end();
    QApplication::restoreOverrideCursor();
    SetStatus(Tr("Wydrukowano stron: %1.", "Pages printed: %1.").arg(pages.size()));
    return ok;
}

// ---- Export -----------------------------------------------------------------

void ReportPreview::RunExport(ExportFilter& filter) {
    ui::FileRequest request;
    request.save = true;
    request.title = Tr("Eksport: ", "Export: ") + filter.Name();
    request.filter = filter.NameFilter();
    QString extension = filter.DefaultExtension();
    // The prompter wants the extension without the dot, so ".xml" becomes "xml".
    if (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
    request.defaultExt = extension;
    request.folder = filter.defaultPath;
    request.fileName = filter.fileName;
    const std::optional<QString> chosen = prompter_.fileName(request);
    // A cancelled or empty choice exports nothing.
    if (!chosen || chosen->isEmpty()) return;
    const QString path = *chosen;
    // The user is asked only when the filter wants the prompt and the file exists; No stops the
    // export.
    if (filter.overwritePrompt && QFileInfo::exists(path) &&
        !prompter_.ask(Tr("Plik %1 już istnieje. Czy zastąpić go?", "The file %1 already exists. Replace it?")
                           .arg(QDir::toNativeSeparators(path))))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = filter.Export(report_, path);
    // The wait cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        SetStatus(QString());
        prompter_.show(ui::MsgType::Error,
                       Tr("Nie udało się zapisać pliku %1.", "The file %1 could not be written.")
                               .arg(QDir::toNativeSeparators(path)) +
                           QStringLiteral("\n\n") + filter.ErrorString());
        return;
    }
    SetStatus(Tr("Zapisano plik %1.", "Saved %1.").arg(QDir::toNativeSeparators(path)));
}

void ReportPreview::RunMail() {
    if (!mail_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The mail filter gets no path. It may ask the user through its own dialog, such as the one
    // UseMailDialog installs.
    const bool ok = mail_->Export(report_, QString());
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // An empty error: the user gave up in the mail's own dialog.
        if (!mail_->ErrorString().isEmpty()) prompter_.show(ui::MsgType::Error, mail_->ErrorString());
        return;
    }
    SetStatus(Tr("Wysłano wiadomość.", "The message was sent."));
}

// ---- Status -----------------------------------------------------------------

void ReportPreview::SetStatus(const QString& text) { status_->setText(text); }

QString ReportPreview::StatusText() const { return status_->text(); }

}  // namespace vantora::report
