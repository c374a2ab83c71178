/*
 * Exercises TDane against drawings that InventoryRig builds from the Network() fixture. The tests
 * cover reading blocks into per-kind object tables and writing values back into block attributes,
 * by key or by handle. They also cover assigning communes, switching to English names and number
 * formats, and mapping block names to tables from the Q_DBBLOKIOPISY catalogue. Every test starts
 * its rig with START_RIG. Most then open the drawing, either in a host reached through automation
 * objects or locally, and call LoadDrawing before inspecting rows through rig.Dump and rig.Value.
 * AttributesOf reads the blocks back from the active document by handle.
 */
#include "InventoryRig.h"
#include "NetworkFixture.h"

#include "inventory/ObjectCatalogue.h"

using namespace vantora;
using namespace vantora::test;
using automation::ObjectPtr;
using automation::ToObject;

namespace {

const QString kBolesławiec = "Bolesławiec (gmina miejska ) pow.bolesławiecki woj.DOLNOŚLĄSKIE";

// Only non-empty tables are listed, so comparing the whole map also shows every other object table
// stayed empty. Name() carries the "VT_" prefix, while the tests pass ObjectTable names both with
// and without it.
QMap<QString, int> Counts(const TDane& dane) {
    QMap<QString, int> counts;
    for (const data::MemTable* t : dane.ObjectTables())
        if (t->RecordCount() > 0) counts[t->Name()] = t->RecordCount();
    return counts;
}

// Returns "TAG=text" in the block's own attribute order, so tests may check attributes by
// position.
QStringList AttributesOf(const ObjectPtr& app, const QString& handle) {
    const ObjectPtr doc = ToObject(app->Get("ActiveDocument"));
    const ObjectPtr entity = ToObject(doc->Call("HandleToObject", {handle}));
    QStringList list;
    for (const QVariant& a : entity->Call("GetAttributes", {}).toList()) {
        const ObjectPtr attribute = ToObject(a);
        list << attribute->Get("tagstring").toString() + "=" + attribute->Get("textstring").toString();
    }
    return list;
}

}  // namespace

