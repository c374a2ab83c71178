/*
 * Runs the configuration data sets over the content delivered with the database, on every engine
 * target. It first reads known rows through named queries, then edits, appends and restricts them.
 * DeliveredDatabaseTest builds on DbTest: after the schema it loads the delivered content and
 * creates ConfigQueries on the same connection. q hands out one named data set, and queries_ is
 * released before the database in TearDown.
 */
#include "DbTestData.h"

#include "db/ConfigQueries.h"
#include "db/Content.h"
#include "framework/OrbGUID.h"
#include "framework/OrbAplPasswd.h"
#include "platform/data/ColumnCatalogue.h"

#include <QSqlQuery>

namespace vantora::test {
namespace {

class DeliveredDatabaseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skipped or fatally failed base SetUp leaves no usable database, so content and queries
        // are not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        db::LoadDeliveredContent(db());
        queries_ = std::make_unique<db::ConfigQueries>(db().connectionName(), engine());
    }
    void TearDown() override {
        // The queries are released first, while the connection they use still exists.
        queries_.reset();
        DbTest::TearDown();
    }
    // Returns a data set held by queries_. Its open state and restrictions carry over between
    // calls within one test.
    data::SqlDataSet& q(const char* name) { return queries_->Get(name); }

    std::unique_ptr<db::ConfigQueries> queries_;
};

TEST_P(DeliveredDatabaseTest, ContentReadsThroughTheNamedDataSets) {
    auto& communes = q("Q_DBTERYTT");
    communes.Open();
    // The counts pin the delivered content exactly.
    EXPECT_EQ(communes.RecordCount(), 2477);
    ASSERT_TRUE(communes.Locate("ID", QString("020101_1")));
    EXPECT_EQ(communes.FieldByName("GMINA")->asString(), "Bolesławiec");
    EXPECT_EQ(communes.FieldByName("RODZAJ")->asString(), "gmina miejska");
    EXPECT_EQ(communes.FieldByName("WOJEWODZTWO")->asString(), "DOLNOŚLĄSKIE");
    EXPECT_EQ(communes.FieldByName("POWIAT")->asString(), "bolesławiecki");

    auto& layers = q("Q_DBWAR");
    layers.Open();
    EXPECT_EQ(layers.RecordCount(), 75);
    ASSERT_TRUE(layers.Locate("WARSTWA", QString("UTT-KMM-KBKI-B")));
    EXPECT_EQ(layers.FieldByName("WARGRUPAID")->asString(), "KM");  // fixed code, no blanks
    EXPECT_EQ(layers.FieldByName("WARGRUPA")->asString(), "Sieć miedziana");
    EXPECT_EQ(layers.FieldByName("WARTYPEN")->asString(), "Trunk");
    EXPECT_EQ(layers.FieldByName("KOLORACAD")->asLargeInt(), 1);
    EXPECT_EQ(layers.FieldByName("LINETYPEA")->asString(), "CONTINUOUS");
    EXPECT_EQ(layers.FieldByName("BLOKNAZWA")->asString(), "UTT_KABEL_MIEDZ");

    auto& hints = q("Q_DsHints");
    hints.SetParam("LOCALE", 1033);
    hints.Open();
    EXPECT_EQ(hints.RecordCount(), 2);
    auto& labels = q("Q_DsFieldsLabels");
    labels.Open();
    ASSERT_TRUE(labels.Locate("FIELD", QString("NRKAB")));
    EXPECT_EQ(labels.FieldByName("LABELEN")->asString(), "Cable number");
    auto& templates = q("Q_DsReportTemplate");
    templates.Open();
    ASSERT_EQ(templates.RecordCount(), 1);
    // The delivered layer list is .fr3 text over the layer catalogue.
    const QString fr3 = templates.FieldByName("TEMPLATE")->asString();
    EXPECT_TRUE(fr3.contains("<TfrxReport ")) << fr3.left(200).toStdString();
    EXPECT_TRUE(fr3.contains("<item DataSet=\"Q_DBWAR\" DataSetName=\"Q_DBWAR\"/>"));
    EXPECT_TRUE(fr3.endsWith("</TfrxReport>\n"));
    EXPECT_EQ(templates.FieldByName("OPIS")->asString(), "Lista warstw");

    // The catalogue is read from the same connection and lists table and column pairs.
    const auto columns = data::ColumnCatalogue(db().connectionName());
    EXPECT_TRUE(columns.contains({"DB_WAR", "WARSTWA"}));
    EXPECT_TRUE(columns.contains({"DS_USERS", "USERPASSWD"}));
}

