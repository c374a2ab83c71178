// The rows a grid shows, without a model or widgets: filter row rules,
// sort order and the positions of data set rows among the shown ones.

#include "widgets/GridRows.h"

#include "GridSample.h"

#include <gtest/gtest.h>

using namespace vantora::widgets;
using namespace vantora::test;

namespace {

struct FilterCase {
    int column;
    const char* text;
    std::vector<int> rows;  // data set rows that pass, in data set order
};

class GridRowsTest : public ::testing::Test {
protected:
    std::vector<int> Shown(const QList<SortKey>& keys = {}) {
        rows.Recompute(keys);
        return rows.Shown();
    }

    GridSample sample;
    GridCells cells{&sample.table, sample.Columns()};
    GridRows rows{cells};
};

TEST_F(GridRowsTest, FilterRowRules) {
    const FilterCase cases[] = {
        // Text contains, ignoring case, Polish letters too.
        {kStreet, "OWA", {1, 2, 5}},
        {kStreet, "ł", {1}},
        {kStreet, "  lu  ", {4}},
        // Numbers by value, with or without an operator; nulls never match.
        {kCount, "5", {0, 3}},
        {kCount, "=5", {0, 3}},
        {kCount, ">5", {2}},
        {kCount, ">= 5", {0, 2, 3}},
        {kCount, "<>5", {1, 2, 4}},
        {kCount, "<2", {4}},
        {kLength, "<=2,5", {0, 2, 4}},
        {kLength, "<=2.5", {0, 2, 4}},
        {kLength, "10,5", {1}},
        // Unparsable numbers match nothing.
        {kCount, "abc", {}},
        {kCount, ">", {}},
        // Booleans by yes/no words in either language.
        {kActive, "tak", {0, 2, 4}},
        {kActive, "Yes", {0, 2, 4}},
        {kActive, "1", {0, 2, 4}},
        {kActive, "NIE", {1, 3}},
        {kActive, "false", {1, 3}},
        {kActive, "może", {}},
        // A lookup column matches the text it shows, not its code.
        {kGroup, "kab", {1, 3, 4}},
        {kGroup, "STUD", {0, 2}},
        {kGroup, "x", {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        rows.ClearFilters();
        EXPECT_TRUE(rows.SetFilter(c.column, QString::fromUtf8(c.text)));
        EXPECT_EQ(Shown(), c.rows);
    }
}

TEST_F(GridRowsTest, FiltersOfSeveralColumnsAllApply) {
    rows.SetFilter(kStreet, "ow");
    rows.SetFilter(kActive, "tak");
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(rows.SetFilter(kStreet, ""));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 4}));
}

TEST_F(GridRowsTest, SettingAFilterTellsWhetherItChanged) {
    EXPECT_FALSE(rows.SetFilter(kStreet, ""));  // none to clear
    EXPECT_TRUE(rows.SetFilter(kStreet, "ab"));
    EXPECT_FALSE(rows.SetFilter(kStreet, " ab "));
    EXPECT_FALSE(rows.SetFilter(-1, "x"));
    EXPECT_FALSE(rows.SetFilter(kGroup + 1, "x"));
    EXPECT_TRUE(rows.Filtered());
    EXPECT_TRUE(rows.ClearFilters());
    EXPECT_FALSE(rows.ClearFilters());
    EXPECT_FALSE(rows.Filtered());
}

TEST_F(GridRowsTest, FilterInWords) {
    const struct {
        bool english;
        const char* expected;
    } cases[] = {{false, "Ulica zawiera 'ow' i ILOSC >5 i DL = 2,5"},
                 {true, "Ulica contains 'ow' and ILOSC >5 and DL = 2,5"}};
    rows.SetFilter(kStreet, "ow");
    rows.SetFilter(kCount, ">5");
    rows.SetFilter(kLength, "2,5");
    for (const auto& c : cases) EXPECT_EQ(rows.FilterDescription(c.english), QString::fromUtf8(c.expected));
    rows.ClearFilters();
    EXPECT_EQ(rows.FilterDescription(false), QString());
}

TEST_F(GridRowsTest, TypingOnInATextFilterOnlyNarrows) {
    const struct {
        int column;
        const char* old;
        const char* now;
        bool narrows;
    } cases[] = {{kStreet, "ow", "owa", true},   {kStreet, "ow", "OWA", true}, {kStreet, "owa", "ow", false},
                 {kStreet, "ow", "la", false},   {kStreet, "", "a", false},    {kCount, "5", "55", false},
                 {kActive, "t", "tak", false},   {kGroup, "K", "Ka", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.old) + " -> " + c.now);
        rows.ClearFilters();
        rows.SetFilter(c.column, QString::fromUtf8(c.old));
        rows.Recompute({});
        rows.SetFilter(c.column, QString::fromUtf8(c.now));
        EXPECT_EQ(rows.Narrows(c.column, QString::fromUtf8(c.old)), c.narrows);
    }
    // Rows changed since the last recompute may pass now: no narrowing.
    rows.ClearFilters();
    rows.SetFilter(kStreet, "o");
    rows.Recompute({});
    rows.MarkStale();
    rows.SetFilter(kStreet, "ow");
    EXPECT_FALSE(rows.Narrows(kStreet, "o"));
}

