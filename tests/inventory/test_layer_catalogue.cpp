/*
 * Tests the layer and object catalogues of the inventory. LayerName is checked on its own, without
 * a database. Per-engine tests then check the layer lookups, reloading of the lookup tables, the
 * defaults and code carry-over when a layer is appended, GUID IDs, and Shutdown. A second
 * per-engine test rebuilds each loaded lookup by storing its query rows one at a time, and checks
 * that the result is identical. The last test checks the object kinds, their derived component
 * names, and their record layouts.
 */
#include "InventoryRig.h"

#include "inventory/ObjectCatalogue.h"

#include <QSqlError>

using namespace vantora;
using namespace vantora::test;

// The layer name is built as "UTT-" + group (2 characters) + type (1) + "-" + element (2) +
// position (1) + state (1) + "-" + drawing (1) + suffix. Longer codes are cut and shorter ones are
// not padded, so "ABX" and "CY" give "ABC", while "A" and "C" give "AC". A null or empty suffix
// adds nothing.
TEST(LayerCatalogue, NamesFromCodes) {
    const struct {
        QString group, type, element, position, state, drawing;
        QVariant suffix;
        QString expected;
    } cases[] = {
        {"AB", "C", "DE", "F", "G", "H", QVariant(), "UTT-ABC-DEFG-H"},
        {"AB", "C", "DE", "F", "G", "H", QString("1"), "UTT-ABC-DEFG-H1"},
        {"", "", "", "", "", "", QVariant(), "UTT---"},
        {"A", "C", "DE", "F", "G", "H", QVariant(), "UTT-AC-DEFG-H"},
        {"ABX", "CY", "DEZ", "FF", "GG", "HH", QString(""), "UTT-ABC-DEFG-H"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inventory::LayerCatalogue::LayerName(c.group, c.type, c.element, c.position, c.state, c.drawing, c.suffix),
                  c.expected);
}

class LayerCatalogueDb : public ::testing::TestWithParam<DbTarget> {};

// The layer rules and the lookups over the delivered catalogue, on the
// engines the program is deployed on.
TEST_P(LayerCatalogueDb, RulesLookupsAndRegister) {
    InventoryRig rig;
    START_RIG(rig, GetParam());
    TDane& dane = *rig.dane;

    // Lookups: characters 7, 11 and 12, exact and case-sensitive.
    const struct {
        QString layer, type, position, state;
    } names[] = {
        {"UTT-KMM-KBZI-L", "Magistralny", "Ziemne", "Istniejący"},
        {"UTT-KMM-KBK", "Magistralny", "W kanalizacji", "?"},  // 11 characters
        {"UTT-KMM-KBNp-L", "Magistralny", "Napowietrzne", "?"},
        {"UTT-KM", "?", "?", "?"},
    };
    // In "UTT-KMM-KBZI-L", character 7 is M (Magistralny), character 11 is Z (Ziemne) and
    // character 12 is I (Istniejący). "UTT-KMM-KBK" has no character 12, so its state is "?". The
    // lowercase "p" in "KBNp" matches no state. "UTT-KM" is too short for all three lookups.
    for (const auto& n : names) {
        EXPECT_EQ(dane.Layers().TypeName(n.layer), n.type) << n.layer.toStdString();
        EXPECT_EQ(dane.Layers().PositionName(n.layer), n.position) << n.layer.toStdString();
        EXPECT_EQ(dane.Layers().StateName(n.layer), n.state) << n.layer.toStdString();
    }
    rig.SetEnglish(true);
    EXPECT_EQ(dane.Layers().StateName("UTT-KMM-KBZP-L"), "Planned");
    rig.SetEnglish(false);

    // Loading again updates by code instead of adding rows.
    const int types = dane.VT_WarTyp().RecordCount();
    EXPECT_EQ(types, 5);
    dane.LoadLayerLookups();
    EXPECT_EQ(dane.VT_WarTyp().RecordCount(), types);
    EXPECT_EQ(dane.VT_DBTERYTT().RecordCount(), 2477);
    const int row = dane.VT_DBTERYTT().RowOfKeyValue(QString("146501_1"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(dane.VT_DBTERYTT().RowValue(row, dane.VT_DBTERYTT().FieldIndex("NAZWAPELNA")).toString(),
              "Warszawa (gmina miejska, miasto stołeczne ) pow.Warszawa woj.MAZOWIECKIE");
    EXPECT_FALSE(dane.Queries()->Get("Q_DBTERYTT").Active());

    // A new layer: defaults first, then the codes of the layer saved last.
    auto& layers = dane.Queries()->Get("Q_DBWAR");
    layers.Open();
    layers.Append();
    EXPECT_EQ(layers.FieldByName("MAPLINETYPEID")->asString(), "{3A9EDA6F-B022-49E4-9F43-C7D60E4657F1}");
    EXPECT_EQ(layers.FieldByName("KOLORWIN")->asInteger(), 0);
    EXPECT_TRUE(layers.FieldByName("WARGRUPAID")->isNull());
    EXPECT_EQ(layers.FieldByName("DODATEK")->value(), QVariant(QString("")));
    const QStringList codes{"KM", "M", "KB", "Z", "P", "L"};
    const char* const columns[] = {"WARGRUPAID", "WARTYPID", "WARELEMENTSIECIID", "WARPOLOZENIEID", "WARSTANID",
                                   "WARELEMENTRYSUNKUID"};
    for (int i = 0; i < 6; ++i) layers.FieldByName(columns[i])->setValue(codes[i]);
    layers.FieldByName("DODATEK")->setValue(QString("9"));
    layers.FieldByName("NAZWA")->setValue(QString("Nowa warstwa"));
    layers.FieldByName("WARSTWA")->setValue(QString("ignored"));
    layers.Post();
    EXPECT_EQ(layers.FieldByName("WARSTWA")->asString(), "UTT-KMM-KBZP-L9");
    layers.Append();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(layers.FieldByName(columns[i])->asString(), codes[i]);
    EXPECT_EQ(layers.FieldByName("DODATEK")->asString(), "");
    layers.Cancel();

    // The list remembers its current row's codes before a new layer.
    ASSERT_TRUE(layers.Locate("WARSTWA", QString("UTT-KNX-STZI-B")));
    dane.RememberLayerCodes();
    layers.Append();
    EXPECT_EQ(layers.FieldByName("WARELEMENTSIECIID")->asString(), "ST");
    layers.Cancel();
    layers.Close();

    // Description blocks and line types get a fresh GUID.
    for (const char* name : {"Q_DBBLOKIOPISY", "Q_DSWARMAPLINETYPE"}) {
        auto& set = dane.Queries()->Get(name);
        set.Open();
        set.Append();
        EXPECT_EQ(set.FieldByName("ID")->asString().size(), 38) << name;
        set.Cancel();
        set.Close();
    }

    // Shutdown closes the lookups and the object tables; the rows stay.
    dane.Shutdown();
    EXPECT_FALSE(dane.VT_WarTyp().Active());
    EXPECT_FALSE(dane.ObjectTable("utt_kxx_opis")->Active());
    EXPECT_EQ(dane.TableForBlock("UTT_STUDNIA"), nullptr);
}

// The lookups as start-up loads them hold what storing each query row through
// Append and Post gives; a handler put in place of the register's own rule
// still sees every row; and no transaction of the start-up stays open.
TEST_P(LayerCatalogueDb, LookupsMatchRowByRowStoring) {
    InventoryRig rig;
    START_RIG(rig, GetParam());
    TDane& dane = *rig.dane;
    // Builds the reference table: it copies the loaded table's fields and key, and for communes it
    // uses RegisterCalcFields as BeforePost so the composed name matches. It stores each query row
    // through Append and Post, matching columns by name, and compares every cell. An ASSERT
    // failing inside this lambda returns only from the lambda, so the later lookups are still
    // compared.
    const auto reference = [&](const QString& queryName, data::MemTable& loaded) {
        data::MemTable expected(QStringLiteral("expected"));
        for (int i = 0; i < loaded.FieldCount(); ++i) expected.AddField(loaded.Fields(i)->def());
        expected.SetKeyField(loaded.KeyField());
        if (&loaded == &dane.VT_DBTERYTT())
            expected.BeforePost = [&](data::DataSet& ds) { dane.Layers().RegisterCalcFields(ds); };
        expected.Open();
        auto& query = dane.Queries()->Get(queryName);
        query.Open();
        for (int row = 0; row < query.RecordCount(); ++row) {
            expected.Append();
            for (int i = 0; i < expected.FieldCount(); ++i)
                if (const int source = query.FieldIndex(expected.Fields(i)->name()); source >= 0)
                    expected.Fields(i)->setValue(query.RowValue(row, source));
            expected.Post();
        }
        query.Close();
        ASSERT_EQ(loaded.RecordCount(), expected.RecordCount()) << queryName.toStdString();
        ASSERT_GT(loaded.RecordCount(), 0) << queryName.toStdString();
        for (int row = 0; row < expected.RecordCount(); ++row)
            for (int i = 0; i < expected.FieldCount(); ++i)
                ASSERT_EQ(loaded.Cell(row, i), expected.Cell(row, i))
                    << queryName.toStdString() << " row " << row << " " << expected.Fields(i)->name().toStdString();
    };
    reference("Q_DSWARTYP", dane.VT_WarTyp());
    reference("Q_DSWARPOLOZENIE", dane.VT_WarPolozenie());
    reference("Q_DSWARSTAN", dane.VT_WarStan());
    reference("Q_DBTERYTT", dane.VT_DBTERYTT());

    // The start-up's reads are over: the connection takes a transaction.
    QSqlDatabase db = QSqlDatabase::database(dane.Queries()->Get("Q_DBTERYTT").ConnectionName(), false);
    ASSERT_TRUE(db.transaction()) << db.lastError().text().toStdString();
    db.rollback();

    // The table is emptied and a handler replaces the register's BeforePost. Reloading must pass
    // all 2477 rows through the handler, so the handler's value appears in both the first and the
    // last row.
    data::MemTable& communes = dane.VT_DBTERYTT();
    communes.EmptyTable();
    int seen = 0;
    communes.BeforePost = [&](data::DataSet& ds) {
        ++seen;
        ds.FieldByName("NAZWAPELNA")->setValue(QStringLiteral("own"));
    };
    dane.LoadLayerLookups();
    EXPECT_EQ(seen, 2477);
    ASSERT_EQ(communes.RecordCount(), 2477);
    EXPECT_EQ(communes.Cell(0, communes.FieldIndex("NAZWAPELNA")).toString(), "own");
    EXPECT_EQ(communes.Cell(2476, communes.FieldIndex("NAZWAPELNA")).toString(), "own");
}

// Unlike the hint tests, only these three engines are covered here.
INSTANTIATE_TEST_SUITE_P(Engines, LayerCatalogueDb,
                         ::testing::Values(DbTarget::SQLite, DbTarget::FirebirdEmbedded, DbTarget::PostgreSQL),
                         [](const ::testing::TestParamInfo<DbTarget>& p) { return DbTargetName(p.param); });

// The kinds list has 14 entries, starting with utt_knx_stop and ending with the description kind.
// Component names are derived from the code with fixed prefixes, and FindKind needs the exact case
// of "VT_". The English caption is compared with its trailing blank as stored. The 15 offered
// table keys are lowercase.
TEST(ObjectCatalogue, KindsAndRecordLayouts) {
    const auto& kinds = inventory::ObjectKinds();
    ASSERT_EQ(kinds.size(), 14);
    EXPECT_EQ(kinds.first().code, "utt_knx_stop");
    const inventory::ObjectKind& opis = kinds.last();
    EXPECT_EQ(opis.DataSourceName(), "Ds_utt_kxx_opis");
    EXPECT_EQ(opis.EditorClass(), "TFEd_Utt_kxx_opis");
    const inventory::ObjectKind& fibre = *inventory::FindKind("VT_utt_kox_kbop");
    EXPECT_EQ(fibre.caption.English(), "Fiber optic cables ");
    EXPECT_EQ(fibre.DataSourceName(), "DS_utt_kox_kbop");
    EXPECT_EQ(fibre.ViewName(), "TV_utt_kox_kbop");
    EXPECT_EQ(fibre.LevelName(), "GL_utt_kox_kbop");
    EXPECT_EQ(fibre.EditorClass(), "TFEd_utt_kox_kbop");
    EXPECT_EQ(fibre.CaptionKey(), "Vantora_utt_kox_kbop");
    EXPECT_EQ(inventory::FindKind("vt_utt_kox_kbop"), nullptr);
    EXPECT_EQ(inventory::OfferedTableKeys().size(), 15);
    EXPECT_TRUE(inventory::OfferedTableKeys().contains("vt_utt_kow_zlop"));

    // Encodes each field as name:type:size, plus the display format when there is one, so a whole
    // layout compares as one string list.
    const auto layout = [](const QString& code) {
        QStringList list;
        for (const data::FieldDef& f : inventory::ObjectFields(code)) {
            QString d = f.name + ":" + QString::number(int(f.type)) + ":" + QString::number(f.size);
            if (!f.displayFormat.isEmpty()) d += ":" + f.displayFormat;
            list << d;
        }
        return list;
    };
    // The five common fields open every layout checked here, and the two commune fields follow the
    // kind's own fields. The helper t writes a 250-character text field.
    const QStringList common{"HANDLE:0:100", "WARSTWA:0:100", "WARPOLOZENIE:0:100", "WARSTAN:0:100",
                             "WARTYP:0:100"};
    const QStringList commune{"GMINATERYT:0:100", "GMINATERYTID:0:20"};
    const auto t = [](const char* n) { return QString(n) + ":0:250"; };
    EXPECT_EQ(layout("utt_knx_kbop"),
              (common + QStringList{t("DL"), t("ILOTW"), t("INFDOD"), t("OBSZAR"), t("STUDOD"), t("STUDDO"),
                                    t("TYPKN"), t("OZNACZENIE"), "DLN:2:0:0.00", "KMOTW:3:0:0.0000"} +
               commune));
    // The copper-cable layout is checked from the twelfth field on: the length breakdown, pairs,
    // diameter, reserve, then the commune fields.
    EXPECT_EQ(layout("utt_kmx_kbop").mid(11),
              (QStringList{"DLK:2:0:0.00", "DLZ:2:0:0.00", "DLM:2:0:0.00", "DLP:2:0:0.00", "DLS:2:0:0.00",
                           "DLW:2:0:0.00", "POJ:4:0", "SRZYL:2:0:0.0", "REZERWA:0:50"} +
               commune));
    const QStringList joints = layout("utt_kox_zlop");
    EXPECT_EQ(joints.mid(5, 10),
              (QStringList{t("NRZL"), t("DLTRAS"), "DLLTRAS:3:0", "DLNTRAS:3:0", "DLINSTAL:0:200", "DLNINSTAL:3:0",
                           "DLLINSTAL:3:0", t("DLOPT"), "DLLOPT:3:0", "DLNOPT:3:0"}));
    // The joint layout ends with the commune pair followed by five ZAP fields.
    EXPECT_EQ(joints.mid(joints.size() - 7),
              (commune + QStringList{"ZAP:0:30", "ZAP1:0:30", "ZAP2:0:30", "ZAP3:0:30", "ZAP4:0:30"}));
    const QStringList lines = layout("utt_kxx_opis");
    // The description kind has 5 + 11 + 2 fields, with LINIA01 to LINIA10 at positions 6 to 15.
    EXPECT_EQ(lines.size(), 5 + 11 + 2);
    EXPECT_EQ(lines[6], "LINIA01:0:250");
    EXPECT_EQ(lines[15], "LINIA10:0:250");
    EXPECT_EQ(layout("utt_knx_stop").value(11), "ADRES:0:100");
}
