/*
 * Builds two in-memory tables for grid tests, groups and a main table whose GR field holds a group
 * key, and Columns wires GR to show the group's NAZWA. The constructor sets Polish as the default
 * QLocale, and the destructor resets it to C, so every GridSample must be destroyed before a test
 * that needs the C locale.
 */
#pragma once

// A small table for the grid: street names that need Polish collation,
// numbers, a boolean and a group code looked up in a second table; on
// demand a last row with nothing but its street.

#include "platform/data/MemTable.h"
#include "widgets/GridCells.h"

#include <QLocale>

namespace vantora::test {

// Indexes into Columns(), in the order the fields are added to the table.
enum GridSampleColumn { kStreet, kCount, kLength, kActive, kGroup };

struct GridSample {
    enum class Rows { Filled, WithStreetOnlyRow };

    explicit GridSample(Rows rows = Rows::WithStreetOnlyRow) {
        using data::FieldType;
        // Under Polish collation, case folded, the streets sort as Lipowa, lubelska, Łąkowa,
        // Mazowiecka, Ogrodowa, zielona. By code point, Łąkowa comes last and lower-case names
        // come after every capital.
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        groups.AddField({.name = "KOD", .type = FieldType::FixedChar, .size = 2});
        groups.AddField({.name = "NAZWA", .type = FieldType::String, .size = 40});
        // KOD is what the GR column's lookup matches against.
        groups.SetKeyField("KOD");
        groups.Open();
        for (auto [k, n] : {std::pair{"A", "Studnie"}, {"B", "Kable"}}) {
            groups.Append();
            groups.FieldByName("KOD")->setValue(k);
            groups.FieldByName("NAZWA")->setValue(n);
            groups.Post();
        }
        table.AddField({.name = "ULICA", .type = FieldType::String, .size = 40, .displayLabel = "Ulica"});
        table.AddField({.name = "ILOSC", .type = FieldType::Integer});
        table.AddField({.name = "DL", .type = FieldType::Decimal, .displayFormat = "0.00"});
        table.AddField({.name = "AKT", .type = FieldType::Boolean});
        table.AddField({.name = "GR", .type = FieldType::FixedChar, .size = 2});
        table.Open();
        const struct {
            const char* street;
            int count;
            double length;
            bool active;
            const char* group;
        } filled[] = {{"Mazowiecka", 5, 1.25, true, "A"}, {"Łąkowa", 2, 10.5, false, "B"},
                      {"Lipowa", 7, 0.75, true, "A"},     {"zielona", 5, 3.0, false, "B"},
                      {"lubelska", 1, 2.0, true, "B"}};
        for (const auto& r : filled) {
            table.Append();
            table.FieldByName("ULICA")->setValue(QString::fromUtf8(r.street));
            table.FieldByName("ILOSC")->setValue(r.count);
            table.FieldByName("DL")->setValue(r.length);
            table.FieldByName("AKT")->setValue(r.active);
            table.FieldByName("GR")->setValue(r.group);
            table.Post();
        }
        // The added row sets only ULICA, so the table has six rows in all.
        if (rows == Rows::WithStreetOnlyRow) {
            table.Append();
            table.FieldByName("ULICA")->setValue(QStringLiteral("Ogrodowa"));
            table.Post();
        }
    }
    ~GridSample() { QLocale::setDefault(QLocale::c()); }

    QList<data::GridColumn> Columns() {
        QList<data::GridColumn> c = {{.field = "ULICA"}, {.field = "ILOSC"}, {.field = "DL"}, {.field = "AKT"},
                                     {.field = "GR"}};
        // Stores a pointer to groups, which is valid only while this GridSample lives.
        c[kGroup].lookup = &groups;
        c[kGroup].lookupKey = "KOD";
        c[kGroup].lookupResult = "NAZWA";
        return c;
    }

    data::MemTable groups{"VT_GROUPS"};
    data::MemTable table{"VT_T"};
};

}  // namespace vantora::test
