/*
 * Covers the SQL side of the data layer. ToPositional turns :name placeholders into ? outside
 * quotes and comments, SplitSelect cuts a select at its top-level clauses, and IsQualifiedColumn
 * admits only column names. SqlDataSet reads through a parameterised select and writes through
 * insert, update, delete and per-row refresh statements, against a temporary SQLite file. Each
 * test gets its own connection with two small tables, and Layers() builds the data set that most
 * tests use. ColumnCatalogue is checked against the same schema.
 */
#include "platform/data/ColumnCatalogue.h"
#include "platform/data/SqlDataSet.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace vantora::data;
using State = DataSet::State;

namespace {

TEST(SqlText, NamedParametersBecomePositional) {
    const struct {
        QString sql;
        QString text;
        QStringList params;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :old_b",
         "SELECT * FROM T WHERE A = ? AND B = ?",
         {"A", "old_b"}},
        {"UPDATE T SET A = :A WHERE A = :A", "UPDATE T SET A = ? WHERE A = ?", {"A", "A"}},
        {"SELECT ':X', \":Y\" FROM T WHERE C = :C",
         "SELECT ':X', \":Y\" FROM T WHERE C = ?",
         {"C"}},
        {"SELECT 'it''s :X' FROM T -- :Y\nWHERE C=:C /* :Z */",
         "SELECT 'it''s :X' FROM T -- :Y\nWHERE C=? /* :Z */",
         {"C"}},
        {"SELECT A::TEXT, '12:30' FROM T WHERE B = :B_1",
         "SELECT A::TEXT, '12:30' FROM T WHERE B = ?",
         {"B_1"}},
    };
    for (const auto& c : cases) {
        const PositionalSql out = ToPositional(c.sql);
        EXPECT_EQ(out.text, c.text) << c.sql.toStdString();
        EXPECT_EQ(out.params, c.params) << c.sql.toStdString();
    }
}

// Only top-level keywords split the text. A subquery keeps its own WHERE and ORDER BY inside the
// where part, HAVING stays with groupBy, and keywords in strings, comments or words like ORDERED
// are not clauses. Matching ignores case and extra spaces, and a UNION sets compound and leaves
// the whole text in selectFrom.
TEST(SqlText, SelectSplitsAtItsOwnClausesOnly) {
    const struct {
        QString sql;
        QString selectFrom, where, groupBy, orderBy;
        bool compound;
    } cases[] = {
        {"SELECT A FROM T", "SELECT A FROM T", "", "", "", false},
        {"select a from t where b = 1 order by a", "select a from t", "b = 1", "", "a", false},
        {"SELECT A FROM T WHERE B IN (SELECT B FROM U WHERE C = 1 ORDER BY B) GROUP BY A HAVING "
         "COUNT(*) > 1 ORDER BY A DESC",
         "SELECT A FROM T", "B IN (SELECT B FROM U WHERE C = 1 ORDER BY B)",
         "A HAVING COUNT(*) > 1", "A DESC", false},
        {"SELECT 'where' AS W, ORDERED FROM T -- where\nORDER  BY W",
         "SELECT 'where' AS W, ORDERED FROM T -- where", "", "", "W", false},
        {"SELECT A FROM T WHERE X = 1 UNION SELECT A FROM U",
         "SELECT A FROM T WHERE X = 1 UNION SELECT A FROM U", "", "", "", true},
    };
    for (const auto& c : cases) {
        const SelectParts p = SplitSelect(c.sql);
        EXPECT_EQ(p.selectFrom, c.selectFrom) << c.sql.toStdString();
        EXPECT_EQ(p.where, c.where) << c.sql.toStdString();
        EXPECT_EQ(p.groupBy, c.groupBy) << c.sql.toStdString();
        EXPECT_EQ(p.orderBy, c.orderBy) << c.sql.toStdString();
        EXPECT_EQ(p.compound, c.compound) << c.sql.toStdString();
    }
}

