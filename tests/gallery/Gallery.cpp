/*
 * Keeps a name-to-factory table of gallery pages, and the sample tables that pages share. Each
 * page file's static PageRegistration fills the table during static initialization, and the
 * gallery later reads it through PageNames and PageByName. GalleryContext builds its two MemTables
 * lazily on the first call, then returns the same cached table. The sample's GRUPA codes G1 to G6
 * are the keys that the lookup table holds.
 */
#include "GalleryPage.h"

#include "platform/data/MemTable.h"

#include <QMap>

#include <algorithm>

namespace vantora::gallery {

using data::FieldType;
using data::MemTable;
using data::RowDraft;

namespace {

// The map is a function-local static, so it is built on first use. Registrations that run during
// static initialization in other translation units can insert into it whatever order those units
// are initialized in.
QMap<QString, PageFactory>& Pages() {
    static QMap<QString, PageFactory> pages;
    return pages;
}

// Ten entries, indexed by h % 10 in SampleTable, so every index from 0 to 9 is in range.
const char* const kStreets[] = {"Łąkowa", "Źródlana", "Zielona", "Ogrodowa", "Polna", "Szkolna",
                                "Kościelna", "Żwirki i Wigury", "Ćwiklińskiej", "Akacjowa"};

}  // namespace

// QMap::insert replaces an existing entry, so a second page with the same name overrides the
// first.
PageRegistration::PageRegistration(const char* name, PageFactory factory) {
    Pages().insert(QString::fromUtf8(name), std::move(factory));
}

// QMap keys come back in ascending order, so pages are listed alphabetically and not in
// registration order.
QStringList PageNames() { return Pages().keys(); }

// An unknown name yields a default-constructed PageFactory, which is an empty std::function that
// tests false.
PageFactory PageByName(const QString& name) { return Pages().value(name); }

// Built only on the first call; later calls return the same table.
MemTable& GalleryContext::LookupTable() {
    if (!lookup_) {
        lookup_ = std::make_shared<MemTable>(QStringLiteral("VT_GRUPA"));
        MemTable& t = *lookup_;
        t.AddField({.name = QStringLiteral("KOD"), .type = FieldType::FixedChar, .size = 4});
        t.AddField({.name = QStringLiteral("NAZWA"), .type = FieldType::String, .size = 60});
        t.AddField({.name = QStringLiteral("NAZWAEN"), .type = FieldType::String, .size = 60});
        t.SetKeyField(QStringLiteral("KOD"));
        t.Open();
        const char* const names[][2] = {{"Kanalizacja pierwotna", "Primary ducts"},
                                        {"Kanalizacja wtórna", "Secondary ducts"},
                                        {"Studnie kablowe", "Cable chambers"},
                                        {"Kable miedziane", "Copper cables"},
                                        {"Kable światłowodowe", "Optical cables"},
                                        {"Szafy", "Cabinets"}};
        RowDraft row(t);
        // The count of 6 must match the rows of names; it also matches the sample's GRUPA range h
        // % 6 + 1, so every sample group code from G1 to G6 has a row here.
        for (int i = 0; i < 6; ++i) {
            row.Clear();
            row.SetText(0, QStringLiteral("G%1").arg(i + 1));
            row.SetText(1, QString::fromUtf8(names[i][0]));
            row.SetText(2, QString::fromUtf8(names[i][1]));
            t.AppendRow(row);
        }
        // Leaves the cursor on the first row for whoever reads the table next.
        t.First();
    }
    return *lookup_;
}

// `rows` is read only when the table is first built. Changing it after the first call has no
// effect, because the cached table is returned.
MemTable& GalleryContext::SampleTable() {
    if (!sample_) {
        sample_ = std::make_shared<MemTable>(QStringLiteral("VT_SAMPLE"));
        MemTable& t = *sample_;
        const auto add = [&](const char* name, FieldType type, int size, const char* label) {
            data::FieldDef def{.name = QString::fromLatin1(name), .type = type, .size = size};
            def.displayLabel = QString::fromUtf8(label);
            t.AddField(def);
        };
        add("ID", FieldType::Integer, 0, "Lp.");
        add("HANDLE", FieldType::String, 16, "Uchwyt");
        add("NAZWA", FieldType::String, 80, "Nazwa");
        add("ULICA", FieldType::String, 60, "Ulica");
        add("GRUPA", FieldType::FixedChar, 4, "Grupa");
        add("DLUGOSC", FieldType::Decimal, 0, "Długość [m]");
        add("GLEBOKOSC", FieldType::Float, 0, "Głębokość");
        add("ILOSC", FieldType::Integer, 0, "Ilość");
        add("WLOKNA", FieldType::LargeInt, 0, "Włókna");
        add("AKTYWNY", FieldType::Boolean, 0, "Aktywny");
        add("STAN", FieldType::String, 20, "Stan");
        add("NUMER", FieldType::Integer, 0, "Numer");
        add("KOD", FieldType::FixedChar, 8, "Kod");
        add("GUID", FieldType::Guid, 0, "GUID");
        add("UWAGI", FieldType::Memo, 0, "Uwagi");
        t.SetKeyField(QStringLiteral("ID"));
        t.Open();
        // Reserve before the bulk appends; with rows at 0 the loop does nothing and the table
        // stays empty.
        t.Reserve(rows);
        RowDraft row(t);
        t.BeginBulk();
        for (int i = 0; i < rows; ++i) {
            // A cheap repeatable mix, so sorting and grouping have work to do.
            const quint32 h = quint32(i) * 2654435761u;
            row.Clear();
            row.SetValue(0, i + 1);
            // The HANDLE is hex counting up from 1A0: i = 0 gives "1A0", i = 1 gives "1A1".
            row.SetText(1, QString::number(0x1A0 + i, 16).toUpper());
            row.SetText(2, QStringLiteral("Obiekt %1").arg(h % 9973));
            row.SetText(3, QString::fromUtf8(kStreets[h % 10]));
            row.SetText(4, QStringLiteral("G%1").arg(h % 6 + 1));
            row.SetNumber(5, double(h % 100000) / 100.0);
            row.SetNumber(6, 0.5 + double(h % 300) / 100.0);
            row.SetValue(7, int(h % 48));
            row.SetValue(8, qint64(h % 7) * 12);
            row.SetValue(9, (h & 1) != 0);
            row.SetText(10, (h % 3) ? QStringLiteral("istniejący") : QStringLiteral("projektowany"));
            row.SetValue(11, int(h % 1000));
            // The code is zero-padded to four digits, so h % 500 = 7 gives "K0007".
            row.SetText(12, QStringLiteral("K%1").arg(h % 500, 4, 10, QLatin1Char('0')));
            // The first group is i in 8-digit hex, upper-cased, so i = 255 gives
            // {000000FF-0000-4000-8000-000000000000}. It is unique per row.
            row.SetText(13, QStringLiteral("{%1-0000-4000-8000-000000000000}")
                                .arg(i, 8, 16, QLatin1Char('0')).toUpper());
            // Only rows with h % 5 == 0 get a memo; the others leave UWAGI unset, so the column
            // mixes empty and two-line values.
            if (h % 5 == 0) row.SetText(14, QStringLiteral("Uwaga do obiektu %1\nw dwóch wierszach").arg(i + 1));
            t.AppendRow(row);
        }
        t.EndBulk();
        t.First();
    }
    return *sample_;
}

}  // namespace vantora::gallery
