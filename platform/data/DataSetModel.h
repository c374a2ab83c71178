#pragma once

#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace vantora::data {

// A table model over a data set: a column per field (header: display label),
// a row per stored record. DisplayRole gives the display text, EditRole the
// value, TextAlignmentRole the field's alignment. setData moves the data set
// to the row and edits it there; the edit is posted when another row is
// edited, when the data set moves, or by submit() (views call it when the
// current row changes). The record being inserted is not shown until posted.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return dataSet_; }
    // The message of the last refused setData or submit.
    QString lastError() const { return lastError_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Posts a pending edit; false (and lastError) when it is refused.
    bool submit() override;
    // Cancels a pending edit.
    void revert() override;

private:
    bool Valid(const QModelIndex& index) const;
    void RowValuesChanged(int row);
    void FieldLayoutChanged();

    QPointer<DataSet> dataSet_;
    QString lastError_;
};

}  // namespace vantora::data
