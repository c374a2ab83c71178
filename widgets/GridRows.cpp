/*
 * Works out which data set rows a grid shows, and in what order, without changing the data set.
 * PrepareFilter turns the per-column filter texts into matchers, and Passes tests a row against
 * all of them. Recompute collects the passing rows and stable-sorts them by the per-row rank
 * vectors that Ranks builds. posOf_ maps each data set row back to its place in rows_, and
 * IndexPositions must rebuild it after any change to rows_. Narrow and RemoveSourceRow edit rows_
 * in place, and only Recompute sets upToDate_.
 */
#include "widgets/GridRows.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vantora::widgets {

namespace {

// Key of null cells and of rows left out of Ranks: it is below every number, so these rows sort
// first ascending and last descending, and they all tie with each other.
constexpr double kNullKey = -std::numeric_limits<double>::infinity();

}  // namespace

// Each grouped column takes the order of the sort key on the same column, if there is one; the
// other sort keys follow in their own order. Example: grouping [2] with sort [{0 asc}, {2 desc}]
// gives [{2 desc}, {0 asc}].
QList<SortKey> GroupedSort(const QList<int>& grouping, const QList<SortKey>& sort) {
    QList<SortKey> keys;
    for (int g : grouping) {
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const SortKey& k : sort) {
            if (k.column == g) order = k.order;
        }
        keys << SortKey{g, order};
    }
    for (const SortKey& k : sort) {
        if (!grouping.contains(k.column)) keys << k;
    }
    return keys;
}

// One parsed filter: a needle for text columns, a number with a comparison for number and boolean
// columns, or the accepted keys for a lookup column; Never makes every row fail.
struct GridRows::Matcher {
    enum class Op { Contains, Eq, Ne, Lt, Le, Gt, Ge, Never };
    Op op = Op::Contains;
    QString needle;
    double value = 0;
    bool lookup = false;
    QStringList lookupKeys;  // lookup: keys whose shown text matches
    CellReader reader;
};

GridRows::GridRows(const GridCells& cells) : cells_(cells) {}

GridRows::~GridRows() = default;

// ---- filter

bool GridRows::SetFilter(int column, const QString& text) {
    if (column < 0 || column >= cells_.ColumnCount()) return false;
    const QString t = text.trimmed();
    // Nothing would change, so false: an empty text on a column with no filter, or the same
    // trimmed text again.
    if (t.isEmpty() ? !filters_.contains(column) : filters_.value(column) == t) return false;
    if (t.isEmpty()) {
        filters_.remove(column);
    } else {
        filters_.insert(column, t);
    }
    return true;
}

bool GridRows::ClearFilters() {
    if (filters_.isEmpty()) return false;
    filters_.clear();
    return true;
}

QString GridRows::FilterDescription(bool english) const {
    QStringList parts;
    // Walking the columns by index keeps the description in column order, whatever order the hash
    // holds.
    for (int c = 0; c < cells_.ColumnCount(); ++c) {
        if (!filters_.contains(c)) continue;
        const QString f = filters_.value(c);
        if (cells_.IsNumeric(c) || cells_.IsBoolean(c)) {
            // A text that starts with a comparison already reads as one, e.g. "Ilość >5";
            // otherwise " = " goes between, e.g. "Ilość = 5".
            const bool hasOp = f.startsWith(u'<') || f.startsWith(u'>') || f.startsWith(u'=');
            parts << cells_.Caption(c) + (hasOp ? QStringLiteral(" ") : QStringLiteral(" = ")) + f;
        } else {
            parts << cells_.Caption(c) +
                         (english ? QStringLiteral(" contains '") : QStringLiteral(" zawiera '")) + f + u'\'';
        }
    }
    return parts.join(english ? QStringLiteral(" and ") : QStringLiteral(" i "));
}

bool GridRows::Narrows(int column, const QString& old) const {
    const QString now = Filter(column);
    // Only plain text filters on an active, recomputed set qualify: if the new text contains the
    // old, every row matching the new one matched the old one too, so the shown rows can be
    // filtered again instead of rebuilt.
    return !old.isEmpty() && now.contains(old, Qt::CaseInsensitive) && upToDate_ && !cells_.IsLookup(column) &&
           !cells_.IsBoolean(column) && !cells_.IsNumeric(column) && cells_.Active();
}

