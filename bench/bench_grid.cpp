// Data grid over 100,000 rows and 15 columns of a MemTable, beside a plain
// QTableView over a QStandardItemModel of the same rows. Hand-run:
//   QT_QPA_PLATFORM=offscreen build-release/bin/bench_grid [rows]
#include "platform/data/MemTable.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantora::data;
using namespace vantora::widgets;

namespace {

// Reads the resident memory in kB from the VmRSS line of /proc/self/status. It gives 0 when the
// file cannot be opened or has no such line, so each memory figure below, being the difference of
// two readings, then comes out as 0.
long RssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Street names, several with Polish letters, picked by h % 10. They are decoded with fromUtf8, so
// the text columns hold non-ASCII text.
const char* const kStreets[] = {"Łąkowa", "Źródlana", "Zielona", "Ogrodowa", "Polna",
                                "Szkolna", "Kościelna", "Lipowa", "Mazowiecka", "Akacjowa"};

// Declares fields F0 to F14 with the types listed, opens the table, then appends every row through
// one reused RowDraft inside a single BeginBulk/EndBulk pair.
void Fill(MemTable& t, int rows) {
    const FieldType types[] = {FieldType::Integer, FieldType::String,  FieldType::String,
                               FieldType::String,  FieldType::Decimal, FieldType::Float,
                               FieldType::Integer, FieldType::LargeInt, FieldType::Boolean,
                               FieldType::String,  FieldType::Integer, FieldType::FixedChar,
                               FieldType::Guid,    FieldType::Memo,    FieldType::Decimal};
    for (int c = 0; c < 15; ++c) {
        FieldDef def{.name = QStringLiteral("F%1").arg(c), .type = types[c], .size = 60};
        if (types[c] == FieldType::Decimal) def.displayFormat = QStringLiteral("0.00");
        t.AddField(def);
    }
    t.Open();
    t.Reserve(rows);
    RowDraft d(t);
    t.BeginBulk();
    for (int i = 0; i < rows; ++i) {
        // The unsigned multiply wraps modulo 2^32, which scatters consecutive i over the whole
        // range while staying repeatable from run to run. For example, i = 1 gives h = 2654435761,
        // so h % 10 = 1 picks "Źródlana" and h % 6 = 1 gives "G1".
        const quint32 h = quint32(i) * 2654435761u;
        // The draft is shared by all rows, and column 13 is set only when h % 5 == 0, so each pass
        // starts by clearing it.
        d.Clear();
        d.SetValue(0, i + 1);
        d.SetText(1, QStringLiteral("Obiekt %1").arg(h % 99991));
        d.SetText(2, QString::fromUtf8(kStreets[h % 10]));
        d.SetText(3, QStringLiteral("G%1").arg(h % 6));
        d.SetNumber(4, double(h % 100000) / 100.0);
        d.SetNumber(5, 0.5 + double(h % 300) / 100.0);
        d.SetValue(6, int(h % 48));
        d.SetValue(7, qint64(h % 7) * 12);
        d.SetValue(8, (h & 1) != 0);
        d.SetText(9, (h % 3) ? QStringLiteral("istniejący") : QStringLiteral("projektowany"));
        d.SetValue(10, int(h % 1000));
        d.SetText(11, QStringLiteral("K%1").arg(h % 500));
        // Builds a GUID-shaped text from i as 8 zero-padded hex digits, unique for each row. For
        // example, i = 255 gives {000000FF-0000-4000-8000-000000000000}.
        d.SetText(12, QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QLatin1Char('0')).toUpper());
        if (h % 5 == 0) d.SetText(13, QStringLiteral("Uwaga %1").arg(i));
        d.SetNumber(14, double(h % 1000) / 10.0);
        t.AppendRow(d);
    }
    t.EndBulk();
}

double Ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Turns off stdout buffering, so each timing line appears as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Any formatting that follows the default QLocale uses Polish conventions for the whole run.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    MemTable table(QStringLiteral("VT_BENCH"));
    // This baseline is taken before the fill, so tableKb is the growth that filling the table
    // caused.
    const long empty = RssKb();
    Fill(table, rows);
    const long tableKb = RssKb() - empty;
    table.First();
    std::printf("rows %d, columns 15\n", rows);

    // Plain Qt table over a standard item model of the same display texts.
    {
        const long before = RssKb();
        QElapsedTimer t;
        t.start();
        // Left to the process's end: after a sort, Qt 6.4's model takes
        // minutes to destroy 1.5 million items.
        auto& model = *new QStandardItemModel(rows, 15);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 15; ++c) {
                // Every cell holds the same display text that the grid shows, so both views sort
                // and measure the same strings: 15 items per row, 1.5 million at the default row
                // count.
                model.setItem(r, c, new QStandardItem(DisplayText(table.Fields(c)->def(), table.Cell(r, c))));
            }
        }
        QTableView view;
        view.setModel(&model);
        view.resize(1400, 800);
        view.show();
        // Gives up with exit code 1 if the window is never exposed, since no timing after that
        // would mean anything.
        if (!QTest::qWaitForWindowExposed(&view)) return 1;
        // repaint() paints synchronously, so the timer includes the first full paint and not only
        // the layout.
        view.repaint();
        std::printf("QTableView+QStandardItemModel: first show %.0f ms, memory %ld KB\n", Ms(t), RssKb() - before);
        t.restart();
        view.sortByColumn(2, Qt::AscendingOrder);
        view.repaint();
        std::printf("QTableView+QStandardItemModel: sort by text column %.0f ms\n", Ms(t));
        t.restart();
        view.resizeColumnsToContents();
        std::printf("QTableView+QStandardItemModel: resize columns to contents %.0f ms\n", Ms(t));
        // Detaches the view from the model before the view is destroyed at the end of the block;
        // the model itself stays alive.
        view.setModel(nullptr);
    }

    // The item model was never freed, so this baseline already includes it, and the grid's figure
    // counts only its own growth.
    const long before = RssKb();
    QList<GridColumn> columns;
    for (int c = 0; c < 15; ++c) {
        GridColumn col{.field = QStringLiteral("F%1").arg(c)};
        // Footer summaries: a sum over F4 (Decimal), an average over F6 (Integer) and a count over
        // F0.
        if (c == 4) col.summary = SummaryKind::Sum;
        if (c == 6) col.summary = SummaryKind::Average;
        if (c == 0) col.summary = SummaryKind::Count;
        columns << col;
    }
    QElapsedTimer t;
    t.start();
    GridView view(QStringLiteral("TV_bench"), &table, columns);
    view.SetFooterVisible(true);
    view.resize(1400, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 1;
    view.repaint();
    std::printf("GridView: first show %.0f ms, memory %ld KB (the table: %ld KB)\n", Ms(t),
                RssKb() - before, tableKb);

    // The filter-row editor of column F1, whose cells read "Obiekt <number>", is found by its
    // object name among the header viewport's children.
    QLineEdit* filter = view.Table()->header()->viewport()->findChild<QLineEdit*>(QStringLiteral("filter_F1"));
    double worst = 0;
    std::vector<double> keys;
    // Types "obiekt 1" one key at a time. Each measurement covers the keystroke and a synchronous
    // repaint, so it includes refiltering the rows.
    for (const char* key : {"o", "b", "i", "e", "k", "t", " ", "1"}) {
        t.restart();
        QTest::keyClick(filter, key[0]);
        view.repaint();
        keys.push_back(Ms(t));
    }
    // The first keystroke's time is saved before sorting, because sorting loses the order in which
    // the times were taken.
    const double first = keys.front();
    std::sort(keys.begin(), keys.end());
    // After sorting the 8 times, keys.back() is the worst, and the median is the mean of keys[3]
    // and keys[4].
    std::printf("GridView: keystroke in the filter row (worst of 8) %.1f ms (first %.1f, median %.1f), "
                "%zu rows left\n",
                keys.back(), first, (keys[3] + keys[4]) / 2, view.SeenRows().size());
    // Clears both the editor's text and the grid's filter on column 1, so the sorts below run over
    // all rows.
    filter->clear();
    view.SetFilterText(1, {});

    t.restart();
    // Sorts through the model without any repaint, by F3, which holds only six values G0 to G5.
    view.Model()->SetSort({{3, Qt::AscendingOrder}});
    std::printf("GridView: model alone, sort by text column %.0f ms\n", Ms(t));
    t.restart();
    view.ClickSort(2, false);
    view.repaint();
    std::printf("GridView: sort by text column %.0f ms\n", Ms(t));
    t.restart();
    view.ClickSort(1, false);
    view.repaint();
    std::printf("GridView: sort by text column of 63,000 distinct values %.0f ms\n", Ms(t));

    // Turns off automatic row heights only for this sort, to compare it with the earlier sorts;
    // they are turned back on right after.
    view.SetCellAutoHeight(false);
    t.restart();
    view.ClickSort(3, false);
    view.repaint();
    std::printf("GridView: sort by text column, rows of one height %.0f ms\n", Ms(t));
    view.SetCellAutoHeight(true);

    // Typing into the filter row while the rows are sorted.
    worst = 0;
    for (const char* key : {"o", "b", "i", "e", "k", "t", " ", "1"}) {
        t.restart();
        QTest::keyClick(filter, key[0]);
        view.repaint();
        worst = std::max(worst, Ms(t));
    }
    std::printf("GridView: keystroke in the filter row, rows sorted (worst of 8) %.1f ms, %zu rows left\n", worst,
                view.SeenRows().size());
    filter->clear();
    view.SetFilterText(1, {});

    t.restart();
    view.BestFitAll();
    view.repaint();
    std::printf("GridView: best fit of all columns %.0f ms\n", Ms(t));

    t.restart();
    // F6 holds h % 48, values 0 to 47. The filter change is timed on its own, before the summaries
    // are recomputed.
    view.Model()->SetFilter(6, QStringLiteral(">20"));
    const double filterMs = Ms(t);
    t.restart();
    view.Model()->UpdateSummaries();
    std::printf("GridView: filter change %.1f ms, footer sums over %zu rows %.1f ms\n", filterMs,
                view.SeenRows().size(), Ms(t));
    return 0;
}
