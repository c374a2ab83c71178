#include "widgets/GridModel.h"

#include "platform/data/MemTable.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace vantora::widgets {

using data::DataSet;
using data::FieldType;

namespace {

bool IsTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo ||
           t == FieldType::Guid;
}

constexpr double kNullKey = -std::numeric_limits<double>::infinity();

}  // namespace

struct GridModel::Node {
    Node* parent = nullptr;
    int level = -1;
    int indexInParent = 0;
    int first = 0;
    int last = 0;
    bool leaf = true;
    QString value;
    QString path;
    std::vector<std::unique_ptr<Node>> children;
};

// Reads one column's cells, straight from the columns of a MemTable.
struct GridModel::Reader {
    const DataSet* ds = nullptr;
    const data::MemTable* mem = nullptr;
    int field = 0;
    FieldType type = FieldType::String;

    bool IsNull(int r) const {
        return mem ? mem->IsNullCell(r, field) : !ds->RowValue(r, field).isValid();
    }
    double Number(int r) const {
        if (mem) {
            if (type == FieldType::Decimal || type == FieldType::Float) return mem->RealCell(r, field);
            return double(mem->IntegerCell(r, field));
        }
        return ds->RowValue(r, field).toDouble();
    }
    QStringView Text(int r, QString& scratch) const {
        if (mem && IsTextType(type)) return mem->TextCell(r, field);
        scratch = data::TextOf(ds->RowValue(r, field));
        return scratch;
    }
};

struct GridModel::Matcher {
    enum class Op { Contains, Eq, Ne, Lt, Le, Gt, Ge, Never };
    int column = 0;
    Op op = Op::Contains;
    QString needle;
    double value = 0;
    bool lookup = false;
    QStringList lookupKeys;  // lookup: keys whose shown text matches
    Reader reader;
};

GridModel::GridModel(DataSet* dataSet, QList<GridColumn> columns, QObject* parent)
    : QAbstractItemModel(parent),
      dataSet_(dataSet),
      mem_(qobject_cast<data::MemTable*>(dataSet)),
      columns_(std::move(columns)) {
    for (const GridColumn& c : columns_) {
        const int f = dataSet->FieldIndex(c.field);
        if (f < 0) throw data::DataError(QStringLiteral("Grid column '%1' names no field of %2")
                                             .arg(c.field, dataSet->Name()));
        fieldIndex_.push_back(f);
    }
    lookupText_.resize(size_t(columns_.size()));
    ReloadLookups();
    connect(dataSet, &DataSet::rowsAboutToBeReset, this, [this] { beginResetModel(); });
    connect(dataSet, &DataSet::rowsReset, this, [this] {
        Recompute();
        endResetModel();
        emit summariesChanged();
    });
    connect(dataSet, &DataSet::rowsInserted, this, &GridModel::OnRowsInserted);
    connect(dataSet, &DataSet::rowsRemoved, this, &GridModel::OnRowsRemoved);
    connect(dataSet, &DataSet::rowValuesChanged, this, &GridModel::OnRowValuesChanged);
    connect(dataSet, &DataSet::stateChanged, this, &GridModel::OnStateChanged);
    connect(dataSet, &DataSet::fieldLayoutChanged, this, [this] {
        if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
    });
    connect(dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        rows_.clear();
        posOf_.clear();
        root_ = std::make_unique<Node>();
        leaves_ = {root_.get()};
        pendingNew_ = false;
        endResetModel();
    });
    Recompute();
}

GridModel::~GridModel() = default;

const data::FieldDef& GridModel::FieldDefOf(int column) const {
    return dataSet_->Fields(FieldOf(column))->def();
}

QString GridModel::Caption(int column) const {
    const GridColumn& c = columns_[column];
    return c.caption.isEmpty() ? dataSet_->Fields(FieldOf(column))->displayLabel() : c.caption;
}

bool GridModel::IsBoolean(int column) const {
    return !IsLookup(column) && FieldDefOf(column).type == FieldType::Boolean;
}

bool GridModel::IsNumeric(int column) const {
    return !IsLookup(column) && data::IsNumeric(FieldDefOf(column).type);
}

