/*
 * Exercises the DataSet state machine through a MemTable with three fields. It covers event
 * callbacks and the stateChanged signal around open, insert, post, edit, cancel, delete and close,
 * and how a throwing callback or a failed required check leaves the record in Insert or Edit with
 * its values. It also covers posting implied by moving, navigation flags and positions, Locate
 * matching, and the refusal of AddField once a table has been opened. The fixture defines the
 * fields in its constructor, and Fill opens the table and posts one row per code, so each test
 * starts from known rows positioned on the first.
 */
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vantora::data;
using State = DataSet::State;

namespace {

class DataSetTest : public ::testing::Test {
protected:
    DataSetTest() {
        table.AddField({.name = "CODE", .type = FieldType::String, .size = 10});
        table.AddField({.name = "NAME", .type = FieldType::String, .size = 30});
        table.AddField({.name = "QTY", .type = FieldType::Integer});
    }
    // Fill opens the table, so it must run on a closed table; NavigationFlags closes before
    // calling it a second time. NAME gets the lower-cased code, so code "A" gives name "a", which
    // CloseAndCancelDropTheEdit relies on.
    void Fill(std::initializer_list<const char*> codes) {
        table.Open();
        for (const char* code : codes) {
            table.Append();
            table.FieldByName("CODE")->setValue(code);
            table.FieldByName("NAME")->setValue(QString(code).toLower());
            table.Post();
        }
        table.First();
    }
    // Codes walks from First until Eof, so it leaves the cursor at Eof; a caller needing a
    // position afterwards must move again.
    QStringList Codes() {
        QStringList codes;
        for (table.First(); !table.Eof(); table.Next())
            codes << table.FieldByName("CODE")->asString();
        return codes;
    }
    QString Code() { return table.FieldByName("CODE")->asString(); }

