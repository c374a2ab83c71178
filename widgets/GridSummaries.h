#pragma once

#include "widgets/GridCells.h"

#include <QVariant>

#include <vector>

namespace vantora::widgets {

// The footer's summary of each column over the rows shown, of the kind the
// column asks for: a count of rows, or the sum, minimum, maximum or average
// of a number column's values, nulls left out.
class GridSummaries {
public:
    void Compute(const GridCells& cells, const std::vector<int>& rows);
    // Invalid for None, for a figure of a column that holds no numbers, and
    // for figures over no values.
    QVariant Value(int column) const;
    // The value as the footer shows it: the column's summary format, or else
    // its field's display format; whole numbers stay whole but for averages.
    QString Text(const GridCells& cells, int column) const;

private:
    std::vector<QVariant> values_;
};

}  // namespace vantora::widgets
