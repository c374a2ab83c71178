#pragma once

// The data-bound editors of the record editors: each shows one field of the
// current record of its data set, follows the record as it moves or
// changes, and writes what the user enters into the field, putting the
// record into editing first. Disabled while the data set is closed or the
// field is read-only.

#include "platform/data/DataSet.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace vantora {

// What every data-bound control answers: the data set and the field it shows.
class TOrbDBControl {
public:
    virtual ~TOrbDBControl() = default;
    virtual data::DataSet* DataSet() const = 0;
    virtual QString DataField() const = 0;
};

// The tie of one control to one field.
class TOrbFieldLink : public QObject {
    Q_OBJECT

public:
    // read: shows the field's value (null when there is none) in the control.
    TOrbFieldLink(QWidget* control, std::function<void(const QVariant& value)> read);

    void Bind(data::DataSet* dataSet, const QString& field);
    data::DataSet* dataSet() const { return dataSet_; }
    QString field() const { return field_; }
    data::Field* BoundField() const;
    // Puts the record into editing when it is not and sets the value; a
    // refused value shows the field's value again. False when refused.
    bool Write(const QVariant& value);
    // True while the control is being filled from the field.
    bool Reading() const { return reading_; }
    void Read();

private:
    void UpdateEnabled();

    QWidget* control_;
    std::function<void(const QVariant&)> read_;
    QPointer<data::DataSet> dataSet_;
    QString field_;
    QList<QMetaObject::Connection> connections_;
    bool reading_ = false;
};

#define VANTORA_DB_CONTROL_MEMBERS                                                                         \
public:                                                                                                    \
    void SetDataBinding(data::DataSet* dataSet, const QString& field) { link_->Bind(dataSet, field); }     \
    data::DataSet* DataSet() const override { return link_->dataSet(); }                                   \
    QString DataField() const override { return link_->field(); }                                          \
    TOrbFieldLink* Link() const { return link_; }                                                          \
                                                                                                           \
private:                                                                                                   \
    TOrbFieldLink* link_;

// A one-line text.
class TOrbDBTextEdit : public QLineEdit, public TOrbDBControl {
    Q_OBJECT
    VANTORA_DB_CONTROL_MEMBERS
public:
    explicit TOrbDBTextEdit(QWidget* parent = nullptr);
};

// A text of several lines.
class TOrbDBMemo : public QPlainTextEdit, public TOrbDBControl {
    Q_OBJECT
    VANTORA_DB_CONTROL_MEMBERS
public:
    explicit TOrbDBMemo(QWidget* parent = nullptr);
};

// A yes/no field; its caption is the field's display label.
class TOrbDBCheckBox : public QCheckBox, public TOrbDBControl {
    Q_OBJECT
    VANTORA_DB_CONTROL_MEMBERS
public:
    explicit TOrbDBCheckBox(QWidget* parent = nullptr);
};

// A number with up and down buttons; whole numbers for integer fields.
class TOrbDBSpinEdit : public QDoubleSpinBox, public TOrbDBControl {
    Q_OBJECT
    VANTORA_DB_CONTROL_MEMBERS
public:
    explicit TOrbDBSpinEdit(QWidget* parent = nullptr);
};

// The field's display text, read only.
class TOrbDBLabel : public QLabel, public TOrbDBControl {
    Q_OBJECT
    VANTORA_DB_CONTROL_MEMBERS
public:
    explicit TOrbDBLabel(QWidget* parent = nullptr);
};

#undef VANTORA_DB_CONTROL_MEMBERS

}  // namespace vantora
