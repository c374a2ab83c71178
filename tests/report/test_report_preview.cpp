// The page painter (ink where the objects are and nowhere else, at any
// scale) and the report preview: zoom, page navigation, find, outline,
// print to PDF and the export menu.

#include "report/ExportFilter.h"
#include "report/PagePainter.h"
#include "report/ui/PreviewWindow.h"
#include "support/TestSupport.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace vantora::report {
namespace {

using test::runProgram;

// ---- Fixtures -----------------------------------------------------------------

PreparedObject TextAt(const QRectF& rect, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
    // Only the rectangle, text and alignment are set; kind, font, gaps, frame and every other
    // field keep PreparedObject's defaults.
    PreparedObject o;
    o.rect = rect;
    o.text = text;
    o.align = align;
    return o;
}

// The image is the page size in units times the scale, cut to whole pixels by toSize, and it
// starts white so that IsInk sees nothing but what PaintPage draws.
QImage Paint(const PreparedPage& page, double scale, const PaintOptions& options = {}) {
    QImage image((page.size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, scale, options);
    // Ending the painter here makes sure its drawing is finished on the image before the image is
    // copied out.
    painter.end();
    return image;
}

// A pixel is ink when any channel is below 235. Pale antialiasing fringes such as (240, 240, 240)
// do not count, but a light fill like (255, 255, 200) does, because its blue is 200.
bool IsInk(QRgb pixel) { return qRed(pixel) < 235 || qGreen(pixel) < 235 || qBlue(pixel) < 235; }

// The bounding box of the ink inside a region of the image (pixels).
QRect InkBox(const QImage& image, const QRect& region) {
    // Starts as a null rectangle and grows by uniting it with each inked 1×1 pixel, so the result
    // stays null when the region holds no ink at all.
    QRect box;
    // Clipping to the image keeps pixel() from reading outside it when an object's rectangle, plus
    // any margin, runs past the page.
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (IsInk(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// Scales both corners into pixels and rounds outward to whole pixels. For example, (10.3, 5, 20,
// 10) at scale 2 becomes (20.6, 10, 40, 20), and the aligned result spans x 20 to 61, so it is 41
// pixels wide.
QRect Pixels(const QRectF& units, double scale) {
    return QRectF(units.topLeft() * scale, units.size() * scale).toAlignedRect();
}

// The ink of one object, in units.
QRectF InkOf(const QImage& image, const PreparedObject& object, double scale) {
    // Only ink inside the object's own pixel rectangle is counted, so a neighbour's ink is
    // ignored, but so is any ink that spills past the object.
    const QRect box = InkBox(image, Pixels(object.rect, scale));
    if (box.isNull()) return {};
    // Dividing by the scale gives the box back in page units, so boxes painted at different scales
    // can be compared directly.
    return QRectF(box.left() / scale, box.top() / scale, box.width() / scale, box.height() / scale);
}

// A single solid mid-blue, so that every pixel the picture paints counts as ink under IsInk.
QImage Picture() {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(20, 90, 200));
    return image;
}

// One of every kind of object, spread over the page with room between them.
PreparedPage MixedPage() {
    PreparedPage page;
    page.size = QSizeF(400, 300);
    // Frame, fill and centred text all share one rectangle, and the pale yellow fill alone is
    // enough to count as ink.
    PreparedObject framed = TextAt(QRectF(20, 20, 120, 30), QStringLiteral("Framed and filled"),
                                   Qt::AlignHCenter | Qt::AlignVCenter);
    framed.frame.sides = FrameAll;
    framed.frame.width = 2;
    framed.fill = QColor(255, 255, 200);
    page.objects.push_back(framed);
    // Far more text than fits: the rest is cut at the object's edges.
    PreparedObject wrapped = TextAt(QRectF(160, 20, 100, 30),
                                    QStringLiteral("A long text that wraps into many more lines than fit here, "
                                                   "so that the lines below the object must be cut away"));
    page.objects.push_back(wrapped);
    // With wordWrap off, the one line runs far past the 60-unit width, so the check for stray ink
    // shows whether it is cut at the edge.
    PreparedObject single = TextAt(QRectF(280, 20, 60, 16), QStringLiteral("One line far too long for its box"));
    single.wordWrap = false;
    page.objects.push_back(single);
    // A 2-unit pen on a line; the spread allowance below takes half of this width beyond the
    // rectangle.
    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    line.rect = QRectF(20, 80, 100, 50);
    line.frame.width = 2;
    page.objects.push_back(line);
    PreparedObject ellipse;
    ellipse.kind = PreparedObject::Kind::Shape;
    ellipse.shape = ShapeKind::Ellipse;
    ellipse.rect = QRectF(160, 80, 80, 50);
    ellipse.fill = QColor(200, 230, 200);
    page.objects.push_back(ellipse);
    // The 40×20 image is much smaller than its 80×80 object, and center is set on it.
    PreparedObject picture;
    picture.kind = PreparedObject::Kind::Picture;
    picture.rect = QRectF(280, 80, 80, 80);
    picture.picture = Picture();
    picture.center = true;
    page.objects.push_back(picture);
    // Mixes bold, italic, subscript, superscript, colour and a line break, so one object exercises
    // the rich text path.
    PreparedObject html = TextAt(QRectF(20, 170, 200, 40),
                                 QStringLiteral("<b>Bold</b> <i>it</i> H<sub>2</sub>O m<sup>2</sup> "
                                                "<font color=\"#ff0000\">red</font><br>second line"));
    html.html = true;
    page.objects.push_back(html);
    // The double-style frame doubles the pen width that the stray-ink allowance gives this object.
    PreparedObject rotated = TextAt(QRectF(300, 180, 30, 100), QStringLiteral("Rotated text"));
    rotated.rotation = 90;
    rotated.frame.sides = FrameLeft | FrameBottom;
    rotated.frame.style = LineStyle::Double;
    page.objects.push_back(rotated);
    return page;
}

// ---- Page painter --------------------------------------------------------------

class PagePainterAtScale : public ::testing::TestWithParam<double> {};

// Runs once per scale in the instantiation below, and checks that every object leaves some ink
// inside its own rectangle and that nothing is inked anywhere else.
TEST_P(PagePainterAtScale, InkInsideEveryObjectAndNoneOutside) {
    const double scale = GetParam();
    const PreparedPage page = MixedPage();
    const QImage image = Paint(page, scale);

    for (const PreparedObject& object : page.objects)
        EXPECT_FALSE(InkBox(image, Pixels(object.rect, scale)).isNull()) << object.text.toStdString();

    // Every inked pixel belongs to an object, allowing for half a pen and
    // the pixel the antialiasing spreads into.
    std::vector<QRect> allowed;
    for (const PreparedObject& object : page.objects) {
        // Half the pen in pixels plus 1.5 for antialiasing. A width-2 single frame at scale 2.5
        // gets 2 × 2.5 / 2 + 1.5 = 4 pixels, and a double one gets 6.5, which adjusted() cuts to
        // 6.
        const double spread = (object.frame.width * (object.frame.style == LineStyle::Double ? 2 : 1)) * scale / 2 + 1.5;
        allowed.push_back(Pixels(object.rect, scale).adjusted(-spread, -spread, spread, spread));
    }
    int stray = 0;
    QPoint first;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!IsInk(image.pixel(x, y))) continue;
            const bool inside = std::any_of(allowed.begin(), allowed.end(),
                                            [&](const QRect& r) { return r.contains(x, y); });
            // The post-increment is zero only for the first stray pixel, so that one is kept for
            // the failure message while every stray pixel is counted.
            if (!inside && stray++ == 0) first = QPoint(x, y);
        }
    EXPECT_EQ(stray, 0) << "first stray ink at " << first.x() << "," << first.y();
}

// The same text breaks into the same lines and covers the same part of its
// object at every scale.
TEST_P(PagePainterAtScale, TextCoversTheSamePlaceAsAtScaleOne) {
    const double scale = GetParam();
    PreparedPage page;
    page.size = QSizeF(300, 200);
    page.objects.push_back(TextAt(QRectF(10, 10, 150, 120),
                                  QStringLiteral("Kable światłowodowe w kanalizacji wtórnej, odcinek przy "
                                                 "szkole podstawowej numer dwa"),
                                  Qt::AlignLeft | Qt::AlignTop));
    page.objects.back().font.pointSize = 11;
    // Scale 1 is the reference. Each image is measured in units, so only where the text lies is
    // compared, not how many pixels it covers.
    const QRectF reference = InkOf(Paint(page, 1.0), page.objects[0], 1.0);
    const QRectF scaled = InkOf(Paint(page, scale), page.objects[0], scale);
    ASSERT_FALSE(reference.isNull());
    // Unless the text spans more than 40 units it has not wrapped, and then the comparison could
    // not see a line broken in a different place.
    EXPECT_GT(reference.height(), 40) << "the fixture's text must wrap into several lines";
    // Within a pixel or two of the coarser image; a line broken elsewhere
    // would move the ink by a whole line or word.
    const double slack = 1 + 1.5 / std::min(scale, 1.0);
    EXPECT_NEAR(scaled.left(), reference.left(), slack);
    EXPECT_NEAR(scaled.top(), reference.top(), slack);
    EXPECT_NEAR(scaled.right(), reference.right(), slack + 1);
    EXPECT_NEAR(scaled.bottom(), reference.bottom(), slack + 1);
}

// One scale below 1 and one above it, so each parameterised test here runs twice.
INSTANTIATE_TEST_SUITE_P(Scales, PagePainterAtScale, ::testing::Values(0.75, 2.5));

TEST(PagePainter, AlignmentPlacesTheTextWithinTheGaps) {
    const struct {
        Qt::Alignment align;
        int horizontal;  // -1 left, 0 centre, 1 right
        int vertical;    // -1 top, 0 centre, 1 bottom
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, -1, -1},
        {Qt::AlignHCenter | Qt::AlignVCenter, 0, 0},
        {Qt::AlignRight | Qt::AlignBottom, 1, 1},
    };
    // Scale 2 makes each pixel half a unit, which leaves the tolerances below several pixels wide.
    const double scale = 2;
    for (const auto& c : cases) {
        PreparedPage page;
        page.size = QSizeF(300, 140);
        PreparedObject o = TextAt(QRectF(20, 20, 240, 100), QStringLiteral("Studnia"), c.align);
        o.gapX = 6;
        o.gapY = 4;
        page.objects.push_back(o);
        const QRectF ink = InkOf(Paint(page, scale), o, scale);
        ASSERT_FALSE(ink.isNull());
        // The rectangle less gapX on the left and right and gapY on the top and bottom is the area
        // the alignment is measured against.
        const QRectF inner = o.rect.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
        SCOPED_TRACE(int(c.align));
        if (c.horizontal < 0) {
            EXPECT_NEAR(ink.left(), inner.left(), 3);
        }
        if (c.horizontal > 0) {
            EXPECT_NEAR(ink.right(), inner.right(), 3);
        }
        if (c.horizontal == 0) {
            EXPECT_NEAR(ink.center().x(), inner.center().x(), 2);
        }
        // The line box holds more than the ink: the ascent above, the descent below.
        if (c.vertical < 0) {
            // Vertical tolerances are wider than horizontal ones because the ink sits inside a
            // taller line box.
            EXPECT_NEAR(ink.top(), inner.top(), 6);
        }
        if (c.vertical > 0) {
            EXPECT_NEAR(ink.bottom(), inner.bottom(), 6);
        }
        if (c.vertical == 0) {
            EXPECT_NEAR(ink.center().y(), inner.center().y(), 4);
        }
        // Whatever the alignment, the ink must stay within the gap-reduced area grown by one unit.
        EXPECT_TRUE(inner.adjusted(-1, -1, 1, 1).contains(ink));
    }
}

TEST(PagePainter, JustifiedLinesReachBothEdgesButTheLast) {
    PreparedPage page;
    page.size = QSizeF(300, 200);
    PreparedObject o = TextAt(QRectF(10, 10, 200, 150),
                              QStringLiteral("Trasa kabla biegnie wzdłuż ulicy i dalej przez park aż do szafy "
                                             "przy szkole. Koniec."),
                              Qt::AlignJustify | Qt::AlignTop);
    page.objects.push_back(o);
    const double scale = 2;
    const QImage image = Paint(page, scale);
    const QRectF inner = o.rect.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
    // The first line's ink ends at the right edge; the last line's does not.
    const double line = o.font.pointSize * 96 / 72 * 1.15;
    // Only 0.8 of a line is scanned, so the band stays on the first line and does not reach into
    // the second.
    const QRect first = InkBox(image, Pixels(QRectF(inner.left(), inner.top(), inner.width(), line * 0.8), scale));
    ASSERT_FALSE(first.isNull());
    EXPECT_NEAR(first.right() / scale, inner.right(), 2);
    const QRectF all = InkOf(image, o, scale);
    // The band is the lower half-line above the bottom of all the ink, which belongs to the last
    // line only.
    const QRect last = InkBox(image, Pixels(QRectF(inner.left(), all.bottom() - line * 0.5, inner.width(), line * 0.5), scale));
    ASSERT_FALSE(last.isNull());
    // The last line has to stop more than 20 units short of the right edge, far more than the
    // 2-unit tolerance allowed for the first line.
    EXPECT_LT(last.right() / scale, inner.right() - 20);
}

TEST(PagePainter, RotationTurnsTheTextCounterClockwise) {
    const struct {
        int rotation;
        bool upright;       // the ink taller than wide
        int nearEdge;       // where top-aligned text sits: 0 top, 1 right, 2 bottom, 3 left
    } cases[] = {{0, false, 0}, {90, true, 3}, {180, false, 2}, {270, true, 1}};
    // Each case paints a fresh 300×300 page, so ink from one rotation never leaks into the next
    // case.
    const double scale = 2;
    for (const auto& c : cases) {
        PreparedPage page;
        page.size = QSizeF(300, 300);
        PreparedObject o = TextAt(QRectF(50, 50, 200, 200), QStringLiteral("Kanalizacja"),
                                  Qt::AlignHCenter | Qt::AlignTop);
        o.rotation = c.rotation;
        page.objects.push_back(o);
        const QRectF ink = InkOf(Paint(page, scale), o, scale);
        ASSERT_FALSE(ink.isNull());
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(ink.height() > ink.width(), c.upright);
        // The object is 200 units square, centred at (150, 150). Top-aligned text has to sit more
        // than 50 units from that centre, towards the edge its top was turned to.
        const QPointF centre = o.rect.center();
        // At 90 degrees the text is upright and on the left, so its top has been turned to the
        // left, which is counter-clockwise.
        switch (c.nearEdge) {
        case 0: EXPECT_LT(ink.bottom(), centre.y() - 50); break;
        case 1: EXPECT_GT(ink.left(), centre.x() + 50); break;
        case 2: EXPECT_GT(ink.top(), centre.y() + 50); break;
        case 3: EXPECT_LT(ink.right(), centre.x() - 50); break;
        }
    }
}

TEST(PagePainter, NonPrintableObjectsOnlyWhenAsked) {
    PreparedPage page;
    page.size = QSizeF(200, 100);
    PreparedObject hidden = TextAt(QRectF(10, 10, 150, 40), QStringLiteral("Preview only"));
    hidden.printable = false;
    hidden.frame.sides = FrameAll;
    page.objects.push_back(hidden);
    // Only nonPrintable changes here. The default options, used in the second check, do paint the
    // hidden object.
    PaintOptions printing;
    printing.nonPrintable = false;
    // The 2-pixel margin also catches the frame's pen, which can fall just outside the rectangle.
    EXPECT_TRUE(InkBox(Paint(page, 1.5, printing), Pixels(hidden.rect, 1.5).adjusted(-2, -2, 2, 2)).isNull());
    EXPECT_FALSE(InkBox(Paint(page, 1.5), Pixels(hidden.rect, 1.5)).isNull());
}

TEST(PagePainter, HtmlTagsStyleTheTextAndAreNotPrinted) {
    PreparedPage page;
    page.size = QSizeF(450, 120);
    // The same source goes into both objects. As HTML it should render as two short lines, and as
    // plain text it should show its tags literally on one long line.
    const QString source = QStringLiteral("<b>A</b><font color=\"#ff0000\">B</font><br>C");
    PreparedObject html = TextAt(QRectF(10, 10, 400, 45), source);
    html.html = true;
    PreparedObject plain = TextAt(QRectF(10, 60, 400, 45), source);
    page.objects = {html, plain};
    const double scale = 2;
    const QImage image = Paint(page, scale);
    const QRectF tagged = InkOf(image, html, scale);
    const QRectF literal = InkOf(image, plain, scale);
    // Plain text shows its tags; the HTML text is two short lines.
    EXPECT_LT(tagged.width(), literal.width() / 3);
    // The br tag makes the HTML object two lines tall, hence the ratio above 1.6.
    EXPECT_GT(tagged.height(), literal.height() * 1.6);
    bool red = false;
    const QRect region = Pixels(html.rect, scale);
    for (int y = region.top(); y <= region.bottom() && !red; ++y)
        for (int x = region.left(); x <= region.right() && !red; ++x) {
            const QRgb p = image.pixel(x, y);
            // Strong red with little green or blue can only come from the font colour tag, since
            // nothing else on the page is red.
            red = qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_TRUE(red);
}

// ---- Preview --------------------------------------------------------------------

// Page i holds "Strona i+1" at its top and the given extra texts below.
PreparedReport Pages(int count, const std::map<int, QStringList>& extra = {}) {
    // Texts are placed from the top of the page, starting at index 0 with the page heading, so the
    // extra texts start at object index 1. That index is what HitObject reports.
    PreparedReport r;
    r.name = QStringLiteral("Test");
    for (int i = 0; i < count; ++i) {
        PreparedPage page;
        // 794×1123 units is A4 at 96 units per inch.
        page.size = QSizeF(794, 1123);
        // The heading has the form "Strona N". The find test's search term does not occur in it,
        // so only the extra texts can match.
        page.objects.push_back(TextAt(QRectF(76, 60, 600, 30), QStringLiteral("Strona %1").arg(i + 1)));
        // Extras are placed 300 units apart from y = 200, so three fit on the page: 200, 500 and
        // 800.
        const auto it = extra.find(i);
        if (it != extra.end())
            for (int k = 0; k < it->second.size(); ++k)
                page.objects.push_back(TextAt(QRectF(76, 200 + k * 300, 600, 30), it->second[k]));
        r.pages.push_back(page);
    }
    return r;
}

// Records every path and page count it is given, and returns Fail with failWith when that text is
// set, so the preview's error path can be driven without writing a file.
class StubFilter : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("STUB"); }
    QString NameFilter() const override { return QStringLiteral("Stub (*.stub)"); }
    QString DefaultExtension() const override { return QStringLiteral(".stub"); }
    bool Export(const PreparedReport& report, const QString& path) override {
        paths << path;
        pages = int(report.pages.size());
        if (failWith.isEmpty()) return true;
        return Fail(failWith);
    }
    QStringList paths;
    int pages = 0;
    QString failWith;
};

