// Times the in-memory table at the sizes the program meets when it reads a
// drawing: appends with a BeforePost handler, the same rows appended from a
// draft in one bulk, key look-ups, a linear Locate.
#include "platform/data/MemTable.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace vantora::data;

namespace {

// Elapsed time as fractional milliseconds on the steady clock, which wall-clock changes cannot
// move.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Both tables get this same schema, keyed on HANDLE, so the two ways of appending build the same
// rows.
void Define(MemTable& table) {
    table.AddField({.name = "HANDLE", .type = FieldType::String, .size = 16});
    table.AddField({.name = "LAYER", .type = FieldType::String, .size = 64});
    table.AddField({.name = "X", .type = FieldType::Decimal});
    table.AddField({.name = "Y", .type = FieldType::Decimal});
    table.AddField({.name = "KIND", .type = FieldType::Integer});
    table.AddField({.name = "STAMP", .type = FieldType::LargeInt});
    table.SetKeyField("HANDLE");
    table.Open();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    MemTable table(QStringLiteral("VT_ENTITIES"));
    Define(table);

    qint64 stamp = 0;
    // Runs on each Post of the first table, setting KIND to 7 and STAMP to 1, 2, 3 and so on. The
    // bulk loop below writes those same values itself, without a handler.
    table.BeforePost = [&stamp](DataSet& ds) {
        ds.FieldByName("KIND")->setValue(7);
        ds.FieldByName("STAMP")->setValue(++stamp);
    };

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) {
        table.Append();
        // The handle is i in upper-case hex; for example, i = 255 gives "FF". Handles are unique,
        // so each key is found exactly once later.
        table.FieldByName("HANDLE")->setValue(QString::number(i, 16).toUpper());
        table.FieldByName("LAYER")->setValue(QStringLiteral("WARSTWA_%1").arg(i % 50));
        table.FieldByName("X")->setValue(i * 0.5);
        table.FieldByName("Y")->setValue(i * 0.25);
        table.Post();
    }
    const double appendMs = MillisecondsSince(start);

    // The same rows from a draft, the rule on columns found once, in one bulk.
    MemTable bulk(QStringLiteral("VT_BULK"));
    Define(bulk);
    start = std::chrono::steady_clock::now();
    {
        const int handle = bulk.FieldIndex("HANDLE"), layer = bulk.FieldIndex("LAYER"),
                  x = bulk.FieldIndex("X"), y = bulk.FieldIndex("Y"),
                  kind = bulk.FieldIndex("KIND"), stampColumn = bulk.FieldIndex("STAMP");
        // One draft is reused for every row, and the column indexes come from the lookups made
        // just before the loop.
        RowDraft row(bulk);
        qint64 bulkStamp = 0;
        bulk.BeginBulk();
        for (int i = 0; i < rows; ++i) {
            row.Clear();
            row.SetText(handle, QString::number(i, 16).toUpper());
            row.SetText(layer, QStringLiteral("WARSTWA_%1").arg(i % 50));
            row.SetNumber(x, i * 0.5);
            row.SetNumber(y, i * 0.25);
            row.SetValue(kind, 7);
            // Counts 1 to rows, matching the STAMP values the handler gave the first table.
            row.SetValue(stampColumn, ++bulkStamp);
            bulk.AppendRow(row);
        }
        bulk.EndBulk();
    }
    const double bulkMs = MillisecondsSince(start);

    start = std::chrono::steady_clock::now();
    int found = 0;
    // Looks up every handle that was appended; the exit code requires found to equal rows.
    for (int i = 0; i < rows; ++i) found += table.FindKey(QString::number(i, 16).toUpper()) ? 1 : 0;
    const double findKeyMs = MillisecondsSince(start);

    start = std::chrono::steady_clock::now();
    const int locates = 20;
    for (int i = 0; i < locates; ++i) {
        // The targets are rows near the end, i = rows − 1 − k. For example, with 100000 rows, k =
        // 0 asks for X = 49999.5 on row 99999, whose layer is WARSTWA_49 because 99999 % 50 = 49.
        // A front-to-back search therefore goes through almost every row.
        table.Locate("LAYER;X", {QStringLiteral("warstwa_49"), (rows - 1 - i) * 0.5}, true);
    }
    const double locateMs = MillisecondsSince(start);

    std::printf("rows                       %d\n", table.RecordCount());
    std::printf("append+post (BeforePost)   %.1f ms\n", appendMs);
    std::printf("AppendRow (draft, bulk)    %.1f ms\n", bulkMs);
    std::printf("FindKey x%-8d          %.1f ms (%d found)\n", rows, findKeyMs, found);
    std::printf("Locate (linear) x%-3d        %.1f ms\n", locates, locateMs);
    // Exits with 0 only when every key was found and the bulk table holds all the rows.
    return found == rows && bulk.RecordCount() == rows ? 0 : 1;
}