// Plain, dotted, double-quoted and bracketed names pass. Empty text, a trailing dot, operators,
// spaces outside quotes, semicolons and comment markers fail.
TEST(SqlText, OnlyNamesPassAsRestrictionColumns) {
    for (const char* ok : {"WARSTWA", "W.WARSTWA", "dbo.W.\"Warstwa 1\"", "[W].[WARSTWA]"}) {
        EXPECT_TRUE(IsQualifiedColumn(ok)) << ok;
    }
    for (const char* bad : {"", "W.", "1=1 OR A", "A; DROP TABLE T", "A--", "A = 1"}) {
        EXPECT_FALSE(IsQualifiedColumn(bad)) << bad;
    }
}

class SqlDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
            VANTORA_REQUIRE_COMPONENT("Qt SQLite driver (libqt6sql6-sqlite)");
        }
        // A new connection name for every test; the database file lives in the fixture's temporary
        // directory.
        static int serial = 0;
        connection = QStringLiteral("test_data_sql_%1").arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(dir.filePath("vantora.db"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // 'AB   ' keeps CHAR padding, WALLS belongs to locale 1033 and the other two to 1045, and
        // ID_LOCALE defaults to 1045 when an insert leaves it out.
        for (const char* sql : {
                 "CREATE TABLE KOLORY (KOLOR INTEGER PRIMARY KEY, NAZWA VARCHAR(20) NOT NULL)",
                 "CREATE TABLE WARSTWY (WARSTWA CHAR(10) NOT NULL PRIMARY KEY, OPIS VARCHAR(40), "
                 "KOLOR INTEGER, GRUBOSC NUMERIC(10,4), ID_LOCALE INTEGER NOT NULL DEFAULT 1045)",
                 "INSERT INTO KOLORY VALUES (1, 'Czerwony'), (3, 'Zielony')",
                 "INSERT INTO WARSTWY VALUES ('AB   ', 'Ściany', 1, 0.25, 1045), "
                 "('DRZWI', 'Drzwi', 3, 0.1, 1045), ('WALLS', 'Walls', 1, 0.25, 1033)",
             }) {
            Exec(sql);
        }
    }
    void TearDown() override {
        // Still empty when SetUp skipped the test before naming a connection, so there is nothing
        // to remove.
        if (connection.isEmpty()) return;
        // database(..., false) looks up the connection without opening it.
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    void Exec(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(connection, false));
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    QVariant Scalar(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(QSqlDatabase::database(connection, false));
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        // On failure this returns the driver's error text in angle brackets instead of throwing,
        // so the comparison that fails shows why.
        if (!q.exec() || !q.next()) return QStringLiteral("<%1>").arg(q.lastError().text());
        return q.value(0);
    }
    // The layers of one locale with their colour names, as the layer editor reads them.
    std::unique_ptr<SqlDataSet> Layers(bool predefine = true) {
        auto ds = std::make_unique<SqlDataSet>(connection, "Q_DBWAR");
        // Predefined fields fix the type and label before opening. The tests compare them with
        // Layers(false), which lets the driver choose.
        if (predefine) {
            ds->AddField({.name = "WARSTWA",
                          .type = FieldType::FixedChar,
                          .size = 10,
                          .displayLabel = "Warstwa"});
            ds->AddField({.name = "GRUBOSC", .type = FieldType::Decimal, .displayFormat = "0.00"});
        }
        ds->SetSelectSql(
            "SELECT W.WARSTWA, W.OPIS, W.KOLOR, K.NAZWA, W.GRUBOSC, W.ID_LOCALE "
            "FROM WARSTWY W LEFT JOIN KOLORY K ON K.KOLOR = W.KOLOR "
            "WHERE W.ID_LOCALE = :LOCALE ORDER BY W.WARSTWA");
        // Binds :LOCALE in the select, so opening shows only AB and DRZWI.
        ds->SetParam("LOCALE", 1045);
        // ID_LOCALE is left out so the column default supplies it; NAZWA comes only from the join.
        ds->SetInsertSql(
            "INSERT INTO WARSTWY (WARSTWA, OPIS, KOLOR, GRUBOSC) "
            "VALUES (:WARSTWA, :OPIS, :KOLOR, :GRUBOSC)");
        // The row is found by :OLD_WARSTWA, so an edit may change WARSTWA itself and the update
        // still hits the stored row.
        ds->SetUpdateSql(
            "UPDATE WARSTWY SET WARSTWA = :WARSTWA, OPIS = :OPIS, KOLOR = :KOLOR, "
            "GRUBOSC = :GRUBOSC WHERE WARSTWA = :OLD_WARSTWA");
        ds->SetDeleteSql("DELETE FROM WARSTWY WHERE WARSTWA = :OLD_WARSTWA");
        // Run for one row after it is posted, to fill columns the write statements do not set: the
        // joined NAZWA and the defaulted ID_LOCALE.
        ds->SetRefreshSql(
            "SELECT K.NAZWA, W.ID_LOCALE FROM WARSTWY W "
            "LEFT JOIN KOLORY K ON K.KOLOR = W.KOLOR WHERE W.WARSTWA = :WARSTWA");
        ds->SetKeyFields({"WARSTWA"});
        return ds;
    }
    static QStringList Column(DataSet& ds, const QString& field) {
        QStringList values;
        // Walks from First to Eof, so the cursor ends past the last record.
        for (ds.First(); !ds.Eof(); ds.Next()) values << ds.FieldByName(field)->asString();
        return values;
    }

    QTemporaryDir dir;
    QString connection;
};

TEST_F(SqlDataSetTest, SelectTakesNamedParametersAndPredefinedFields) {
    auto layers = Layers();
    Field* warstwa = layers->FieldByName("WARSTWA");
    layers->Open();
    // The FixedChar predefinition trims the padding of 'AB   '; Layers(false) below keeps it.
    EXPECT_EQ(Column(*layers, "WARSTWA"), QStringList({"AB", "DRZWI"}));  // CHAR padding gone
    // Opening reuses the predefined Field object rather than replacing it.
    EXPECT_EQ(layers->FieldByName("WARSTWA"), warstwa);
    EXPECT_EQ(warstwa->type(), FieldType::FixedChar);
    EXPECT_EQ(warstwa->displayLabel(), "Warstwa");
    EXPECT_EQ(layers->FieldByName("GRUBOSC")->type(), FieldType::Decimal);
    EXPECT_EQ(layers->FieldByName("KOLOR")->type(), FieldType::Integer);  // from the driver
    EXPECT_EQ(layers->FieldNames(),
              QStringList({"WARSTWA", "OPIS", "KOLOR", "NAZWA", "GRUBOSC", "ID_LOCALE"}));

    // The parameter name matches regardless of case: "locale" rebinds :LOCALE.
    layers->SetParam("locale", 1033);
    layers->Refresh();
    EXPECT_EQ(Column(*layers, "WARSTWA"), QStringList({"WALLS"}));

    auto raw = Layers(false);
    raw->Open();
    EXPECT_EQ(Column(*raw, "WARSTWA"), QStringList({"AB   ", "DRZWI"}));
}

// Display labels given while the data set is closed (the field labels at
// start-up) stay through opening, on predefined fields as on the others.
TEST_F(SqlDataSetTest, LabelsGivenWhileClosedSurviveOpening) {
    auto layers = Layers();
    layers->FieldByName("WARSTWA")->setDisplayLabel("Warstwa CAD");
    layers->Open();
    EXPECT_EQ(layers->FieldByName("WARSTWA")->displayLabel(), "Warstwa CAD");
    // A label set while the data set is open on a field that was not predefined also survives
    // Close and Open.
    layers->FieldByName("OPIS")->setDisplayLabel("Opis warstwy");
    layers->Close();
    layers->Open();
    EXPECT_EQ(layers->FieldByName("WARSTWA")->displayLabel(), "Warstwa CAD");
    EXPECT_EQ(layers->FieldByName("OPIS")->displayLabel(), "Opis warstwy");
    EXPECT_EQ(layers->FieldByName("GRUBOSC")->def().displayFormat, "0.00");
}

// Open throws a DataError that names the predefined field absent from the result, and the data set
// stays Inactive.
TEST_F(SqlDataSetTest, PredefinedFieldMissingFromTheResultIsAnError) {
    auto layers = Layers();
    layers->AddField({.name = "SKALA", .type = FieldType::Integer});
    try {
        layers->Open();
        FAIL() << "opened";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("SKALA")) << e.what();
    }
    EXPECT_EQ(layers->state(), State::Inactive);
}

