/*
 * Tests field labels and command hints against the DS_FIELDSLABELS and DS_HINTS tables, on every
 * database engine from AllDbTargets. Each test starts an InventoryRig and drives the TDane label
 * calls (ApplyDataLabels, SyncFieldLabels) or its Hints() lookups (HintFor, RegisterHint). It
 * switches language with SetEnglish and then reads the tables directly through a QSqlQuery on the
 * rig's connection to confirm what was written. Hint lookups need Q_DsHints to be open. The label
 * calls are expected to leave Q_DsFieldsLabels closed.
 */
#include "InventoryRig.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace vantora;
using namespace vantora::test;

namespace {

class HintsAndLabels : public ::testing::TestWithParam<DbTarget> {};

// Counts the label rows whose FIELD matches, ignoring case. It opens and closes the query itself,
// so it reads the table as it now is and leaves the query closed, as the label calls must.
int LabelRows(TDane& dane, const QString& field) {
    auto& labels = dane.Queries()->Get("Q_DsFieldsLabels");
    labels.Open();
    int n = 0;
    for (int row = 0; row < labels.RecordCount(); ++row)
        if (labels.RowValue(row, labels.FieldIndex("FIELD")).toString().compare(field, Qt::CaseInsensitive) == 0)
            ++n;
    labels.Close();
    return n;
}

}  // namespace