struct PreviewRig {
    // prompter is declared before preview, so it is already built when the preview receives it.
    // The english flag switches the visible texts, such as the page counter.
    explicit PreviewRig(PreparedReport report, bool english = false) : preview(prompter, english) {
        preview.SetReport(std::move(report));
        preview.resize(900, 700);
        preview.show();
        preview.activateWindow();
        // The window must be exposed first, so the view and viewport sizes the tests read are
        // real.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to the focused widget, as real keystrokes would, and fall back to the pages view
        // when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : preview.PagesView();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    ui::ScriptedPrompter prompter;
    ReportPreview preview;
};

// The Percent cases use percent / 100 × dpi / 96, so 100 at 120 dpi gives 1.25, and 5000 is capped
// at 8. PageWidth divides the viewport width less 24 by the page width, so 818 gives 1.0 and 421
// gives 0.5.
TEST(ReportPreview, ZoomScaleForTheViewport) {
    const QSizeF a4(794, 1123);
    const struct {
        ReportPreview::ZoomMode mode;
        double percent;
        QSize viewport;
        double dpi;
        double scale;
    } cases[] = {
        {ReportPreview::ZoomMode::Percent, 100, QSize(500, 500), 96, 1.0},
        {ReportPreview::ZoomMode::Percent, 150, QSize(500, 500), 96, 1.5},
        {ReportPreview::ZoomMode::Percent, 100, QSize(500, 500), 120, 1.25},
        {ReportPreview::ZoomMode::Percent, 5000, QSize(500, 500), 96, 8.0},  // capped
        {ReportPreview::ZoomMode::PageWidth, 100, QSize(794 + 24, 300), 96, 1.0},
        {ReportPreview::ZoomMode::PageWidth, 100, QSize(397 + 24, 3000), 96, 0.5},
        {ReportPreview::ZoomMode::WholePage, 100, QSize(2000, 1123 / 2 + 24), 96, 0.5},
        {ReportPreview::ZoomMode::WholePage, 100, QSize(397 + 24, 3000), 96, 0.5},
    };
    // The WholePage cases take the smaller fit: 561 / 1123 ≈ 0.4996 from the height, which is
    // within 1e-3 of 0.5, and the narrow, tall viewport gives 397 / 794 = 0.5 from the width.
    for (const auto& c : cases)
        EXPECT_NEAR(ReportPreview::ScaleFor(c.mode, c.percent, a4, c.viewport, c.dpi), c.scale, 1e-3)
            << int(c.mode) << " " << c.percent;

    // The window applies them to its own view, the box saying which.
    PreviewRig rig(Pages(3));
    const QWidget* view = rig.preview.PagesView();
    const QSize viewport = static_cast<const QAbstractScrollArea*>(view)->viewport()->size();
    // PageWidth on the live window uses the viewport's own width, less the same 24.
    rig.preview.SetZoom(ReportPreview::ZoomMode::PageWidth);
    EXPECT_NEAR(rig.preview.Scale(), (viewport.width() - 24) / 794.0, 1e-3);
    EXPECT_EQ(rig.preview.ZoomBox()->currentText(), QStringLiteral("Szerokość strony"));
    // Typing a percentage into the editable box and pressing Return switches the mode to Percent.
    rig.preview.ZoomBox()->setEditText(QStringLiteral("150%"));
    QTest::keyClick(rig.preview.ZoomBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(rig.preview.Zoom(), ReportPreview::ZoomMode::Percent);
    // Percent scales by the widget's logical dpi as well, matching ScaleFor's dpi term.
    EXPECT_NEAR(rig.preview.Scale(), 1.5 * rig.preview.logicalDpiX() / 96.0, 1e-3);
    // ZoomIn from 150 goes to 200, then two ZoomOut steps go 200 → 150 → 125, so these percentages
    // are steps of a fixed ladder.
    rig.preview.ZoomIn();
    EXPECT_NEAR(rig.preview.ZoomPercent(), 200, 1e-6);
    rig.preview.ZoomOut();
    rig.preview.ZoomOut();
    EXPECT_NEAR(rig.preview.ZoomPercent(), 125, 1e-6);

    // Ctrl with + and -, and Ctrl with the wheel, step through the same zooms.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.preview));
    // Each keystroke takes one step on the same ladder: 125 → 150 with the plus key, then 150 →
    // 125 → 100 with minus twice.
    rig.Key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(rig.preview.ZoomPercent(), 150, 1e-6);
    rig.Key(Qt::Key_Minus, Qt::ControlModifier);
    rig.Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(rig.preview.ZoomPercent(), 100, 1e-6);
    QWidget* pages = static_cast<QAbstractScrollArea*>(rig.preview.PagesView())->viewport();
    const QPointF at(pages->width() / 2.0, pages->height() / 2.0);
    // An angle delta of 240 is two wheel notches of 120, and the zoom goes 100 → 125 → 150, two
    // steps up.
    QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pages, &wheel);
    EXPECT_NEAR(rig.preview.ZoomPercent(), 150, 1e-6);
}

TEST(ReportPreview, NavigationKeysMoveThePageCounter) {
    PreviewRig rig(Pages(5));
    // The window must be active for the keystrokes to reach its focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.preview));
    rig.preview.SetZoom(ReportPreview::ZoomMode::Percent, 50);
    EXPECT_EQ(rig.preview.PageCounterText(), QStringLiteral("Strona 1 z 5"));
    const struct {
        int key;
        QString counter;
    } steps[] = {{Qt::Key_PageDown, QStringLiteral("Strona 2 z 5")}, {Qt::Key_PageDown, QStringLiteral("Strona 3 z 5")},
                 {Qt::Key_End, QStringLiteral("Strona 5 z 5")},      {Qt::Key_PageUp, QStringLiteral("Strona 4 z 5")},
                 {Qt::Key_Home, QStringLiteral("Strona 1 z 5")},     {Qt::Key_PageUp, QStringLiteral("Strona 1 z 5")}};
    for (const auto& step : steps) {
        rig.Key(step.key);
        EXPECT_EQ(rig.preview.PageCounterText(), step.counter) << step.key;
    }
    // The page box is found by its object name, and the number typed into it is one-based.
    auto* box = rig.preview.findChild<QLineEdit*>(QStringLiteral("PageBox"));
    ASSERT_TRUE(box);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("4"));
    QTest::keyClick(box, Qt::Key_Return);
    // CurrentPage is zero-based, so typing 4 gives index 3.
    EXPECT_EQ(rig.preview.CurrentPage(), 3);

