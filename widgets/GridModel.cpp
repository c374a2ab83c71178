/*
 * Presents a data set as a tree item model for a grid view. GridRows filters and sorts data set
 * rows into a list of shown positions, GridGroups builds a tree of Nodes over those positions, and
 * GridSummaries totals them; Recompute rebuilds all three in that order. Each index carries, as
 * its internal pointer, the node whose child it is: a group node lists child nodes, and a leaf
 * node covers shown positions from first up to last. Data set signals either reset the model or,
 * for single-row changes in an ungrouped grid, rearrange it in place. While the data set is in
 * Insert state, one extra row at the end of the top level stands for the record being typed.
 */
#include "widgets/GridModel.h"

#include "widgets/ColorComboBox.h"
#include "widgets/GridTexts.h"

namespace vantora::widgets {

using data::DataSet;

GridModel::GridModel(DataSet* dataSet, QList<GridColumn> columns, QObject* parent)
    : QAbstractItemModel(parent), cells_(dataSet, std::move(columns)), rows_(cells_) {
    // rowsAboutToBeReset must begin the model reset before the data set's rows change, so views
    // drop their indexes first. Recompute runs only on rowsReset, once the new rows exist.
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
        if (cells_.ColumnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, cells_.ColumnCount() - 1);
    });
    // On destruction the model is emptied, so no index refers to rows of the data set that is
    // gone.
    connect(dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        rows_.Clear();
        groups_.Flat(0);
        pendingNew_ = false;
        endResetModel();
    });
    Recompute();
}

GridModel::~GridModel() = default;

// ---- filter, sort, grouping

void GridModel::SetFilter(int column, const QString& text) {
    const QString old = rows_.Filter(column);
    // An unchanged text returns here without any reset.
    if (!rows_.SetFilter(column, text)) return;
    // Typing on in a text filter only narrows: the rows shown are the only
    // candidates, already in order.
    if (groups_.Grouped() || !grouping_.isEmpty() || !rows_.Narrows(column, old)) {
        ResetAll();
        return;
    }
    // The narrowing path still resets the model, but it keeps the shown order and only drops rows,
    // so it skips both the sort and the group build.
    beginResetModel();
    rows_.Narrow();
    // pendingNew_ is set inside the reset, because rowCount depends on it.
    pendingNew_ = cells_.dataSet()->state() == DataSet::State::Insert;
    groups_.Flat(rows_.Count());
    sums_.Compute(cells_, rows_.Shown());
    endResetModel();
    emit summariesChanged();
}

void GridModel::ClearFilters() {
    if (rows_.ClearFilters()) ResetAll();
}

QString GridModel::FilterDescription() const { return rows_.FilterDescription(GridInEnglish()); }

// Keys that name a column outside the model are dropped; an equal list leaves the model untouched.
void GridModel::SetSort(const QList<SortKey>& keys) {
    QList<SortKey> valid;
    for (const SortKey& k : keys) {
        if (k.column >= 0 && k.column < cells_.ColumnCount()) valid << k;
    }
    if (valid == sort_) return;
    sort_ = valid;
    ResetAll();
}

// Out-of-range and repeated columns are dropped; e.g. {2, -1, 2, 5} with four columns becomes {2}.
void GridModel::SetGrouping(const QList<int>& columns) {
    QList<int> valid;
    for (int c : columns) {
        if (c >= 0 && c < cells_.ColumnCount() && !valid.contains(c)) valid << c;
    }
    if (valid == grouping_) return;
    grouping_ = valid;
    ResetAll();
}

void GridModel::Recompute() {
    pendingNew_ = cells_.dataSet() && cells_.dataSet()->state() == DataSet::State::Insert;
    // The grouping columns take part in the ordering through GroupedSort. The ranks it returns let
    // groups_ split the shown rows into groups by cell text.
    const auto ranks = rows_.Recompute(GroupedSort(grouping_, sort_));
    groups_.Build(rows_.Shown(), grouping_, ranks,
                  [this](int row, int column) { return cells_.CellText(row, column); });
    sums_.Compute(cells_, rows_.Shown());
}

void GridModel::ResetAll() {
    beginResetModel();
    Recompute();
    endResetModel();
    emit summariesChanged();
}

void GridModel::UpdateSummaries() {
    sums_.Compute(cells_, rows_.Shown());
    emit summariesChanged();
}

// ---- row kinds and indexes