TEST(Inventory, ImportWriteBackByKeyThroughARealHost) {
    InventoryRig rig;
    START_RIG(rig);
    ASSERT_TRUE(rig.OpenHost(rig.WriteDrawing(Network())));
    TDane& dane = *rig.dane;

    dane.LoadDrawing();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    EXPECT_EQ(Counts(dane), (QMap<QString, int>{{"VT_utt_kmx_kbop", 2},
                                                {"VT_utt_knx_kbop", 1},
                                                {"VT_utt_knx_stop", 2},
                                                {"VT_utt_kox_zlop", 1},
                                                {"VT_utt_kox_kbop", 1}}));
    // The well without attributes does not pass the filter (code 66).
    EXPECT_EQ(dane.VT_XdataTeryt().RecordCount(), 3);
    EXPECT_EQ(dane.DrawingFilePath(), rig.home.file("net.dxf"));

    // Dump gives one text per row, "FIELD=value" pairs joined by "|". value(0) is the first row,
    // or empty if there is none.
    const QStringList cable = rig.Dump("utt_kmx_kbop").value(0).split("|");
    // Derived lengths and the wire diameter use the comma of the default Polish formatting.
    EXPECT_EQ(cable, (QStringList{"HANDLE=A1", "WARSTWA=UTT-KMM-KBZI-L", "WARPOLOZENIE=Ziemne",
                                  "WARSTAN=Istniejący", "WARTYP=Magistralny", "OBSZAR=Centrum",
                                  "TYPKB=XzTKMXpw 25x4x0,5", "NRKAB=K1", "DL=100K+20Z", "DLK=100", "DLZ=20",
                                  "DLM=0", "DLP=0", "DLS=0", "DLW=0", "POJ=50", "SRZYL=0,5"}));
    const struct {
        const char *table, *handle, *field, *value;
    } values[] = {
        {"utt_knx_kbop", "A3", "WARPOLOZENIE", "?"},
        {"utt_knx_kbop", "A3", "WARTYP", "?"},
        {"utt_knx_kbop", "A3", "DLN", "250,5"},
        {"utt_knx_kbop", "A3", "KMOTW", "1,002"},
        {"utt_knx_kbop", "A3", "INFDOD", qPrintable(QString(250, 'x'))},
        {"utt_knx_stop", "A4", "GMINATERYT", "Bolesławiec (gmina miejska ) pow.bolesławiecki woj.DOLNOŚLĄSKIE"},
        {"utt_knx_stop", "A4", "GMINATERYTID", "020101_1"},
        {"utt_knx_stop", "A5", "WARSTWA", "UTT-KNX-STKD-B"},
        {"utt_knx_stop", "A5", "WARPOLOZENIE", "W kanalizacji"},
        {"utt_knx_stop", "A5", "WARSTAN", "Do demontażu"},
        {"utt_knx_stop", "A5", "GMINATERYTID", "999999_9"},
        {"utt_knx_stop", "A5", "GMINATERYT", ""},
        {"utt_kox_zlop", "A6", "DLLTRAS", "120"},
        {"utt_kox_zlop", "A6", "DLNTRAS", "80"},
        {"utt_kox_zlop", "A6", "DLLINSTAL", "120"},
        {"utt_kox_zlop", "A6", "DLNINSTAL", "80"},
        {"utt_kox_zlop", "A6", "DLLOPT", "0"},
        {"utt_kox_zlop", "A6", "DLNOPT", "0"},
        {"utt_kox_kbop", "AB", "DLN", "12,5"},
        {"utt_kox_kbop", "AB", "DLOPTN", "0"},
    };
    for (const auto& v : values)
        EXPECT_EQ(rig.Value(v.table, v.handle, v.field), QString(v.value)) << v.handle << " " << v.field;
    // The area repository gathers the area texts read, the empty one included.
    EXPECT_EQ(dane.cxEditRepositoryObszar().Items(), (QStringList{"Centrum", ""}));
    EXPECT_EQ(dane.cxEditRepositorySTUDNIA().Items(), (QStringList{"S1", "S2"}));

    // The same drawing read again gives the same rows; the tables' views
    // hear of the whole read once, as one reset, and of nothing else.
    QMap<QString, QStringList> first;
    for (const auto& kind : inventory::ObjectKinds()) first[kind.code] = rig.Dump(kind.code);
    data::MemTable& cables = *dane.ObjectTable("utt_kmx_kbop");
    QStringList heard;
    // listener is declared after heard, so it is destroyed first and its connections end before
    // the captured list goes away.
    QObject listener;
    QObject::connect(&cables, &data::DataSet::rowsAboutToBeReset, &listener, [&] { heard << "about"; });
    QObject::connect(&cables, &data::DataSet::rowsReset, &listener, [&] { heard << "reset"; });
    QObject::connect(&cables, &data::DataSet::rowsInserted, &listener, [&] { heard << "inserted"; });
    QObject::connect(&cables, &data::DataSet::rowsRemoved, &listener, [&] { heard << "removed"; });
    QObject::connect(&cables, &data::DataSet::rowValuesChanged, &listener, [&] { heard << "values"; });
    dane.ReadDrawing();
    // Only the reset pair is heard, with no row-by-row inserts, removals or value changes.
    EXPECT_EQ(heard, (QStringList{"about", "reset"}));
    for (const auto& kind : inventory::ObjectKinds()) EXPECT_EQ(rig.Dump(kind.code), first[kind.code]) << kind.code.toStdString();

    // Write-back by key: the description block gets the values of the first
    // row with its key text, derived ones included, formatted by the locale.
    dane.StoreToDrawing();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    EXPECT_EQ(AttributesOf(rig.app, "A2"),
              (QStringList{"NRKAB=K1", "DL=100K+20Z", "DLK=100", "SRZYL=0,5", "OBSZAR=Centrum"}));
    EXPECT_TRUE(AttributesOf(rig.app, "A1").contains("HANDLE=A1"));
    // A block without a key attribute in the catalogue is left alone.
    EXPECT_EQ(AttributesOf(rig.app, "A6").value(3), "DLOPT=-5");
}

