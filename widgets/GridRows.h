#pragma once

#include "widgets/GridCells.h"

#include <QHash>
#include <QList>

#include <vector>

namespace vantora::widgets {

struct SortKey {
    int column = 0;  // index into the view's columns
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const SortKey&) const = default;
};

// The order a grouped grid sorts by: the grouped columns first, outermost
// first, each in the order its sort key gives (ascending without one), then
// the other sort keys.
QList<SortKey> GroupedSort(const QList<int>& grouping, const QList<SortKey>& sort);

// The rows of a data set as a grid shows them: those the filter row lets
// through, in sorted order, and where each data set row stands among them.
// The data set itself is never filtered or reordered.
class GridRows {
public:
    explicit GridRows(const GridCells& cells);
    ~GridRows();

    // Filter row text per column; "" clears. Text columns match text that
    // contains it, ignoring case; numbers compare by value ("5", ">5",
    // "<=2,5", "<>0"); booleans take yes/no words; a lookup column matches
    // the text it shows. Unparsable number text matches nothing. False when
    // the text was in force already. The rows follow on Recompute or Narrow.
    bool SetFilter(int column, const QString& text);
    // False when no filter was set.
    bool ClearFilters();
    QString Filter(int column) const { return filters_.value(column); }
    bool Filtered() const { return !filters_.isEmpty(); }
    // The active filter in words, e.g. "Nazwa zawiera 'ab' i Ilość = 5".
    QString FilterDescription(bool english) const;
    // Whether the filter of a text column, changed from `old` to its text
    // now, can only drop rows from those shown: typing on narrows.
    bool Narrows(int column, const QString& old) const;

    // Reads the filter texts; Passes then tells whether a data set row shows.
    void PrepareFilter();
    bool Passes(int row) const;

    // A key per data set row (only the rows given are filled) that orders as
    // the column's shown values: texts by the locale's collation, numbers by
    // value, nulls first. Texts the collation finds equal share a key.
    std::vector<double> Ranks(int column, const std::vector<int>& rows) const;

    // The rows that pass the filter, sorted by keys (ties keep the data set's
    // order); gives the ranks of each key, a key per data set row. No rows
    // when the data set is closed.
    std::vector<std::vector<double>> Recompute(const QList<SortKey>& keys);
    // Drops the shown rows the filter no longer passes, keeping the order.
    void Narrow();
    void Clear();
    // A data set row was removed: it goes, the rows after it move up.
    void RemoveSourceRow(int row);
    // Shows a data set row after the others.
    void AppendSourceRow(int row) { rows_.push_back(row); }
    // Remembers where each data set row shows, after the rows changed.
    void IndexPositions();
    // The shown rows are exactly those passing the filter, in order; any
    // change of the data set's rows spoils that until the next Recompute.
    bool UpToDate() const { return upToDate_; }
    void MarkStale() { upToDate_ = false; }

    // Data set rows in the order shown.
    const std::vector<int>& Shown() const { return rows_; }
    int Count() const { return int(rows_.size()); }
    int RowAt(int position) const { return rows_[size_t(position)]; }
    // The position of a data set row; -1 when it does not show.
    int PositionOf(int row) const;

private:
    struct Matcher;

    const GridCells& cells_;
    QHash<int, QString> filters_;
    std::vector<Matcher> matchers_;
    std::vector<int> rows_;
    std::vector<int> posOf_;  // data set row -> position in rows_, -1 when filtered out
    bool upToDate_ = false;
};

}  // namespace vantora::widgets