GridModel::Reader GridModel::ReaderOf(int column) const {
    Reader r;
    r.ds = dataSet_;
    r.mem = mem_;
    r.field = FieldOf(column);
    r.type = FieldDefOf(column).type;
    return r;
}

// ---- lookups

void GridModel::ReloadLookups() {
    for (int c = 0; c < columns_.size(); ++c) {
        auto& map = lookupText_[size_t(c)];
        map.clear();
        const GridColumn& col = columns_[c];
        if (!col.lookup || !col.lookup->Active()) continue;
        const int k = col.lookup->FieldIndex(col.lookupKey);
        const int t = col.lookup->FieldIndex(col.lookupResult);
        if (k < 0 || t < 0) continue;
        for (int r = 0; r < col.lookup->RecordCount(); ++r) {
            map.insert(data::TextOf(col.lookup->RowValue(r, k)),
                       data::TextOf(col.lookup->RowValue(r, t)));
        }
    }
}

QList<QPair<QVariant, QString>> GridModel::LookupItems(int column) const {
    QList<QPair<QVariant, QString>> items;
    const GridColumn& col = columns_[column];
    if (!col.lookup || !col.lookup->Active()) return items;
    const int k = col.lookup->FieldIndex(col.lookupKey);
    const int t = col.lookup->FieldIndex(col.lookupResult);
    if (k < 0 || t < 0) return items;
    for (int r = 0; r < col.lookup->RecordCount(); ++r) {
        items.append({col.lookup->RowValue(r, k), data::TextOf(col.lookup->RowValue(r, t))});
    }
    return items;
}

QString GridModel::LookupText(int column, const QVariant& key) const {
    if (!key.isValid()) return {};
    return lookupText_[size_t(column)].value(data::TextOf(key));
}

QString GridModel::CellText(int row, int column) const {
    const QVariant v = dataSet_->RowValue(row, FieldOf(column));
    if (IsLookup(column)) return LookupText(column, v);
    return data::DisplayText(FieldDefOf(column), v);
}

QVariant GridModel::CellValue(int row, int column) const {
    const QVariant v = dataSet_->RowValue(row, FieldOf(column));
    return IsLookup(column) ? QVariant(LookupText(column, v)) : v;
}

// ---- filter

void GridModel::SetFilter(int column, const QString& text) {
    if (column < 0 || column >= columns_.size()) return;
    const QString t = text.trimmed();
    if (t.isEmpty() ? !filters_.contains(column) : filters_.value(column) == t) return;
    const QString old = filters_.value(column);
    if (t.isEmpty()) {
        filters_.remove(column);
    } else {
        filters_.insert(column, t);
    }
    // Typing on in a text filter only narrows: the rows shown are the only
    // candidates, already in order.
    const bool narrows = !old.isEmpty() && t.contains(old, Qt::CaseInsensitive) && upToDate_ &&
                         grouping_.isEmpty() && root_ && root_->leaf && !IsLookup(column) &&
                         !IsBoolean(column) && !IsNumeric(column) && dataSet_ && dataSet_->Active();
    if (!narrows) {
        ResetAll();
        return;
    }
    beginResetModel();
    Refilter();
    std::erase_if(rows_, [this](int r) { return !Passes(r); });
    pendingNew_ = dataSet_->state() == DataSet::State::Insert;
    root_.reset();
    leaves_.clear();
    BuildGroups();
    IndexPositions();
    ComputeSummaries();
    endResetModel();
    emit summariesChanged();
}

void GridModel::ClearFilters() {
    if (filters_.isEmpty()) return;
    filters_.clear();
    ResetAll();
}

bool GridModel::Filtered() const { return !filters_.isEmpty(); }

QString GridModel::FilterDescription(bool english) const {
    QStringList parts;
    for (int c = 0; c < columns_.size(); ++c) {
        if (!filters_.contains(c)) continue;
        const QString f = filters_.value(c);
        if (IsNumeric(c) || IsBoolean(c)) {
            const bool hasOp = f.startsWith(u'<') || f.startsWith(u'>') || f.startsWith(u'=');
            parts << Caption(c) + (hasOp ? QStringLiteral(" ") : QStringLiteral(" = ")) + f;
        } else {
            parts << Caption(c) + (english ? QStringLiteral(" contains '") : QStringLiteral(" zawiera '")) +
                         f + u'\'';
        }
    }
    return parts.join(english ? QStringLiteral(" and ") : QStringLiteral(" i "));
}