GridModel::Kind GridModel::KindOf(const QModelIndex& index, const Node** node, int* pos) const {
    // The index's internal pointer is its parent node. Under a group node, a row below the child
    // count is a group. Under a leaf, the row plus first gives the shown position, which is a data
    // row when below last. E.g. with first 10 and last 14, row 2 is position 12, and row 4 is the
    // new row only at the top level while pendingNew_ holds.
    if (!index.isValid() || index.model() != this) return Kind::None;
    const Node* p = static_cast<const Node*>(index.internalPointer());
    if (!p->leaf) {
        if (index.row() < int(p->children.size())) {
            if (node) *node = p->children[size_t(index.row())].get();
            return Kind::Group;
        }
        return (p == groups_.Root() && pendingNew_) ? Kind::New : Kind::None;
    }
    const int at = p->first + index.row();
    if (at < p->last) {
        if (pos) *pos = at;
        return Kind::Data;
    }
    return (p == groups_.Root() && pendingNew_) ? Kind::New : Kind::None;
}

bool GridModel::IsGroup(const QModelIndex& index) const { return KindOf(index) == Kind::Group; }
bool GridModel::IsNewRow(const QModelIndex& index) const { return KindOf(index) == Kind::New; }

// Maps a data index to its data set row through the shown position; group, new and foreign indexes
// give -1.
int GridModel::SourceRow(const QModelIndex& index) const {
    int pos = -1;
    return KindOf(index, nullptr, &pos) == Kind::Data ? rows_.RowAt(pos) : -1;
}

// A row that is filtered out has no position and yields an invalid index. The row within its leaf
// is the position minus the leaf's first.
QModelIndex GridModel::IndexOfSourceRow(int row, int column) const {
    const int pos = rows_.PositionOf(row);
    if (pos < 0) return {};
    const Node* leaf = groups_.LeafOf(pos);
    if (!leaf) return {};
    return createIndex(pos - leaf->first, column, const_cast<Node*>(leaf));
}