TEST_F(SqlDataSetTest, PostAndDeleteWriteAtOnceAndAnUpdateCanChangeTheKey) {
    auto layers = Layers();
    layers->Open();
    layers->Append();
    layers->FieldByName("WARSTWA")->setValue("OKNA");
    layers->FieldByName("GRUBOSC")->setValue(0.123456);
    layers->Post();
    // The value read back is 0.1235, four decimals, not 0.123456.
    EXPECT_EQ(Scalar("SELECT GRUBOSC FROM WARSTWY WHERE WARSTWA = 'OKNA'").toDouble(), 0.1235);

    // Changing the key in an edit moves the row: OKNA no longer exists and OKNA2 carries the new
    // description.
    layers->Edit();
    layers->FieldByName("WARSTWA")->setValue("OKNA2");
    layers->FieldByName("OPIS")->setValue("Okna");
    layers->Post();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WARSTWY WHERE WARSTWA = 'OKNA'").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT OPIS FROM WARSTWY WHERE WARSTWA = 'OKNA2'").toString(), "Okna");

    ASSERT_TRUE(layers->Locate("WARSTWA", "OKNA2"));
    layers->Delete();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WARSTWY WHERE WARSTWA = 'OKNA2'").toInt(), 0);
    EXPECT_EQ(layers->RecordCount(), 2);
}