    // Scrolling by hand moves the counter too.
    auto* view = static_cast<QAbstractScrollArea*>(rig.preview.PagesView());
    // Moving the scroll bar directly, without any navigation call, also updates the current page.
    view->verticalScrollBar()->setValue(0);
    EXPECT_EQ(rig.preview.CurrentPage(), 0);

    // A second window built with the english flag checks the English wording of the counter.
    PreviewRig english(Pages(5), true);
    english.preview.LastPage();
    EXPECT_EQ(english.preview.PageCounterText(), QStringLiteral("Page 5 of 5"));
}

TEST(ReportPreview, FindGoesFromHitToHitAcrossPages) {
    // The heading is object 0 of each page, so "Kabel A" is object 1 on page 1 and "kabel B" is
    // object 2 on page 3, after "x".
    PreviewRig rig(Pages(4, {{1, {QStringLiteral("Kabel A")}}, {3, {QStringLiteral("x"), QStringLiteral("kabel B")}}}));
    rig.preview.SetZoom(ReportPreview::ZoomMode::Percent, 100);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.preview));
    rig.Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(rig.preview.FindBar()->isVisible());
    ASSERT_TRUE(rig.preview.FindEdit()->hasFocus());
    // Upper-case "KABEL" still matches both "Kabel A" and "kabel B", so the find ignores case.
    QTest::keyClicks(rig.preview.FindEdit(), QStringLiteral("KABEL"));
    const struct {
        int page, object;
        bool wrapped;
    } hits[] = {{1, 1, false}, {3, 2, false}, {1, 1, true}};
    for (const auto& hit : hits) {
        QTest::keyClick(rig.preview.FindEdit(), Qt::Key_Return);
        EXPECT_EQ(rig.preview.HitPage(), hit.page);
        EXPECT_EQ(rig.preview.HitObject(), hit.object);
        EXPECT_EQ(rig.preview.CurrentPage(), hit.page);
        // The status stays empty while the hits move forward, and is set once the find wraps back
        // to the first hit.
        EXPECT_EQ(rig.preview.StatusText().isEmpty(), !hit.wrapped) << rig.preview.StatusText().toStdString();
    }
    // FindNext returns false when the text does not occur anywhere, and shows the text it looked
    // for in the status.
    EXPECT_FALSE(rig.preview.FindNext(QStringLiteral("światłowód")));
    EXPECT_EQ(rig.preview.StatusText(), QStringLiteral("Nie znaleziono tekstu „światłowód”."));
    EXPECT_EQ(rig.preview.CurrentPage(), 1) << "a failed find stays where it was";

    // Esc in the find box closes the bar, not the window.
    rig.preview.ShowFind();
    // Escape in the find box hides only the bar. A second Escape, sent to whatever has focus,
    // closes the window as a rejected dialog.
    QTest::keyClick(rig.preview.FindEdit(), Qt::Key_Escape);
    EXPECT_FALSE(rig.preview.FindBar()->isVisible());
    EXPECT_TRUE(rig.preview.isVisible());
    rig.Key(Qt::Key_Escape);
    EXPECT_FALSE(rig.preview.isVisible());
    EXPECT_EQ(rig.preview.result(), QDialog::Rejected);
}

