/*
 * Runs the dataset statements (select, refresh, insert, update, remove) against every test target.
 * StatementsTest uses the DbTest fixture as is; LayersTest also seeds dictionary, colour,
 * line-type and block rows plus three layers, so the layer joins can be seen with partners
 * present, with partners missing, and with nothing but a name. Rows are maps from column name to
 * value, built by rowOf, executed through Exec and read back through Read, which takes named
 * parameters and an optional restriction expression. Updates and removes find the existing row
 * through OLD_-prefixed key parameters, which is how a key can be changed.
 */
#include "DbTestData.h"

#include "db/Schema.h"
#include "db/Statements.h"

#include <QSqlError>
#include <QSqlRecord>

namespace vantora::test {
namespace {

using db::ColumnType;

// The literals hold UTF-8 text such as Polish letters, so they are decoded explicitly.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Every column of a table as a typed null, then the given values.
QVariantMap rowOf(const char* table, const QVariantMap& values) {
    QVariantMap row;
    // Starting from typed nulls gives every column of the table a bound value of the right type,
    // even when the caller sets only a few.
    for (const db::Column& c : db::FindTable(QString::fromLatin1(table))->columns)
        row.insert(c.Name(), NullOf(c.type));
    // Given values replace the nulls, and keys that are not columns are added as extra parameters.
    for (auto it = values.begin(); it != values.end(); ++it) row.insert(it.key(), it.value());
    return row;
}

// The same line-type identifier the content test expects in the delivered table.
const QString kLineType = S("{3A9EDA6F-B022-49E4-9F43-C7D60E4657F1}");
const QString kBlock = S("{0B6F2A11-3C4D-4E5F-8A9B-1C2D3E4F5A01}");

// The six code dictionaries, each with IDCH, NAZWA and NAZWAEN, which the seed and the short-code
// test fill alike.
const char* const kDictionarySets[] = {"Q_DSWARGRUPA",    "Q_DSWARTYP",  "Q_DSWARELEMENTSIECI",
                                       "Q_DSWARPOLOZENIE", "Q_DSWARSTAN", "Q_DSWARELEMENTRYSUNKU"};

class StatementsTest : public DbTest {};

// Three layers: one with every partner present, one whose colour, line type,
// block and group have no partner rows, one with nothing but its name.
class LayersTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // If the base fixture skipped this target or failed, there is no usable database to seed.
        if (IsSkipped() || HasFatalFailure()) return;
        // Code "X" in every dictionary lets the first layer's type, element, position, state and
        // drawing codes all resolve.
        for (const char* set : kDictionarySets) {
            insert(set, {{S("IDCH"), S("X")}, {S("NAZWA"), S("nazwa X")}, {S("NAZWAEN"), S("name X")}});
        }
        insert("Q_DSWARGRUPA",
               {{S("IDCH"), S("AB")}, {S("NAZWA"), S("Grupa ąę")}, {S("NAZWAEN"), S("Group AB")}});
        // Maps colour 255 to 1, which the first layer reads back as KOLORACAD; the second layer's
        // 12345 has no mapping.
        insert("Q_DSWARMAPKOLOR", {{S("KOLORWIN"), qlonglong(255)}, {S("KOLORACAD"), qlonglong(1)}});
        insert("Q_DSWARMAPLINETYPE", {{S("ID"), kLineType},
                                      {S("NAZWA"), S("Ciągła")},
                                      {S("NAZWAEN"), S("Continuous")},
                                      {S("NAZWA_A"), S("CONTINUOUS")}});
        insert("Q_DBBLOKIOPISY",
               rowOf("DB_BLOKIOPISY", {{S("ID"), kBlock}, {S("NAZWA"), S("UTT_STUDNIA")}}));
        insert("Q_DBWAR", rowOf("DB_WAR", {{S("WARSTWA"), S("UTT-ABC-DEFG-H")},
                                           {S("NAZWA"), S("Studnie")},
                                           {S("WARGRUPAID"), S("AB")},
                                           {S("WARTYPID"), S("X")},
                                           {S("WARELEMENTSIECIID"), S("X")},
                                           {S("WARPOLOZENIEID"), S("X")},
                                           {S("WARSTANID"), S("X")},
                                           {S("WARELEMENTRYSUNKUID"), S("X")},
                                           {S("KOLORWIN"), qlonglong(255)},
                                           {S("MAPLINETYPEID"), kLineType},
                                           {S("BLOKOPISID"), kBlock},
                                           {S("UWAGI"), S("uwagi")}}));
        // This layer names group ZZ, colour 12345 and a line type that have no rows, and sets no
        // block, to check that missing partners still return the layer.
        insert("Q_DBWAR", rowOf("DB_WAR", {{S("WARSTWA"), S("UTT-ABC-XYZW-Q1")},
                                           {S("WARGRUPAID"), S("ZZ")},
                                           {S("KOLORWIN"), qlonglong(12345)},
                                           {S("MAPLINETYPEID"), S("{00000000-0000-0000-0000-000000000000}")}}));
        // Only the name is set; every other column stays a typed null.
        insert("Q_DBWAR", rowOf("DB_WAR", {{S("WARSTWA"), S("UTT-XYZ-KLMN-B")}}));
    }

