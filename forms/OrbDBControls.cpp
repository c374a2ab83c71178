/*
 * Each bound control owns a TOrbFieldLink, created as the control's QObject child, that holds the
 * data set, the field name and a callback that fills the control. Bind connects five data set
 * signals to Read, so the control refreshes whenever the set's state, current row, row values,
 * rows or field layout change. Read hands the callback the field's value, or an invalid QVariant
 * when there is no field or the set is closed, and then sets the enabled state. The controls' own
 * change signals call Write, which does nothing while Read is filling the control.
 */
#include "OrbDBControls.h"

#include <QLocale>
#include <QSignalBlocker>

namespace vantora {

using data::DataSet;
using data::FieldType;

TOrbFieldLink::TOrbFieldLink(QWidget* control, std::function<void(const QVariant&)> read)
    : QObject(control), control_(control), read_(std::move(read)) {}

void TOrbFieldLink::Bind(DataSet* dataSet, const QString& field) {
    // Drops the old data set's signals first, so rebinding does not leave the control following
    // two data sets.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    dataSet_ = dataSet;
    field_ = field;
    if (dataSet) {
        const auto read = [this] { Read(); };
        connections_ << connect(dataSet, &DataSet::stateChanged, this, read);
        connections_ << connect(dataSet, &DataSet::currentRowChanged, this, read);
        connections_ << connect(dataSet, &DataSet::rowValuesChanged, this, read);
        connections_ << connect(dataSet, &DataSet::rowsReset, this, read);
        connections_ << connect(dataSet, &DataSet::fieldLayoutChanged, this, read);
    }
    // Shows the new field at once; with a null data set the control is cleared and disabled.
    Read();
}

data::Field* TOrbFieldLink::BoundField() const {
    // Null when unbound, when the data set has been destroyed (dataSet_ is a QPointer) or when the
    // name is not among its fields.
    return dataSet_ && !field_.isEmpty() ? dataSet_->FindField(field_) : nullptr;
}

void TOrbFieldLink::Read() {
    QVariant value;
    data::Field* field = BoundField();
    if (field && dataSet_->Active()) value = field->value();
    // Held around the callback so that a change signal the control raises while being filled is
    // not written back.
    reading_ = true;
    read_(value);
    reading_ = false;
    UpdateEnabled();
}

void TOrbFieldLink::UpdateEnabled() {
    data::Field* field = BoundField();
    control_->setEnabled(field && dataSet_->Active() && !field->readOnly());
}

bool TOrbFieldLink::Write(const QVariant& value) {
    if (reading_) return true;
    data::Field* field = BoundField();
    if (!field || !dataSet_->Active()) return false;
    try {
        // Only a browsing record is put into editing; a record already in insert or edit takes the
        // value as it stands.
        if (dataSet_->state() == DataSet::State::Browse) dataSet_->Edit();
        field->setValue(value);
        return true;
    } catch (const std::exception&) {
        // A refused value is replaced in the control by the field's current value.
        Read();
        return false;
    }
}

namespace {

bool IsNumber(data::Field* field) {
    return field && data::IsNumeric(field->type());
}

}  // namespace

TOrbDBTextEdit::TOrbDBTextEdit(QWidget* parent) : QLineEdit(parent) {
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) {
        data::Field* field = link_ ? link_->BoundField() : nullptr;
        const QString text = !value.isValid()  ? QString()
                             : IsNumber(field) ? data::DisplayText({.type = field->type()}, value)
                                               : data::TextOf(value);
        // Set only when the text differs, so a refresh that brings back the text just typed leaves
        // the line edit as it is.
        if (text != this->text()) setText(text);
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        data::Field* field = link_->BoundField();
        // A numeric field takes only text that the current locale reads as a number; in a locale
        // with a decimal comma "1,5" writes 1.5, while "abc" writes nothing.
        if (IsNumber(field) && !text.trimmed().isEmpty()) {
            bool ok = false;
            const double number = QLocale().toDouble(text.trimmed(), &ok);
            if (ok) link_->Write(number);
            return;  // half-typed numbers wait for the rest
        }
        // Emptied text of a non-string field is written as null; a string field keeps an empty
        // string.
        link_->Write(text.isEmpty() && field && field->type() != FieldType::String ? QVariant() : QVariant(text));
    });
}

TOrbDBMemo::TOrbDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) {
        const QString text = value.isValid() ? data::TextOf(value) : QString();
        if (text != toPlainText()) setPlainText(text);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when setPlainText fills the memo, so this check keeps a refresh
        // from being written back.
        if (!link_->Reading()) link_->Write(toPlainText());
    });
}

TOrbDBCheckBox::TOrbDBCheckBox(QWidget* parent) : QCheckBox(parent) {
    // A null value shows unchecked; clicked comes from the user's clicks, not from setChecked.
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) { setChecked(value.isValid() && value.toBool()); });
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { link_->Write(checked); });
}

TOrbDBSpinEdit::TOrbDBSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    // Widens the spin box's narrow default range so that stored values fit.
    setRange(-1e9, 1e9);
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) {
        data::Field* field = link_ ? link_->BoundField() : nullptr;
        const bool whole = field && (field->type() == FieldType::Integer || field->type() == FieldType::LargeInt);
        // Integer and LargeInt fields show no decimals; every other field type shows four.
        setDecimals(whole ? 0 : 4);
        // Blocks valueChanged while the value is set, so filling the box does not call Write.
        const QSignalBlocker quiet(this);
        setValue(value.isValid() ? value.toDouble() : 0.0);
    });
    connect(this, &QDoubleSpinBox::valueChanged, this, [this](double value) { link_->Write(value); });
}

TOrbDBLabel::TOrbDBLabel(QWidget* parent) : QLabel(parent) {
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) {
        data::Field* field = link_ ? link_->BoundField() : nullptr;
        // Every field type goes through DisplayText with the field's full definition, not only
        // numbers as in the text edit.
        setText(field && value.isValid() ? data::DisplayText(field->def(), value) : QString());
    });
}

}  // namespace vantora