// Applied labels must reach query data sets, in-memory lookups and object tables alike, and the
// label query must end closed.
TEST_P(HintsAndLabels, LabelsReachEveryDataSetAndMissingOnesAreAdded) {
    InventoryRig rig;
    START_RIG(rig, GetParam());
    TDane& dane = *rig.dane;

    dane.ApplyDataLabels();
    for (const char* set : {"Q_DBWAR", "Q_DSWARTYP", "Q_DBBLOKIOPISY"})
        EXPECT_EQ(dane.Queries()->Get(set).FieldByName("NAZWA")->displayLabel(), "Nazwa") << set;
    EXPECT_EQ(dane.VT_WarTyp().FieldByName("NAZWA")->displayLabel(), "Nazwa");
    EXPECT_EQ(dane.ObjectTable("utt_kmx_kbop")->FieldByName("WARSTWA")->displayLabel(), "Warstwa");
    EXPECT_FALSE(dane.Queries()->Get("Q_DsFieldsLabels").Active());

    // English with an empty English label: the label becomes empty.
    QSqlQuery q(rig.database->database());
    // An empty English label is applied as empty; it is not replaced by the Polish text.
    ASSERT_TRUE(q.exec("UPDATE DS_FIELDSLABELS SET LABELEN = '' WHERE FIELD = 'OBSZAR'"));
    rig.SetEnglish(true);
    dane.ApplyDataLabels();
    EXPECT_EQ(dane.Queries()->Get("Q_DBWAR").FieldByName("NAZWA")->displayLabel(), "Name");
    EXPECT_EQ(dane.ObjectTable("utt_knx_stop")->FieldByName("OBSZAR")->def().displayLabel, "");

    // A column without a label gets one named after it, once.
    ASSERT_TRUE(q.exec("DELETE FROM DS_FIELDSLABELS WHERE FIELD = 'UWAGI'"));
    // SyncFieldLabels adds a row for a column that has no label, with the column name as both
    // texts and ISTRANSLATE set. The second call proves it does not add the row again.
    dane.SyncFieldLabels();
    EXPECT_EQ(LabelRows(dane, "UWAGI"), 1);
    dane.SyncFieldLabels();
    EXPECT_EQ(LabelRows(dane, "UWAGI"), 1);
    ASSERT_TRUE(q.exec("SELECT LABEL, LABELEN, ISTRANSLATE FROM DS_FIELDSLABELS WHERE FIELD = 'UWAGI'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "UWAGI");
    EXPECT_EQ(q.value(1).toString(), "UWAGI");
    EXPECT_TRUE(q.value(2).toBool());
    EXPECT_FALSE(dane.Queries()->Get("Q_DsFieldsLabels").Active());
}

// HintFor finds rows only when Q_DsHints is open; when it is closed it returns false and clears
// tip. Its form match is case-sensitive, so "F_MAIN" misses a row stored under "F_Main".
TEST_P(HintsAndLabels, HintsPerLocaleExactAndLooseLookups) {
    InventoryRig rig;
    START_RIG(rig, GetParam());
    TDane& dane = *rig.dane;
    auto& hints = dane.Queries()->Get("Q_DsHints");

    QString tip = "x", hint = "x", command;
    EXPECT_FALSE(dane.Hints().HintFor("F_Main", "AcDane_Czytaj", tip, hint));  // not open
    EXPECT_EQ(tip, "");
    hints.Open();
    ASSERT_TRUE(dane.Hints().HintFor("F_Main", "AcDane_Czytaj", tip, hint));
    EXPECT_EQ(hint, "Czyta bloki telekomunikacyjne z rysunku");
    EXPECT_FALSE(dane.Hints().HintFor("F_MAIN", "AcDane_Czytaj", tip, hint));

    // Stored as "F_MAIN": found loosely, not exactly.
    tip = hint = command = "Pokaż";
    // RegisterHint returns false when it has to add a row. It returns true when it finds a stored
    // one, and then copies the stored texts into its out-parameters. Its lookup ignores case, so
    // the row added as "F_MAIN"/"AcDane_Pokaz" is found as "F_Main"/"acdane_pokaz". The exact
    // HintFor still misses that row.
    EXPECT_FALSE(dane.Hints().RegisterHint("F_MAIN", "AcDane_Pokaz", tip, hint, command));
    tip = hint = command = "";
    EXPECT_TRUE(dane.Hints().RegisterHint("F_Main", "acdane_pokaz", tip, hint, command));
    EXPECT_EQ(command, "Pokaż");
    EXPECT_FALSE(dane.Hints().HintFor("F_Main", "AcDane_Pokaz", tip, hint));
    // A command with neither hint nor caption: a row with empty texts.
    tip = hint = command = "";
    // The first call adds a row with the empty texts, and the second call finds that row.
    EXPECT_FALSE(dane.Hints().RegisterHint("F_Main", "AcPusta", tip, hint, command));
    EXPECT_TRUE(dane.Hints().RegisterHint("F_Main", "AcPusta", tip, hint, command));
    hints.Close();

    // English: the Polish rows are not seen and new rows are English ones.
    rig.SetEnglish(true);
    hints.Open();
    EXPECT_FALSE(dane.Hints().HintFor("F_Main", "AcPusta", tip, hint));
    ASSERT_TRUE(dane.Hints().HintFor("F_Main", "AcDane_Czytaj", tip, hint));
    EXPECT_EQ(hint, "Reads the telecom blocks of the drawing");
    tip = hint = command = "Show";
    EXPECT_FALSE(dane.Hints().RegisterHint("F_Main", "AcDane_Pokaz", tip, hint, command));
    ASSERT_TRUE(hints.Locate("COMPONENT", QString("AcDane_Pokaz")));
    EXPECT_EQ(hints.FieldByName("LOCALE")->asInteger(), 1033);
    EXPECT_EQ(hints.FieldByName("ID")->asString().size(), 38);
    hints.Close();
    QSqlQuery q(rig.database->database());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM DS_HINTS WHERE COMPONENT = 'AcDane_Pokaz'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// Another program registers the same hint after this one read the hints:
// this one takes that row instead of adding a second.
TEST_P(HintsAndLabels, AHintAnotherProgramAddedMeanwhileIsFoundNotDoubled) {
    InventoryRig rig;
    START_RIG(rig, GetParam());
    TDane& dane = *rig.dane;
    auto& hints = dane.Queries()->Get("Q_DsHints");
    hints.Open();

    QSqlQuery q(rig.database->database());
    // The row is inserted directly, behind the already open data set. RegisterHint must still find
    // it, return its texts, and leave the set in Browse rather than in an edit state, with no
    // second row written.
    ASSERT_TRUE(q.prepare("INSERT INTO DS_HINTS (ID, FORM, COMPONENT, COMMAND, HINT, TIP, LOCALE) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& v : QVariantList{"{00000000-0000-0000-0000-000000000001}", "F_Main", "AcDane_Pokaz",
                                          "Pokaż (tamten)", "Podpowiedź tamtego", "Opis tamtego", 1045})
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    QString tip = "Pokaż", hint = "Pokaż", command = "Pokaż";
    EXPECT_TRUE(dane.Hints().RegisterHint("F_Main", "AcDane_Pokaz", tip, hint, command));
    EXPECT_EQ(command, "Pokaż (tamten)");
    EXPECT_EQ(hint, "Podpowiedź tamtego");
    EXPECT_EQ(tip, "Opis tamtego");
    EXPECT_EQ(hints.state(), data::DataSet::State::Browse);
    hints.Close();
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM DS_HINTS WHERE COMPONENT = 'AcDane_Pokaz'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// A database made before hints had their unique key keeps working.
TEST_P(HintsAndLabels, HintsRegisterInADatabaseWithoutTheirKey) {
    InventoryRig rig;
    START_RIG(rig, GetParam());
    const db::Table& table = *db::FindTable(QString("DS_HINTS"));
    QSqlQuery q(rig.database->database());
    // DS_HINTS is recreated from the catalogue definition with only its name and columns, so no
    // unique key exists. RegisterHint must still add the row once and then find it.
    ASSERT_TRUE(q.exec("DROP TABLE DS_HINTS"));
    ASSERT_TRUE(q.exec(db::CreateTableStatement(db::Table{table.name, table.columns}, rig.database->engine())))
        << q.lastError().text().toStdString();

    TDane& dane = *rig.dane;
    auto& hints = dane.Queries()->Get("Q_DsHints");
    hints.Open();
    QString tip = "Pokaż", hint = "Pokaż", command = "Pokaż";
    EXPECT_FALSE(dane.Hints().RegisterHint("F_Main", "AcDane_Pokaz", tip, hint, command));
    tip = hint = command = "";
    EXPECT_TRUE(dane.Hints().RegisterHint("F_Main", "AcDane_Pokaz", tip, hint, command));
    EXPECT_EQ(command, "Pokaż");
    hints.Close();
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM DS_HINTS"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// Each test is named after its engine, so a failure shows which database broke.
INSTANTIATE_TEST_SUITE_P(Engines, HintsAndLabels, ::testing::ValuesIn(AllDbTargets()),
                         [](const ::testing::TestParamInfo<DbTarget>& p) { return DbTargetName(p.param); });
