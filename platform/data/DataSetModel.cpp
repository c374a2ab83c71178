/*
 * Adapts a DataSet to Qt's table model by turning its row signals into the matching begin/end
 * reset, insert and remove calls, and answers reads from the data set's fields and rows. Edits
 * from a view go through setData, which moves the data set onto the row, puts it into Edit and
 * sets the field. submit posts the edit and revert cancels it. Exceptions from the data set are
 * caught and kept in lastError_ rather than passed to the view. The data set is held by a
 * QPointer, so each entry point copes with its destruction.
 */
#include "platform/data/DataSetModel.h"

namespace vantora::data {

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet) {
    // Each about-to signal opens a begin call that its partner signal must close; the end lambdas
    // ignore the row arguments because the end calls take none.
    connect(dataSet, &DataSet::rowsAboutToBeReset, this, [this] { beginResetModel(); });
    connect(dataSet, &DataSet::rowsReset, this, [this] { endResetModel(); });
    connect(dataSet, &DataSet::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(dataSet, &DataSet::rowsInserted, this, [this] { endInsertRows(); });
    connect(dataSet, &DataSet::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(dataSet, &DataSet::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(dataSet, &DataSet::rowValuesChanged, this, &DataSetModel::RowValuesChanged);
    connect(dataSet, &DataSet::fieldLayoutChanged, this, &DataSetModel::FieldLayoutChanged);
    // A data set destroyed first leaves an empty model behind.
    connect(dataSet, &QObject::destroyed, this, [this] {
        // After this reset, rowCount and columnCount answer 0 once dataSet_ is null, so views drop
        // every row and column.
        beginResetModel();
        endResetModel();
    });
}

// With ParentIsInvalid, checkIndex also checks row and column against rowCount and columnCount.
// Those are 0 without a data set, so a true result means dataSet_ can be dereferenced. checkIndex
// accepts the invalid index unless told otherwise, hence the separate isValid test.
bool DataSetModel::Valid(const QModelIndex& index) const {
    // Views and the model tester ask about the invalid index too; that is no misuse.
    return index.isValid() && checkIndex(index, CheckIndexOption::ParentIsInvalid);
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataSet_) return 0;
    return dataSet_->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataSet_) return 0;
    return dataSet_->FieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!Valid(index)) {
        return {};
    }
    const Field* field = dataSet_->Fields(index.column());
    switch (role) {
        case Qt::DisplayRole:
            // RowValue reads the edit buffer for the row being edited, so a value set but not yet
            // posted already shows here.
            return DisplayText(field->def(), dataSet_->RowValue(index.row(), index.column()));
        case Qt::EditRole:
            return dataSet_->RowValue(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return int(field->alignment() | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && dataSet_ && section >= 0 &&
        section < dataSet_->FieldCount()) {
        const Field* field = dataSet_->Fields(section);
        if (role == Qt::DisplayRole) return field->displayLabel();
        if (role == Qt::TextAlignmentRole) return int(field->alignment() | Qt::AlignVCenter);
        return {};
    }
    // Vertical headers and sections outside the field range fall to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!Valid(index)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // setData checks readOnly again because it can be called without consulting flags.
    if (!dataSet_->Fields(index.column())->readOnly()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !Valid(index)) {
        return false;
    }
    DataSet& ds = *dataSet_;
    if (ds.Fields(index.column())->readOnly()) {
        lastError_ =
            QStringLiteral("Field '%1' cannot be modified").arg(ds.Fields(index.column())->name());
        return false;
    }
    try {
        // When this row is already in Edit, successive cells are collected in the same buffer;
        // moving would post it. Example: setting column 0 and then column 2 of row 5 moves and
        // edits once, and the second call only sets the value.
        const bool editingThisRow =
            ds.state() == DataSet::State::Edit && ds.CurrentRow() == index.row();
        if (!editingThisRow) {
            ds.MoveTo(index.row());  // posts an edit pending elsewhere
            ds.Edit();
        }
        // A throw from MoveTo, Edit or setValue becomes false, with its message in lastError_.
        ds.Fields(index.column())->setValue(value);
        return true;
    } catch (const std::exception& e) {
        lastError_ = QString::fromStdString(e.what());
        return false;
    }
}

// Post does nothing in Browse, so the submit views make on every change of current row costs
// nothing when no edit is pending.
bool DataSetModel::submit() {
    if (!dataSet_) return true;
    try {
        dataSet_->Post();
        return true;
    } catch (const std::exception& e) {
        lastError_ = QString::fromStdString(e.what());
        return false;
    }
}

void DataSetModel::revert() {
    if (dataSet_) dataSet_->Cancel();
}

void DataSetModel::RowValuesChanged(int row) {
    // Rows outside the model are ignored. With no columns, index(row, -1) would not be a valid
    // index.
    if (row < 0 || row >= rowCount() || columnCount() == 0) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Labels, formats, alignment and read-only flags all change what is shown, so headers and every
// cell are refreshed.
void DataSetModel::FieldLayoutChanged() {
    if (columnCount() == 0) return;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

}  // namespace vantora::data
