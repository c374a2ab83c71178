// The main window over a running CAD program: start-up until the window is
// painted, "Czytaj dane z rysunku" until the grid is painted, the longest
// pause between two paints of the window while the drawing is read, and the
// process's peak memory. One run per process; bench_main_window.sh repeats
// it and gives medians. Prints one line of key=value pairs.
//   bench_main_window [CADID=10025]

#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"
#include "inventory/ui/Main.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Prompter.h"
#include "widgets/DataGrid.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Seconds since the process began, from the kernel's own clock of it.
double SinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat")), uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = stat.readAll();
    // Fields after the command's closing parenthesis; the start time is field 22.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    return uptime.readAll().split(' ').value(0).toDouble() - started;
}

long PeakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Times every paint of a widget inside the watched window.
struct PaintClock : QObject {
    QWidget* window = nullptr;
    QWidget* grid = nullptr;
    QElapsedTimer clock;
    QList<qint64> paints;  // milliseconds on the clock
    qint64 firstGridPaint = -1;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (widget->window() != window) return false;
        paints << clock.elapsed();
        if (firstGridPaint < 0 && grid && grid->isAncestorOf(widget)) firstGridPaint = paints.back();
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    using namespace vantora;
    ui::ScriptedPrompter prompter;
    TOrbAplMain apl;
    TDane dane(apl, &prompter);
    StartOptions options;
    options.prompter = &prompter;
    options.arguments = QApplication::arguments().mid(1);
    if (!dane.Start(options)) {
        for (const ui::Message& m : prompter.shown) std::fprintf(stderr, "%s\n", qPrintable(m.text));
        return 1;
    }
    TF_Main main(dane, prompter);
    PaintClock paints;
    paints.window = &main;
    paints.clock.start();
    app.installEventFilter(&paints);
    main.show();
    while (paints.paints.isEmpty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double startup = SinceProcessStart();

    // Settle, then read: the command runs as a key press would run it.
    QTest::qWait(300);
    paints.paints.clear();
    // The grid stays hidden while the drawing is read; its first paint shows the rows.
    paints.grid = main.Grid();
    const qint64 pressed = paints.clock.elapsed();
    main.AcDane_CzytajExecute();
    const qsizetype during = paints.paints.size();
    for (int i = 0; i < 200 && paints.firstGridPaint < 0; ++i) QTest::qWait(10);
    const qint64 shown = paints.firstGridPaint;

    qint64 longest = 0, last = pressed;
    for (qint64 at : std::as_const(paints.paints)) {
        if (at > shown) break;
        longest = std::max(longest, at - last);
        last = at;
    }
    longest = std::max(longest, shown - last);
    int rows = 0;
    for (data::MemTable* table : dane.ObjectTables()) rows += table->RecordCount();
    if (!prompter.shown.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(prompter.shown.last().text));
    std::printf("startup_s=%.3f read_to_grid_s=%.3f longest_pause_ms=%lld paints=%lld rows=%d peak_MiB=%.0f\n",
                startup, (shown - pressed) / 1000.0, static_cast<long long>(longest),
                static_cast<long long>(during), rows, PeakKiB() / 1024.0);
    return 0;
}