void GridModel::Refilter() {
    matchers_.clear();
    const QLocale locale;
    for (auto it = filters_.cbegin(); it != filters_.cend(); ++it) {
        Matcher m;
        m.column = it.key();
        m.reader = ReaderOf(it.key());
        QString text = it.value();
        if (IsLookup(m.column)) {
            m.lookup = true;
            const auto& map = lookupText_[size_t(m.column)];
            for (auto l = map.cbegin(); l != map.cend(); ++l) {
                if (l.value().contains(text, Qt::CaseInsensitive)) m.lookupKeys << l.key();
            }
        } else if (IsBoolean(m.column)) {
            static const QStringList yes = {QStringLiteral("tak"), QStringLiteral("yes"),
                                            QStringLiteral("true"), QStringLiteral("1")};
            static const QStringList no = {QStringLiteral("nie"), QStringLiteral("no"),
                                           QStringLiteral("false"), QStringLiteral("0")};
            m.op = Matcher::Op::Eq;
            if (yes.contains(text, Qt::CaseInsensitive)) {
                m.value = 1;
            } else if (no.contains(text, Qt::CaseInsensitive)) {
                m.value = 0;
            } else {
                m.op = Matcher::Op::Never;
            }
        } else if (IsNumeric(m.column)) {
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
            m.value = locale.toDouble(text, &ok);
            if (!ok) m.value = QLocale::c().toDouble(text, &ok);
            if (!ok) m.op = Matcher::Op::Never;
        } else {
            m.needle = text;
        }
        matchers_.push_back(std::move(m));
    }
}