// Both settings run in one test; the leading delete clears OKNA left from the previous pass. With
// re-read on, NAZWA and ID_LOCALE are filled after each Post; with it off they stay null.
TEST_F(SqlDataSetTest, PostedRowIsReReadUnlessSwitchedOff) {
    for (const bool reRead : {true, false}) {
        Exec("DELETE FROM WARSTWY WHERE WARSTWA = 'OKNA'");
        auto layers = Layers();
        layers->SetRefreshRowEnabled(reRead);
        layers->Open();
        layers->Append();
        layers->FieldByName("WARSTWA")->setValue("OKNA");
        layers->FieldByName("KOLOR")->setValue(3);
        layers->Post();
        // The colour name comes from a join, the locale from a column default.
        EXPECT_EQ(layers->FieldByName("NAZWA")->value(), reRead ? QVariant("Zielony") : QVariant());
        EXPECT_EQ(layers->FieldByName("ID_LOCALE")->value(), reRead ? QVariant(1045) : QVariant());

        layers->Edit();
        layers->FieldByName("KOLOR")->setValue(1);
        layers->Post();
        EXPECT_EQ(layers->FieldByName("NAZWA")->value(),
                  reRead ? QVariant("Czerwony") : QVariant());
    }
}

// With only RefreshAfterInsert set, an update is written but not re-read, so NAZWA keeps "Zielony"
// while the table already holds KOLOR 1.
TEST_F(SqlDataSetTest, ReReadFollowsItsFlags) {
    auto layers = Layers();
    layers->SetRefreshFlags(SqlDataSet::RefreshAfterInsert);
    layers->Open();
    ASSERT_TRUE(layers->Locate("WARSTWA", "DRZWI"));
    layers->Edit();
    layers->FieldByName("KOLOR")->setValue(1);
    layers->Post();
    EXPECT_EQ(layers->FieldByName("NAZWA")->asString(), "Zielony");  // not re-read
    EXPECT_EQ(Scalar("SELECT KOLOR FROM WARSTWY WHERE WARSTWA = 'DRZWI'").toInt(), 1);
}

// By default the restriction is added to the existing WHERE, so the locale filter still applies
// and WALLS is not found. Passing true replaces the WHERE. Each new restriction replaces the
// previous one, and ClearRestriction restores the two rows. An expression instead of a column name
// throws.
TEST_F(SqlDataSetTest, RestrictionJoinsOrReplacesTheWhere) {
    auto layers = Layers();
    layers->SetRestriction("W.WARSTWA", "WALLS");
    layers->Open();
    EXPECT_TRUE(layers->IsEmpty());  // WALLS is of another locale
    // The value is bound as a parameter, so it never appears in the statement text.
    EXPECT_FALSE(layers->SelectSql().contains("WALLS"));

    layers->SetRestriction("W.WARSTWA", "WALLS", true);
    layers->Refresh();
    EXPECT_EQ(Column(*layers, "WARSTWA"), QStringList({"WALLS"}));

    layers->SetRestriction("W.WARSTWA", "DRZWI");
    layers->Refresh();
    EXPECT_EQ(Column(*layers, "WARSTWA"), QStringList({"DRZWI"}));

    layers->ClearRestriction();
    layers->Refresh();
    EXPECT_EQ(layers->RecordCount(), 2);
    EXPECT_THROW(layers->SetRestriction("W.WARSTWA = W.WARSTWA OR 1", 1), DataError);
}