TEST(Inventory, EditWriteBackByHandleCommuneAndEnglish) {
    InventoryRig rig;
    START_RIG(rig);
    rig.OpenLocal(rig.WriteDrawing(Network()));
    TDane& dane = *rig.dane;
    dane.LoadDrawing();

    // An edited row is stored with its rule and written into its own block.
    data::MemTable& cables = *dane.ObjectTable("VT_utt_kmx_kbop");
    ASSERT_TRUE(cables.FindKey(QString("A1")));
    cables.Edit();
    cables.FieldByName("OBSZAR")->setValue(QString("Nowe"));
    cables.FieldByName("DL")->setValue(QString("7M"));
    cables.Post();
    // A posted area text joins the repository at once.
    EXPECT_TRUE(dane.cxEditRepositoryObszar().Items().contains("Nowe"));
    // Writes only block A1. A2 keeps its old "DL=stary".
    dane.OrbCad20141().WriteObjectByHandle("A1");
    EXPECT_EQ(AttributesOf(rig.app, "A1").mid(0, 4),
              (QStringList{"NRKAB=K1", "DL=7M", "TYPKB=XzTKMXpw 25x4x0,5", "OBSZAR=Nowe"}));
    EXPECT_EQ(AttributesOf(rig.app, "A2").value(1), "DL=stary");

    // An empty field is not offered: the block keeps its text.
    ASSERT_TRUE(cables.FindKey(QString("A1")));
    cables.Edit();
    cables.FieldByName("DL")->setValue(QString(""));
    cables.Post();
    dane.OrbCad20141().WriteObjectByHandle("A1");
    EXPECT_EQ(AttributesOf(rig.app, "A1").value(1), "DL=7M");

    // A key attribute that names no field of the table: the block is skipped quietly.
    auto& blocks = dane.Queries()->Get("Q_DBBLOKIOPISY");
    blocks.Open();
    ASSERT_TRUE(blocks.Locate("NAZWA", QString("UTT_ZLACZE_OPTO")));
    blocks.Edit();
    blocks.FieldByName("ATRYBUTKEY")->setValue(QString("DLTRAS"));
    blocks.Post();
    ASSERT_TRUE(blocks.Locate("NAZWA", QString("UTT_KABEL_OPTO")));
    blocks.Edit();
    blocks.FieldByName("ATRYBUTKEY")->setValue(QString("NIEMA"));
    blocks.Post();
    blocks.Close();
    // The edited key attributes take effect only once the map is loaded again.
    dane.LoadBlockTableMap();
    data::MemTable& joints = *dane.ObjectTable("VT_utt_kox_zlop");
    ASSERT_TRUE(joints.FindKey(QString("A6")));
    joints.Edit();
    joints.FieldByName("NRZL")->setValue(QString("Z2"));
    joints.Post();
    data::MemTable& optical = *dane.ObjectTable("VT_utt_kox_kbop");
    ASSERT_TRUE(optical.FindKey(QString("AB")));
    optical.Edit();
    optical.FieldByName("DL")->setValue(QString("99"));
    optical.Post();
    dane.StoreToDrawing();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    EXPECT_EQ(AttributesOf(rig.app, "A6").value(0), "NRZL=Z2");
    // AB keeps "DL=12.5", although its row was set to 99.
    EXPECT_EQ(AttributesOf(rig.app, "AB").value(1), "DL=12.5");

    // A commune assigned to a block and a line; the later of two wins.
    rig.local->QueuePick({"A1", "AA"});
    // QueuePick supplies the handles the next AssignCommune receives. A1 is picked twice, so it
    // ends with 020101_1, while AA keeps 146501_1.
    dane.AssignCommune("146501_1");
    rig.local->QueuePick({"A1"});
    dane.AssignCommune("020101_1");
    EXPECT_EQ(rig.local->Get("TestPromptLog").toStringList().value(0),
              "*** Wskaż elementy rysunku do wprowadzenia identyfikatora gminy ***");
    // Reloading shows the id and the full commune text derived from it.
    dane.LoadDrawing();
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "A1", "GMINATERYT"), kBolesławiec);
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "A1", "GMINATERYTID"), "020101_1");
    const ObjectPtr line =
        ToObject(ToObject(rig.app->Get("ActiveDocument"))->Call("HandleToObject", {QString("AA")}));
    // Line AA is checked straight from its "OrbCADTeryt" extended data.
    EXPECT_EQ(dane.OrbCad20141().GetXDataDescription("OrbCADTeryt", line), "146501_1");

    // English: names in English, numbers with a point.
    rig.SetEnglish(true);
    // The tables are emptied before reading again, so the English rows replace the Polish ones.
    dane.EmptyObjectTables();
    dane.LoadDrawing();
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "A1", "WARTYP"), "Trunk");
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "A1", "SRZYL"), "0.5");
    EXPECT_EQ(rig.Value("utt_knx_kbop", "A3", "DLN"), "250.5");  // commas become points
    EXPECT_EQ(rig.Value("utt_kox_kbop", "AB", "DLN"), "12.5");
    EXPECT_EQ(rig.Value("utt_kox_kbop", "AB", "DLOPTN"), "0");
}

