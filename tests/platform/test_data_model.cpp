/*
 * Checks that DataSetModel mirrors a data set as a Qt item model. Rows and columns follow opening,
 * closing, deleting, emptying, refreshing and a changed select. Roles, headers and editable flags
 * come from the field definitions, and setData moves the current record and posts pending changes
 * as it goes. The fixture routes every warning into a list, because QAbstractItemModelTester in
 * Warning mode reports its findings that way, and each test ends by requiring that list to be
 * empty.
 */
#include "platform/data/DataSetModel.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlDataSet.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vantora::data;
using State = DataSet::State;

namespace {

// Everything logged as a warning while a test runs: the model tester reports
// its findings that way.
QStringList* g_warnings = nullptr;

void CaptureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Debug and info output is ignored, and nothing is recorded unless a fixture has pointed
    // g_warnings at its list.
    if (type != QtDebugMsg && type != QtInfoMsg && g_warnings) {
        // The category is prefixed so a failure shows which part of Qt complained; a missing
        // category becomes an empty prefix.
        g_warnings->append(QString::fromUtf8(context.category ? context.category : "") + ": " +
                           message);
    }
}

class ModelTest : public ::testing::Test {
protected:
    ModelTest() {
        g_warnings = &warnings;
        // Installed in the base constructor, so it is already active when the derived fixture
        // builds its tester and the tester's first checks run.
        previousHandler_ = qInstallMessageHandler(CaptureWarnings);
        // A fixed locale makes the "0.00" display format give "1.50" with a dot on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ModelTest() override {
        qInstallMessageHandler(previousHandler_);
        g_warnings = nullptr;
        QLocale::setDefault(savedLocale_);
    }

    QStringList warnings;

private:
    QtMessageHandler previousHandler_;
    // Members are built before the constructor body runs, so this holds the default locale from
    // before the change above, which the destructor puts back.
    QLocale savedLocale_;
};

class MemModelTest : public ModelTest {
protected:
    MemModelTest() {
        table.AddField(
            {.name = "CODE", .type = FieldType::String, .size = 10, .displayLabel = "Kod"});
        table.AddField({.name = "QTY", .type = FieldType::Decimal, .displayFormat = "0.00"});
        // Read-only, so the tests can check both the missing editable flag and a refused setData.
        table.AddField({.name = "FLAG", .type = FieldType::Boolean, .readOnly = true});
    }
    // Appends, fills two fields and posts, which leaves the table browsing the new row.
    void Add(const QString& code, double qty) {
        table.Append();
        table.FieldByName("CODE")->setValue(code);
        table.FieldByName("QTY")->setValue(qty);
        table.Post();
    }

    MemTable table{"VT_MODEL"};
    // Declared after the table, so the model is built after it and destroyed before it.
    DataSetModel model{&table};
    QAbstractItemModelTester tester{&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(MemModelTest, FollowsTheDataSetThroughItsWholeLife) {
    EXPECT_EQ(model.rowCount(), 0);
    // The column count comes from the field definitions, so it is 3 even before the table is
    // opened.
    EXPECT_EQ(model.columnCount(), 3);
    table.Open();
    Add("A", 1.5);
    Add("B", 2);
    Add("C", 3.125);
    ASSERT_EQ(model.rowCount(), 3);

    // MoveTo is zero-based: row 1 is "B", which leaves "A" and "C", so row 1 then shows "C".
    table.MoveTo(1);
    table.Delete();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), "C");

    table.Refresh();
    table.Close();
    // A closed table shows no rows, yet reopening this MemTable brings back the two rows it held.
    EXPECT_EQ(model.rowCount(), 0);
    table.Open();
    EXPECT_EQ(model.rowCount(), 2);
    table.EmptyTable();
    EXPECT_EQ(model.rowCount(), 0);
    Add("D", 4);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(MemModelTest, RolesAndHeaders) {
    table.Open();
    Add("A", 1.5);
    const QModelIndex qty = model.index(0, 1);
    // The display role applies displayFormat "0.00" (1.5 becomes "1.50"), while the edit role
    // keeps the raw double.
    EXPECT_EQ(qty.data(Qt::DisplayRole).toString(), "1.50");
    EXPECT_EQ(qty.data(Qt::EditRole), QVariant(1.5));
    EXPECT_EQ(qty.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // The header uses displayLabel when one is set and falls back to the field name ("QTY").
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Kod");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "QTY");
    EXPECT_TRUE(model.flags(qty).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0, 2)).testFlag(Qt::ItemIsEditable));