// A duplicate key and a null key are both refused. The DataError carries the driver's words and
// the data set's name, the record stays in Insert with its values, and the count is unchanged, so
// giving a new key and posting again succeeds.
TEST_F(SqlDataSetTest, RefusedInsertRaisesTheDriverMessageAndKeepsTheRecord) {
    const struct {
        QVariant key;
        const char* driverSays;
    } cases[] = {
        {"DRZWI", "UNIQUE"},
        {QVariant(), "NOT NULL"},
    };
    auto layers = Layers();
    layers->Open();
    for (const auto& c : cases) {
        const int before = layers->RecordCount();
        layers->Append();
        layers->FieldByName("WARSTWA")->setValue(c.key);
        layers->FieldByName("OPIS")->setValue("kept");
        try {
            layers->Post();
            FAIL() << "posted";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(c.driverSays)) << e.what();
            EXPECT_TRUE(e.message().contains("Q_DBWAR")) << e.what();
        }
        EXPECT_EQ(layers->state(), State::Insert);
        EXPECT_EQ(layers->FieldByName("OPIS")->asString(), "kept");
        EXPECT_EQ(layers->RecordCount(), before);
        layers->FieldByName("WARSTWA")->setValue(c.key.isValid() ? "NEW1" : "NEW2");
        layers->Post();
        EXPECT_EQ(layers->state(), State::Browse);
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WARSTWY WHERE OPIS = 'kept'").toInt(), 2);
}

// Quotes, semicolons, comment markers and :name text in values reach the table verbatim. ":OPIS"
// stored in WARSTWA is not taken for a placeholder, a quoted LOCALE value matches no row, and a
// restriction value with an apostrophe finds its row.
TEST_F(SqlDataSetTest, ValuesAreBoundNeverSpliced) {
    const QString hostile = "x'); DROP TABLE WARSTWY; --";
    auto layers = Layers();
    layers->Open();
    layers->Append();
    layers->FieldByName("WARSTWA")->setValue("O'Hare");
    layers->FieldByName("OPIS")->setValue(hostile);
    layers->Post();
    layers->Append();
    layers->FieldByName("WARSTWA")->setValue(":OPIS");
    layers->FieldByName("OPIS")->setValue(":WARSTWA");
    layers->Post();

    EXPECT_EQ(Scalar("SELECT OPIS FROM WARSTWY WHERE WARSTWA = ?", {"O'Hare"}).toString(), hostile);
    EXPECT_EQ(Scalar("SELECT OPIS FROM WARSTWY WHERE WARSTWA = ?", {":OPIS"}).toString(),
              ":WARSTWA");

    layers->SetParam("LOCALE", "1045' OR '1'='1");
    layers->Refresh();
    EXPECT_TRUE(layers->IsEmpty());
    layers->SetParam("LOCALE", 1045);
    layers->SetRestriction("W.WARSTWA", "O'Hare");
    layers->Refresh();
    EXPECT_EQ(Column(*layers, "OPIS"), QStringList({hostile}));
}