    QVariantMap layer(const QString& name) {
        const QList<QVariantMap> rows = Read(db(), dataSet("Q_DBWAR"), {{S("RESTRICT_KEY"), name}},
                                             S("DB_WAR.WARSTWA = :RESTRICT_KEY"));
        // An empty map stands for "not exactly one row", so callers test absence with isEmpty.
        return rows.size() == 1 ? rows.first() : QVariantMap{};
    }
};

TEST_P(StatementsTest, EveryEditableTableTakesAndGivesBackItsValues) {
    for (const db::DataSetStatements& ds : db::DataSets(engine())) {
        if (ds.ReadOnly()) continue;
        SCOPED_TRACE(ds.name.toStdString());
        const db::Table& table = *db::FindTable(ds.table);
        // Only the first key column is used to address rows.
        const QString key = ds.keyColumns.first();
        const QVariantMap first = SampleRow(table, 1);
        QVariantMap second = SampleRow(table, 2);
        // An update with :OLD_ parameters finds the row by its old key and may change the key
        // itself, so the second sample keeps its own key; otherwise the update reuses the first
        // key and changes only the other columns.
        const bool byOldKey = ds.update.contains(S(":OLD_"));
        if (!byOldKey) second[key] = first[key];

        // The read statement's own parameters are columns of the row.
        const auto readBack = [&](const QVariantMap& row) {
            QVariantMap restriction = row;
            restriction[S("RESTRICT_KEY")] = row[key];
            return Read(db(), ds, restriction, ds.keyExpression + S(" = :RESTRICT_KEY"));
        };
        const auto expectRow = [&](const QVariantMap& row) {
            const QList<QVariantMap> rows = readBack(row);
            ASSERT_EQ(rows.size(), 1);
            for (const db::Column& c : table.columns)
                EXPECT_EQ(rows[0].value(c.Name()), Comparable(row[c.Name()], c.type)) << c.name;
        };

        Exec(db(), ds.insert, first);
        expectRow(first);
        if (!ds.refresh.isEmpty()) {
            // A refresh run with the inserted row's values must return exactly that one row.
            QSqlQuery again = Exec(db(), ds.refresh, first);
            EXPECT_EQ(Rows(again, ds.fields).size(), 1);
        }

        QVariantMap update = second;
        // OLD_<key> carries the first row's key so the update finds the inserted row.
        update[S("OLD_") + key] = first[key];
        EXPECT_EQ(Exec(db(), ds.update, update).numRowsAffected(), 1);
        expectRow(second);
        if (byOldKey) {
            // When the key changed, the old key must no longer find anything.
            EXPECT_TRUE(readBack(first).isEmpty());
        }

        QVariantMap remove = second;
        // The remove addresses the row by the key it now has.
        remove[S("OLD_") + key] = second[key];
        EXPECT_EQ(Exec(db(), ds.remove, remove).numRowsAffected(), 1);
        EXPECT_TRUE(readBack(second).isEmpty());
    }
}

