#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <Qt>

namespace vantora::data {

class DataSet;

enum class FieldType {
    String,     // text up to size characters
    FixedChar,  // fixed-width code; trailing blanks are dropped when read from a database
    Decimal,    // fixed point with four fractional digits, held as a rounded double
    Float,      // double
    Integer,    // 32-bit
    LargeInt,   // 64-bit
    Boolean,
    Memo,  // long text
    Guid,  // "{8-4-4-4-12}", 38 characters
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;             // width of text types; 0: unlimited (Guid: 38)
    QString displayLabel;     // empty: the name
    QString displayFormat;    // numbers: "0.00", "#,##0.0000", "0.0 m"; Boolean: "Yes;No"
    Qt::Alignment alignment;  // none: numbers right, everything else left
    bool required = false;    // Post refuses a null
    bool readOnly = false;    // setValue refuses; the model does not offer editing
};

// The value a field of this definition holds for v: converted to the field's
// type, text cut to the width, decimals rounded to four digits. A null or
// invalid variant gives the null value (an invalid QVariant); empty text stays
// empty text. Throws DataError when v cannot be converted.
QVariant NormalizeValue(const FieldDef& def, const QVariant& v);
// A typed null for binding to a statement, so drivers that care see the type.
QMetaType MetaTypeOf(FieldType type);
bool IsNumeric(FieldType type);
// Whether a variant holds a number (any integer or floating type; not a bool).
bool IsNumberValue(const QVariant& v);
// The plain text of a stored value: C-locale numbers, "True"/"False", "" for null.
QString ValueText(FieldType type, const QVariant& value);
// The text shown to a person: the display format applied with the default
// QLocale's decimal point and group separator; "" for null.
QString DisplayText(const FieldDef& def, const QVariant& value);
Qt::Alignment EffectiveAlignment(const FieldDef& def);
// v.toString() without the conversion machinery when v already holds text.
QString TextOf(const QVariant& v);
// The value a Decimal field holds for d: four fractional digits, no negative zero.
double RoundDecimal(double d);
// a.compare(b, Qt::CaseInsensitive) == 0, answered without Qt's folding
// for texts of different lengths and for ASCII.
bool EqualIgnoringCase(QStringView a, QStringView b);

// One column of a data set, reading and writing the current record. Owned by
// its data set; stays valid while the data set's columns stay the same.
class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const FieldDef& def() const { return def_; }
    QString name() const { return def_.name; }
    FieldType type() const { return def_.type; }
    int size() const { return def_.size; }
    int index() const { return index_; }
    DataSet& dataSet() const { return *dataSet_; }

    QString displayLabel() const;
    QString displayFormat() const { return def_.displayFormat; }
    Qt::Alignment alignment() const { return EffectiveAlignment(def_); }
    bool required() const { return def_.required; }
    bool readOnly() const { return def_.readOnly; }
    void setDisplayLabel(const QString& label);
    void setDisplayFormat(const QString& format);
    void setAlignment(Qt::Alignment alignment);
    void setRequired(bool required);
    void setReadOnly(bool readOnly);

    // The value on the current record: the edit buffer while editing, null on
    // an empty data set. Throws DataError when the data set is closed.
    QVariant value() const;
    // Needs the data set in Edit or Insert state and a field that is not read-only.
    void setValue(const QVariant& value);
    bool isNull() const { return !value().isValid(); }
    void clear() { setValue(QVariant()); }

    QString asString() const { return ValueText(def_.type, value()); }
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    // The value when the edit began, as read; null for a record being inserted.
    QVariant oldValue() const;
    QString displayText() const { return DisplayText(def_, value()); }

private:
    friend class DataSet;
    Field(DataSet* dataSet, int index, FieldDef def);

    DataSet* dataSet_;
    int index_;
    FieldDef def_;
};

}  // namespace vantora::data
