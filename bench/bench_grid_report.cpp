// The grid report over 10,000 rows and 8 columns: the definition built from
// the view, the pages prepared, the PDF written; each step timed.
// Hand-run (see bench/README.md, "Grid report"):
//   QT_QPA_PLATFORM=offscreen build/bin/bench_grid_report [rows] [--runs N] [--out FILE.pdf] [--csv FILE]
// --csv writes the same rows as CSV, for LibreOffice's conversion to PDF.
#include "platform/data/MemTable.h"
#include "platform/data/RowAccess.h"
#include "report/Renderer.h"
#include "report/export/PdfExport.h"
#include "reports/GridReport.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantora;
using namespace vantora::data;

namespace {

// Seven street names, picked by h % 7.
const char* const kStreets[] = {"Łąkowa", "Źródlana", "Zielona", "Ogrodowa", "Polna", "Szkolna", "Kościelna"};

// Declares eight fields F0 to F7, each with the label "Kolumna n", and appends the rows in one
// bulk through a reused draft.
void Fill(MemTable& t, int rows) {
    const FieldType types[] = {FieldType::Integer, FieldType::String, FieldType::String,  FieldType::Decimal,
                               FieldType::Float,   FieldType::Boolean, FieldType::Integer, FieldType::String};
    for (int c = 0; c < 8; ++c) {
        FieldDef def{.name = QStringLiteral("F%1").arg(c), .type = types[c], .size = 60,
                     .displayLabel = QStringLiteral("Kolumna %1").arg(c)};
        if (types[c] == FieldType::Decimal) def.displayFormat = QStringLiteral("0.00");
        t.AddField(def);
    }
    t.Open();
    t.Reserve(rows);
    RowDraft d(t);
    t.BeginBulk();
    for (int i = 0; i < rows; ++i) {
        const quint32 h = quint32(i) * 2654435761u;
        d.Clear();
        d.SetValue(0, i + 1);
        d.SetText(1, QStringLiteral("Kabel %1").arg(h % 99991));
        d.SetText(2, QString::fromUtf8(kStreets[h % 7]));
        d.SetNumber(3, double(h % 100000) / 100.0);
        // Division by 7 gives non-terminating fractions. For example, h % 300 = 10 gives 0.5 +
        // 10/7 ≈ 1.928571.
        d.SetNumber(4, 0.5 + double(h % 300) / 7.0);
        d.SetValue(5, (h & 1) != 0);
        d.SetValue(6, int(h % 48));
        d.SetText(7, (h % 3) ? QStringLiteral("istniejący") : QStringLiteral("projektowany"));
        t.AppendRow(d);
    }
    t.EndBulk();
}

// Writes the field names, then each row's raw RowValue texts, joined by commas without quoting.
// The whole file is built in memory and written at once; if the file cannot be opened, nothing is
// written and nothing is reported.
void WriteCsv(const MemTable& t, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray out;
    for (int c = 0; c < t.FieldCount(); ++c) out += (c ? "," : "") + t.Fields(c)->name().toUtf8();
    out += '\n';
    for (int r = 0; r < t.RecordCount(); ++r) {
        for (int c = 0; c < t.FieldCount(); ++c) out += (c ? "," : "") + t.RowValue(r, c).toString().toUtf8();
        out += '\n';
    }
    f.write(out);
}

// Takes a copy, sorts it and returns the element at size / 2. For 5 runs that is index 2, the
// middle one; for an even count it is the upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // Each flag takes the next argument as its value. Any other argument, including a flag at the
    // end with no value, is read as the row count with toInt, which gives 0 for text that is not a
    // number.
    QStringList args = app.arguments().mid(1);
    int rows = 10000, runs = 5;
    QString out = QStringLiteral("/tmp/bench_grid_report.pdf"), csv;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size()) out = args[++i];
        else if (args[i] == QLatin1String("--csv") && i + 1 < args.size()) csv = args[++i];
        else rows = args[i].toInt();
    }
    MemTable table(QStringLiteral("VT_BENCH"));
    Fill(table, rows);
    // The CSV is written from the table in its stored row order, before any grid or report exists.
    if (!csv.isEmpty()) WriteCsv(table, csv);
    QList<GridColumn> columns;
    for (int c = 0; c < 8; ++c) columns << GridColumn{.field = QStringLiteral("F%1").arg(c)};
    widgets::GridView view(QStringLiteral("TV_bench"), &table, columns);

    std::vector<double> build, render, write, total;
    int pages = 0;
    // Each run builds the source, the document, the prepared pages and the PDF from scratch. The
    // clock is never restarted, so b, r and w are cumulative and the step times are their
    // differences.
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        GridReportSource source(view);
        report::Document document;
        BuildGridReport(view, document, source, QStringLiteral("Kable"), QStringLiteral("Jan Kowalski"), {});
        const double b = clock.nsecsElapsed() / 1e6;
        report::RenderContext context;
        context.sources = {&source};
        const report::PreparedReport prepared = report::Render(document, context);
        const double r = clock.nsecsElapsed() / 1e6;
        report::PdfExport pdf;
        // A failed export prints the exporter's error text and ends with exit code 1.
        if (!pdf.Export(prepared, out)) {
            std::fprintf(stderr, "%s\n", qPrintable(pdf.ErrorString()));
            return 1;
        }
        const double w = clock.nsecsElapsed() / 1e6;
        build.push_back(b);
        render.push_back(r - b);
        write.push_back(w - r);
        total.push_back(w);
        // The page count is taken from the last run.
        pages = int(prepared.pages.size());
    }
    std::printf("grid report: %d rows x 8 columns, %d pages, median of %d runs\n", rows, pages, runs);
    std::printf("  build %.1f ms, prepare %.1f ms, PDF %.1f ms, total %.1f ms\n", Median(build), Median(render),
                Median(write), Median(total));
    return 0;
}
