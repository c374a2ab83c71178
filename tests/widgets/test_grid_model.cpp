// The grid's item model over data sets as item views see it: checked by
// Qt's model tester through the data sets' whole life, roles, headers and
// editing through the model.

#include "platform/data/MemTable.h"
#include "platform/data/RowAccess.h"
#include "platform/data/SqlDataSet.h"
#include "tests/support/TestSupport.h"
#include "widgets/GridModel.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

// Lets gtest print a QString in a failed expectation as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace vantora::data;
using vantora::widgets::GridModel;
using State = DataSet::State;

namespace {

// Everything logged as a warning while a test runs: the model tester reports
// its findings that way.
QStringList* g_warnings = nullptr;

// Keeps every message above debug and info level, prefixed by its category or by nothing when it
// has none. It does nothing while no fixture has set g_warnings.
void CaptureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && g_warnings) {
        g_warnings->append(QString::fromUtf8(context.category ? context.category : "") + ": " + message);
    }
}

class GridModelTest : public ::testing::Test {
protected:
    // The list is pointed to before the handler goes in, so no message is dropped. savedLocale_ is
    // a member, so it is built before this body runs and holds the default locale that was in
    // force before the switch. US English fixes number texts such as "1.50" whatever the machine's
    // locale.
    GridModelTest() {
        g_warnings = &warnings;
        previousHandler_ = qInstallMessageHandler(CaptureWarnings);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The old handler goes back before the list is cleared, so CaptureWarnings never runs against
    // a list that has gone with the fixture.
    ~GridModelTest() override {
        qInstallMessageHandler(previousHandler_);
        g_warnings = nullptr;
        QLocale::setDefault(savedLocale_);
    }
    // Each column names only its field; every other setting keeps its default.
    static QList<GridColumn> Columns(std::initializer_list<const char*> fields) {
        QList<GridColumn> columns;
        for (const char* f : fields) columns << GridColumn{.field = QString::fromLatin1(f)};
        return columns;
    }

    // Each test expects this to be empty at its end, so any finding of the model tester fails that
    // test.
    QStringList warnings;

private:
    QtMessageHandler previousHandler_;
    QLocale savedLocale_;
};

// The table has its fields before the model is made over it.
struct CodeTable : MemTable {
    // CODE's display label becomes its header, QTY's format gives two decimals, and FLAG being
    // read-only makes its cells not editable.
    CodeTable() : MemTable("VT_MODEL") {
        AddField({.name = "CODE", .type = FieldType::String, .size = 10, .displayLabel = "Kod"});
        AddField({.name = "QTY", .type = FieldType::Decimal, .displayFormat = "0.00"});
        AddField({.name = "FLAG", .type = FieldType::Boolean, .readOnly = true});
    }
};

class MemGridModelTest : public GridModelTest {
protected:
    // Needs an open table; appends and posts one record at a time.
    void Add(const QString& code, double qty) {
        table.Append();
        table.FieldByName("CODE")->setValue(code);
        table.FieldByName("QTY")->setValue(qty);
        table.Post();
    }

    // Members are built in this order and destroyed in reverse: the table outlives its model, and
    // the model outlives the tester watching it. The base fixture already holds the handler the
    // tester's warnings go to.
    CodeTable table;
    GridModel model{&table, Columns({"CODE", "QTY", "FLAG"})};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(MemGridModelTest, FollowsTheDataSetThroughItsWholeLife) {
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3);
    table.Open();
    Add("A", 1.5);
    Add("B", 2);
    Add("C", 3.125);
    ASSERT_EQ(model.rowCount(), 3);

