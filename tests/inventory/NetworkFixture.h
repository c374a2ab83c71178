#pragma once

// A small telecom network drawing whose blocks show the import's rules.

#include "../automation/DxfFixture.h"

namespace vantora::test {

inline FixtureEntity Block(const QString& handle, const QString& layer, const QString& block,
                    const QList<QPair<QString, QString>>& attributes, const QString& commune = {}) {
    FixtureEntity e{handle, "INSERT", layer, block, 1, 2, attributes, {}, {}};
    if (!commune.isEmpty()) {
        e.xdataApp = "OrbCADTeryt";
        e.xdata = {{1000, commune}};
    }
    return e;
}

// A small network that shows the import's rules; the comments say which.
inline QList<FixtureEntity> Network() {
    return {
        // Copper cable: length breakdown, type, layer names; a HANDLE tag is not copied.
        Block("A1", "UTT-KMM-KBZI-L", "UTT_KABEL_MIEDZ",
              {{"NRKAB", "K1"}, {"DL", "100K+20Z"}, {"TYPKB", "XzTKMXpw 25x4x0,5"}, {"OBSZAR", "Centrum"},
               {"HANDLE", "ZZZ"}, {"REZERWA", ""}}),
        // Its description block: same key text, other values.
        Block("A2", "UTT-KMM-KBZI-T", "UTT_KABEL_MIEDZ",
              {{"NRKAB", "K1"}, {"DL", "stary"}, {"DLK", "0"}, {"SRZYL", ""}, {"OBSZAR", "centrum"}}),
        // Lower-case layer: read, but its characters match no dictionary code.
        Block("A3", "utt-knx-kbzi-l", "UTT_KANALIZACJA",
              {{"OZNACZENIE", "KN1"}, {"DL", "250,5"}, {"ILOTW", "4"}, {"INFDOD", QString(300, 'x')}}),
        // Wells with a commune, one from the register and one not.
        Block("A4", "UTT-KNX-STZI-B", "UTT_STUDNIA", {{"NRSTUD", "S1"}}, "020101_1"),
        Block("A5", "UTT-KNX-STZP-B", "UTT_STUDNIA", {{"NRSTUD", "S2"}, {"WARSTWA", "UTT-KNX-STKD-B"}}, "999999_9"),
        // Optical joint: the length pairs.
        Block("A6", "UTT-KOM-ZLZI-B", "UTT_ZLACZE_OPTO",
              {{"NRZL", "Z1"}, {"DLTRAS", "120-80"}, {"DLINSTAL", "120 80"}, {"DLOPT", "-5"}}),
        // Unknown block with a commune: a commune row, no object row.
        Block("A7", "UTT-KNX-STZI-B", "UTT_NIEZNANY", {{"X", "1"}}, "146501_1"),
        // "UTT" without "-": not read.
        Block("A8", "UTTX-OB", "UTT_RURA_OBIEKTOWA", {{"OBNR", "1"}}),
        // A well without attributes: only its commune.
        Block("A9", "UTT-KNX-STZI-B", "UTT_STUDNIA", {}, "020101_1"),
        FixtureEntity{"AA", "LINE", "UTT-KNX-KBZI-L", {}, 0, 0, {}, {}, {}},
        // Optical cable: lengths under the locale.
        Block("AB", "UTT-KOM-KBZI-L", "UTT_KABEL_OPTO", {{"NRKAB", "O1"}, {"DL", "12.5"}, {"DLOPT", "1.000,5"}}),
        // Text in a numeric field: the row is abandoned.
        Block("AD", "UTT-KMM-KBZI-L", "UTT_KABEL_MIEDZ", {{"NRKAB", "K9"}, {"POJ", "abc"}}),
    };
}

}  // namespace vantora::test
