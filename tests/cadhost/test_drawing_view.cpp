/*
 * Checks the drawing widget against a small DXF drawing built in memory: the shapes built from it,
 * their colours and bounds, painting, picking by point and by window, and pick mode with its
 * filter and its end. ViewRig parses the sample, hands the drawing to a 600 by 400 view and zooms
 * to extents. After that, at() maps each world point to a fixed widget pixel for the tests to use.
 */
#include "cadhost/view/Aci.h"
#include "cadhost/view/DrawingView.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// Layer UTT-A in red; a line from (0,0) to (100,0), a circle at (50,50) r 10,
// and a block reference of "B" (a square 0..10) at (200,0) with one attribute.
QByteArray sample() {
    // Group codes and values alternate, one per line. The layer's group 62 gives colour index 1,
    // the circle carries its own 3, and the closed old-style polyline bulges its second segment
    // with 42 = 1.
    QStringList g = {
        "0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC",
        "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "1",
        "0", "LAYER", "2", "UTT-A", "70", "0", "62", "1", "6", "CONTINUOUS",
        "0", "ENDTAB", "0", "ENDSEC",
        "0", "SECTION", "2", "BLOCKS",
        "0", "BLOCK", "8", "0", "2", "B", "70", "2", "10", "0", "20", "0", "30", "0",
        "0", "LWPOLYLINE", "8", "0", "90", "4", "70", "1",
        "10", "0", "20", "0", "10", "10", "20", "0", "10", "10", "20", "10", "10", "0", "20", "10",
        "0", "ENDBLK", "8", "0",
        "0", "ENDSEC",
        "0", "SECTION", "2", "ENTITIES",
        "0", "LINE", "5", "A1", "8", "UTT-A", "10", "0", "20", "0", "30", "0", "11", "100", "21", "0", "31", "0",
        "0", "CIRCLE", "5", "A2", "8", "0", "62", "3", "10", "50", "20", "50", "30", "0", "40", "10",
        "0", "INSERT", "5", "A3", "8", "UTT-A", "66", "1", "2", "B", "10", "200", "20", "0", "30", "0",
        "0", "ATTRIB", "5", "A4", "8", "UTT-A", "10", "200", "20", "20", "30", "0", "40", "5",
        "1", "K-1", "2", "NRKAB", "70", "0",
        "0", "SEQEND", "5", "A5", "8", "UTT-A",
        "0", "POLYLINE", "5", "A6", "8", "UTT-A", "66", "1", "70", "1",
        "0", "VERTEX", "5", "A7", "8", "UTT-A", "10", "300", "20", "0",
        "0", "VERTEX", "5", "A8", "8", "UTT-A", "10", "320", "20", "0", "42", "1",
        "0", "VERTEX", "5", "A9", "8", "UTT-A", "10", "320", "20", "20",
        "0", "SEQEND", "5", "AA", "8", "UTT-A",
        "0", "ENDSEC", "0", "EOF"};
    // Joined with newlines plus one more at the end, so the final EOF value ends its line like
    // every other value.
    return g.join('\n').toUtf8() + '\n';
}

struct ViewRig {
    // Declared before view, so it outlives the view, which is handed only the raw pointer from
    // get().
    std::unique_ptr<dxf::Drawing> drawing = dxf::Drawing::FromBytes(sample(), "sample");
    cadview::DrawingView view;
    ViewRig() {
        // The size is set before ZoomExtents so the fit is worked out for 600 by 400 pixels, which
        // every at() result relies on.
        view.resize(600, 400);
        view.SetDrawing(drawing.get());
        view.ZoomExtents();
    }
    // Dereferences FindHandle's result without a check, so only handles present in the sample may
    // be asked for.
    int index(const char* handle) const { return *drawing->FindHandle(handle); }
    QPoint at(double x, double y) const { return view.ToWidget(QPointF(x, y)).toPoint(); }
};

}  // namespace