    // Deleting B leaves A and C, so model row 1 is C.
    table.MoveTo(1);
    table.Delete();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), "C");

    // After Close the model shows no rows, but reopening brings back the two stored rows.
    table.Refresh();
    table.Close();
    EXPECT_EQ(model.rowCount(), 0);
    table.Open();
    EXPECT_EQ(model.rowCount(), 2);
    table.EmptyTable();
    EXPECT_EQ(model.rowCount(), 0);
    Add("D", 4);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(MemGridModelTest, RolesAndHeaders) {
    table.Open();
    Add("A", 1.5);
    const QModelIndex qty = model.index(0, 1);
    // The display role applies the "0.00" format, while the edit role gives the raw number.
    EXPECT_EQ(qty.data(Qt::DisplayRole).toString(), "1.50");
    EXPECT_EQ(qty.data(Qt::EditRole), QVariant(1.5));
    EXPECT_EQ(qty.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Kod");
    // With no display label set, the header falls back to the field name.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "QTY");
    EXPECT_TRUE(model.flags(qty).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0, 2)).testFlag(Qt::ItemIsEditable));

    // A changed display label sends exactly one headerDataChanged.
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    table.FieldByName("QTY")->setDisplayLabel("Ilość");
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Ilość");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(MemGridModelTest, EditingThroughTheModelPostsWhenMovingOn) {
    table.Open();
    Add("A", 1);
    Add("B", 2);
    table.Append();  // a pending new record is posted by the first edit elsewhere
    table.FieldByName("CODE")->setValue("C");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Editing row 0 first posts the pending append, giving three rows, and leaves the table
    // editing row 0.
    ASSERT_TRUE(model.setData(model.index(0, 0), "A2"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(table.state(), State::Edit);
    EXPECT_EQ(model.index(0, 0).data().toString(), "A2");  // shown while still editing
    EXPECT_GE(changed.count(), 1);

    // Moving the edit to row 1 posts row 0 on the way.
    ASSERT_TRUE(model.setData(model.index(1, 1), 7));
    EXPECT_EQ(table.CurrentRow(), 1);
    EXPECT_EQ(table.RowValue(0, 0), "A2");  // posted on the way
    table.Post();
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(model.index(1, 1).data().toString(), "7.00");

    EXPECT_FALSE(model.setData(model.index(0, 2), true));  // read-only
    // Text that is not a number is refused for the decimal column and leaves a message in
    // lastError. The Cancel below ends any edit these refusals left behind.
    EXPECT_FALSE(model.setData(model.index(0, 1), "seven"));
    EXPECT_FALSE(model.lastError().isEmpty());
    table.Cancel();

    // A refused post keeps the record in editing; cancelling shows the stored value again.
    ASSERT_TRUE(model.setData(model.index(2, 0), "C2"));
    // The exception from BeforePost leaves Post, and the record stays in Edit.
    table.BeforePost = [](DataSet&) { throw DataError("not now"); };
    try {
        table.Post();
        ADD_FAILURE() << "the post went through";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "not now");
    }
    EXPECT_EQ(table.state(), State::Edit);
    table.Cancel();
    EXPECT_EQ(model.index(2, 0).data().toString(), "C");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(GridModelTest, BulkAppendsKeepTheModelSound) {
    MemTable table{"VT_TYPED"};
    table.AddField({.name = "HANDLE", .type = FieldType::String, .size = 16});
    table.SetKeyField("HANDLE");
    table.Open();
    GridModel model(&table, Columns({"HANDLE"}));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowDraft d(table);
    int key = 0;
    // Appends rows inside `depth` nested bulks.
    const std::function<void(int, int)> appendIn = [&](int depth, int rows) {
        if (depth > 0) table.BeginBulk();
        for (int i = 0; i < rows; ++i) {
            d.SetText(0, QString::number(++key));
            table.AppendRow(d);
        }
        if (depth > 1) appendIn(depth - 1, 1);
        if (depth > 0) table.EndBulk();
    };
    // The Fatal tester aborts at the first signal that disagrees with the row counts.
    appendIn(0, 1);
    appendIn(2, 2);
    EXPECT_EQ(model.rowCount(), 4);

    // A record posted inside a bulk.
    table.BeginBulk();
    // Keys 5 to 7 are added by a plain append, a posted record and a nested bulk, all inside one
    // outer bulk. That makes seven rows, with "7" last.
    appendIn(0, 1);
    table.Append();
    table.FieldByName("HANDLE")->setValue(QString::number(++key));
    table.Post();
    appendIn(1, 1);
    table.EndBulk();
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.data(model.index(6, 0), Qt::EditRole), "7");
}

TEST_F(GridModelTest, SqlDataSetRefreshedWithOtherColumns) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQLite driver (libqt6sql6-sqlite)");
    }
    const QString connection = "test_grid_model";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE T (A INTEGER, B TEXT, C REAL)"));
        ASSERT_TRUE(q.exec("INSERT INTO T VALUES (1, 'x', 0.5), (2, 'y', 1.5)"));
    }
    {
        SqlDataSet query(connection, "Q_T");
        query.SetSelectSql("SELECT A, B FROM T ORDER BY A");
        // The posted row binds only A and B, so its B stays null.
        query.SetInsertSql("INSERT INTO T (A, B) VALUES (:A, :B)");
        query.Open();
        EXPECT_EQ(query.FieldCount(), 2);
        GridModel sqlModel(&query, Columns({"A", "B"}));
        QAbstractItemModelTester sqlTester(&sqlModel, QAbstractItemModelTester::FailureReportingMode::Warning);
        query.Append();
        query.FieldByName("A")->setValue(3);
        query.Post();
        EXPECT_EQ(sqlModel.rowCount(), 3);

        // The grid keeps its columns; the data set gains the new one.
        query.SetSelectSql("SELECT A, B, C FROM T WHERE A < 3 ORDER BY A DESC");
        query.Refresh();
        EXPECT_EQ(query.FieldCount(), 3);
        EXPECT_EQ(sqlModel.columnCount(), 2);
        EXPECT_EQ(sqlModel.rowCount(), 2);
        EXPECT_EQ(sqlModel.index(0, 1).data().toString(), "y");
        // C has no display format, so 1.5 shows as "1.5".
        EXPECT_EQ(DisplayText(query.Fields(2)->def(), query.RowValue(0, 2)), "1.5");
        query.Close();
        EXPECT_EQ(sqlModel.rowCount(), 0);
    }
    QSqlDatabase::removeDatabase(connection);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

}  // namespace