TEST_P(LayersTest, EveryStatementPreparesAndNamesItsFields) {
    // Values for the selects that take a locale or a file prefix, passed to every select alike.
    const QVariantMap parameters = {{S("LOCALE"), 1045}, {S("PLIK"), S("UTT-ABC")}};
    for (const db::DataSetStatements& ds : db::DataSets(engine())) {
        SCOPED_TRACE(ds.name.toStdString());
        QSqlQuery query = Exec(db(), ds.select.Sql(), parameters);
        const QSqlRecord record = query.record();
        // The select's result columns must match ds.fields in count and order, ignoring case.
        ASSERT_EQ(record.count(), ds.fields.size());
        for (int i = 0; i < record.count(); ++i)
            EXPECT_EQ(record.fieldName(i).compare(ds.fields[i].name, Qt::CaseInsensitive), 0)
                << record.fieldName(i).toStdString() << " for " << ds.fields[i].name.toStdString();
        // The other statements are only prepared, not run, since their parameters are not
        // supplied; a dataset without one leaves it empty and it is skipped.
        for (const QString& sql : {ds.refresh, ds.insert, ds.update, ds.remove}) {
            if (sql.isEmpty()) continue;
            QSqlQuery prepared(db());
            EXPECT_TRUE(prepared.prepare(sql)) << prepared.lastError().text().toStdString() << "\n"
                                               << sql.toStdString();
        }
    }
}

TEST_P(LayersTest, LayerReadsWithItsPartnersOrWithEmptyValues) {
    const QList<QVariantMap> all = Read(db(), dataSet("Q_DBWAR"));
    // All three seeded layers come back, including the one with missing partners and the one with
    // only a name.
    EXPECT_EQ(all.size(), 3);

    const QVariantMap full = layer(S("UTT-ABC-DEFG-H"));
    // Mixes the layer's own columns with names joined from its partners, such as WARSTANEN "name
    // X" from the "X" state row.
    const QVariantMap expected = {
        {S("WARGRUPAID"), S("AB")},       {S("BLOKNAZWA"), S("UTT_STUDNIA")},
        {S("LINETYPE"), S("Ciągła")},     {S("LINETYPEA"), S("CONTINUOUS")},
        {S("KOLORACAD"), qlonglong(1)},   {S("WARGRUPA"), S("Grupa ąę")},
        {S("WARGRUPAEN"), S("Group AB")}, {S("WARTYP"), S("nazwa X")},
        {S("WARSTANEN"), S("name X")},    {S("WARELEMENTRYSUNKU"), S("nazwa X")},
        {S("UWAGI"), S("uwagi")},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(full.value(it.key()), it.value()) << it.key().toStdString();

    const QVariantMap bare = layer(S("UTT-ABC-XYZW-Q1"));
    ASSERT_FALSE(bare.isEmpty());
    EXPECT_EQ(bare.value(S("WARGRUPAID")), S("ZZ"));
    EXPECT_EQ(bare.value(S("KOLORWIN")), qlonglong(12345));
    // Each missing partner gives an invalid value rather than dropping the layer row.
    for (const char* empty : {"KOLORACAD", "WARGRUPA", "WARGRUPAEN", "LINETYPE", "LINETYPEA", "BLOKNAZWA"})
        EXPECT_FALSE(bare.value(S(empty)).isValid()) << empty;
}

TEST_P(LayersTest, RenamedLayerIsFoundByItsOldName) {
    const db::DataSetStatements& ds = dataSet("Q_DBWAR");
    // Renames the first layer from ...-H to ...-X, found through OLD_WARSTWA; only the group and
    // colour are set, the other codes stay null.
    QVariantMap row = rowOf("DB_WAR", {{S("WARSTWA"), S("UTT-ABC-DEFG-X")},
                                       {S("WARGRUPAID"), S("AB")},
                                       {S("KOLORWIN"), qlonglong(255)},
                                       {S("OLD_WARSTWA"), S("UTT-ABC-DEFG-H")}});
    EXPECT_EQ(Exec(db(), ds.update, row).numRowsAffected(), 1);
    EXPECT_TRUE(layer(S("UTT-ABC-DEFG-H")).isEmpty());

    // The refresh with the new name re-reads the joined values, so the group name and colour
    // mapping are still found.
    QSqlQuery reread = Exec(db(), ds.refresh, row);
    const QList<QVariantMap> rows = Rows(reread, ds.fields);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(S("WARGRUPA")), S("Grupa ąę"));
    EXPECT_EQ(rows[0].value(S("KOLORACAD")), qlonglong(1));

    // The remove addresses the layer by its new name, leaving the other two seeded layers.
    row[S("OLD_WARSTWA")] = row[S("WARSTWA")];
    EXPECT_EQ(Exec(db(), ds.remove, row).numRowsAffected(), 1);
    EXPECT_EQ(Read(db(), ds).size(), 2);
}

