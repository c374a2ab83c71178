// What the main window's grid shows of each kind: the columns in order with
// their design widths, the hidden ones after them, the footer sums, and how
// the kind's filter row, footer and header behave.

#include "ObjectCatalogue.h"

namespace vantora::inventory {

namespace {

// One visible column as written in the tables below. A non-empty footer is the number format of
// the column's sum.
struct Shown {
    const char* field;
    int width;
    const char* footer = "";
};

using data::GridColumn;
using data::SummaryKind;

// A column designed without a width (0) takes its content's.
GridColumn Column(const QString& field, bool visible, int width, const QString& footer = {}) {
    GridColumn c;
    c.field = field;
    c.visible = visible;
    c.width = width;
    // An empty footer leaves the column without a summary. "0.00" makes it a Sum shown with that
    // format.
    if (!footer.isEmpty()) {
        c.summary = SummaryKind::Sum;
        c.summaryFormat = footer;
    }
    return c;
}

// The shown columns come first, in the order written, and the hidden ones follow with width 0. The
// wells kind gets 8 visible columns and then 6 hidden ones, 14 in all.
KindGrid View(std::initializer_list<Shown> shown, std::initializer_list<const char*> hidden) {
    KindGrid grid;
    for (const Shown& s : shown)
        grid.columns << Column(QString::fromLatin1(s.field), true, s.width, QString::fromLatin1(s.footer));
    for (const char* h : hidden) grid.columns << Column(QString::fromLatin1(h), false, 0);
    return grid;
}

}  // namespace

// The codes are compared exactly and case-sensitively against the literals.
KindGrid KindGridView(const QString& code) {
    if (code == QLatin1String("utt_knx_stop")) {
        // The wells filter as typed, show their footer and wrap their captions.
        KindGrid wells = View({{"NRSTUD", 80}, {"TYP", 80}, {"OBSZAR", 80}, {"WARTYP", 100}, {"WARSTAN", 100},
                               {"WARPOLOZENIE", 100}, {"WARSTWA", 80}, {"GMINATERYT", 300}},
                              {"HANDLE", "INFDOD", "GEOLO", "GEOLA", "ADRES", "GMINATERYTID"});
        // These three flags are set only here; headerAutoHeight is also set for utt_knx_rkop.
        // Every other kind keeps KindGrid's defaults.
        wells.filterImmediate = true;
        wells.footerVisible = true;
        wells.headerAutoHeight = true;
        return wells;
    }
    if (code == QLatin1String("utt_knx_kbop"))
        // The design also sums the hidden text column DL; a sum of texts means
        // nothing, so only the numbers are summed.
        return View({{"OBSZAR", 100}, {"STUDOD", 100}, {"STUDDO", 100}, {"DLN", 100, "0.00"},
                     {"OZNACZENIE", 100}, {"ILOTW", 98}, {"KMOTW", 124, "0.0000"}, {"TYPKN", 90}, {"WARTYP", 80},
                     {"WARSTAN", 80}, {"WARPOLOZENIE", 80}, {"WARSTWA", 80}, {"GMINATERYT", 300}},
                    {"HANDLE", "DL", "INFDOD", "GMINATERYTID"});
    if (code == QLatin1String("utt_knx_rkop")) {
        KindGrid runs = View({{"OBSZAR", 102}, {"STUDNIAOD", 84}, {"STUDNIADO", 97}, {"TYPKN", 115},
                              {"DLN", 49, "0.00"}, {"ILOTW", 58}, {"WARTYP", 74}, {"WARSTAN", 75},
                              {"WARPOLOZENIE", 106}, {"WARSTWA", 68}, {"GMINATERYT", 254}},
                             {"HANDLE", "DL", "INFDOD", "DOD1", "GMINATERYTID"});
        runs.headerAutoHeight = true;
        return runs;
    }
    if (code == QLatin1String("utt_kxx_obiektop"))
        return View({{"OBNR", 69}, {"OBTYP", 78}, {"OBDLN", 88, "0.00"}, {"DOTRAS", 78}, {"WARTYP", 80},
                     {"WARSTAN", 80}, {"WARPOLOZENIE", 80}, {"WARSTWA", 80}, {"GMINATERYT", 300}},
                    {"HANDLE", "OBDL", "GEOLO", "GEOLA", "GMINATERYTID"});
    if (code == QLatin1String("utt_kmx_szsymop"))
        return View({{"OBSZAR", 80}, {"TYPSZ", 80}, {"POJEMNOSC", 80}, {"GMINA", 80}, {"MIEJSCOWOSC", 80},
                     {"ULICA", 80}, {"NRDOMU", 80}, {"WARTYP", 80}, {"WARSTAN", 80}, {"WARPOLOZENIE", 80},
                     {"WARSTWA", 80}, {"GMINATERYT", 300}},
                    {"HANDLE", "GEOLO", "GEOLA", "GMINATERYTID", "INFDOD"});
    // The six lengths of each letter are summed, while DL, POJ, SRZYL and DLE are shown without a
    // footer.
    if (code == QLatin1String("utt_kmx_kbop"))
        return View({{"NRKAB", 46}, {"OBSZAR", 47}, {"TYPKB", 87}, {"POJ", 34}, {"SRZYL", 38}, {"DL", 94},
                     {"DLK", 42, "0.00"}, {"DLZ", 43, "0.00"}, {"DLM", 43, "0.00"}, {"DLP", 42, "0.00"},
                     {"DLS", 43, "0.00"}, {"DLW", 41, "0.00"}, {"DLE", 44}, {"WARTYP", 55}, {"WARSTAN", 57},
                     {"WARPOLOZENIE", 57}, {"WARSTWA", 81}, {"GMINATERYT", 188}},
                    {"HANDLE", "INFDOD", "REZERWA", "GMINATERYTID"});
    if (code == QLatin1String("utt_kmx_zlop"))
        return View({{"NRZLAC", 100}, {"OBSZAR", 100}, {"TYPZL", 100}, {"WARTYP", 80}, {"WARSTAN", 80},
                     {"WARPOLOZENIE", 80}, {"WARSTWA", 80}, {"GMINATERYT", 300}},
                    {"HANDLE", "INFDOD", "GEOLO", "GEOLA", "ADRES", "GMINATERYTID"});
    if (code == QLatin1String("utt_kmx_zkop"))
        return View({{"OBSZAR", 100}, {"NRKAB", 100}, {"TYPZK", 100}, {"ILPAR", 50}, {"WARSTWA", 80},
                     {"WARPOLOZENIE", 80}, {"WARSTAN", 80}, {"WARTYP", 80}, {"GMINATERYT", 300}},
                    {"HANDLE", "ADRES", "INFDOD", "GEOLO", "GEOLA", "GMINATERYTID"});
    // Of the four lengths, only the DLN and DLOPTN columns are shown and summed; DL and DLOPT are
    // hidden.
    if (code == QLatin1String("utt_kox_kbop"))
        return View({{"NRKAB", 100}, {"TYPKO", 80}, {"DLN", 80, "0.00"}, {"DLOPTN", 80, "0.00"},
                     {"TLUMIENIE", 80}, {"WARTYP", 80}, {"WARSTAN", 80}, {"WARPOLOZENIE", 80}, {"WARSTWA", 80},
                     {"GMINATERYT", 300}},
                    {"HANDLE", "DL", "DLOPT", "GMINATERYTID"});
    // Every width is 0, so each column takes the width of its content.
    if (code == QLatin1String("utt_kox_zlop"))
        return View({{"NRZL", 0}, {"WARSTWA", 0}, {"WARPOLOZENIE", 0}, {"WARSTAN", 0}, {"WARTYP", 0},
                     {"DLTRAS", 0}, {"DLINSTAL", 0}, {"DLOPT", 0}, {"ADRES", 0}, {"TLUMIENIE", 0}, {"NRRYS", 0},
                     {"GMINATERYT", 0}},
                    {"HANDLE", "DLLTRAS", "DLNTRAS", "DLNINSTAL", "DLLINSTAL", "DLLOPT", "DLNOPT", "GEOLO", "GEOLA",
                     "GMINATERYTID", "ZAP", "ZAP1", "ZAP2", "ZAP3", "ZAP4"});
    if (code == QLatin1String("utt_kox_zkop"))
        return View({{"ID", 100}, {"OPIS", 30}, {"WARTYP", 80}, {"WARSTAN", 80}, {"WARPOLOZENIE", 80},
                     {"WARSTWA", 80}, {"INFDOD", 80}, {"GMINATERYT", 300}},
                    {"HANDLE", "DOD1", "GMINATERYTID"});
    if (code == QLatin1String("utt_koa_zkop"))
        return View({{"ID", 100}, {"OPIS", 100}, {"WARTYP", 80}, {"WARSTAN", 80}, {"WARPOLOZENIE", 80},
                     {"WARSTWA", 80}, {"GMINATERYT", 300}},
                    {"HANDLE", "GMINATERYTID", "INFDOD"});
    if (code == QLatin1String("utt_kow_kbop"))
        return View({{"ID", 150}, {"RELACJA", 150}, {"WARTYP", 80}, {"WARSTAN", 80}, {"WARPOLOZENIE", 80},
                     {"WARSTWA", 80}, {"INFDOD", 45}, {"GMINATERYT", 300}},
                    {"HANDLE", "GMINATERYTID"});
    if (code == QLatin1String("utt_kxx_opis")) {
        // The hidden list is empty: the columns of this kind are appended one by one below.
        KindGrid labels = View({{"WARSTWA", 0}, {"WARPOLOZENIE", 0}, {"WARSTAN", 0}, {"WARTYP", 0}, {"ID", 0}}, {});
        // The number is padded to two digits with '0': i = 1 gives LINIA01 and i = 10 gives
        // LINIA10.
        for (int i = 1; i <= 10; ++i)
            labels.columns << Column(QStringLiteral("LINIA%1").arg(i, 2, 10, QLatin1Char('0')), true, 0);
        // Here GMINATERYTID is visible, and HANDLE is the only hidden column, placed last.
        labels.columns << Column(QStringLiteral("GMINATERYTID"), true, 0)
                       << Column(QStringLiteral("GMINATERYT"), true, 0) << Column(QStringLiteral("HANDLE"), false, 0);
        return labels;
    }
    // An unknown code gives a default KindGrid with no columns.
    return {};
}

}  // namespace vantora::inventory
