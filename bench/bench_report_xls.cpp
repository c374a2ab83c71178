// The grid's spreadsheet exports over 100,000 rows and 15 columns of mixed
// types (numbers, texts with Polish letters, a boolean, a lookup, a memo):
// the time of ExportGridToXls and ExportGridToXlsx and the files' sizes.
// Hand-run (see bench/README.md, "Spreadsheet exports"):
//   QT_QPA_PLATFORM=offscreen build/bin/bench_report_xls [rows] [--runs N] [--out DIR] [--csv FILE] [--only xls|xlsx]
// --csv also writes the same rows as a UTF-8 CSV file, for comparing with
// other programs that convert it (bench_report_xls.sh).
#include "platform/data/MemTable.h"
#include "platform/data/RowAccess.h"
#include "reports/GridExport.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantora;
using namespace vantora::data;

namespace {

const char* const kStreets[] = {"Łąkowa", "Źródlana", "Zielona", "Ogrodowa", "Polna",
                                "Szkolna", "Kościelna", "Lipowa", "Mazowiecka", "Akacjowa"};

// Builds a six-row lookup table keyed on KOD 0 to 5, so every F3 value (h % 6) has a match. The
// names contain an em dash and Polish letters.
void FillGroups(MemTable& g) {
    g.AddField({.name = QStringLiteral("KOD"), .type = FieldType::Integer});
    g.AddField({.name = QStringLiteral("NAZWA"), .type = FieldType::String, .size = 40});
    g.SetKeyField(QStringLiteral("KOD"));
    g.Open();
    for (int k = 0; k < 6; ++k) {
        g.Append();
        g.FieldByName(QStringLiteral("KOD"))->setValue(k);
        g.FieldByName(QStringLiteral("NAZWA"))->setValue(QStringLiteral("Grupa sieci %1 — światłowody").arg(k));
        g.Post();
    }
}

// Same layout as the grid bench, except that F3 is an integer resolved through the lookup, and
// every field has a "Kolumna n" label.
void Fill(MemTable& t, int rows) {
    const FieldType types[] = {FieldType::Integer, FieldType::String,  FieldType::String,  FieldType::Integer,
                               FieldType::Decimal, FieldType::Float,   FieldType::Integer, FieldType::LargeInt,
                               FieldType::Boolean, FieldType::String,  FieldType::Integer, FieldType::FixedChar,
                               FieldType::Guid,    FieldType::Memo,    FieldType::Decimal};
    for (int c = 0; c < 15; ++c) {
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
        d.SetText(1, QStringLiteral("Obiekt %1").arg(h % 99991));
        d.SetText(2, QString::fromUtf8(kStreets[h % 10]));
        d.SetValue(3, int(h % 6));  // looked up
        d.SetNumber(4, double(h % 100000) / 100.0);
        d.SetNumber(5, 0.5 + double(h % 300) / 7.0);
        d.SetValue(6, int(h % 48));
        d.SetValue(7, qint64(h % 7) * 12);
        d.SetValue(8, (h & 1) != 0);
        d.SetText(9, (h % 3) ? QStringLiteral("istniejący") : QStringLiteral("projektowany"));
        d.SetValue(10, int(h % 1000));
        d.SetText(11, QStringLiteral("K%1").arg(h % 500));
        d.SetText(12, QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QLatin1Char('0')).toUpper());
        // Only about one row in five gets this longer memo text with Polish letters; the other
        // rows leave column 13 empty.
        if (h % 5 == 0) d.SetText(13, QStringLiteral("Uwaga %1: kabel w kanalizacji, studnia żeliwna").arg(i));
        d.SetNumber(14, double(h % 1000) / 10.0);
        t.AppendRow(d);
    }
    t.EndBulk();
}