TEST_F(GridRowsTest, NarrowingKeepsTheOrder) {
    rows.SetFilter(kStreet, "o");
    rows.Recompute({{kStreet, Qt::DescendingOrder}});
    rows.SetFilter(kStreet, "ow");
    rows.Narrow();
    EXPECT_EQ(rows.Shown(), (std::vector<int>{5, 0, 1, 2}));  // zielona is gone
    EXPECT_EQ(rows.PositionOf(3), -1);
    EXPECT_EQ(rows.PositionOf(2), 3);
}

TEST_F(GridRowsTest, SortOrders) {
    const struct {
        QList<SortKey> keys;
        std::vector<int> rows;
    } cases[] = {
        // Polish collation; nulls first.
        {{{kStreet, Qt::AscendingOrder}}, {2, 4, 1, 0, 5, 3}},
        {{{kStreet, Qt::DescendingOrder}}, {3, 5, 0, 1, 4, 2}},
        {{{kCount, Qt::AscendingOrder}}, {5, 4, 1, 0, 3, 2}},
        // Ties keep the data set's order, or go by the next key.
        {{{kCount, Qt::DescendingOrder}}, {2, 0, 3, 1, 4, 5}},
        {{{kCount, Qt::DescendingOrder}, {kStreet, Qt::DescendingOrder}}, {2, 3, 0, 1, 4, 5}},
        {{{kActive, Qt::AscendingOrder}}, {5, 1, 3, 0, 2, 4}},
        // A lookup column by the text it shows.
        {{{kGroup, Qt::AscendingOrder}}, {5, 1, 3, 4, 0, 2}},
        {{}, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.isEmpty() ? -1 : c.keys.front().column);
        EXPECT_EQ(Shown(c.keys), c.rows);
    }
}

TEST_F(GridRowsTest, RanksOrderTheShownValuesAndGoOnlyToTheRowsGiven) {
    const std::vector<double> ranks = rows.Ranks(kGroup, {0, 1, 2, 5});
    ASSERT_EQ(ranks.size(), 6u);
    EXPECT_EQ(ranks[0], ranks[2]);  // both Studnie
    EXPECT_LT(ranks[1], ranks[0]);  // Kable before Studnie
    EXPECT_LT(ranks[5], ranks[1]);  // no group first
    EXPECT_EQ(ranks[3], ranks[5]);  // not asked for: as a null
}

TEST_F(GridRowsTest, GroupedColumnsSortFirst) {
    const struct {
        QList<int> grouping;
        QList<SortKey> sort;
        QList<SortKey> expected;
    } cases[] = {
        {{}, {{0, Qt::DescendingOrder}}, {{0, Qt::DescendingOrder}}},
        {{4}, {}, {{4, Qt::AscendingOrder}}},
        {{4}, {{0, Qt::AscendingOrder}, {4, Qt::DescendingOrder}},
         {{4, Qt::DescendingOrder}, {0, Qt::AscendingOrder}}},
        {{1, 4}, {{0, Qt::DescendingOrder}},
         {{1, Qt::AscendingOrder}, {4, Qt::AscendingOrder}, {0, Qt::DescendingOrder}}},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupedSort(c.grouping, c.sort), c.expected);
}

TEST_F(GridRowsTest, PositionsFollowTheRowsBothWays) {
    rows.SetFilter(kActive, "tak");
    Shown({{kStreet, Qt::AscendingOrder}});  // Lipowa, lubelska, Mazowiecka
    const std::vector<int> expected = {2, -1, 0, -1, 1, -1};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(rows.PositionOf(row), expected[size_t(row)]) << row;
        if (expected[size_t(row)] >= 0) {
            EXPECT_EQ(rows.RowAt(expected[size_t(row)]), row);
        }
    }
    EXPECT_EQ(rows.PositionOf(-1), -1);
    EXPECT_EQ(rows.PositionOf(6), -1);

    // Lipowa leaves the data set: the rows after it move up.
    rows.RemoveSourceRow(2);
    sample.table.MoveTo(2);
    sample.table.Delete();
    rows.IndexPositions();
    EXPECT_EQ(rows.Shown(), (std::vector<int>{3, 0}));
    EXPECT_EQ(rows.PositionOf(3), 0);
    rows.AppendSourceRow(4);
    rows.IndexPositions();
    EXPECT_EQ(rows.PositionOf(4), 2);
}

TEST_F(GridRowsTest, AClosedDataSetShowsNoRows) {
    sample.table.Close();
    EXPECT_EQ(Shown({{kStreet, Qt::AscendingOrder}}), std::vector<int>());
    EXPECT_EQ(rows.PositionOf(0), -1);
}

}  // namespace