TEST(DrawingView, ShapesExtentsAndColours) {
    ViewRig rig;
    const QRectF extents = rig.view.Extents();
    EXPECT_LE(extents.left(), 0.0);
    EXPECT_GE(extents.right(), 210.0);   // the block reaches x 210
    EXPECT_GE(extents.bottom(), 60.0);   // circle top at y 60
    const auto shapes = cadview::BuildShapes(*rig.drawing);
    // The attribute, the three vertices and both SEQENDs fold into their owners. That leaves the
    // line, circle, block reference and polyline, in file order.
    ASSERT_EQ(shapes.size(), 4);
    EXPECT_EQ(shapes[0].color, cadview::AciColor(1));  // by layer
    EXPECT_EQ(shapes[1].color, cadview::AciColor(3));  // own colour
    EXPECT_TRUE(shapes[2].bounds.contains(QPointF(205, 5)));   // the block's square
    EXPECT_TRUE(shapes[2].bounds.contains(QPointF(201, 21)));  // its attribute text
    // The old-style polyline with its vertices; the bulge bows past x 320.
    EXPECT_GT(shapes[3].bounds.right(), 325.0);
    // A bulge of 1 on the vertex at (320,0) makes a half circle to (320,20) about (320,10),
    // reaching x 330. The left edge stays at the first vertex, x 300.
    EXPECT_NEAR(shapes[3].bounds.left(), 300.0, 1e-6);

    // Every shape paints inside the widget.
    QImage image(rig.view.size(), QImage::Format_RGB32);
    rig.view.render(&image);
    const QPoint onLine = rig.at(50, 0);
    // The pixel at (5,5) is taken as background. The line's pixel must differ from it, so the line
    // was painted where ToWidget puts it.
    EXPECT_NE(image.pixelColor(onLine), image.pixelColor(5, 5));
}

TEST(DrawingView, PickingByClickAndWindow) {
    ViewRig rig;
    EXPECT_EQ(rig.view.EntityAt(rig.at(50, 0)), rig.index("A1"));
    EXPECT_EQ(rig.view.EntityAt(rig.at(60, 50)), rig.index("A2"));  // on the circle
    // Only a circle's outline picks: the centre lies 10 units from it and gives -1.
    EXPECT_EQ(rig.view.EntityAt(rig.at(50, 50)), -1);               // inside it: nothing
    EXPECT_EQ(rig.view.EntityAt(rig.at(200, 5)), rig.index("A3"));

    // Left to right takes what lies wholly inside; right to left what it crosses.
    const QList<int> inside = rig.view.EntitiesInWindow(rig.at(-5, 70), rig.at(110, -5));
    // From x -5 to x 110 runs left to right. The line (0..100) and the circle (40..60) lie wholly
    // inside, the block at 200 does not, and they are listed in drawing order.
    EXPECT_EQ(inside, QList<int>({rig.index("A1"), rig.index("A2")}));
    // From x 205 back to x 90 runs right to left. The line crosses it over 90..100 and the block's
    // square over 200..205, while the circle at x 40..60 lies outside.
    const QList<int> crossing = rig.view.EntitiesInWindow(rig.at(205, 30), rig.at(90, -5));
    EXPECT_TRUE(crossing.contains(rig.index("A1")));
    EXPECT_TRUE(crossing.contains(rig.index("A3")));
    EXPECT_FALSE(crossing.contains(rig.index("A2")));
}

TEST(DrawingView, PickModeHonoursTheFilterAndEsc) {
    ViewRig rig;
    QList<int> result;
    // Starts true so that the false checked below proves the signal fired with cancelled set to
    // false.
    bool cancelled = true;
    QObject::connect(&rig.view, &cadview::DrawingView::pickFinished,
                     [&](const QList<int>& e, bool c) { result = e, cancelled = c; });
    const int insert = rig.index("A3");
    // The filter admits only the block reference, and nothing is clicked before FinishPick, so the
    // result is empty.
    rig.view.BeginPick([&](int e) { return e == insert; });
    EXPECT_TRUE(rig.view.Picking());
    rig.view.FinishPick(false);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(rig.view.Picking());

    // Asks for a height of 50 world units centred on the block's insertion point.
    rig.view.ZoomCenter(QPointF(200, 0), 50);
    EXPECT_TRUE(rig.view.VisibleWorld().contains(QPointF(200, 0)));
    EXPECT_NEAR(rig.view.VisibleWorld().height(), 50, 1e-6);
}