// The rows as the grid shows them, as CSV: texts quoted, numbers with a dot.
bool WriteCsv(const widgets::GridView& view, const QString& path) {
    // Returns false when the file cannot be opened, and the caller then exits with 1.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out;
    const QList<int> columns = view.SeenColumns();
    // Doubles each inner quote and wraps the text in quotes; for example, a"b becomes "a""b".
    auto quoted = [](QString s) { return '"' + s.replace(u'"', QStringLiteral("\"\"")).toUtf8() + '"'; };
    for (int c = 0; c < columns.size(); ++c) out += (c ? "," : "") + quoted(view.Model()->Caption(columns[c]));
    out += '\n';
    for (int row : view.SeenRows()) {
        for (int c = 0; c < columns.size(); ++c) {
            if (c) out += ',';
            const QVariant v = view.SeenValue(row, columns[c]);
            // An invalid value leaves an empty field; its separating comma has already been
            // written.
            if (!v.isValid()) continue;
            if (v.metaType().id() == QMetaType::QString) out += quoted(v.toString());
            else if (v.metaType().id() == QMetaType::Bool) out += v.toBool() ? "TRUE" : "FALSE";
            else out += QByteArray::number(v.toDouble(), 'g', 15);
        }
        out += '\n';
    }
    // Succeeds only if every byte was written.
    return f.write(out) == out.size();
}

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Returns the element at size / 2 of a sorted copy; runs is at least 1, so the vector is never
// empty here.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    int rows = 100000, runs = 5;
    QString out = QDir::tempPath(), csv, only;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // The run count and row count are clamped to at least 1. Any argument that is not a flag
        // is read as the row count.
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size()) out = args[++i];
        else if (args[i] == QLatin1String("--csv") && i + 1 < args.size()) csv = args[++i];
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) only = u'.' + args[++i];
        else rows = std::max(1, args[i].toInt());
    }

    MemTable groups(QStringLiteral("VT_GROUPS"));
    FillGroups(groups);
    MemTable table(QStringLiteral("VT_BENCH"));
    QElapsedTimer t;
    t.start();
    Fill(table, rows);
    std::printf("rows %d, columns 15: table filled in %.0f ms\n", rows, Ms(t));

    QList<GridColumn> columns;
    for (int c = 0; c < 15; ++c) columns << GridColumn{.field = QStringLiteral("F%1").arg(c)};
    // Column 3 shows NAZWA from groups, looked up by KOD. groups is declared before view, so it
    // outlives the grid.
    columns[3].lookup = &groups;
    columns[3].lookupKey = QStringLiteral("KOD");
    columns[3].lookupResult = QStringLiteral("NAZWA");
    widgets::GridView view(QStringLiteral("TV_bench"), &table, columns);
    // The sort is set before any export, so every export and the CSV work on a sorted grid.
    view.SetSort({{2, Qt::AscendingOrder}});
    // Shown, so the columns have the widths a window gives them.
    view.resize(1400, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 1;

    // The CSV is written once and is not part of any timing.
    if (!csv.isEmpty()) {
        if (!WriteCsv(view, csv)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
            return 1;
        }
        std::printf("csv: %s, %lld bytes\n", qPrintable(csv), QFileInfo(csv).size());
    }

    // Both exporters share one signature and report failure through the error string.
    const struct {
        const char* name;
        bool (*write)(widgets::GridView&, const QString&, QString*);
        const char* extension;
    } exports[] = {{"ExportGridToXls", ExportGridToXls, ".xls"}, {"ExportGridToXlsx", ExportGridToXlsx, ".xlsx"}};
    for (const auto& e : exports) {
        // With --only, the other format is skipped.
        if (!only.isEmpty() && only != QLatin1String(e.extension)) continue;
        // Every run overwrites the same file, so the size printed is that of the last run.
        const QString path = QDir(out).filePath(QStringLiteral("bench_report_xls") + QLatin1String(e.extension));
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            QString error;
            t.restart();
            // The first failure prints the exporter's name and error, then ends with exit code 1.
            if (!e.write(view, path, &error)) {
                std::fprintf(stderr, "%s: %s\n", e.name, qPrintable(error));
                return 1;
            }
            times.push_back(Ms(t));
        }
        // Prints the median together with the fastest and slowest of the runs.
        std::printf("%s: median %.0f ms (min %.0f, max %.0f, %d runs), %lld bytes: %s\n", e.name, Median(times),
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()), runs,
                    QFileInfo(path).size(), qPrintable(path));
    }
    return 0;
}
