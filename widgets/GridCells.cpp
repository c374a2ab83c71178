/*
 * Binds a grid's designed columns to field indexes of its data set and reads cell values and texts
 * for the grid. The constructor resolves each column's field once, then fills one map per column
 * from lookup key text to shown text; CellText and CellValue go through those maps for lookup
 * columns. CellReader reads a MemTable through its typed cell accessors and reads other data sets
 * through RowValue. WidestTexts picks a few candidate rows of a column so that a caller can
 * measure them for best width.
 */
#include "widgets/GridCells.h"

#include "platform/data/MemTable.h"

#include <algorithm>

namespace vantora::widgets {

using data::DataSet;
using data::FieldType;

namespace {

// These are the types whose MemTable cells CellReader hands out as views into the table.
bool IsTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo ||
           t == FieldType::Guid;
}

// Calls visit(key, text) for every row of a lookup column's list; nothing
// when the list is closed or lacks its fields.
template <typename Visit>
void ForEachLookupRow(const GridColumn& col, Visit visit) {
    // A missing lookup, one whose data set is not active, or one lacking its key or result field
    // yields no rows.
    if (!col.lookup || !col.lookup->Active()) return;
    const int k = col.lookup->FieldIndex(col.lookupKey);
    const int t = col.lookup->FieldIndex(col.lookupResult);
    if (k < 0 || t < 0) return;
    for (int r = 0; r < col.lookup->RecordCount(); ++r) {
        visit(col.lookup->RowValue(r, k), data::TextOf(col.lookup->RowValue(r, t)));
    }
}

}  // namespace

bool CellReader::IsNull(int r) const {
    // For a data set that is not a MemTable, an invalid QVariant counts as null.
    return mem ? mem->IsNullCell(r, field) : !ds->RowValue(r, field).isValid();
}

double CellReader::Number(int r) const {
    if (mem) {
        // Decimal and Float cells are read as reals; any other type is read through IntegerCell
        // and widened to double.
        if (type == FieldType::Decimal || type == FieldType::Float) return mem->RealCell(r, field);
        return double(mem->IntegerCell(r, field));
    }
    return ds->RowValue(r, field).toDouble();
}

QStringView CellReader::Text(int r, QString& scratch) const {
    // For a MemTable text type the view points into the table. Otherwise the text is built in
    // scratch and the view points there, so it stays valid only until scratch is reused.
    if (TextInPlace()) return mem->TextCell(r, field);
    scratch = data::TextOf(ds->RowValue(r, field));
    return scratch;
}

bool CellReader::TextInPlace() const { return mem && IsTextType(type); }

GridCells::GridCells(DataSet* dataSet, QList<GridColumn> columns)
    : dataSet_(dataSet), mem_(qobject_cast<data::MemTable*>(dataSet)), columns_(std::move(columns)) {
    for (const GridColumn& c : columns_) {
        const int f = dataSet->FieldIndex(c.field);
        // The throw stops construction at the first unbound column. fieldIndex_ therefore runs
        // parallel to columns_.
        if (f < 0) throw data::DataError(QStringLiteral("Grid column '%1' names no field of %2")
                                             .arg(c.field, dataSet->Name()));
        fieldIndex_.push_back(f);
    }
    // One map per column, empty for columns without a lookup. It is sized before ReloadLookups
    // indexes into it.
    lookupText_.resize(size_t(columns_.size()));
    ReloadLookups();
}

const data::FieldDef& GridCells::FieldDefOf(int column) const {
    return dataSet_->Fields(FieldOf(column))->def();
}

QString GridCells::Caption(int column) const {
    const GridColumn& c = columns_[column];
    // An empty designed caption falls back to the field's display label.
    return c.caption.isEmpty() ? dataSet_->Fields(FieldOf(column))->displayLabel() : c.caption;
}

bool GridCells::IsBoolean(int column) const {
    // A lookup column shows texts, so it counts as neither boolean nor numeric, even when its
    // field is.
    return !IsLookup(column) && FieldDefOf(column).type == FieldType::Boolean;
}

