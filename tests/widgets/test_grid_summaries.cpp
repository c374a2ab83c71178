// The footer's summaries over the rows a grid shows, without a model or
// widgets.

#include "widgets/GridSummaries.h"

#include "GridSample.h"

#include <gtest/gtest.h>

// Checks GridSummaries, which works out one footer figure per column over a given list of row
// indices and formats it for display. Each case copies the sample's columns, sets one column's
// summary kind and format, and builds GridCells over the sample table. It then calls Compute and
// reads Value and Text. Value gives nothing until Compute has run. The second test checks that one
// Compute fills every column that has a summary, and that other columns and out-of-range indices
// give an invalid value. PrintTo lets gtest print QStrings as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace vantora::widgets;
using namespace vantora::test;

namespace {

TEST(GridSummariesTest, FiguresAndTheirTexts) {
    GridSample sample;
    // The row indices the cases below treat as the whole sample; the Count case over them expects
    // 6.
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    const struct {
        int column;
        SummaryKind kind;
        const char* format;
        std::vector<int> rows;
        // An invalid QVariant is the expectation that no figure is produced at all.
        QVariant value;  // invalid: none
        const char* text;
    } cases[] = {
        // Nulls are left out of the figures, not out of the count.
        {kLength, SummaryKind::Sum, "", all, 17.5, "17,50"},
        {kLength, SummaryKind::Sum, "0.0", all, 17.5, "17,5"},
        {kLength, SummaryKind::Min, "", all, 0.75, "0,75"},
        {kLength, SummaryKind::Max, "", {0, 3}, 3.0, "3,00"},
        {kLength, SummaryKind::Average, "", {0, 2, 5}, 1.0, "1,00"},
        {kCount, SummaryKind::Sum, "", all, 20.0, "20"},
        {kCount, SummaryKind::Average, "", {1, 2}, 4.5, "4,5"},
        {kCount, SummaryKind::Max, "", all, 7.0, "7"},
        {kStreet, SummaryKind::Count, "", all, qlonglong(6), "6"},
        {kCount, SummaryKind::Count, "", {}, qlonglong(0), "0"},
        // No figure over no values, of a text column, or for None.
        {kLength, SummaryKind::Sum, "", {}, QVariant(), ""},
        {kLength, SummaryKind::Sum, "", {5}, QVariant(), ""},
        {kStreet, SummaryKind::Sum, "", all, QVariant(), ""},
        {kGroup, SummaryKind::Max, "", all, QVariant(), ""},
        {kLength, SummaryKind::None, "", all, QVariant(), ""},
    };
    // Each case starts from fresh columns and cells, so the summary set by one case never carries
    // into the next.
    for (const auto& c : cases) {
        // The expected text names the case in failures; cases expecting an empty text cannot be
        // told apart this way.
        SCOPED_TRACE(c.text);
        QList<GridColumn> columns = sample.Columns();
        columns[c.column].summary = c.kind;
        columns[c.column].summaryFormat = QString::fromLatin1(c.format);
        GridCells cells(&sample.table, columns);
        GridSummaries sums;
        sums.Compute(cells, c.rows);
        const QVariant value = sums.Value(c.column);
        // Validity is compared first, so a case expecting no figure fails here instead of
        // comparing a meaningless number.
        EXPECT_EQ(value.isValid(), c.value.isValid());
        // Converting both sides to double lets a qlonglong count and a double sum be checked the
        // same way.
        if (c.value.isValid()) EXPECT_DOUBLE_EQ(value.toDouble(), c.value.toDouble());
        EXPECT_EQ(sums.Text(cells, c.column), QString::fromUtf8(c.text));
    }
}

TEST(GridSummariesTest, EveryColumnHasItsOwnFigureAndNoneOutsideTheColumns) {
    GridSample sample;
    QList<GridColumn> columns = sample.Columns();
    columns[kCount].summary = SummaryKind::Sum;
    columns[kLength].summary = SummaryKind::Max;
    GridCells cells(&sample.table, columns);
    GridSummaries sums;
    EXPECT_FALSE(sums.Value(kCount).isValid());  // nothing computed yet
    sums.Compute(cells, {0, 1});
    // Over rows 0 and 1 the count column sums to 7, and the larger length is 10.5.
    EXPECT_DOUBLE_EQ(sums.Value(kCount).toDouble(), 7);
    EXPECT_DOUBLE_EQ(sums.Value(kLength).toDouble(), 10.5);
    EXPECT_FALSE(sums.Value(kStreet).isValid());
    // Both -1 and one past the last column give an invalid value rather than a figure.
    EXPECT_FALSE(sums.Value(-1).isValid());
    EXPECT_FALSE(sums.Value(kGroup + 1).isValid());
}

}  // namespace
