/*
 * Checks the status bar the main window builds: four fixed-width text panels, a progress panel and
 * a keyboard panel, laid out left to right in a shown window. Each test builds a fresh Bar and
 * waits for the window to be exposed before it measures anything, since sizes and positions settle
 * only after layout has run. The tests cover widths that ignore text, double-clicks reporting the
 * panel index, the progress bar's visibility, clamping and per-pixel repaint, and the keyboard
 * panel following the program's own lock and insert state.
 */
#include "widgets/KeyboardState.h"
#include "widgets/StatusBar.h"

#include "PaintCounter.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vantora::widgets;

namespace {

// The main window's bar: update check, database, user, CAD, progress, keys.
struct Bar {
    // Declared before bar so it already exists when bar's initializer passes &window as parent;
    // the window then deletes the bar when the fixture goes.
    QWidget window;
    StatusBar* bar = new StatusBar(&window);
    Bar() {
        auto* layout = new QVBoxLayout(&window);
        layout->addStretch();
        layout->addWidget(bar);
        // Panel indices follow the order of these calls: 0 and 1 at 250, 2 and 3 at 200, progress
        // at 4 and keyboard at 5. The tests address panels by those numbers.
        bar->AddPanel(250, Qt::AlignCenter);
        bar->AddPanel(250);
        bar->AddPanel(200);
        bar->AddPanel(200);
        bar->AddProgressPanel(200);
        bar->AddKeyboardPanel();
        // Wide enough for the 1100 pixels of fixed panels plus the keyboard panel.
        window.resize(1400, 200);
        window.show();
    }
};

}  // namespace

TEST(StatusBar, PanelsKeepTheirWidthsWhateverTheirText) {
    Bar b;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
    b.bar->SetPanelText(1, QStringLiteral("Baza lokalna"));
    // A 300-character string is far wider than a 200-pixel panel, so the width check below shows
    // that text cannot grow a panel.
    b.bar->SetPanelText(2, QString(300, QLatin1Char('x')));
    // Lets pending layout work run before widths are read.
    QCoreApplication::processEvents();
    const int widths[] = {250, 250, 200, 200, 200};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.bar->Panel(i)->width(), widths[i]) << i;
    EXPECT_EQ(b.bar->PanelText(1), "Baza lokalna");
    // Only the horizontal bits are compared, so any vertical alignment the panel adds does not
    // matter.
    EXPECT_EQ(b.bar->Panel(0)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignCenter & Qt::AlignHorizontal_Mask);
    // Left to right in the order they were added, none overlapping.
    for (int i = 1; i < b.bar->PanelCount(); ++i)
        EXPECT_GE(b.bar->Panel(i)->x(), b.bar->Panel(i - 1)->geometry().right()) << i;
    // The keyboard panel has room for every lock lit at once.
    const QFontMetrics fm(b.bar->Panel(5)->font());
    EXPECT_GE(b.bar->Panel(5)->width(), fm.horizontalAdvance(QStringLiteral("CAPS NUM SCRL OVR")));
}

TEST(StatusBar, DoubleClickReportsThePanel) {
    Bar b;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
    QSignalSpy spy(b.bar, &StatusBar::panelDoubleClicked);
    // The progress panel at index 4 is not clicked, so the spy should hear exactly these indices,
    // in this order.
    for (int i : {0, 1, 2, 3, 5}) QTest::mouseDClick(b.bar->Panel(i), Qt::LeftButton);
    QTest::mouseDClick(b.bar->Panel(2), Qt::RightButton);  // only the left button counts
    QList<int> heard;
    // Each spy entry is one emission, and its first argument is the panel index.
    for (const auto& args : spy) heard << args.first().toInt();
    EXPECT_EQ(heard, QList<int>({0, 1, 2, 3, 5}));
}

TEST(StatusBar, ProgressBarShownOnlyWhileWorking) {
    Bar b;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
    QProgressBar* progress = b.bar->Progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    // The arguments are the maximum and then the value, as the two checks after this call show.
    b.bar->ShowProgress(99, 49);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), 99);
    EXPECT_EQ(progress->value(), 49);
    EXPECT_LE(progress->width(), 200);
    b.bar->ShowProgress(99, 500);  // beyond the end stays at the end
    EXPECT_EQ(progress->value(), 99);
    b.bar->HideProgress();
    EXPECT_FALSE(progress->isVisible());
    // Hiding the bar leaves its panel at the fixed width.
    EXPECT_EQ(b.bar->Panel(4)->width(), 200);
}

// A long read moves the bar a pixel at a time, not in chunks.
TEST(StatusBar, ProgressBarRedrawsForEveryPixelItGrows) {
    Bar b;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
    QProgressBar* progress = b.bar->Progress();
    vantora::test::PaintCounter paints;
    // A maximum of 9999 gives many more steps than the bar has pixels, so several steps fall
    // within each pixel.
    b.bar->ShowProgress(9999, 0);
    QCoreApplication::processEvents();
    // Installed only after the first showing has been painted, so that paint is not counted.
    progress->installEventFilter(&paints);
    const int width = progress->width();
    ASSERT_GT(width, 100);
    // Steps of 7 give about 1429 updates. On a bar about 190 pixels wide, one pixel spans about 52
    // units, so nearly every pixel should get its own paint.
    for (int i = 1; i <= 9999; i += 7) {
        b.bar->ShowProgress(9999, i);
        QCoreApplication::processEvents();
    }
    // Allows 10 percent slack: a bar 180 pixels wide must see at least 162 paints.
    EXPECT_GE(paints.paints, width * 9 / 10);
    // Steps too small to show draw nothing.
    b.bar->ShowProgress(9999, 9990);
    QCoreApplication::processEvents();
    // Reset after the jump to 9990, so only the three one-unit steps below are counted. Each of
    // them is far under one pixel.
    paints.paints = 0;
    for (int i = 0; i < 3; ++i) {
        b.bar->ShowProgress(9999, 9991 + i);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(paints.paints, 0);
}

// Offscreen there is no X server: the program keeps the states itself.
TEST(StatusBar, KeyboardPanelFollowsTheProgramsOwnState) {
    Bar b;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
    KeyboardState& keys = KeyboardState::instance();
    ASSERT_FALSE(keys.FromServer());
    // Insert mode starts from a known value, so the panel ends with INS. Caps lock is not reset,
    // so the test records it and checks each toggle against it.
    keys.SetOverwrite(false);
    const QString start = b.bar->PanelText(5);
    EXPECT_TRUE(start.endsWith(QStringLiteral("INS"))) << start.toStdString();
    const bool caps = keys.CapsLock();
    QWindow* window = b.window.windowHandle();
    // Keys go to the window, so they pass through the program's own key handling.
    QTest::keyClick(window, Qt::Key_Insert);
    EXPECT_TRUE(keys.Overwrite());
    EXPECT_TRUE(b.bar->PanelText(5).endsWith(QStringLiteral("OVR")));
    QTest::keyClick(window, Qt::Key_CapsLock);
    EXPECT_EQ(keys.CapsLock(), !caps);
    EXPECT_EQ(b.bar->PanelText(5).startsWith(QStringLiteral("CAPS")), !caps);
    QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);  // Shift+Insert pastes, no toggle
    EXPECT_TRUE(keys.Overwrite());
    // Toggling both back must restore the exact panel text recorded at the start.
    QTest::keyClick(window, Qt::Key_Insert);
    QTest::keyClick(window, Qt::Key_CapsLock);
    EXPECT_FALSE(keys.Overwrite());
    EXPECT_EQ(keys.CapsLock(), caps);
    EXPECT_EQ(b.bar->PanelText(5), start);
}