// The new row is the last top-level row.
QModelIndex GridModel::NewRowIndex(int column) const {
    if (!pendingNew_) return {};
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

// Only column 0 of a group row has children. The count is the number of child groups, or of the
// positions its leaf covers, plus one for the new row at the top level.
int GridModel::rowCount(const QModelIndex& parent) const {
    const Node* node = groups_.Root();
    if (parent.isValid()) {
        if (parent.column() != 0 || KindOf(parent, &node) != Kind::Group) return 0;
    }
    const int n = node->leaf ? node->last - node->first : int(node->children.size());
    return n + (node == groups_.Root() && pendingNew_ ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() && !IsGroup(parent)) return 0;
    return cells_.ColumnCount();
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    // Checking against rowCount lets the new row's index be created. The pointer stored is the
    // parent's node, as KindOf expects.
    if (row < 0 || column < 0 || column >= cells_.ColumnCount() || row >= rowCount(parent)) return {};
    const Node* node = groups_.Root();
    if (parent.isValid()) KindOf(parent, &node);
    return createIndex(row, column, const_cast<Node*>(node));
}

QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // The child's pointer is its parent node. The parent index is that node's row in its own
    // parent, in column 0; the root gives the invisible root.
    const Node* p = static_cast<const Node*>(child.internalPointer());
    if (p == groups_.Root() || !p->parent) return {};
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
        // Group rows show text only in column 0, e.g. "City: Paris (12)": the caption of the
        // grouped column at the node's level, the group's value and the number of rows in the
        // group.
        if (role == Qt::DisplayRole && index.column() == 0) {
            return QStringLiteral("%1: %2 (%3)")
                .arg(Caption(grouping_[node->level]), node->value)
                .arg(node->last - node->first);
        }
        return {};
    }
    const int column = index.column();
    const int field = FieldOf(column);
    // The new row reads the field's current value in the data set; a data row reads its stored row
    // value.
    const auto value = [&]() -> QVariant {
        if (kind == Kind::New) return cells_.dataSet()->Fields(field)->value();
        return cells_.dataSet()->RowValue(rows_.RowAt(pos), field);
    };
    switch (role) {
        case Qt::DisplayRole: {
            // Boolean cells have no text; they show through CheckStateRole.
            if (IsBoolean(column)) return {};
            const QVariant v = value();
            if (IsColour(column)) return v.isValid() && !v.isNull() ? ColorName(v.toLongLong()) : QString();
            return IsLookup(column) ? cells_.LookupText(column, v) : data::DisplayText(FieldDefOf(column), v);
        }
        case Qt::DecorationRole: {
            if (!IsColour(column)) return {};
            const QVariant v = value();
            if (!v.isValid() || v.isNull()) return {};
            return ColorSwatch(ColorOfWinValue(v.toLongLong()));
        }
        case Qt::EditRole:
            return value();
        case Qt::CheckStateRole:
            if (!IsBoolean(column)) return {};
            return value().toBool() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return int((IsLookup(column) || IsColour(column) ? Qt::AlignLeft : data::EffectiveAlignment(FieldDefOf(column))) |
                       Qt::AlignVCenter);
        default:
            return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    int pos = -1;
    const Kind kind = KindOf(index, nullptr, &pos);
    if ((kind != Kind::Data && kind != Kind::New) || !editable_) return false;
    // Besides EditRole, only a check toggle on a boolean column is accepted, and it is turned into
    // a bool.
    if (role != Qt::EditRole && !(role == Qt::CheckStateRole && IsBoolean(index.column()))) return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole) v = value.toInt() == Qt::Checked;
    DataSet& ds = *cells_.dataSet();
    // The value's text must be one of the list's keys; null and invalid values skip this check.
    if (IsLookup(index.column()) && v.isValid() && !v.isNull() &&
        !cells_.LookupTexts(index.column()).contains(data::TextOf(v))) {
        // A lookup column takes only the keys of its list.
        lastError_ = GridText("Wartość '%1' nie należy do listy.", "The value '%1' is not in the list.")
                         .arg(data::TextOf(v));
        emit editRefused(lastError_);
        return false;
    }
    try {
        if (kind == Kind::Data) {
            const int row = rows_.RowAt(pos);
            // Unless this row is already being edited, the data set moves to the row and starts an
            // edit, so typing into several cells of one row stays within one edit.
            if (!(ds.state() == DataSet::State::Edit && ds.CurrentRow() == row)) {
                ds.MoveTo(row);  // posts an edit pending elsewhere
                ds.Edit();
            }
        } else if (ds.state() != DataSet::State::Insert) {
            return false;
        }
        ds.Fields(FieldOf(index.column()))->setValue(v);
        // The new row is reported changed across all its columns here, since OnRowValuesChanged
        // reaches only rows that have a shown position.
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
    if (orientation != Qt::Horizontal || section < 0 || section >= cells_.ColumnCount())
        return QAbstractItemModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return Caption(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    const Kind kind = KindOf(index);
    if (kind == Kind::None) return Qt::NoItemFlags;
    // Group rows can be selected, but never edited or checked.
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
    // The shown order is kept, not sorted again: a removed row is taken out, and inserted rows
    // that pass the filter are appended. Grouped grids fall back to a full reset.
    rows_.MarkStale();
    if (!grouping_.isEmpty() || groups_.Grouped()) {
        ResetAll();
        return;
    }
    emit layoutAboutToBeChanged();
    // Persistent indexes are noted by data set row before the change and remapped after it, so
    // selections and the current cell follow their rows.
    const QModelIndexList old = persistentIndexList();
    struct Was {
        int row;
        int column;
        bool isNew;
    };
    std::vector<Was> was;
    for (const QModelIndex& i : old) was.push_back({SourceRow(i), i.column(), IsNewRow(i)});
    if (removedRow >= 0) rows_.RemoveSourceRow(removedRow);
    bool insertedWasNew = false;
    if (insertedFirst >= 0) {
        insertedWasNew = pendingNew_;
        for (int r = insertedFirst; r <= insertedLast; ++r) {
            // The row typed into the new row stays where it was typed.
            if (insertedWasNew || rows_.Passes(r)) rows_.AppendSourceRow(r);
        }
    }
    pendingNew_ = cells_.dataSet()->state() == DataSet::State::Insert;
    groups_.Resize(rows_.Count());
    rows_.IndexPositions();
    sums_.Compute(cells_, rows_.Shown());
    QModelIndexList to;
    for (const Was& w : was) {
        // An index on the new row moves to the data set row it became once inserted.
        if (w.isNew && insertedWasNew) {
            to << IndexOfSourceRow(insertedFirst, w.column);
        } else if (w.isNew) {
            to << NewRowIndex(w.column);
        } else if (w.row >= 0) {
            // Rows after the removed one move down by one: with row 5 removed, an index on row 8
            // goes to row 7, and one on row 5 becomes invalid.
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

// Only a single removed row is handled in place; a range of rows resets the model.
void GridModel::OnRowsRemoved(int first, int last) {
    if (first != last) {
        ResetAll();
        return;
    }
    RebuildKeepingOrder(first, -1, -1);
}

void GridModel::OnStateChanged() {
    const bool pending = cells_.dataSet()->state() == DataSet::State::Insert;
    if (pending == pendingNew_) return;
    // at is the new row's position. With 7 top-level rows and no pending row it is 7; with the row
    // pending, rowCount is 8 and at is again 7.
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
    rows_.MarkStale();  // the row may now pass or fail the filter
    // A row that is filtered out has no index, so only the summaries are updated.
    const QModelIndex first = IndexOfSourceRow(row, 0);
    if (first.isValid()) {
        emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
    }
    UpdateSummaries();
}

}  // namespace vantora::widgets