void GridRows::PrepareFilter() {
    matchers_.clear();
    const QLocale locale;
    for (auto it = filters_.cbegin(); it != filters_.cend(); ++it) {
        const int column = it.key();
        Matcher m;
        m.reader = cells_.ReaderOf(column);
        QString text = it.value();
        if (cells_.IsLookup(column)) {
            m.lookup = true;
            const auto& map = cells_.LookupTexts(column);
            for (auto l = map.cbegin(); l != map.cend(); ++l) {
                // The filter is matched, ignoring case, against the shown texts; a row later
                // passes when its stored key is one of the keys collected here.
                if (l.value().contains(text, Qt::CaseInsensitive)) m.lookupKeys << l.key();
            }
        } else if (cells_.IsBoolean(column)) {
            static const QStringList yes = {QStringLiteral("tak"), QStringLiteral("yes"), QStringLiteral("true"),
                                            QStringLiteral("1")};
            static const QStringList no = {QStringLiteral("nie"), QStringLiteral("no"), QStringLiteral("false"),
                                           QStringLiteral("0")};
            m.op = Matcher::Op::Eq;
            if (yes.contains(text, Qt::CaseInsensitive)) {
                m.value = 1;
            } else if (no.contains(text, Qt::CaseInsensitive)) {
                m.value = 0;
            } else {
                // A word in neither list makes the filter match no row.
                m.op = Matcher::Op::Never;
            }
        } else if (cells_.IsNumeric(column)) {
            // Two-character operators are listed first, so "<=5" is not read as "<" followed by
            // "=5".
            static const std::pair<const char*, Matcher::Op> ops[] = {
                {"<>", Matcher::Op::Ne}, {"<=", Matcher::Op::Le}, {">=", Matcher::Op::Ge},
                {"<", Matcher::Op::Lt},  {">", Matcher::Op::Gt},  {"=", Matcher::Op::Eq}};
            m.op = Matcher::Op::Eq;
            for (const auto& [prefix, op] : ops) {
                if (text.startsWith(QLatin1String(prefix))) {
                    m.op = op;
                    text = text.mid(int(qstrlen(prefix))).trimmed();
                    break;
                }
            }
            bool ok = false;
            // The current locale is tried first, then the C locale: "2,5" parses in a locale with
            // a comma decimal separator, "2.5" in the C locale.
            m.value = locale.toDouble(text, &ok);
            if (!ok) m.value = QLocale::c().toDouble(text, &ok);
            if (!ok) m.op = Matcher::Op::Never;
        } else {
            m.needle = text;
        }
        matchers_.push_back(std::move(m));
    }
}

bool GridRows::Passes(int row) const {
    QString scratch;
    for (const Matcher& m : matchers_) {
        if (m.op == Matcher::Op::Never) return false;
        if (m.lookup) {
            if (m.reader.IsNull(row)) return false;
            const QStringView key = m.reader.Text(row, scratch);
            if (std::none_of(m.lookupKeys.cbegin(), m.lookupKeys.cend(), [&](const QString& k) { return k == key; }))
                return false;
        } else if (m.op == Matcher::Op::Contains) {
            if (!m.reader.Text(row, scratch).contains(m.needle, Qt::CaseInsensitive)) return false;
        } else {
            if (m.reader.IsNull(row)) return false;
            const double v = m.reader.Number(row);
            // The tolerance scales with the filter value and is at least 1e-9. For a value of 5 it
            // is 5e-9, so 5.000000001 counts as equal and fails "<5".
            const double eps = 1e-9 * std::max(1.0, std::fabs(m.value));
            bool ok = false;
            switch (m.op) {
                case Matcher::Op::Eq: ok = std::fabs(v - m.value) <= eps; break;
                case Matcher::Op::Ne: ok = std::fabs(v - m.value) > eps; break;
                case Matcher::Op::Lt: ok = v < m.value - eps; break;
                case Matcher::Op::Le: ok = v <= m.value + eps; break;
                case Matcher::Op::Gt: ok = v > m.value + eps; break;
                case Matcher::Op::Ge: ok = v >= m.value - eps; break;
                default: break;
            }
            if (!ok) return false;
        }
    }
    return true;
}

// ---- sort ranks