bool GridModel::Passes(int row) const {
    QString scratch;
    for (const Matcher& m : matchers_) {
        if (m.op == Matcher::Op::Never) return false;
        if (m.lookup) {
            if (m.reader.IsNull(row)) return false;
            const QStringView key = m.reader.Text(row, scratch);
            if (std::none_of(m.lookupKeys.cbegin(), m.lookupKeys.cend(),
                             [&](const QString& k) { return k == key; }))
                return false;
        } else if (m.op == Matcher::Op::Contains) {
            if (!m.reader.Text(row, scratch).contains(m.needle, Qt::CaseInsensitive)) return false;
        } else {
            if (m.reader.IsNull(row)) return false;
            const double v = m.reader.Number(row);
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

// ---- sort and group

void GridModel::SetSort(const QList<SortKey>& keys) {
    QList<SortKey> valid;
    for (const SortKey& k : keys) {
        if (k.column >= 0 && k.column < columns_.size()) valid << k;
    }
    if (valid == sort_) return;
    sort_ = valid;
    ResetAll();
}

void GridModel::SetGrouping(const QList<int>& columns) {
    QList<int> valid;
    for (int c : columns) {
        if (c >= 0 && c < columns_.size() && !valid.contains(c)) valid << c;
    }
    if (valid == grouping_) return;
    grouping_ = valid;
    ResetAll();
}

// A key per data set row (only the rows given are filled) that orders as the
// column's shown values: texts by the locale's collation, numbers by value,
// nulls first.
std::vector<double> GridModel::Ranks(int column, const std::vector<int>& rows) const {
    std::vector<double> keys(size_t(dataSet_->RecordCount()), kNullKey);
    const Reader reader = ReaderOf(column);
    if (IsNumeric(column) || IsBoolean(column)) {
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
    const bool lookup = IsLookup(column);
    const bool copies = lookup || !mem_ || !IsTextType(reader.type);
    if (copies) storage.reserve(rows.size());
    for (int r : rows) {
        if (reader.IsNull(r)) continue;
        QStringView text = reader.Text(r, scratch);
        if (copies) {
            storage.push_back(lookup ? lookupText_[size_t(column)].value(text.toString()) : scratch);
            text = storage.back();
        }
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
        rank[size_t(order[i])] = same ? rank[size_t(order[i - 1])] : double(i);
    }
    for (int r : rows) {
        const int id = idOfRow[size_t(r)];
        if (id >= 0) keys[size_t(r)] = rank[size_t(id)];
    }
    return keys;
}

void GridModel::SortRows() {
    QList<SortKey> keys;
    for (int g : grouping_) {
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const SortKey& k : sort_) {
            if (k.column == g) order = k.order;
        }
        keys << SortKey{g, order};
    }
    for (const SortKey& k : sort_) {
        if (!grouping_.contains(k.column)) keys << k;
    }
    if (keys.isEmpty()) return;
    std::vector<std::vector<double>> ranks;
    for (const SortKey& k : keys) ranks.push_back(Ranks(k.column, rows_));
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
        for (size_t i = 0; i < ranks.size(); ++i) {
            const double x = ranks[i][size_t(a)];
            const double y = ranks[i][size_t(b)];
            if (x == y) continue;
            return keys[int(i)].order == Qt::AscendingOrder ? x < y : x > y;
        }
        return false;
    });
    if (grouping_.isEmpty()) return;
    // Group boundaries: keep the ranks of the grouped columns for BuildGroups.
    root_ = std::make_unique<Node>();
    root_->last = int(rows_.size());
    std::function<void(Node*, int)> split = [&](Node* node, int level) {
        node->leaf = level >= grouping_.size();
        if (node->leaf) {
            leaves_.push_back(node);
            return;
        }
        const std::vector<double>& key = ranks[size_t(level)];
        int begin = node->first;
        while (begin < node->last) {
            int end = begin + 1;
            while (end < node->last && key[size_t(rows_[size_t(end)])] == key[size_t(rows_[size_t(begin)])]) ++end;
            auto child = std::make_unique<Node>();
            child->parent = node;
            child->level = level;
            child->indexInParent = int(node->children.size());
            child->first = begin;
            child->last = end;
            child->value = CellText(rows_[size_t(begin)], grouping_[level]);
            child->path = node->path + QChar(0x1F) + child->value;
            split(child.get(), level + 1);
            node->children.push_back(std::move(child));
            begin = end;
        }
    };
    leaves_.clear();
    split(root_.get(), 0);
}

void GridModel::BuildGroups() {
    if (!grouping_.isEmpty() && root_ && !root_->leaf) return;  // built while sorting
    root_ = std::make_unique<Node>();
    root_->last = int(rows_.size());
    leaves_ = {root_.get()};
    if (!grouping_.isEmpty()) {
        // Grouping over no rows leaves an empty root that has no groups.
        root_->leaf = false;
        leaves_.clear();
    }
}

void GridModel::IndexPositions() {
    posOf_.assign(size_t(dataSet_ ? dataSet_->RecordCount() : 0), -1);
    for (size_t i = 0; i < rows_.size(); ++i) posOf_[size_t(rows_[i])] = int(i);
}

void GridModel::Recompute() {
    rows_.clear();
    root_.reset();
    leaves_.clear();
    pendingNew_ = dataSet_ && dataSet_->state() == DataSet::State::Insert;
    if (!dataSet_ || !dataSet_->Active()) {
        BuildGroups();
        IndexPositions();
        ComputeSummaries();
        return;
    }
    Refilter();
    const int n = dataSet_->RecordCount();
    rows_.reserve(size_t(n));
    if (matchers_.empty()) {
        rows_.resize(size_t(n));
        std::iota(rows_.begin(), rows_.end(), 0);
    } else {
        for (int r = 0; r < n; ++r) {
            if (Passes(r)) rows_.push_back(r);
        }
    }
    SortRows();
    BuildGroups();
    IndexPositions();
    ComputeSummaries();
    upToDate_ = true;
}

void GridModel::ResetAll() {
    beginResetModel();
    Recompute();
    endResetModel();
    emit summariesChanged();
}

// ---- summaries

void GridModel::ComputeSummaries() {
    sums_.assign(size_t(columns_.size()), QVariant());
    for (int c = 0; c < columns_.size(); ++c) {
        const SummaryKind kind = columns_[c].summary;
        if (kind == SummaryKind::None) continue;
        if (kind == SummaryKind::Count) {
            sums_[size_t(c)] = qlonglong(rows_.size());
            continue;
        }
        if (!IsNumeric(c)) continue;
        const Reader reader = ReaderOf(c);
        double sum = 0, lo = 0, hi = 0;
        qint64 n = 0;
        for (int r : rows_) {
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
            case SummaryKind::Sum: sums_[size_t(c)] = sum; break;
            case SummaryKind::Min: sums_[size_t(c)] = lo; break;
            case SummaryKind::Max: sums_[size_t(c)] = hi; break;
            case SummaryKind::Average: sums_[size_t(c)] = sum / double(n); break;
            default: break;
        }
    }
}

void GridModel::UpdateSummaries() {
    ComputeSummaries();
    emit summariesChanged();
}

QVariant GridModel::Summary(int column) const {
    if (column < 0 || size_t(column) >= sums_.size()) return {};
    return sums_[size_t(column)];
}

QString GridModel::SummaryText(int column) const {
    const QVariant v = Summary(column);
    if (!v.isValid()) return {};
    const GridColumn& c = columns_[column];
    if (c.summary == SummaryKind::Count) return QLocale().toString(v.toLongLong());
    data::FieldDef def;
    def.displayFormat = c.summaryFormat.isEmpty() ? FieldDefOf(column).displayFormat : c.summaryFormat;
    const FieldType t = FieldDefOf(column).type;
    const bool whole = (t == FieldType::Integer || t == FieldType::LargeInt) &&
                       c.summary != SummaryKind::Average;
    def.type = whole ? FieldType::LargeInt : FieldType::Float;
    return data::DisplayText(def, whole ? QVariant(qlonglong(std::llround(v.toDouble()))) : v);
}

QStringList GridModel::WidestTexts(int column, int count) const {
    QStringList out;
    if (rows_.empty()) return out;
    if (IsLookup(column)) {
        const auto& map = lookupText_[size_t(column)];
        for (auto it = map.cbegin(); it != map.cend(); ++it) out << it.value();
        return out;
    }
    const Reader reader = ReaderOf(column);
    if (IsNumeric(column)) {
        // The widest number is among the extremes and the most precise.
        int lo = -1, hi = -1;
        for (int r : rows_) {
            if (reader.IsNull(r)) continue;
            const double v = reader.Number(r);
            if (lo < 0 || v < reader.Number(lo)) lo = r;
            if (hi < 0 || v > reader.Number(hi)) hi = r;
        }
        if (lo >= 0) out << CellText(lo, column) << CellText(hi, column);
        return out;
    }
    if (IsBoolean(column)) return out;
    // Longest texts by character count, then measured by the caller.
    std::vector<std::pair<int, int>> best;  // (length, row), shortest first
    QString scratch;
    for (int r : rows_) {
        const QStringView t = reader.Text(r, scratch);
        int len = 0;
        // The widest line of a multi-line text decides.
        for (const QStringView line : t.tokenize(u'\n')) len = std::max(len, int(line.size()));
        if (int(best.size()) < count) {
            best.emplace_back(len, r);
            std::sort(best.begin(), best.end());
        } else if (len > best.front().first) {
            best.front() = {len, r};
            std::sort(best.begin(), best.end());
        }
    }
    for (const auto& [len, r] : best) out << CellText(r, column);
    return out;
}

// ---- row kinds and indexes

GridModel::Kind GridModel::KindOf(const QModelIndex& index, const Node** node, int* pos) const {
    if (!index.isValid() || index.model() != this || !root_) return Kind::None;
    const Node* p = static_cast<const Node*>(index.internalPointer());
    if (!p->leaf) {
        if (index.row() < int(p->children.size())) {
            if (node) *node = p->children[size_t(index.row())].get();
            return Kind::Group;
        }
        return (p == root_.get() && pendingNew_) ? Kind::New : Kind::None;
    }
    const int at = p->first + index.row();
    if (at < p->last) {
        if (pos) *pos = at;
        return Kind::Data;
    }
    return (p == root_.get() && pendingNew_) ? Kind::New : Kind::None;
}

bool GridModel::IsGroup(const QModelIndex& index) const { return KindOf(index) == Kind::Group; }
bool GridModel::IsNewRow(const QModelIndex& index) const { return KindOf(index) == Kind::New; }

int GridModel::SourceRow(const QModelIndex& index) const {
    int pos = -1;
    return KindOf(index, nullptr, &pos) == Kind::Data ? rows_[size_t(pos)] : -1;
}

const GridModel::Node* GridModel::LeafOfPos(int pos) const {
    auto it = std::upper_bound(leaves_.begin(), leaves_.end(), pos,
                               [](int p, const Node* n) { return p < n->first; });
    if (it == leaves_.begin()) return nullptr;
    return *(it - 1);
}

QModelIndex GridModel::IndexOfSourceRow(int row, int column) const {
    if (row < 0 || size_t(row) >= posOf_.size() || posOf_[size_t(row)] < 0) return {};
    const int pos = posOf_[size_t(row)];
    const Node* leaf = LeafOfPos(pos);
    if (!leaf) return {};
    return createIndex(pos - leaf->first, column, const_cast<Node*>(leaf));
}

QModelIndex GridModel::NewRowIndex(int column) const {
    if (!pendingNew_ || !root_) return {};
    return index(rowCount() - 1, column);
}

QString GridModel::GroupPath(const QModelIndex& index) const {
    const Node* node = nullptr;
    return KindOf(index, &node) == Kind::Group ? node->path : QString();
}

int GridModel::GroupCount(const QModelIndex& index) const {
    const Node* node = nullptr;
    return KindOf(index, &node) == Kind::Group ? node->last - node->first : 0;
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (!root_) return 0;
    const Node* node = root_.get();
    if (parent.isValid()) {
        if (parent.column() != 0 || KindOf(parent, &node) != Kind::Group) return 0;
    }
    const int n = node->leaf ? node->last - node->first : int(node->children.size());
    return n + (node == root_.get() && pendingNew_ ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() && !IsGroup(parent)) return 0;
    return int(columns_.size());
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columns_.size() || row >= rowCount(parent)) return {};
    const Node* node = root_.get();
    if (parent.isValid()) KindOf(parent, &node);
    return createIndex(row, column, const_cast<Node*>(node));
}

QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !root_) return {};
    const Node* p = static_cast<const Node*>(child.internalPointer());
    if (p == root_.get() || !p->parent) return {};
    return createIndex(p->indexInParent, 0, p->parent);
}

bool GridModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return rowCount() > 0;
    return IsGroup(parent) && parent.column() == 0;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    const Node* node = nullptr;
    int pos = -1;
    const Kind kind = KindOf(index, &node, &pos);
    if (kind == Kind::None) return {};
    if (kind == Kind::Group) {
        if (role == Qt::DisplayRole && index.column() == 0) {
            return QStringLiteral("%1: %2 (%3)")
                .arg(Caption(grouping_[node->level]), node->value)
                .arg(node->last - node->first);
        }
        return {};
    }
    const int column = index.column();
    const int field = FieldOf(column);
    const auto value = [&]() -> QVariant {
        if (kind == Kind::New) return dataSet_->Fields(field)->value();
        return dataSet_->RowValue(rows_[size_t(pos)], field);
    };
    switch (role) {
        case Qt::DisplayRole: {
            if (IsBoolean(column)) return {};
            const QVariant v = value();
            return IsLookup(column) ? LookupText(column, v) : data::DisplayText(FieldDefOf(column), v);
        }
        case Qt::EditRole:
            return value();
        case Qt::CheckStateRole:
            if (!IsBoolean(column)) return {};
            return value().toBool() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return int((IsLookup(column) ? Qt::AlignLeft : data::EffectiveAlignment(FieldDefOf(column))) |
                       Qt::AlignVCenter);
        default:
            return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    int pos = -1;
    const Kind kind = KindOf(index, nullptr, &pos);
    if ((kind != Kind::Data && kind != Kind::New) || !editable_) return false;
    if (role != Qt::EditRole && !(role == Qt::CheckStateRole && IsBoolean(index.column()))) return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole) v = value.toInt() == Qt::Checked;
    DataSet& ds = *dataSet_;
    try {
        if (kind == Kind::Data) {
            const int row = rows_[size_t(pos)];
            if (!(ds.state() == DataSet::State::Edit && ds.CurrentRow() == row)) {
                ds.MoveTo(row);  // posts an edit pending elsewhere
                ds.Edit();
            }
        } else if (ds.state() != DataSet::State::Insert) {
            return false;
        }
        ds.Fields(FieldOf(index.column()))->setValue(v);
        if (kind == Kind::New) {
            emit dataChanged(this->index(index.row(), 0, index.parent()),
                             this->index(index.row(), columnCount() - 1, index.parent()));
        }
        return true;
    } catch (const std::exception& e) {
        lastError_ = QString::fromStdString(e.what());
        emit editRefused(lastError_);
        return false;
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractItemModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return Caption(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    const Kind kind = KindOf(index);
    if (kind == Kind::None) return Qt::NoItemFlags;
    if (kind == Kind::Group) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (editable_ && !FieldDefOf(index.column()).readOnly) {
        f |= Qt::ItemIsEditable;
        if (IsBoolean(index.column())) f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

// ---- changes of the data set

void GridModel::RebuildKeepingOrder(int removedRow, int insertedFirst, int insertedLast) {
    upToDate_ = false;
    if (!grouping_.isEmpty() || !root_ || !root_->leaf) {
        ResetAll();
        return;
    }
    emit layoutAboutToBeChanged();
    const QModelIndexList old = persistentIndexList();
    struct Was {
        int row;
        int column;
        bool isNew;
    };
    std::vector<Was> was;
    for (const QModelIndex& i : old) was.push_back({SourceRow(i), i.column(), IsNewRow(i)});
    if (removedRow >= 0) {
        std::erase(rows_, removedRow);
        for (int& r : rows_) {
            if (r > removedRow) --r;
        }
    }
    bool insertedWasNew = false;
    if (insertedFirst >= 0) {
        insertedWasNew = pendingNew_;
        for (int r = insertedFirst; r <= insertedLast; ++r) {
            // The row typed into the new row stays where it was typed.
            if (insertedWasNew || Passes(r)) rows_.push_back(r);
        }
    }
    pendingNew_ = dataSet_->state() == DataSet::State::Insert;
    root_->first = 0;
    root_->last = int(rows_.size());
    IndexPositions();
    ComputeSummaries();
    QModelIndexList to;
    for (const Was& w : was) {
        if (w.isNew && insertedWasNew) {
            to << IndexOfSourceRow(insertedFirst, w.column);
        } else if (w.isNew) {
            to << NewRowIndex(w.column);
        } else if (w.row >= 0) {
            const int row = w.row == removedRow ? -1 : (removedRow >= 0 && w.row > removedRow ? w.row - 1 : w.row);
            to << IndexOfSourceRow(row, w.column);
        } else {
            to << QModelIndex();
        }
    }
    changePersistentIndexList(old, to);
    emit layoutChanged();
    emit summariesChanged();
}

void GridModel::OnRowsInserted(int first, int last) { RebuildKeepingOrder(-1, first, last); }

void GridModel::OnRowsRemoved(int first, int last) {
    if (first != last) {
        ResetAll();
        return;
    }
    RebuildKeepingOrder(first, -1, -1);
}

void GridModel::OnStateChanged() {
    const bool pending = dataSet_->state() == DataSet::State::Insert;
    if (pending == pendingNew_ || !root_) return;
    const int at = rowCount() - (pendingNew_ ? 1 : 0);
    if (pending) {
        beginInsertRows(QModelIndex(), at, at);
        pendingNew_ = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), at, at);
        pendingNew_ = false;
        endRemoveRows();
    }
}

void GridModel::OnRowValuesChanged(int row) {
    upToDate_ = false;  // the row may now pass or fail the filter
    const QModelIndex first = IndexOfSourceRow(row, 0);
    if (first.isValid()) {
        emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
    }
    ComputeSummaries();
    emit summariesChanged();
}

}  // namespace vantora::widgets