    // Changing a label after the model exists must emit exactly one headerDataChanged.
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    table.FieldByName("QTY")->setDisplayLabel("Ilość");
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Ilość");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(MemModelTest, EditingThroughTheModelPostsWhenMovingOn) {
    table.Open();
    Add("A", 1);
    Add("B", 2);
    table.Append();  // a pending new record is posted by the first edit elsewhere
    table.FieldByName("CODE")->setValue("C");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Editing row 0 first posts the pending insert of "C", so three rows remain and row 0 goes
    // into Edit.
    ASSERT_TRUE(model.setData(model.index(0, 0), "A2"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(table.state(), State::Edit);
    EXPECT_EQ(model.index(0, 0).data().toString(), "A2");  // shown while still editing
    EXPECT_GE(changed.count(), 1);

    // Editing row 1 posts row 0's edit before moving there.
    ASSERT_TRUE(model.setData(model.index(1, 1), 7));
    EXPECT_EQ(table.CurrentRow(), 1);
    EXPECT_EQ(table.RowValue(0, 0), "A2");  // posted on the way
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(model.index(1, 1).data().toString(), "7.00");

    EXPECT_FALSE(model.setData(model.index(0, 2), true));  // read-only
    // Text that cannot become a Decimal is refused and leaves a message in lastError; revert then
    // drops the edit.
    EXPECT_FALSE(model.setData(model.index(0, 1), "seven"));
    EXPECT_FALSE(model.lastError().isEmpty());
    model.revert();

    ASSERT_TRUE(model.setData(model.index(2, 0), "C2"));
    // When the BeforePost hook throws, submit returns false, the message reaches lastError and the
    // record stays in Edit, so revert can restore "C".
    table.BeforePost = [](DataSet&) { throw DataError("not now"); };
    EXPECT_FALSE(model.submit());
    EXPECT_EQ(model.lastError(), "not now");
    EXPECT_EQ(table.state(), State::Edit);
    model.revert();
    EXPECT_EQ(model.index(2, 0).data().toString(), "C");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ModelTest, SqlDataSetWhoseColumnsChangeOnRefresh) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQLite driver (libqt6sql6-sqlite)");
    }
    const QString connection = "test_data_model";
    {
        // The handle lives only in this block so that no QSqlDatabase copy is left when
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE T (A INTEGER, B TEXT, C REAL)"));
        ASSERT_TRUE(q.exec("INSERT INTO T VALUES (1, 'x', 0.5), (2, 'y', 1.5)"));
    }
    {
        // The data set, model and tester are scoped so they are gone before the connection is
        // removed.
        SqlDataSet query(connection, "Q_T");
        query.SetSelectSql("SELECT A, B FROM T ORDER BY A");
        query.SetInsertSql("INSERT INTO T (A, B) VALUES (:A, :B)");
        DataSetModel sqlModel(&query);
        QAbstractItemModelTester sqlTester(&sqlModel,
                                           QAbstractItemModelTester::FailureReportingMode::Warning);
        query.Open();
        EXPECT_EQ(sqlModel.columnCount(), 2);
        query.Append();
        query.FieldByName("A")->setValue(3);
        query.Post();
        EXPECT_EQ(sqlModel.rowCount(), 3);

        // The new select adds column C and drops row A=3, sorting descending, so after Refresh row
        // 0 is A=2 with C=1.5.
        query.SetSelectSql("SELECT A, B, C FROM T WHERE A < 3 ORDER BY A DESC");
        query.Refresh();
        EXPECT_EQ(sqlModel.columnCount(), 3);
        EXPECT_EQ(sqlModel.rowCount(), 2);
        EXPECT_EQ(sqlModel.index(0, 2).data().toString(), "1.5");
        query.Close();
        EXPECT_EQ(sqlModel.rowCount(), 0);
    }
    QSqlDatabase::removeDatabase(connection);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

}  // namespace