TEST_P(LayersTest, ExportGroupsLayersByTheirFilePrefix) {
    const QList<QVariantMap> files = Read(db(), dataSet("Q_EXPORTFILES"));
    // The three seeded names give two prefixes, UTT-ABC with two layers and UTT-XYZ with one,
    // returned in that order.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].value(S("PLIK")), S("UTT-ABC"));
    EXPECT_EQ(files[1].value(S("PLIK")), S("UTT-XYZ"));
    EXPECT_EQ(Read(db(), dataSet("Q_EXPORTFILESCOUNT"))[0].value(S("ILOSC")), qlonglong(2));

    const QVariantMap file = {{S("PLIK"), S("UTT-ABC")}};
    // The layer count and layer list are limited to the PLIK prefix passed in.
    EXPECT_EQ(Read(db(), dataSet("Q_EXPORTLAYERSCOUNT"), file)[0].value(S("ILOSC")), qlonglong(2));
    QMap<QString, QVariantMap> layers;
    for (const QVariantMap& row : Read(db(), dataSet("Q_EXPORTLAYERS"), file))
        layers.insert(row.value(S("WARSTWA")).toString(), row);
    ASSERT_EQ(layers.keys(), QStringList({S("UTT-ABC-DEFG-H"), S("UTT-ABC-XYZW-Q1")}));

    const QVariantMap& full = layers[S("UTT-ABC-DEFG-H")];
    EXPECT_EQ(full.value(S("PLIK")), S("UTT-ABC"));
    EXPECT_EQ(full.value(S("KOLORCAD")), qlonglong(1));
    EXPECT_EQ(full.value(S("BLOKOPISOWY")), S("UTT_STUDNIA"));
    EXPECT_EQ(full.value(S("LINETYPE")), S("CONTINUOUS"));
    EXPECT_EQ(full.value(S("MAPLINETYPEID")), kLineType);

    const QVariantMap& bare = layers[S("UTT-ABC-XYZW-Q1")];
    EXPECT_EQ(bare.value(S("KOLORCAD")), qlonglong(7));  // no colour mapping
    EXPECT_EQ(bare.value(S("KOLORWIN")), qlonglong(12345));
    // The second layer has no block, so its block name is an invalid value.
    EXPECT_FALSE(bare.value(S("BLOKOPISOWY")).isValid());
}

TEST_P(StatementsTest, ShortCodeMatchesItsFixedWidthColumn) {
    // The code as written and as fixed-width readers hand it back.
    for (const QString& address : {S("AB"), S("AB   ")}) {
        for (const char* set : kDictionarySets) {
            SCOPED_TRACE(std::string(set) + " addressed as \"" + address.toStdString() + '"');
            const db::DataSetStatements& ds = dataSet(set);
            // Names "b" and "a" put CD before AB when read in name order, and AB's new name "c"
            // keeps that order.
            insert(set, {{S("IDCH"), S("AB")}, {S("NAZWA"), S("b")}, {S("NAZWAEN"), S("b")}});
            insert(set, {{S("IDCH"), S("CD")}, {S("NAZWA"), S("a")}, {S("NAZWAEN"), S("a")}});

            const QVariantMap update = {{S("IDCH"), S("AB")}, {S("NAZWA"), S("c")},
                                        {S("NAZWAEN"), S("c")}, {S("OLD_IDCH"), address}};
            EXPECT_EQ(Exec(db(), ds.update, update).numRowsAffected(), 1);
            const QList<QVariantMap> rows = Read(db(), ds);
            ASSERT_EQ(rows.size(), 2);
            EXPECT_EQ(rows[0].value(S("IDCH")), S("CD"));  // ordered by name
            EXPECT_EQ(rows[1].value(S("IDCH")), S("AB"));
            EXPECT_EQ(rows[1].value(S("NAZWA")), S("c"));

            // Removing by the padded address must hit the one row stored as "AB".
            EXPECT_EQ(Exec(db(), ds.remove, {{S("OLD_IDCH"), address}}).numRowsAffected(), 1);
            EXPECT_EQ(Exec(db(), ds.remove, {{S("OLD_IDCH"), S("CD")}}).numRowsAffected(), 1);
            // Each dictionary is left empty, so the next address pass can insert the same codes
            // again.
            EXPECT_TRUE(Read(db(), ds).isEmpty());
        }
    }
}

