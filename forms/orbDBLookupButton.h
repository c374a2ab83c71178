#pragma once

// The data-bound drop-down with which editors pick a dictionary row: the
// platform's lookup combo box whose list sorts with the locale's collation,
// shows no column header and sorts by a column when its header is clicked.

#include "forms/OrbDBControls.h"
#include "widgets/LookupComboBox.h"

namespace vantora {

class TOrbDBLookupComboBox : public widgets::LookupComboBox, public TOrbDBControl {
    Q_OBJECT

public:
    explicit TOrbDBLookupComboBox(QWidget* parent = nullptr);

    // The looked-up rows: their key column and the shown columns (';'-separated).
    void SetListSource(data::DataSet* source, const QString& keyField, const QString& listFields);
    // The edited record's column that receives the key.
    void SetDataBinding(data::DataSet* dataSet, const QString& field);

    data::DataSet* DataSet() const override { return dataSet_; }
    QString DataField() const override { return field_; }

private:
    QPointer<data::DataSet> dataSet_;
    QString field_;
};

}  // namespace vantora