TEST(Inventory, UnknownBlocksAndGstarCadWithoutFilter) {
    InventoryRig rig;
    // The third argument is passed as given. This test reads a GstarCad drawing.
    START_RIG(rig, DbTarget::SQLite, 40018);
    QList<FixtureEntity> unknown;
    for (const FixtureEntity& e : Network()) {
        FixtureEntity u = e;
        // Prefixing every inserted block name with "INNY_" leaves no block mapped to a table, so
        // no object rows are expected.
        if (u.type == "INSERT") u.block = "INNY_" + u.block;
        unknown << u;
    }
    rig.OpenLocal(rig.WriteDrawing(unknown), cadapi::Family::GstarCad);
    rig.dane->LoadDrawing();
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    EXPECT_TRUE(Counts(*rig.dane).isEmpty());
    // Four records are expected here, against three in the first test.
    EXPECT_EQ(rig.dane->VT_XdataTeryt().RecordCount(), 4);
}

TEST(Inventory, BlockTableMapFromTheCatalogue) {
    InventoryRig rig;
    START_RIG(rig);
    auto& blocks = rig.dane->Queries()->Get("Q_DBBLOKIOPISY");
    blocks.Open();
    const auto add = [&](const char* name, const char* table, const char* key) {
        blocks.Append();
        // Append fills ID with 38-character text.
        EXPECT_EQ(blocks.FieldByName("ID")->asString().size(), 38);
        blocks.FieldByName("NAZWA")->setValue(QString(name));
        blocks.FieldByName("TABELADANYCH")->setValue(QString(table));
        blocks.FieldByName("ATRYBUTKEY")->setValue(QString(key));
        blocks.Post();
    };
    add("DUZE", "VT_UTT_KMX_KBOP", "");
    add("dup", "vt_utt_knx_stop", "");
    add("DUP", "vt_utt_kmx_kbop", "");
    add("TYLKOKLUCZ", "", "nr");
    add("WLOKNOZL", "vt_utt_kow_zlop", "");
    blocks.Close();
    rig.dane->LoadBlockTableMap();
    TDane& dane = *rig.dane;
    // A mapping from the delivered catalogue resolves to its table.
    EXPECT_EQ(dane.TableForBlock("utt_rura_obiektowa"), dane.ObjectTable("utt_kxx_obiektop"));
    // The upper-case table name resolves to no table.
    EXPECT_EQ(dane.TableForBlock("DUZE"), nullptr);
    // Block names match regardless of case, and of "dup" and "DUP" the later row wins.
    EXPECT_EQ(dane.TableForBlock("Dup"), dane.ObjectTable("utt_kmx_kbop"));
    EXPECT_EQ(dane.TableForBlock("TYLKOKLUCZ"), nullptr);
    // A block without a table still keeps its key attribute, upper-cased and found by a lower-case
    // name.
    EXPECT_EQ(dane.OrbCad20141().GetKeyAttribute("tylkoklucz"), "NR");
    // "vt_utt_kow_zlop" names no object table, so the block maps to nothing.
    EXPECT_EQ(dane.TableForBlock("WLOKNOZL"), nullptr);
    EXPECT_EQ(dane.TableForBlock("NIEMA"), nullptr);
}

// The language chosen after start-up, as the command line does, rules every
// number text alike: the grid's display text and the files' value text.
TEST(Inventory, NumbersFollowTheLocaleInDisplayAndFiles) {
    InventoryRig rig;
    START_RIG(rig);
    rig.OpenLocal(rig.WriteDrawing(Network()));
    TDane& dane = *rig.dane;
    const struct {
        int locale;
        const char *display, *value;
    } cases[] = {{1033, "250.50", "250.5"}, {1045, "250,50", "250,5"}, {1033, "250.50", "250.5"}};
    for (const auto& c : cases) {
        rig.apl.SetValue("Locale", c.locale);
        // Only 1033 is expected to make IsEnglish() true.
        EXPECT_EQ(rig.apl.IsEnglish(), c.locale == 1033);
        dane.EmptyObjectTables();
        dane.LoadDrawing();
        data::MemTable& ducts = *dane.ObjectTable("utt_knx_kbop");
        ASSERT_TRUE(ducts.Locate("OZNACZENIE", QString("KN1")));
        const data::Field& length = *ducts.FieldByName("DLN");
        // The grid shows two decimals, while ValueText gives the shortest text, with the separator
        // of the chosen language.
        EXPECT_EQ(length.displayText(), c.display) << c.locale;
        EXPECT_EQ(dane.ValueText(length, ducts.RowOfKeyValue(ducts.FieldByName("HANDLE")->value())), c.value)
            << c.locale;
    }
}