TEST(ReportPreview, OutlineClickGoesToTheEntrysPage) {
    PreparedReport report = Pages(6);
    // Each entry has a title, a zero-based page, a value used only here as 0, 100 or 500, and a
    // last field. The entry whose last field is 1 appears as the child of the second top-level
    // item.
    report.outline = {{QStringLiteral("Wstęp"), 0, 0, 0},
                      {QStringLiteral("Kable"), 2, 100, 0},
                      {QStringLiteral("Światłowody"), 4, 500, 1}};
    PreviewRig rig(std::move(report));
    rig.preview.SetZoom(ReportPreview::ZoomMode::Percent, 100);
    QTreeWidget* tree = rig.preview.OutlineTree();
    ASSERT_TRUE(tree->isVisible());
    QTreeWidgetItem* child = tree->topLevelItem(1)->child(0);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->text(0), QStringLiteral("Światłowody"));
    // Clicking the centre of the child's row moves to its page, index 4, which the counter shows
    // as page 5.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(child).center());
    EXPECT_EQ(rig.preview.CurrentPage(), 4);
    EXPECT_EQ(rig.preview.PageCounterText(), QStringLiteral("Strona 5 z 6"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_EQ(rig.preview.CurrentPage(), 0);

    // With no outline entries the tree stays hidden.
    PreviewRig plain(Pages(2));
    EXPECT_FALSE(plain.preview.OutlineTree()->isVisible());
}

TEST(ReportPreview, NoticesShownOnceInAClosableBar) {
    PreparedReport report = Pages(1);
    report.notices << QStringLiteral("The object Chart1 is not supported.");
    PreviewRig rig(std::move(report));
    // The bar appears only when the report has notices, as the notice-free window below shows.
    ASSERT_TRUE(rig.preview.NoticeBar()->isVisible());
    auto* close = rig.preview.NoticeBar()->findChild<QToolButton*>(QStringLiteral("NoticeClose"));
    ASSERT_TRUE(close);
    // The bar's own close button, found by object name, hides it.
    close->click();
    EXPECT_FALSE(rig.preview.NoticeBar()->isVisible());
    PreviewRig plain(Pages(1));
    EXPECT_FALSE(plain.preview.NoticeBar()->isVisible());
}

// ---- Print ------------------------------------------------------------------------

bool HavePoppler() {
    // Both tools are needed: pdfinfo counts pages and sizes, and pdftotext reads the text back.
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

int PdfPages(const QString& path) {
    const test::ProgramRun run = runProgram(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run.out);
    // -1 when pdfinfo's output holds no Pages line, for example when the file is missing.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PdfText(const QString& path) {
    // -layout keeps the text in page order, and the "-" argument sends it to standard output.
    return runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).out;
}

// Sends the printer's output to a PDF file rather than a device, so the readers above can check
// it.
void ToPdf(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

TEST(ReportPreview, PrintWritesEveryPageAsText) {
    // Without poppler's tools this test cannot check its output.
    if (!HavePoppler()) VANTORA_REQUIRE_COMPONENT("pdfinfo and pdftotext (poppler-utils)");
    QTemporaryDir dir;
    PreparedReport report = Pages(3, {{2, {QStringLiteral("Zażółć gęślą jaźń")}}});
    // Page 2 gets both landscape dimensions and the landscape flag. The printed PDF must show that
    // page as 841 or 842 by 595 points, and page 3 as portrait.
    report.pages[1].size = QSizeF(1123, 794);  // lying
    report.pages[1].landscape = true;
    // A non-printable object that the printout must leave out, although the preview shows it by
    // default.
    PreparedObject hidden = TextAt(QRectF(76, 900, 400, 30), QStringLiteral("Tylko w podglądzie"));
    hidden.printable = false;
    report.pages[0].objects.push_back(hidden);
    PreviewRig rig(std::move(report));

    QPrinter printer(QPrinter::HighResolution);
    const QString all = dir.filePath(QStringLiteral("all.pdf"));
    ToPdf(printer, all);
    ASSERT_TRUE(rig.preview.PrintTo(printer));
    // All three pages get printed, including the landscape one in the middle.
    EXPECT_EQ(PdfPages(all), 3);
    const QString text = PdfText(all);
    for (const char* expected : {"Strona 1", "Strona 2", "Strona 3", "Zażółć gęślą jaźń"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(text.contains(QStringLiteral("Tylko w podglądzie")));
    const test::ProgramRun sizes =
        runProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("3"), all});
    // A4 is 595 × 842 points, and the regex allows pdfinfo's 841 or 842 with any decimals.
    EXPECT_TRUE(sizes.out.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+84[12](\\.\\d+)? x 595"))))
        << sizes.out.toStdString();
    EXPECT_TRUE(sizes.out.contains(QRegularExpression(QStringLiteral("Page\\s+3 size:\\s+595(\\.\\d+)? x 84[12]"))))
        << sizes.out.toStdString();

    // The dialog's page range: pages 2 to 3 only.
    const QString range = dir.filePath(QStringLiteral("range.pdf"));
    // The scripted prompter runs this in place of the real print dialog. It points the dialog's
    // printer at a new file, sets the range to pages 2 to 3 and accepts.
    rig.prompter.answerForm([&](QDialog& form) {
        auto* dialog = qobject_cast<QPrintDialog*>(&form);
        EXPECT_TRUE(dialog);
        // Returns Rejected when the form is not a print dialog, so nothing is printed in that
        // case.
        if (!dialog) return int(QDialog::Rejected);
        ToPdf(*dialog->printer(), range);
        dialog->printer()->setPrintRange(QPrinter::PageRange);
        dialog->printer()->setPageRanges(QPageRanges::fromString(QStringLiteral("2-3")));
        return int(QDialog::Accepted);
    });
    // Ctrl+P goes through the prompter, and formsRun confirms the dialog was run exactly once.
    rig.Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(rig.prompter.formsRun, 1);
    // Only the chosen range is printed: two pages, without the first page's heading.
    EXPECT_EQ(PdfPages(range), 2);
    const QString rangeText = PdfText(range);
    EXPECT_FALSE(rangeText.contains(QStringLiteral("Strona 1")));
    EXPECT_TRUE(rangeText.contains(QStringLiteral("Strona 3")));
}

TEST(ReportPreview, PrintRefusedWithoutTheRight) {
    QTemporaryDir dir;
    PreviewRig rig(Pages(2));
    // With printing switched off, Ctrl+P shows a single message, and no print dialog opens.
    rig.preview.SetCanPrint(false);
    rig.Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(rig.prompter.formsRun, 0) << "no print dialog";
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].text, QStringLiteral("Nie masz uprawnień do drukowania."));
    QPrinter printer(QPrinter::HighResolution);
    ToPdf(printer, dir.filePath(QStringLiteral("no.pdf")));
    // Calling PrintTo directly is refused as well, and no output file is created.
    EXPECT_FALSE(rig.preview.PrintTo(printer));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no.pdf"))));
}

// ---- Export -----------------------------------------------------------------------

QAction* MenuEntry(ReportPreview& preview, const QString& name) {
    // Export entries are found by object name, and a filter with no matching entry gives null.
    for (QAction* action : preview.ExportMenu()->actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

TEST(ReportPreview, ExportEntryAsksForTheFileAndRunsTheFilter) {
    StubFilter stub;
    // fileName and defaultPath on the filter become the suggested file name and folder in the save
    // request.
    stub.fileName = QStringLiteral("Vantora_Warstwy.stub");
    stub.defaultPath = QStringLiteral("/tmp/raporty");
    StubFilter mail;
    PreviewRig rig(Pages(2));
    rig.preview.SetExportFilters({&stub});
    rig.preview.SetMailFilter(&mail);
    QAction* entry = MenuEntry(rig.preview, QStringLiteral("Export_STUB"));
    ASSERT_TRUE(entry);
    // The entry's text is the filter's Name followed by three dots.
    EXPECT_EQ(entry->text(), QStringLiteral("STUB..."));

    rig.prompter.answerFile(QStringLiteral("/tmp/raporty/wybrany.stub"));
    entry->trigger();
    ASSERT_EQ(rig.prompter.fileRequests.size(), 1);
    const ui::FileRequest& request = rig.prompter.fileRequests[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, QStringLiteral("Stub (*.stub)"));
    // DefaultExtension returns ".stub", but the request carries "stub", without the dot.
    EXPECT_EQ(request.defaultExt, QStringLiteral("stub"));
    EXPECT_EQ(request.folder, QStringLiteral("/tmp/raporty"));
    EXPECT_EQ(request.fileName, QStringLiteral("Vantora_Warstwy.stub"));
    // The filter receives exactly the path the user chose, and the whole report, both pages.
    EXPECT_EQ(stub.paths, QStringList{QStringLiteral("/tmp/raporty/wybrany.stub")});
    EXPECT_EQ(stub.pages, 2);
    EXPECT_TRUE(rig.prompter.shown.isEmpty());

    // Cancelled: nothing exported.
    rig.prompter.answerFile(std::nullopt);
    // A cancelled save dialog still counts as a file request, but the filter is not run.
    entry->trigger();
    EXPECT_EQ(stub.paths.size(), 1);

    // A failure is shown with the filter's own words.
    stub.failWith = QStringLiteral("Disk full");
    rig.prompter.answerFile(QStringLiteral("/tmp/raporty/drugi.stub"));
    entry->trigger();
    // Only the failed export shows a message, an error, and it carries the filter's own text.
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Error);
    EXPECT_TRUE(rig.prompter.shown[0].text.contains(QStringLiteral("Disk full")));

    // The mail goes without a file name and without the save dialog.
    QAction* mailEntry = MenuEntry(rig.preview, QStringLiteral("ExportMail"));
    ASSERT_TRUE(mailEntry);
    mailEntry->trigger();
    // The mail filter is handed an empty path.
    EXPECT_EQ(mail.paths, QStringList{QString()});
    // The count is still the three earlier requests, since the mail entry asks for no file.
    EXPECT_EQ(rig.prompter.fileRequests.size(), 3);
}

}  // namespace
}  // namespace vantora::report
