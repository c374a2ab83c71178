/*
 * Converts values to and from field types, formats them as text, and implements Field as a handle
 * that reads and writes the current record through its DataSet. NormalizeValue is the conversion
 * gate. A null stays invalid, text is cut to the field's size, integers are range-checked and
 * Decimal is rounded to four places. A value that cannot convert throws DataError. ValueText gives
 * locale-free text, while DisplayText applies the field's display format and the locale. The Field
 * setters that change how values look notify the data set so that models refresh.
 */
#include "platform/data/Field.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vantora::data {

namespace {

// The scale and the digit count must agree: 10000 is ten to the fourth.
constexpr qint64 kDecimalScale = 10000;
constexpr int kDecimalDigits = 4;
// Thirty-two hex digits, four hyphens and two braces: the QUuid WithBraces form.
constexpr int kGuidLength = 38;

bool IsNullVariant(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

}  // namespace

// Bool and text are excluded, so the converters below handle them separately.
bool IsNumberValue(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

namespace {

bool IsIntegerVariant(const QVariant& v) {
    return IsNumberValue(v) && v.metaType().id() != QMetaType::Double &&
           v.metaType().id() != QMetaType::Float;
}

// Bool comes first because it is not a number type here. Text is tried in the C locale and then in
// the user's locale, so "1,5" under a German locale gives 1.5. Infinity and NaN are refused.
std::optional<double> ToDouble(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (IsNumberValue(v)) return v.toDouble();
    const QString text = v.toString().trimmed();
    bool ok = false;
    double d = text.toDouble(&ok);
    // Text typed by a person carries the locale's decimal point.
    if (!ok) d = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A double is rounded half away from zero, so 2.5 gives 3, but the text "2.5" fails because text
// must parse as an integer. The 9.2e18 bound stays below 2^63 so llround cannot overflow.
std::optional<qint64> ToInteger(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (v.metaType().id() == QMetaType::ULongLong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (IsIntegerVariant(v)) return v.toLongLong();
    if (IsNumberValue(v)) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return std::llround(d);
    }
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Numbers are true when non-zero. Text must be one of the listed words after trimming and
// lower-casing; any other text gives nullopt, which NormalizeValue turns into DataError.
std::optional<bool> ToBool(const QVariant& v) {
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    if (IsNumberValue(v)) return v.toDouble() != 0.0;
    const QString t = v.toString().trimmed().toLower();
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("1"),
                                 QStringLiteral("yes"), QStringLiteral("y")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("0"),
                                QStringLiteral("no"), QStringLiteral("n")};
    if (yes.contains(t)) return true;
    if (no.contains(t)) return false;
    return std::nullopt;
}

[[noreturn]] void ThrowBadValue(const FieldDef& def, const QVariant& v) {
    throw DataError(
        QStringLiteral("'%1' is not a valid value for field '%2'").arg(v.toString(), def.name));
}

// A number format of the Delphi kind: optional literal prefix and suffix
// around a run of "0#.,".
struct NumberFormat {
    QString prefix;
    QString suffix;
    int minInt = 1;
    int minFrac = 0;
    int maxFrac = 0;
    bool grouping = false;
};

// Only the first run of pattern characters counts; later pattern characters stay literal in the
// suffix. Example "$#,##0.00 USD": prefix "$", run "#,##0.00", suffix " USD", minInt 1, grouping
// on, minFrac 2, maxFrac 2. A run with neither '0' nor '#' gives nullopt, and DisplayText falls
// back to its defaults.
std::optional<NumberFormat> ParseNumberFormat(const QString& format) {
    static const QString kPattern = QStringLiteral("0#.,");
    qsizetype start = 0;
    while (start < format.size() && !kPattern.contains(format[start])) ++start;
    qsizetype end = start;
    while (end < format.size() && kPattern.contains(format[end])) ++end;
    const QString run = format.mid(start, end - start);
    if (!run.contains(u'0') && !run.contains(u'#')) return std::nullopt;

    NumberFormat f;
    f.prefix = format.left(start);
    f.suffix = format.mid(end);
    const qsizetype dot = run.indexOf(u'.');
    const QString intPart = dot < 0 ? run : run.left(dot);
    const QString fracPart = dot < 0 ? QString() : run.mid(dot + 1);
    f.minInt = int(intPart.count(u'0'));
    f.grouping = intPart.contains(u',');
    f.minFrac = int(fracPart.count(u'0'));
    f.maxFrac = f.minFrac + int(fracPart.count(u'#'));
    return f;
}

// "-1234.50": the value with exactly frac fractional digits, rounded half away
// from zero. Decimals round from their exact four-digit form.
QString FixedText(FieldType type, const QVariant& value, int frac) {
    // Exact types round on a scaled integer rather than on the double. Trace for Decimal -0.125
    // with frac 2: scaled is -1250 and div is 100. Division gives -12 with remainder -50, and 2*50
    // >= 100 moves it to -13. Padding then gives "0.13", and the result is "-0.13".
    if (type == FieldType::Decimal || type == FieldType::Integer || type == FieldType::LargeInt) {
        qint64 scaled = 0;
        int digits = 0;
        if (type == FieldType::Decimal) {
            // Decimal values are already rounded to four places by NormalizeValue, so llround
            // recovers their exact four-digit integer.
            scaled = std::llround(value.toDouble() * double(kDecimalScale));
            digits = kDecimalDigits;
        } else {
            scaled = value.toLongLong();
        }
        if (frac < digits) {
            qint64 div = 1;
            for (int i = frac; i < digits; ++i) div *= 10;
            const qint64 rem = scaled % div;
            scaled /= div;
            if (2 * (rem < 0 ? -rem : rem) >= div) scaled += (rem < 0 ? -1 : 1);
            digits = frac;
        }
        const bool negative = scaled < 0;
        QString text = QString::number(negative ? -scaled : scaled);
        if (digits > 0) {
            // Pads so that at least one digit stands before the point: 5 with two digits becomes
            // "005", then "0.05".
            if (text.size() <= digits) text = QString(digits + 1 - text.size(), u'0') + text;
            text.insert(text.size() - digits, u'.');
        }
        // An integer asked for fractional digits gets a point and zeros: 7 with frac 2 gives
        // "7.00".
        if (frac > digits)
            text += (digits == 0 ? QStringLiteral(".") : QString()) + QString(frac - digits, u'0');
        return negative ? u'-' + text : text;
    }
    return QString::number(value.toDouble(), 'f', frac);
}

// Starts from the fixed text at maxFrac, drops trailing fractional zeros beyond minFrac, then
// re-pads the integer part to minInt. Example: Decimal 1234.5 with "#,##0.##" gives "1234.50",
// then "1234.5", then "1,234.5" under an English locale.
QString ApplyNumberFormat(FieldType type, const QVariant& value, const NumberFormat& f) {
    const QString fixed = FixedText(type, value, f.maxFrac);
    const bool negative = fixed.startsWith(u'-');
    const QString digits = negative ? fixed.mid(1) : fixed;
    const qsizetype dot = digits.indexOf(u'.');
    QString intDigits = dot < 0 ? digits : digits.left(dot);
    QString fracDigits = dot < 0 ? QString() : digits.mid(dot + 1);

    while (fracDigits.size() > f.minFrac && fracDigits.endsWith(u'0')) fracDigits.chop(1);
    while (intDigits.size() > 0 && intDigits.startsWith(u'0')) intDigits.remove(0, 1);
    // A value that rounds to zero loses its minus sign: -0.001 with "0.00" shows as "0.00", not
    // "-0.00".
    const bool zero = intDigits.isEmpty() && std::all_of(fracDigits.begin(), fracDigits.end(),
                                                         [](QChar c) { return c == u'0'; });
    if (intDigits.size() < f.minInt)
        intDigits = QString(f.minInt - intDigits.size(), u'0') + intDigits;

    const QLocale locale;
    if (f.grouping) {
        const QString sep = locale.groupSeparator();
        // Separators are inserted from the right, so earlier insertions never shift the positions
        // still to come.
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3) intDigits.insert(i, sep);
    }
    QString text = intDigits;
    if (!fracDigits.isEmpty()) text += locale.decimalPoint() + fracDigits;
    if (text.isEmpty()) text = QStringLiteral("0");  // "#" of a zero
    if (negative && !zero) text = locale.negativeSign() + text;
    return f.prefix + text + f.suffix;
}

}  // namespace

// Rounds half away from zero at four places, so 1.23456 gives 1.2346. -0.0 compares equal to 0.0,
// so it comes back as positive zero.
double RoundDecimal(double d) {
    const double r = std::round(d * double(kDecimalScale)) / double(kDecimalScale);
    return r == 0.0 ? 0.0 : r;  // no negative zero
}

bool EqualIgnoringCase(QStringView a, QStringView b) {
    // Folding keeps each UTF-16 unit one unit, so texts of different lengths
    // differ; ASCII letters fold by one bit.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        // At the first non-ASCII difference, the whole texts are compared with Qt's
        // case-insensitive comparison.
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lx = (x >= u'A' && x <= u'Z') ? char16_t(x | 0x20) : x;
        const char16_t ly = (y >= u'A' && y <= u'Z') ? char16_t(y | 0x20) : y;
        if (lx != ly) return false;
    }
    return true;
}

QString TextOf(const QVariant& v) {
    // A QString variant is read in place rather than going through toString's conversion.
    if (v.metaType().id() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    return v.toString();
}

bool IsNumeric(FieldType type) {
    switch (type) {
        case FieldType::Decimal:
        case FieldType::Float:
        case FieldType::Integer:
        case FieldType::LargeInt:
            return true;
        default:
            return false;
    }
}

// Decimal is held as double, and the text types and Guid as QString.
QMetaType MetaTypeOf(FieldType type) {
    switch (type) {
        case FieldType::Decimal:
        case FieldType::Float:
            return QMetaType::fromType<double>();
        case FieldType::Integer:
            return QMetaType::fromType<int>();
        case FieldType::LargeInt:
            return QMetaType::fromType<qlonglong>();
        case FieldType::Boolean:
            return QMetaType::fromType<bool>();
        default:
            return QMetaType::fromType<QString>();
    }
}

QVariant NormalizeValue(const FieldDef& def, const QVariant& v) {
    if (IsNullVariant(v)) return {};
    switch (def.type) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Memo:
        case FieldType::Guid: {
            // A QUuid becomes braced upper-case text. A Guid field with no size is limited to 38
            // characters; other types with no size are not cut. Example: a String of size 5 given
            // "abcdefg" stores "abcde".
            QString text = (v.metaType() == QMetaType::fromType<QUuid>())
                               ? v.value<QUuid>().toString(QUuid::WithBraces).toUpper()
                               : TextOf(v);
            const int width = def.type == FieldType::Guid && def.size <= 0 ? kGuidLength : def.size;
            if (width > 0 && text.size() > width) text.truncate(width);
            // A null QString would be bound as SQL NULL; empty text must stay text.
            if (text.isNull()) text = QStringLiteral("");
            return text;
        }
        case FieldType::Integer: {
            const auto n = ToInteger(v);
            // 3000000000 is refused here, while a LargeInt field accepts it.
            if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
                ThrowBadValue(def, v);
            return int(*n);
        }
        case FieldType::LargeInt: {
            const auto n = ToInteger(v);
            if (!n) ThrowBadValue(def, v);
            return qlonglong(*n);
        }
        case FieldType::Decimal: {
            const auto d = ToDouble(v);
            if (!d) ThrowBadValue(def, v);
            return RoundDecimal(*d);
        }
        case FieldType::Float: {
            const auto d = ToDouble(v);
            if (!d) ThrowBadValue(def, v);
            return *d;
        }
        case FieldType::Boolean: {
            const auto b = ToBool(v);
            if (!b) ThrowBadValue(def, v);
            return *b;
        }
    }
    return {};
}

// Gives locale-free text with '.' and '-'. An invalid value gives a null QString.
QString ValueText(FieldType type, const QVariant& value) {
    if (!value.isValid()) return QString();
    switch (type) {
        case FieldType::Decimal: {
            // Four digits, then trailing zeros and a bare point are trimmed: 2.5 gives "2.5000"
            // and then "2.5", and 3 gives "3.0000", "3." and then "3".
            QString text = FixedText(type, value, kDecimalDigits);
            while (text.endsWith(u'0')) text.chop(1);
            if (text.endsWith(u'.')) text.chop(1);
            return text;
        }
        case FieldType::Float:
            // Shortest text that reads back as the same double.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case FieldType::Boolean:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return TextOf(value);
    }
}

QString DisplayText(const FieldDef& def, const QVariant& value) {
    if (!value.isValid()) return QString();
    if (def.type == FieldType::Boolean) {
        // A format such as "Yes;No" needs exactly two parts, the first for true. Anything else
        // gives "True" or "False".
        const QStringList names = def.displayFormat.split(u';');
        if (names.size() == 2) return value.toBool() ? names[0] : names[1];
        return ValueText(def.type, value);
    }
    if (!IsNumeric(def.type)) return TextOf(value);
    if (!def.displayFormat.isEmpty()) {
        if (const auto f = ParseNumberFormat(def.displayFormat)) {
            return ApplyNumberFormat(def.type, value, *f);
        }
    }
    if (def.type == FieldType::Integer || def.type == FieldType::LargeInt) {
        return ValueText(def.type, value);
    }
    // A float shows 15 significant digits: enough to read back every value
    // typed or stored with that many, while the binary noise of arithmetic
    // (0.5 + 1.89 is 2.3899999999999997) stays out of sight.
    QString text = def.type == FieldType::Float ? QString::number(value.toDouble(), 'g', 15)
                                                : ValueText(def.type, value);
    const QLocale locale;
    // Only a leading '-' becomes the locale's negative sign.
    text.replace(u'.', locale.decimalPoint());
    if (text.startsWith(u'-')) text.replace(0, 1, locale.negativeSign());
    return text;
}

Qt::Alignment EffectiveAlignment(const FieldDef& def) {
    // An explicit alignment wins; otherwise numeric types align right and all others align left.
    if (def.alignment != Qt::Alignment()) return def.alignment;
    return IsNumeric(def.type) ? Qt::AlignRight : Qt::AlignLeft;
}

Field::Field(DataSet* dataSet, int index, FieldDef def)
    : dataSet_(dataSet), index_(index), def_(std::move(def)) {}

QString Field::displayLabel() const {
    return def_.displayLabel.isEmpty() ? def_.name : def_.displayLabel;
}

// Label, format, alignment and read-only all affect what models show, so these setters notify.
// setRequired does not.
void Field::setDisplayLabel(const QString& label) {
    def_.displayLabel = label;
    dataSet_->NotifyFieldLayout();
}

void Field::setDisplayFormat(const QString& format) {
    def_.displayFormat = format;
    dataSet_->NotifyFieldLayout();
}

void Field::setAlignment(Qt::Alignment alignment) {
    def_.alignment = alignment;
    dataSet_->NotifyFieldLayout();
}

void Field::setRequired(bool required) {
    def_.required = required;
}

void Field::setReadOnly(bool readOnly) {
    def_.readOnly = readOnly;
    dataSet_->NotifyFieldLayout();
}

// index_ is fixed at construction and addresses the data set's current record, or its edit buffer.
QVariant Field::value() const {
    return dataSet_->CurrentValue(index_);
}

void Field::setValue(const QVariant& value) {
    dataSet_->SetCurrentValue(index_, value);
}

QVariant Field::oldValue() const {
    return dataSet_->CurrentOldValue(index_);
}

// A null value gives 0. Otherwise the value converts as an Integer under this field's name, so a
// DataError names this field. For example, 2.5 gives 3, and "abc" or a value beyond int range
// throws.
int Field::asInteger() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    return NormalizeValue(FieldDef{.name = def_.name, .type = FieldType::Integer}, v).toInt();
}

qint64 Field::asLargeInt() const {
    const QVariant v = value();
    if (!v.isValid()) return 0;
    return NormalizeValue(FieldDef{.name = def_.name, .type = FieldType::LargeInt}, v).toLongLong();
}

double Field::asFloat() const {
    const QVariant v = value();
    if (!v.isValid()) return 0.0;
    return NormalizeValue(FieldDef{.name = def_.name, .type = FieldType::Float}, v).toDouble();
}

// Numbers and the listed words convert. Any other text throws DataError naming this field.
bool Field::asBoolean() const {
    const QVariant v = value();
    if (!v.isValid()) return false;
    return NormalizeValue(FieldDef{.name = def_.name, .type = FieldType::Boolean}, v).toBool();
}

}  // namespace vantora::data
