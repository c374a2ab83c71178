// The report preview over 1,000 pages of 200 text objects each: showing,
// jumping to the last page, zooming and a find that goes through every page.
// Hand-run:
//   QT_QPA_PLATFORM=offscreen build-release/bin/bench_preview [pages]
#include "platform/ui/Prompter.h"
#include "report/ui/PreviewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

using namespace vantora;
using namespace vantora::report;

namespace {

// Builds the pages in memory. Each page has 40 rows of 5 framed cells, 128 by 25 each, starting at
// (76, 60), so the grid ends at x = 716 and y = 1060, inside the 794 by 1123 page.
PreparedReport Report(int pages) {
    PreparedReport r;
    for (int p = 0; p < pages; ++p) {
        PreparedPage page;
        page.size = QSizeF(794, 1123);
        for (int row = 0; row < 40; ++row)
            for (int c = 0; c < 5; ++c) {
                PreparedObject o;
                o.rect = QRectF(76 + c * 128, 60 + row * 25, 128, 25);
                // Each text is unique. For example, page 999, row 39, column 4 gives "Obiekt
                // 999.39.4", the text the last find looks for.
                o.text = QStringLiteral("Obiekt %1.%2.%3").arg(p).arg(row).arg(c);
                o.frame.sides = FrameAll;
                o.frame.color = QColor(192, 192, 192);
                o.align = Qt::AlignLeft | Qt::AlignVCenter;
                page.objects.push_back(o);
            }
        r.pages.push_back(std::move(page));
    }
    return r;
}

// Runs step and repaints the window; milliseconds.
template <typename Step>
qint64 Timed(ReportPreview& preview, Step step) {
    // The time covers the step and a synchronous repaint of the pages view, in whole milliseconds.
    QElapsedTimer timer;
    timer.start();
    step();
    preview.PagesView()->repaint();
    return timer.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
    // The report is built before any timing; the first step moves it into the preview.
    PreparedReport report = Report(pages);
    ui::ScriptedPrompter prompter;
    ReportPreview preview(prompter, false);
    preview.resize(1100, 860);
    std::printf("pages: %d, objects per page: 200\n", pages);
    std::printf("set report and show: %lld ms\n", Timed(preview, [&] {
                    preview.SetReport(std::move(report));
                    preview.show();
                    // If the window is never exposed, the run prints a note and carries on.
                    if (!QTest::qWaitForWindowExposed(&preview)) std::printf("window not shown\n");
                }));
    std::printf("last page: %lld ms\n", Timed(preview, [&] { preview.LastPage(); }));
    std::printf("zoom 200%%: %lld ms\n", Timed(preview, [&] { preview.SetZoom(ReportPreview::ZoomMode::Percent, 200); }));
    std::printf("whole page: %lld ms\n", Timed(preview, [&] { preview.SetZoom(ReportPreview::ZoomMode::WholePage); }));
    // This text appears on no page, so the search goes through every page without stopping.
    std::printf("find through every page (no hit): %lld ms\n",
                Timed(preview, [&] { preview.FindNext(QStringLiteral("brak takiego tekstu")); }));
    std::printf("find the last page's text from the first: %lld ms\n", Timed(preview, [&] {
                    // The find starts from the first page and looks for the last object of the
                    // last page.
                    preview.FirstPage();
                    preview.FindNext(QStringLiteral("Obiekt %1.39.4").arg(pages - 1));
                }));
    return 0;
}
