#pragma once

// The data-bound colour picker of the editors: a field holding a Windows
// colour value, chosen from the fixed palette (no colours of the user's own).

#include "forms/OrbDBControls.h"
#include "widgets/ColorComboBox.h"

namespace vantora {

class TOrbDBColorComboBox : public widgets::ColorComboBox, public TOrbDBControl {
    Q_OBJECT

public:
    explicit TOrbDBColorComboBox(QWidget* parent = nullptr);

    void SetDataBinding(data::DataSet* dataSet, const QString& field) {
        link_->Bind(dataSet, field);
    }
    data::DataSet* DataSet() const override { return link_->dataSet(); }
    QString DataField() const override { return link_->field(); }
    TOrbFieldLink* Link() const { return link_; }

private:
    TOrbFieldLink* link_;
};

}  // namespace vantora