TEST_P(DeliveredDatabaseTest, EditsKeepKeysAndDefaults) {
    // A layer renamed through its codes is updated by its former name and
    // re-read with the names of its new partners.
    auto& layers = q("Q_DBWAR");
    layers.Open();
    ASSERT_TRUE(layers.Locate("WARSTWA", QString("UTT-KOX-KBKI-B")));
    layers.Edit();
    layers.FieldByName("WARTYPID")->setValue("A");
    layers.FieldByName("WARSTWA")->setValue("UTT-KOA-KBKI-B");
    layers.Post();
    // After Post the partner name is re-read from the new code; e.g. code "A" gives "Abonencki".
    EXPECT_EQ(layers.FieldByName("WARTYP")->asString(), "Abonencki");
    layers.Refresh();
    // Only the new name is found after Refresh, so the update matched the row by its former key.
    EXPECT_FALSE(layers.Locate("WARSTWA", QString("UTT-KOX-KBKI-B")));
    EXPECT_TRUE(layers.Locate("WARSTWA", QString("UTT-KOA-KBKI-B")));

    // An edit starts from what the database holds now, not from the read.
    ASSERT_TRUE(layers.Locate("WARSTWA", QString("UTT-KNX-STZP-B")));
    // The change is made outside the data set, on the same connection.
    QSqlQuery other(db());
    ASSERT_TRUE(other.prepare("UPDATE DB_WAR SET UWAGI = ? WHERE WARSTWA = ?"));
    other.addBindValue(QString("changed elsewhere"));
    other.addBindValue(QString("UTT-KNX-STZP-B"));
    ASSERT_TRUE(other.exec());
    layers.Edit();
    EXPECT_EQ(layers.FieldByName("UWAGI")->asString(), "changed elsewhere");
    // Cancel drops the edit, and Close lets the restriction below apply on the next Open.
    layers.Cancel();
    layers.Close();

    // The editor's restriction to one layer by its qualified key.
    layers.SetRestriction("DB_WAR.WARSTWA", QString("UTT-KNX-STZI-B"), true);
    layers.Open();
    EXPECT_EQ(layers.RecordCount(), 1);
    layers.Close();
    // Cleared so later opens see every layer again.
    layers.ClearRestriction();

    auto& blocks = q("Q_DBBLOKIOPISY");
    blocks.Open();
    blocks.Append();
    // Append fills a GUID key before anything is posted.
    EXPECT_TRUE(IsGuidKey(blocks.FieldByName("ID")->asString()));
    blocks.FieldByName("NAZWA")->setValue("UTT_NOWY");
    blocks.Post();
    const QString id = blocks.FieldByName("ID")->asString();
    // The key read after Post is found again after Refresh, so it was stored as generated.
    blocks.Refresh();
    EXPECT_TRUE(blocks.Locate("ID", id));

    auto& users = q("Q_DsUsers");
    users.Open();
    users.Append();
    EXPECT_TRUE(IsGuidKey(users.FieldByName("ID")->asString()));
    // Append fills the user defaults. Cancel discards the row, so it is never written.
    EXPECT_FALSE(users.FieldByName("ISACTIVE")->asBoolean());
    EXPECT_TRUE(users.FieldByName("USERCANPRINT")->asBoolean());
    EXPECT_EQ(users.FieldByName("USERLEVEL")->asInteger(), 20);
    users.Cancel();

    // The test finds the login as "admin" and expects the hash of "hasło", lower case, for the
    // password given as "Hasło".
    db::AddAdministrator(db(), "Admin", "Hasło");
    users.Refresh();
    ASSERT_TRUE(users.Locate("USERLOGIN", QString("admin")));
    EXPECT_EQ(users.FieldByName("USERLEVEL")->asInteger(), 100);
    EXPECT_EQ(users.FieldByName("USERPASSWD")->asString(), PasswordHash("hasło"));

    // Dictionary codes are addressed without their padding.
    auto& states = q("Q_DSWARSTAN");
    states.Open();
    // Located by "D" alone, without the column's padding.
    ASSERT_TRUE(states.Locate("IDCH", QString("D")));
    states.Edit();
    states.FieldByName("NAZWAEN")->setValue("Dismantle");
    states.Post();
    states.Refresh();
    ASSERT_TRUE(states.Locate("IDCH", QString("D")));
    EXPECT_EQ(states.FieldByName("NAZWAEN")->asString(), "Dismantle");
}

// One instance per target from AllDbTargets, named by TargetParamName.
INSTANTIATE_TEST_SUITE_P(Engines, DeliveredDatabaseTest, ::testing::ValuesIn(AllDbTargets()),
                         TargetParamName);

}  // namespace
}  // namespace vantora::test
