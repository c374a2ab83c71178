/*
 * Checks the reference content shipped as Qt resources: the territorial CSV parsed by
 * db::TerytRows, and the dictionary, layer and block tables read raw through sys::ReadCsv.
 * delivered() loads each file from the compiled-in resource tree, so every read depends on
 * initContent registering that resource first. The layer test rebuilds each layer name from its
 * code columns and checks that every code, line type and block a layer names is a key of its own
 * delivered table.
 */
#include "db/Content.h"
#include "platform/system/Csv.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

// Q_INIT_RESOURCE has to be called outside any namespace, so it sits in this file-level function,
// which delivered() calls before each open.
static void initContent() { Q_INIT_RESOURCE(content); }

using namespace vantora;

namespace {
QString delivered(const QString& name) {
    initContent();
    QFile f(":/vantora/db/content/" + name);
    // An unopenable resource yields an empty string instead of an exception, so a missing file
    // shows up as a parse error or a failed count in the caller.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST(DeliveredTeryt, IdentifiersAndCommuneKinds) {
    const auto rows = db::TerytRows(delivered("TERC_2024-01-01.csv"));
    // The exact row count here and the commune count below pin the delivered file; replacing the
    // file means updating both numbers.
    ASSERT_EQ(rows.size(), 4332);
    QHash<QString, QVariantList> byId;
    int communes = 0;
    for (const auto& r : rows) {
        byId.insert(r[0].toString(), r);
        // Column 0 is the identifier and a non-null column 5 marks a commune; the cases below read
        // the same positions.
        if (!r[5].isNull()) ++communes;
    }
    // QHash::insert overwrites a repeated key, so any duplicate identifier would leave byId
    // smaller than rows.
    EXPECT_EQ(byId.size(), rows.size());  // identifiers are unique
    EXPECT_EQ(communes, 2477);
    const struct {
        QString id, name, kind;
        bool commune;
    } cases[] = {
        {"020000_0", "DOLNOŚLĄSKIE", "województwo", false},
        {"020100_0", "bolesławiecki", "powiat", false},
        {"020101_1", "Bolesławiec", "gmina miejska", true},
        {"020102_2", "Bolesławiec", "gmina wiejska", true},
        {"146501_1", "Warszawa", "gmina miejska, miasto stołeczne", true},
    };
    // The two Bolesławiec rows share a name and differ only in identifier and kind, so each case
    // is looked up by identifier, never by name.
    for (const auto& c : cases) {
        ASSERT_TRUE(byId.contains(c.id)) << c.id.toStdString();
        const auto& r = byId[c.id];
        EXPECT_EQ(r[1].toString(), c.name);
        EXPECT_EQ(r[2].toString(), c.kind);
        EXPECT_EQ(!r[5].isNull(), c.commune) << c.id.toStdString();
    }
    // Text without the expected header must throw ContentError rather than return rows.
    EXPECT_THROW(db::TerytRows("no header\n"), db::ContentError);
}

TEST(DeliveredContent, LayersReferToTheirDictionariesAndBlocks) {
    // Every layer name follows the naming rule from its own codes, and every
    // code, line type and block it names is delivered too.
    const auto table = [](const QString& name) {
        QList<QStringList> rows = sys::ReadCsv(delivered(name + ".csv"));
        // Each table's first row is its header and is dropped, leaving only data rows.
        rows.removeFirst();
        return rows;
    };
    const auto keys = [&](const QString& name) {
        QSet<QString> set;
        for (const auto& r : table(name)) set.insert(r[0]);
        return set;
    };
    const QSet<QString> groups = keys("DS_WARGRUPA"), types = keys("DS_WARTYP"),
                        elements = keys("DS_WARELEMENTSIECI"), positions = keys("DS_WARPOLOZENIE"),
                        states = keys("DS_WARSTAN"), drawing = keys("DS_WARELEMENTRYSUNKU"),
                        lineTypes = keys("DS_WARMAPLINETYPE"), blocks = keys("DB_BLOKIOPISY");
    EXPECT_TRUE(lineTypes.contains("{3A9EDA6F-B022-49E4-9F43-C7D60E4657F1}"));
    const auto layers = table("DB_WAR");
    ASSERT_GT(layers.size(), 20);
    for (const auto& l : layers) {
        // Each code is cut to its first one or two characters; for example group "AB", type "C",
        // element "DE", position "F", state "G", drawing "H" and an empty column 8 give
        // "UTT-ABC-DEFG-H".
        const QString name = "UTT-" + l[2].left(2) + l[3].left(1) + "-" + l[4].left(2) + l[5].left(1) +
                             l[6].left(1) + "-" + l[7].left(1) + l[8];
        EXPECT_EQ(l[0], name);
        EXPECT_TRUE(groups.contains(l[2]) && types.contains(l[3]) && elements.contains(l[4]) &&
                    positions.contains(l[5]) && states.contains(l[6]) && drawing.contains(l[7]))
            << l[0].toStdString();
        // Columns 10 and 11 hold the layer's line-type and block identifiers.
        EXPECT_TRUE(lineTypes.contains(l[10])) << l[0].toStdString();
        EXPECT_TRUE(blocks.contains(l[11])) << l[0].toStdString();
    }
    // The description blocks reach all fourteen object tables.
    QSet<QString> targets;
    // Column 6 of each block row names the object table it describes.
    for (const auto& b : table("DB_BLOKIOPISY")) targets.insert(b[6]);
    EXPECT_EQ(targets.size(), 14);
}
