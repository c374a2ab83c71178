#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace vantora::data;
using State = DataSet::State;

namespace {

class MemTableTest : public ::testing::Test {
protected:
    MemTableTest() {
        table.AddField({.name = "HANDLE", .type = FieldType::String, .size = 16});
        table.AddField({.name = "LAYER", .type = FieldType::String, .size = 30});
        table.SetKeyField("HANDLE");
        table.Open();
    }
    void Add(const QString& handle, const QString& layer = "0") {
        table.Append();
        table.FieldByName("HANDLE")->setValue(handle);
        table.FieldByName("LAYER")->setValue(layer);
        table.Post();
    }
    QString Handle() { return table.FieldByName("HANDLE")->asString(); }

    MemTable table{"VT_ENTITIES"};
};

TEST_F(MemTableTest, RowsSurviveCloseAndOpenInInsertionOrder) {
    for (const char* h : {"3F", "1A", "2B"}) Add(h);
    table.Close();
    EXPECT_EQ(table.RecordCount(), 0);
    table.Open();
    QStringList order;
    for (table.First(); !table.Eof(); table.Next()) order << Handle();
    EXPECT_EQ(order, QStringList({"3F", "1A", "2B"}));
    EXPECT_TRUE(table.FindKey("1A"));
}

TEST_F(MemTableTest, EmptyTableDropsRowsAndAPendingEditButStaysOpen) {
    Add("1");
    Add("2");
    table.Edit();
    table.FieldByName("LAYER")->setValue("X");
    table.EmptyTable();
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_FALSE(table.FindKey("1"));
    Add("1");  // its key is free again
    EXPECT_TRUE(table.FindKey("1"));
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(MemTableTest, FindKeyFollowsKeyChangesAndDeletes) {
    for (const char* h : {"A", "B", "C", "D", "E"}) Add(h);
    table.MoveTo(1);
    table.Edit();
    table.FieldByName("HANDLE")->setValue("B2");
    table.Post();
    EXPECT_FALSE(table.FindKey("B"));
    ASSERT_TRUE(table.FindKey("B2"));
    EXPECT_EQ(table.RecNo(), 2);

    // Deleting rows in front moves the rest up.
    table.First();
    table.Delete();
    table.Delete();
    EXPECT_FALSE(table.FindKey("A"));
    EXPECT_FALSE(table.FindKey("B2"));
    for (const char* h : {"E", "C", "D"}) {
        ASSERT_TRUE(table.FindKey(h)) << h;
        EXPECT_EQ(Handle(), h);
    }
}

TEST_F(MemTableTest, KeysAreUniqueButNullKeysAreFree) {
    Add("A");
    table.Append();
    table.FieldByName("HANDLE")->setValue("A");
    EXPECT_THROW(table.Post(), DataError);
    EXPECT_EQ(table.state(), State::Insert);
    table.FieldByName("HANDLE")->clear();
    table.Post();
    table.Append();
    table.Post();
    EXPECT_EQ(table.RecordCount(), 3);

    table.First();
    table.Edit();
    table.FieldByName("LAYER")->setValue("keeps its own key");
    table.Post();
    EXPECT_FALSE(table.FindKey(QVariant()));
}

TEST_F(MemTableTest, LocateOnTheKeyHonoursCase) {
    Add("ab");
    Add("AB");
    Add("x", "ab");
    table.Last();
    ASSERT_TRUE(table.Locate("HANDLE", "AB"));
    EXPECT_EQ(table.RecNo(), 2);
    ASSERT_TRUE(table.Locate("handle", "Ab", true));
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_FALSE(table.Locate("HANDLE", "Ab"));
    ASSERT_TRUE(table.Locate("LAYER", "AB", true));
    EXPECT_EQ(Handle(), "x");
}

TEST_F(MemTableTest, KeyFieldOverRepeatedKeysIsRefused) {
    Add("A", "L1");
    Add("B", "L1");
    EXPECT_THROW(table.SetKeyField("LAYER"), DataError);
    EXPECT_EQ(table.KeyField(), "HANDLE");
    table.SetKeyField("");
    EXPECT_THROW(table.FindKey("A"), DataError);
}

// Random appends, key changes and deletes against a plain map of what each
// key's row holds: FindKey must land on the right row every time.
TEST_F(MemTableTest, KeyIndexStaysConsistentUnderRandomChanges) {
    std::mt19937 random(20240611);
    std::map<QString, QString> expected;  // key -> layer
    int next = 0;
    for (int step = 0; step < 3000; ++step) {
        const int op = int(random() % 10);
        if (op < 5 || table.IsEmpty()) {
            const QString key = QString::number(next++);
            Add(key, "L" + key);
            expected[key] = "L" + key;
        } else {
            table.MoveTo(int(random() % unsigned(table.RecordCount())));
            const QString key = Handle();
            if (op < 8) {
                const QString renamed = QString::number(next++);
                table.Edit();
                table.FieldByName("HANDLE")->setValue(renamed);
                table.Post();
                expected[renamed] = expected[key];
                expected.erase(key);
            } else {
                table.Delete();
                expected.erase(key);
            }
        }
    }
    ASSERT_EQ(table.RecordCount(), int(expected.size()));
    for (const auto& [key, layer] : expected) {
        ASSERT_TRUE(table.FindKey(key)) << key.toStdString();
        ASSERT_EQ(table.FieldByName("LAYER")->asString(), layer) << key.toStdString();
    }
    for (int gone = 0; gone < next; ++gone) {
        if (!expected.count(QString::number(gone))) {
            EXPECT_FALSE(table.FindKey(QString::number(gone)));
        }
    }
}

}  // namespace