std::vector<double> GridRows::Ranks(int column, const std::vector<int>& rows) const {
    // Sized to every data set row so it can be indexed by row number; rows outside `rows` and null
    // cells keep kNullKey.
    std::vector<double> keys(size_t(cells_.RecordCount()), kNullKey);
    const CellReader reader = cells_.ReaderOf(column);
    if (cells_.IsNumeric(column) || cells_.IsBoolean(column)) {
        for (int r : rows) {
            if (!reader.IsNull(r)) keys[size_t(r)] = reader.Number(r);
        }
        return keys;
    }
    QCollator collator;
    // Distinct texts are ranked once; rows then compare by rank.
    std::vector<QString> storage;
    QHash<QStringView, int> ids;
    std::vector<QStringView> distinct;
    std::vector<int> idOfRow(keys.size(), -1);
    QString scratch;
    const bool lookup = cells_.IsLookup(column);
    // Lookup keys are swapped for their shown text, and a reader that does not hand out text in
    // place writes it into scratch, which the next read overwrites. Both cases are copied into
    // storage so that the views held in ids and distinct stay valid.
    const bool copies = lookup || !reader.TextInPlace();
    // Reserved for every row up front, so push_back never reallocates while earlier elements are
    // being viewed.
    if (copies) storage.reserve(rows.size());
    for (int r : rows) {
        if (reader.IsNull(r)) continue;
        QStringView text = reader.Text(r, scratch);
        if (copies) {
            storage.push_back(lookup ? cells_.LookupTexts(column).value(text.toString()) : scratch);
            text = storage.back();
        }
        // Equal texts map to one id, so each distinct text is collated once however many rows hold
        // it.
        auto it = ids.constFind(text);
        if (it == ids.cend()) {
            it = ids.insert(text, int(distinct.size()));
            distinct.push_back(text);
        }
        idOfRow[size_t(r)] = it.value();
    }
    // A sort key per distinct text, made once: comparing keys is far cheaper
    // than collating the texts at every comparison of the sort.
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(distinct.size());
    for (const QStringView text : distinct) sortKeys.push_back(collator.sortKey(text.toString()));
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return sortKeys[size_t(a)].compare(sortKeys[size_t(b)]) < 0; });
    std::vector<double> rank(distinct.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Texts the collation finds equal share a rank, so they group together.
        const bool same = i > 0 && sortKeys[size_t(order[i - 1])].compare(sortKeys[size_t(order[i])]) == 0;
        // A rank is a position in sorted order, and a tie takes the earlier rank: sorted positions
        // 0, 1, 2 with 1 and 2 equal give ranks 0, 1, 1, and the next text gets 3.
        rank[size_t(order[i])] = same ? rank[size_t(order[i - 1])] : double(i);
    }
    for (int r : rows) {
        const int id = idOfRow[size_t(r)];
        if (id >= 0) keys[size_t(r)] = rank[size_t(id)];
    }
    return keys;
}

// ---- the rows shown

std::vector<std::vector<double>> GridRows::Recompute(const QList<SortKey>& keys) {
    // A closed data set leaves no rows. IndexPositions still runs so that every PositionOf answers
    // -1, and upToDate_ is not set.
    rows_.clear();
    std::vector<std::vector<double>> ranks;
    if (!cells_.Active()) {
        IndexPositions();
        return ranks;
    }
    PrepareFilter();
    const int n = cells_.RecordCount();
    rows_.reserve(size_t(n));
    if (matchers_.empty()) {
        rows_.resize(size_t(n));
        std::iota(rows_.begin(), rows_.end(), 0);
    } else {
        for (int r = 0; r < n; ++r) {
            if (Passes(r)) rows_.push_back(r);
        }
    }
    for (const SortKey& k : keys) ranks.push_back(Ranks(k.column, rows_));
    if (!keys.isEmpty()) {
        // rows_ is in ascending data set order here, so the stable sort leaves ties in that order.
        // The keys are compared in turn, and the first that differs decides, reversed for a
        // descending key.
        std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
            for (size_t i = 0; i < ranks.size(); ++i) {
                const double x = ranks[i][size_t(a)];
                const double y = ranks[i][size_t(b)];
                if (x == y) continue;
                return keys[int(i)].order == Qt::AscendingOrder ? x < y : x > y;
            }
            return false;
        });
    }
    IndexPositions();
    upToDate_ = true;
    return ranks;
}

void GridRows::Narrow() {
    PrepareFilter();
    std::erase_if(rows_, [this](int r) { return !Passes(r); });
    IndexPositions();
}

void GridRows::Clear() {
    rows_.clear();
    posOf_.clear();
}

void GridRows::RemoveSourceRow(int row) {
    // Later data set rows shift down by one to follow the removal; posOf_ keeps the old positions
    // until IndexPositions runs.
    std::erase(rows_, row);
    for (int& r : rows_) {
        if (r > row) --r;
    }
}

void GridRows::IndexPositions() {
    posOf_.assign(size_t(cells_.RecordCount()), -1);
    for (size_t i = 0; i < rows_.size(); ++i) posOf_[size_t(rows_[i])] = int(i);
}

int GridRows::PositionOf(int row) const {
    if (row < 0 || size_t(row) >= posOf_.size()) return -1;
    return posOf_[size_t(row)];
}

}  // namespace vantora::widgets
