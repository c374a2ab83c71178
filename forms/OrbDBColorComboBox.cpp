/*
 * The link shows the field's value through setColorValue, and each colour the user chooses from
 * the box is written back into the field.
 */
#include "OrbDBColorComboBox.h"

namespace vantora {

TOrbDBColorComboBox::TOrbDBColorComboBox(QWidget* parent) : widgets::ColorComboBox(parent) {
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) { setColorValue(value); });
    connect(this, &widgets::ColorComboBox::colorChosen, this,
            [this](qint64 value) { link_->Write(value); });
}

}  // namespace vantora