// An empty string is stored as non-null text and an invalid QVariant as NULL, and both read back
// the same after Refresh.
TEST_F(SqlDataSetTest, EmptyTextAndNullReachTheDatabaseAsThemselves) {
    auto layers = Layers();
    layers->Open();
    for (const QVariant& opis : {QVariant(QString("")), QVariant()}) {
        layers->Append();
        layers->FieldByName("WARSTWA")->setValue(opis.isValid() ? "EMPTY" : "NULL");
        layers->FieldByName("OPIS")->setValue(opis);
        layers->Post();
    }
    EXPECT_EQ(Scalar("SELECT OPIS IS NULL FROM WARSTWY WHERE WARSTWA = 'EMPTY'").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT OPIS IS NULL FROM WARSTWY WHERE WARSTWA = 'NULL'").toInt(), 1);
    layers->Refresh();
    ASSERT_TRUE(layers->Locate("WARSTWA", "EMPTY"));
    EXPECT_FALSE(layers->FieldByName("OPIS")->isNull());
    ASSERT_TRUE(layers->Locate("WARSTWA", "NULL"));
    EXPECT_TRUE(layers->FieldByName("OPIS")->isNull());
}

// Once the row is deleted outside the data set, posting an edit throws and keeps Edit, and Delete
// throws and leaves the cached count at 2.
TEST_F(SqlDataSetTest, RowChangedElsewhereIsRefused) {
    auto layers = Layers();
    layers->Open();
    ASSERT_TRUE(layers->Locate("WARSTWA", "DRZWI"));
    Exec("DELETE FROM WARSTWY WHERE WARSTWA = 'DRZWI'");
    layers->Edit();
    layers->FieldByName("OPIS")->setValue("x");
    EXPECT_THROW(layers->Post(), DataError);
    EXPECT_EQ(layers->state(), State::Edit);
    layers->Cancel();
    EXPECT_THROW(layers->Delete(), DataError);
    EXPECT_EQ(layers->RecordCount(), 2);
}

// RecNo counts from 1: DRZWI is 2 after AB. The inserted BRAMY sorts between them, so Refresh
// stays on DRZWI, now at 3.
TEST_F(SqlDataSetTest, RefreshStaysOnTheSameKey) {
    auto layers = Layers();
    layers->Open();
    ASSERT_TRUE(layers->Locate("WARSTWA", "DRZWI"));
    EXPECT_EQ(layers->RecNo(), 2);
    Exec("INSERT INTO WARSTWY (WARSTWA) VALUES ('BRAMY')");  // sorts before DRZWI
    layers->Refresh();
    EXPECT_EQ(layers->RecordCount(), 3);
    EXPECT_EQ(layers->FieldByName("WARSTWA")->asString(), "DRZWI");
    EXPECT_EQ(layers->RecNo(), 3);
}

// Without an update statement, Open and Edit still work, and Post throws while keeping Edit. An
// unknown connection fails at Open.
TEST_F(SqlDataSetTest, MissingStatementOrConnectionIsAnError) {
    auto layers = Layers();
    layers->SetUpdateSql({});
    layers->Open();
    layers->Edit();
    EXPECT_THROW(layers->Post(), DataError);
    EXPECT_EQ(layers->state(), State::Edit);

    SqlDataSet nowhere("no such connection", "Q_NOWHERE");
    nowhere.SetSelectSql("SELECT 1");
    EXPECT_THROW(nowhere.Open(), DataError);
}

// Table and column names are upper-cased. Tables come in name order and columns in declaration
// order, and the table SQLite adds for AUTOINCREMENT is not listed. ColumnCatalogueTable holds the
// same rows and can be searched by two fields at once, and an unknown connection throws.
TEST_F(SqlDataSetTest, ColumnCatalogueListsUserTablesUpperCased) {
    Exec("CREATE TABLE dane (Id INTEGER PRIMARY KEY AUTOINCREMENT, wartosc TEXT)");
    const QList<CatalogueColumn> columns = ColumnCatalogue(connection);
    QStringList flat;
    for (const auto& c : columns) flat << c.table + "." + c.column;
    EXPECT_EQ(flat, QStringList({"DANE.ID", "DANE.WARTOSC", "KOLORY.KOLOR", "KOLORY.NAZWA",
                                 "WARSTWY.WARSTWA", "WARSTWY.OPIS", "WARSTWY.KOLOR",
                                 "WARSTWY.GRUBOSC", "WARSTWY.ID_LOCALE"}));

    const auto table = ColumnCatalogueTable(connection);
    EXPECT_EQ(table->Name(), "MD_DsFieldsLabels");
    EXPECT_EQ(table->RecordCount(), columns.size());
    EXPECT_TRUE(table->Locate("TABLE_NAME;COLUMN_NAME", {"WARSTWY", "GRUBOSC"}));
    EXPECT_THROW(ColumnCatalogue("no such connection"), DataError);
}

}  // namespace