    MemTable table{"VT_TEST"};
};

TEST_F(DataSetTest, EventsFireInOrderAroundEachOperation) {
    std::vector<std::string> log;
    // Returns a callback that appends its label. The label pointer is captured by value and points
    // at a string literal, so it outlives the callback.
    auto note = [&log](const char* what) {
        return [&log, what](DataSet&) { log.push_back(what); };
    };
    table.BeforeOpen = note("BeforeOpen");
    table.AfterOpen = note("AfterOpen");
    table.OnNewRecord = note("OnNewRecord");
    table.BeforePost = note("BeforePost");
    table.AfterPost = note("AfterPost");
    table.BeforeDelete = note("BeforeDelete");
    table.AfterDelete = note("AfterDelete");
    table.BeforeEdit = note("BeforeEdit");
    table.AfterCancel = note("AfterCancel");
    table.AfterScroll = note("AfterScroll");

    std::vector<State> states;
    QObject::connect(&table, &DataSet::stateChanged, [&states](State s) { states.push_back(s); });

    table.Open();
    table.Append();
    table.FieldByName("CODE")->setValue("A");
    table.Post();
    table.Edit();
    table.Cancel();
    table.Delete();
    table.Close();

    // Append fires OnNewRecord but no AfterScroll, and Post fires none either. Only Open and the
    // Delete of the single row scroll. No Close or cancel-start callbacks are set, so those steps
    // leave no entry.
    const std::vector<std::string> expected{
        "BeforeOpen", "AfterOpen",   "AfterScroll",  "OnNewRecord", "BeforePost", "AfterPost",
        "BeforeEdit", "AfterCancel", "BeforeDelete", "AfterDelete", "AfterScroll"};
    EXPECT_EQ(log, expected);
    // Delete, already in Browse, emits no state change, so after Cancel's Browse the only change
    // left is Close to Inactive.
    const std::vector<State> expectedStates{State::Browse, State::Insert, State::Browse,
                                            State::Edit,   State::Browse, State::Inactive};
    EXPECT_EQ(states, expectedStates);
}

TEST_F(DataSetTest, ThrowingBeforePostKeepsTheRecordInItsStateWithItsValues) {
    Fill({"A"});
    // Runs the same checks once from Insert and once from Edit. Each pass ends by posting CODE
    // back to "A", so the second pass edits the row the first one added and the final list holds
    // "A" twice.
    for (const State start : {State::Insert, State::Edit}) {
        const int before = table.RecordCount();
        start == State::Insert ? table.Append() : table.Edit();
        table.FieldByName("CODE")->setValue("NEW");
        table.BeforePost = [](DataSet&) { throw std::runtime_error("refused"); };
        EXPECT_THROW(table.Post(), std::runtime_error);
        EXPECT_EQ(table.state(), start);
        EXPECT_EQ(Code(), "NEW");
        // The count is unchanged, so the refused insert was not stored.
        EXPECT_EQ(table.RecordCount(), before);

        table.BeforePost = nullptr;
        table.Post();
        EXPECT_EQ(table.state(), State::Browse);
        EXPECT_EQ(Code(), "NEW");
        table.Edit();
        table.FieldByName("CODE")->setValue("A");
        table.Post();
    }
    EXPECT_EQ(Codes(), QStringList({"A", "A"}));
}

TEST_F(DataSetTest, OnNewRecordSetsDefaultsAndAThrowAbandonsTheInsert) {
    Fill({"A"});
    table.OnNewRecord = [](DataSet& ds) {
        ds.FieldByName("QTY")->setValue(1);
        ds.FieldByName("NAME")->setValue("nowy");
    };
    table.Append();
    EXPECT_EQ(table.FieldByName("QTY")->asInteger(), 1);
    table.FieldByName("NAME")->setValue("inny");
    table.Post();
    EXPECT_EQ(table.FieldByName("QTY")->asInteger(), 1);
    EXPECT_EQ(table.FieldByName("NAME")->asString(), "inny");

    // A throwing OnNewRecord returns to Browse with the two posted rows, so the half-made record
    // is discarded rather than left in Insert.
    table.OnNewRecord = [](DataSet&) { throw std::runtime_error("no"); };
    EXPECT_THROW(table.Append(), std::runtime_error);
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(DataSetTest, RequiredFieldIsCheckedAfterBeforePost) {
    table.FieldByName("QTY")->setRequired(true);
    Fill({});
    table.Append();
    // QTY is still null, so the required check refuses the post and the record stays in Insert.
    EXPECT_THROW(table.Post(), DataError);
    EXPECT_EQ(table.state(), State::Insert);
    // Filling the null in BeforePost lets the same Post succeed, which shows that the required
    // check runs after BeforePost.
    table.BeforePost = [](DataSet& ds) {
        if (ds.FieldByName("QTY")->isNull()) ds.FieldByName("QTY")->setValue(0);
    };
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(DataSetTest, MovingWhileEditingPostsAndAFailedPostDoesNotMove) {
    Fill({"A", "B", "C"});
    table.Edit();
    table.FieldByName("NAME")->setValue("changed");
    // Next while in Edit posts the change first and then moves.
    table.Next();
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_EQ(Code(), "B");
    table.Prior();
    EXPECT_EQ(table.FieldByName("NAME")->asString(), "changed");

    table.Edit();
    table.FieldByName("NAME")->setValue("again");
    table.BeforePost = [](DataSet&) { throw DataError("refused"); };
    // Last must post before it moves. The refused post leaves the cursor on A, still in Edit, with
    // the unsaved value.
    EXPECT_THROW(table.Last(), DataError);
    EXPECT_EQ(table.state(), State::Edit);
    EXPECT_EQ(Code(), "A");
    EXPECT_EQ(table.FieldByName("NAME")->asString(), "again");
}

TEST_F(DataSetTest, CloseAndCancelDropTheEdit) {
    Fill({"A"});
    table.Edit();
    table.FieldByName("NAME")->setValue("lost");
    EXPECT_EQ(table.FieldByName("NAME")->oldValue(), "a");
    table.Cancel();
    EXPECT_EQ(table.FieldByName("NAME")->asString(), "a");

    table.Edit();
    table.FieldByName("NAME")->setValue("lost");
    // Close with a pending edit drops it; after reopening, the stored "a" shows.
    table.Close();
    table.Open();
    EXPECT_EQ(table.FieldByName("NAME")->asString(), "a");

    table.Append();
    // A record being inserted has no old value, unlike the edited one above, whose oldValue was
    // "a".
    EXPECT_FALSE(table.FieldByName("NAME")->oldValue().isValid());
    table.Close();
    table.Open();
    // Closing during Insert drops the new row, leaving only A.
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(DataSetTest, NavigationFlags) {
    Fill({});
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_TRUE(table.FieldByName("CODE")->isNull());
    table.Close();

    Fill({"A", "B", "C"});
    EXPECT_EQ(Codes(), QStringList({"A", "B", "C"}));
    QStringList backwards;
    // Prior from the first record sets Bof, so the loop ends after A.
    for (table.Last(); !table.Bof(); table.Prior()) backwards << Code();
    EXPECT_EQ(backwards, QStringList({"C", "B", "A"}));

    // MoveTo takes a zero-based row while RecNo is one-based: MoveTo(1) gives RecNo 2.
    table.MoveTo(1);
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_FALSE(table.Bof() || table.Eof());
    // With three rows, index 3 is out of range; the failed move keeps the position at RecNo 2.
    EXPECT_THROW(table.MoveTo(3), DataError);
    EXPECT_EQ(table.RecNo(), 2);
}

TEST_F(DataSetTest, DeletePositionsOnTheFollowingRecord) {
    Fill({"A", "B", "C"});
    int scrolls = 0;
    table.AfterScroll = [&scrolls](DataSet&) { ++scrolls; };
    table.MoveTo(1);
    // Deleting B at index 1 makes the following row, C, current.
    table.Delete();
    EXPECT_EQ(Code(), "C");
    table.Delete();
    EXPECT_EQ(Code(), "A");  // the last one went: the new last is current
    EXPECT_TRUE(table.Eof());
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    // Four AfterScroll calls in all: one for MoveTo and one for each of the three deletes.
    EXPECT_EQ(scrolls, 4);
    // Delete on an empty data set throws.
    EXPECT_THROW(table.Delete(), DataError);
}

TEST_F(DataSetTest, EditOnAnEmptyDataSetInserts) {
    Fill({});
    // With no record to edit, Edit starts an insert instead.
    table.Edit();
    EXPECT_EQ(table.state(), State::Insert);
}

TEST_F(DataSetTest, LocateMatchesConvertedValuesWithOrWithoutCase) {
    Fill({"A", "Bb", "C"});
    table.MoveTo(1);
    table.Edit();
    table.FieldByName("QTY")->setValue(5);  // posted by the first Locate
    // Fields are separated by ";" with one value per field. QTY with "5" shows that values are
    // converted to the field type before comparing, while "five", which cannot convert, is a miss
    // rather than an error. The null case finds A even though C, the current row, is also null.
    struct {
        QString fields;
        QVariantList values;
        bool caseInsensitive;
        QString found;  // empty: not found, position unchanged
    } cases[] = {
        {"CODE", {"Bb"}, false, "Bb"},
        {"code", {"BB"}, false, ""},
        {"CODE", {"BB"}, true, "Bb"},
        {"QTY", {"5"}, false, "Bb"},
        {"CODE;NAME", {"Bb", "bb"}, false, "Bb"},
        {"CODE;NAME", {"Bb", "x"}, false, ""},
        {"QTY", {"five"}, false, ""},
        {"QTY", {QVariant()}, false, "A"},  // null finds null
    };
    // Before each case the cursor goes to C (index 2) when browsing, so a miss shows as staying on
    // C. The first case runs in Edit and, in passing, posts the pending QTY of 5 on Bb.
    for (const auto& c : cases) {
        if (table.state() == State::Browse) table.MoveTo(2);
        const bool found = table.Locate(c.fields, c.values, c.caseInsensitive);
        EXPECT_EQ(found, !c.found.isEmpty()) << c.fields.toStdString();
        EXPECT_EQ(Code(), found ? c.found : "C") << c.fields.toStdString();
    }
    // Two field names with a single value is an error, not a miss.
    EXPECT_THROW(table.Locate("CODE;NAME", QVariantList{"A"}), DataError);
}

TEST_F(DataSetTest, AddingFieldsToAnOpenedTableIsRefused) {
    Fill({"A"});
    EXPECT_THROW(table.AddField({.name = "MORE"}), DataError);
    table.Close();
    EXPECT_THROW(table.AddField({.name = "MORE"}), DataError);  // rows are kept

    // A MemTable can also be built without a name.
    MemTable other;
    other.AddField({.name = "CODE"});
    // Field names clash regardless of case.
    EXPECT_THROW(other.AddField({.name = "code"}), DataError);
}

}  // namespace
