/*
 * Computes one footer figure per column over a list of data set rows into values_, and formats a
 * stored figure for display. Each Compute resets every slot to an invalid QVariant first, so a
 * column with no figure stays invalid until the next Compute.
 */
#include "widgets/GridSummaries.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vantora::widgets {

using data::FieldType;

void GridSummaries::Compute(const GridCells& cells, const std::vector<int>& rows) {
    values_.assign(size_t(cells.ColumnCount()), QVariant());
    for (int c = 0; c < cells.ColumnCount(); ++c) {
        const SummaryKind kind = cells.Columns()[c].summary;
        if (kind == SummaryKind::None) continue;
        // Count is the number of rows given, null cells included, and works for any column type.
        if (kind == SummaryKind::Count) {
            values_[size_t(c)] = qlonglong(rows.size());
            continue;
        }
        if (!cells.IsNumeric(c)) continue;
        const CellReader reader = cells.ReaderOf(c);
        double sum = 0, lo = 0, hi = 0;
        qint64 n = 0;
        // Nulls are skipped, and the first value seeds min and max. Values 3, null, 5 give sum 8,
        // min 3, max 5 and average 4 over n = 2.
        for (int r : rows) {
            if (reader.IsNull(r)) continue;
            const double v = reader.Number(r);
            if (n == 0) lo = hi = v;
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            ++n;
        }
        if (n == 0) continue;
        switch (kind) {
            case SummaryKind::Sum: values_[size_t(c)] = sum; break;
            case SummaryKind::Min: values_[size_t(c)] = lo; break;
            case SummaryKind::Max: values_[size_t(c)] = hi; break;
            case SummaryKind::Average: values_[size_t(c)] = sum / double(n); break;
            default: break;
        }
    }
}

QVariant GridSummaries::Value(int column) const {
    if (column < 0 || size_t(column) >= values_.size()) return {};
    return values_[size_t(column)];
}

QString GridSummaries::Text(const GridCells& cells, int column) const {
    const QVariant v = Value(column);
    if (!v.isValid()) return {};
    const GridColumn& c = cells.Columns()[column];
    if (c.summary == SummaryKind::Count) return QLocale().toString(v.toLongLong());
    data::FieldDef def;
    def.displayFormat = c.summaryFormat.isEmpty() ? cells.FieldDefOf(column).displayFormat : c.summaryFormat;
    const FieldType t = cells.FieldDefOf(column).type;
    // An integer column's sum, min or max is rounded to a whole LargeInt, so 7.0 shows as 7; its
    // average, such as 3.5, stays a float.
    const bool whole = (t == FieldType::Integer || t == FieldType::LargeInt) && c.summary != SummaryKind::Average;
    def.type = whole ? FieldType::LargeInt : FieldType::Float;
    return data::DisplayText(def, whole ? QVariant(qlonglong(std::llround(v.toDouble()))) : v);
}

}  // namespace vantora::widgets