bool GridCells::IsNumeric(int column) const {
    return !IsLookup(column) && data::IsNumeric(FieldDefOf(column).type);
}

CellReader GridCells::ReaderOf(int column) const {
    CellReader r;
    r.ds = dataSet_;
    r.mem = mem_;
    r.field = FieldOf(column);
    r.type = FieldDefOf(column).type;
    return r;
}

// ---- lookups

void GridCells::ReloadLookups() {
    for (int c = 0; c < columns_.size(); ++c) {
        auto& map = lookupText_[size_t(c)];
        map.clear();
        ForEachLookupRow(columns_[c], [&](const QVariant& key, const QString& text) {
            // Keys are stored by their text, so a key read later as another QVariant type still
            // finds its entry when TextOf gives the same text.
            map.insert(data::TextOf(key), text);
        });
    }
}

QList<QPair<QVariant, QString>> GridCells::LookupItems(int column) const {
    QList<QPair<QVariant, QString>> items;
    ForEachLookupRow(columns_[column], [&](const QVariant& key, const QString& text) { items.append({key, text}); });
    return items;
}

QString GridCells::LookupText(int column, const QVariant& key) const {
    // An invalid (null) key shows no text.
    if (!key.isValid()) return {};
    return lookupText_[size_t(column)].value(data::TextOf(key));
}

QString GridCells::CellText(int row, int column) const {
    const QVariant v = dataSet_->RowValue(row, FieldOf(column));
    if (IsLookup(column)) return LookupText(column, v);
    return data::DisplayText(FieldDefOf(column), v);
}

QVariant GridCells::CellValue(int row, int column) const {
    const QVariant v = dataSet_->RowValue(row, FieldOf(column));
    return IsLookup(column) ? QVariant(LookupText(column, v)) : v;
}

QStringList GridCells::WidestTexts(int column, const std::vector<int>& rows, int count) const {
    QStringList out;
    if (rows.empty()) return out;
    // A lookup column returns every shown text of its list, whatever rows and count are.
    if (IsLookup(column)) {
        const auto& map = lookupText_[size_t(column)];
        for (auto it = map.cbegin(); it != map.cend(); ++it) out << it.value();
        return out;
    }
    const CellReader reader = ReaderOf(column);
    if (IsNumeric(column)) {
        // The widest number is among the extremes and the most precise.
        int lo = -1, hi = -1;
        for (int r : rows) {
            if (reader.IsNull(r)) continue;
            const double v = reader.Number(r);
            if (lo < 0 || v < reader.Number(lo)) lo = r;
            if (hi < 0 || v > reader.Number(hi)) hi = r;
        }
        // If every row is null, nothing is returned.
        if (lo >= 0) out << CellText(lo, column) << CellText(hi, column);
        return out;
    }
    // Boolean columns show no text to measure.
    if (IsBoolean(column)) return out;
    // Longest texts by character count, then measured by the caller.
    std::vector<std::pair<int, int>> best;  // (length, row), shortest first
    QString scratch;
    for (int r : rows) {
        const QStringView t = reader.Text(r, scratch);
        int len = 0;
        // The widest line of a multi-line text decides.
        for (const QStringView line : t.tokenize(u'\n')) len = std::max(len, int(line.size()));
        // best holds at most count entries sorted by length, so front() is the shortest; a longer
        // text replaces it and an equal one does not. With count 2 and lengths 5, 9, 3 and 12,
        // best holds 5, then 5 and 9, is unchanged by 3, and ends with 9 and 12.
        if (int(best.size()) < count) {
            best.emplace_back(len, r);
            std::sort(best.begin(), best.end());
        } else if (len > best.front().first) {
            best.front() = {len, r};
            std::sort(best.begin(), best.end());
        }
    }
    // Texts come back shortest first and go through CellText, so their formatted length can differ
    // from the raw length that was counted.
    for (const auto& [len, r] : best) out << CellText(r, column);
    return out;
}

}  // namespace vantora::widgets