TEST_P(StatementsTest, HintsOfAnotherLocaleAreNotRead) {
    const db::DataSetStatements& ds = dataSet("Q_DsHints");
    const struct {
        const char* id;
        int locale;
    } hints[] = {{"{00000000-0000-0000-0000-000000000001}", 1045},
                 {"{00000000-0000-0000-0000-000000000002}", 1033},
                 {"{00000000-0000-0000-0000-000000000003}", 1045}};
    for (const auto& h : hints)
        insert("Q_DsHints", rowOf("DS_HINTS", {{S("ID"), S(h.id)}, {S("LOCALE"), h.locale}}));

    // RESTRICT_KEY is always passed but only filters when a restriction expression is given.
    const auto idsOf = [&](int locale, const QString& restriction = {}) {
        QStringList ids;
        for (const QVariantMap& row :
             Read(db(), ds, {{S("LOCALE"), locale}, {S("RESTRICT_KEY"), S(hints[2].id)}}, restriction))
            ids << row.value(S("ID")).toString();
        ids.sort();
        return ids;
    };
    EXPECT_EQ(idsOf(1045), QStringList({S(hints[0].id), S(hints[2].id)}));
    EXPECT_EQ(idsOf(1033), QStringList({S(hints[1].id)}));
    // The restriction picks the third hint, whose locale is 1045.
    EXPECT_EQ(idsOf(1045, ds.keyExpression + S(" = :RESTRICT_KEY")), QStringList({S(hints[2].id)}));
    // The key matches the third hint, but the locale filter still leaves nothing.
    EXPECT_TRUE(idsOf(1033, ds.keyExpression + S(" = :RESTRICT_KEY")).isEmpty());
}

TEST_P(StatementsTest, CommunesComeWithTheirProvinceAndCounty) {
    // A plain INSERT naming only the columns this test needs.
    const char* insertTeryt =
        "INSERT INTO DB_TERYTT (ID, NAZWA, NAZWADOD, WOJEWODZTWO_IDT, POWIAT_IDT, TYP_ID) "
        "VALUES (:ID, :NAZWA, :NAZWADOD, :WOJ, :POW, :TYP)";
    const struct {
        const char* id;
        const char* name;
        const char* kind;
        const char* province;
        const char* county;
        int type;  // 0: not a commune
    } rows[] = {
        {"020000_0", "DOLNOŚLĄSKIE", "województwo", "02", "", 0},
        {"020100_0", "bolesławiecki", "powiat", "02", "01", 0},
        {"020101_1", "Bolesławiec", "gmina miejska", "02", "01", 1},
        {"020102_2", "Bolesławiec", "gmina wiejska", "02", "01", 2},
        {"029901_1", "Zagubiona", "gmina miejska", "02", "99", 1},  // county row missing
    };
    for (const auto& r : rows) {
        Exec(db(), S(insertTeryt),
            {{S("ID"), S(r.id)},
             {S("NAZWA"), S(r.name)},
             {S("NAZWADOD"), S(r.kind)},
             {S("WOJ"), S(r.province)},
             {S("POW"), S(r.county)},
             {S("TYP"), r.type ? QVariant(r.type) : NullOf(ColumnType::Int)}});
    }

    QMap<QString, QVariantMap> communes;
    for (const QVariantMap& row : Read(db(), dataSet("Q_DBTERYTT")))
        communes.insert(row.value(S("ID")).toString(), row);
    // Only rows with a TYP_ID come back, ordered by ID, including the one whose county row is
    // missing.
    ASSERT_EQ(communes.keys(), QStringList({S("020101_1"), S("020102_2"), S("029901_1")}));
    const QVariantMap& rural = communes[S("020102_2")];
    EXPECT_EQ(rural.value(S("GMINA")), S("Bolesławiec"));
    EXPECT_EQ(rural.value(S("RODZAJ")), S("gmina wiejska"));
    EXPECT_EQ(rural.value(S("WOJEWODZTWO")), S("DOLNOŚLĄSKIE"));
    EXPECT_EQ(rural.value(S("POWIAT")), S("bolesławiecki"));
    EXPECT_EQ(communes[S("029901_1")].value(S("WOJEWODZTWO")), S("DOLNOŚLĄSKIE"));
    // A missing county row leaves POWIAT invalid while the province is still found.
    EXPECT_FALSE(communes[S("029901_1")].value(S("POWIAT")).isValid());
}

// Both suites run on every test target.
INSTANTIATE_TEST_SUITE_P(Engines, StatementsTest, ::testing::ValuesIn(AllDbTargets()), TargetParamName);
INSTANTIATE_TEST_SUITE_P(Engines, LayersTest, ::testing::ValuesIn(AllDbTargets()), TargetParamName);

}  // namespace
}  // namespace vantora::test
