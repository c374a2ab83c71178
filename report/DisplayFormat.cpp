// Display formats of report texts: the Delphi Format, FormatFloat and
// FormatDateTime conventions the templates carry ("%2.2f", "#,##0.00",
// "dd.mm.yyyy hh:nn"), and the values they format.

#include "report/Expression.h"
#include "report/ReportModel.h"

#include <QRegularExpression>

#include <cmath>

namespace vantora::report {

// ---------------------------------------------------------------------------
// Values

bool IsNumber(const QVariant& value) {
    // Bool counts as a number, so true reads as 1 and %d takes it; strings and chars are never
    // numbers here.
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

// *ok turns false only for an invalid date or time, or for text that reads as no number. Null,
// invalid and blank values give 0 with ok true.
double ToNumber(const QVariant& value, bool* ok) {
    bool good = true;
    double result = 0;
    if (IsNumber(value)) {
        result = value.toDouble();
    } else if (IsDateTimeValue(value)) {
        const QDateTime dt = ToDateTime(value);
        good = dt.isValid();
        if (good) result = ToDelphiDateTime(dt);
    } else if (!value.isValid() || value.isNull()) {
        result = 0;
    } else {
        QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            result = 0;
        } else {
            // Tried first with a dot; if that fails, commas become dots, so "3,5" reads 3.5.
            // "1,234.5" fails both ways (it becomes "1.234.5") and gives 0 with ok false.
            result = text.toDouble(&good);
            if (!good) {
                text.replace(QLatin1Char(','), QLatin1Char('.'));
                result = text.toDouble(&good);
            }
            if (!good) result = 0;
        }
    }
    if (ok) *ok = good;
    return result;
}

bool IsDateTimeValue(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime;
}

namespace {
// Day 0 of the day numbers used by ToDelphiDateTime and FromDelphiDateTime.
const QDate kDelphiEpoch(1899, 12, 30);
}

double ToDelphiDateTime(const QDateTime& value) {
    // Whole days from the epoch plus the time as a part of 86 400 000 ms; e.g. 1899-12-31 06:00
    // gives 1 + 0.25 = 1.25.
    const double days = double(kDelphiEpoch.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days + fraction;
}

QDateTime FromDelphiDateTime(double days) {
    // Non-finite values and values beyond 3 000 000 days from the epoch give an invalid QDateTime,
    // not a date computed from them.
    if (!std::isfinite(days) || std::fabs(days) > 3e6) return {};
    // floor keeps the fraction non-negative, so -1.25 is day -2 plus 0.75 (1899-12-28 18:00);
    // milliseconds are rounded to nearest.
    const double whole = std::floor(days);
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    return QDateTime(kDelphiEpoch.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

QDateTime ToDateTime(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return value.toDateTime();
        case QMetaType::QDate:
            return value.toDate().isValid() ? QDateTime(value.toDate(), QTime(0, 0)) : QDateTime();
        case QMetaType::QTime:
            // A time alone is placed on the epoch day, so it converts back to the fraction only.
            return value.toTime().isValid() ? QDateTime(kDelphiEpoch, value.toTime()) : QDateTime();
        default:
            break;
    }
    // Numbers are read as day numbers from the epoch.
    if (IsNumber(value)) return FromDelphiDateTime(value.toDouble());
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Text is read only in ISO form, first as a date-time, then as a date at midnight; any
        // other text gives an invalid value.
        QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        if (dt.isValid()) return dt;
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid()) return QDateTime(date, QTime(0, 0));
    }
    return {};
}

NumberSymbols NumberSymbols::Of(const QLocale& locale, const QString& decimalOverride) {
    NumberSymbols s;
    s.locale = locale;
    // The thousands separator is forced to differ from the decimal one. E.g. an override "," in a
    // locale that groups with "," gives "." for thousands.
    s.decimal = decimalOverride.isEmpty() ? locale.decimalPoint() : decimalOverride;
    s.thousands = locale.groupSeparator();
    if (s.thousands == s.decimal)
        s.thousands = s.decimal == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    return s;
}

namespace {

// A non-negative number as decimal digits: value = 0.d1d2d3... x 10^exp,
// read to 15 significant digits so that 1.005 rounds as it reads.
struct Decimal {
    QString digits;  // no leading zeros; empty for zero
    int exp = 0;
};

// The sign is dropped; zero and non-finite values give no digits. 1.005 prints as
// "1.00500000000000e+00", which gives digits "1005" and exp 0 + 1 = 1, i.e. 0.1005 × 10^1, with
// the binary error beyond 15 digits gone.
Decimal ToDecimal(double value) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0 || !std::isfinite(value)) return d;
    const QString text = QString::number(value, 'e', 14);  // d.dddddddddddddde+XX
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    d.digits = text.left(1) + text.mid(2, e - 2);
    d.exp = text.mid(e + 1).toInt() + 1;
    while (d.digits.endsWith(QLatin1Char('0'))) d.digits.chop(1);
    return d;
}

// Rounds to `keep` leading digits (half away from zero); a carry may lengthen the number.
Decimal RoundDigits(Decimal d, int keep) {
    // Keeping fewer than zero digits rounds to zero: e.g. 0.0004 to 2 places asks for keep -1.
    if (keep < 0) return {};
    if (d.digits.size() <= keep) return d;
    // The first dropped digit decides: 5 or more rounds up.
    const bool up = d.digits[keep] >= QLatin1Char('5');
    d.digits.truncate(keep);
    if (up) {
        // The carry runs left through nines; e.g. 9.95 (digits "995", exp 1) kept to 2 digits
        // becomes "100", exp 2, then "1", exp 2, which is 10.
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (d.digits[i] == QLatin1Char('9')) {
                d.digits[i] = QLatin1Char('0');
            } else {
                d.digits[i] = QChar(d.digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            d.exp += 1;
        }
    }
    while (d.digits.endsWith(QLatin1Char('0'))) d.digits.chop(1);
    // Only keep 0 without a carry leaves no digits; exp is reset so zero has one form.
    if (d.digits.isEmpty()) d.exp = 0;
    return d;
}

// The absolute value rounded to `decimals` places, as integer and fraction digits.
void FixedParts(double value, int decimals, QString& intDigits, QString& fracDigits) {
    Decimal d = ToDecimal(value);
    // Keeps exp + decimals digits; e.g. 1234.5678 to 2 places keeps 6, giving "123457", then
    // integer "1234" and fraction "57".
    d = RoundDigits(d, d.exp + decimals);
    intDigits.clear();
    fracDigits.clear();
    for (int i = 0; i < d.exp; ++i)
        intDigits += i < d.digits.size() ? d.digits[i] : QLatin1Char('0');
    // A value below 1 still shows "0" before the point: 0.05 to 1 place rounds to digits "1", exp
    // 0, which gives "0" and "1".
    if (intDigits.isEmpty()) intDigits = QStringLiteral("0");
    for (int i = 0; i < decimals; ++i) {
        const int pos = d.exp + i;
        // Negative positions are leading fraction zeros; e.g. 0.05 (exp -1) to 3 places gives
        // "050".
        fracDigits += pos >= 0 && pos < d.digits.size() ? d.digits[pos] : QLatin1Char('0');
    }
}

QString Group(const QString& digits, const QString& separator) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before each digit whose count to the end is a multiple of three:
        // "1234567" becomes "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

QString FixedText(double value, int decimals, const NumberSymbols& s, bool grouped) {
    QString intDigits, fracDigits;
    FixedParts(value, decimals, intDigits, fracDigits);
    QString out = grouped ? Group(intDigits, s.thousands) : intDigits;
    if (!fracDigits.isEmpty()) out += s.decimal + fracDigits;
    // Tested on the rounded digits, so -0.001 to 2 places prints "0.00" with no minus.
    const bool zero = !intDigits.contains(QRegularExpression(QStringLiteral("[1-9]"))) &&
                      !fracDigits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (value < 0 && !zero) out.prepend(QLatin1Char('-'));
    return out;
}

// "1.23450000000000E+003": `digits` significant digits, exponent of at least `expDigits`.
QString ScientificText(double value, int digits, int expDigits, bool plusSign,
                       const NumberSymbols& s) {
    // Significant digits are held to 1..18; the mantissa is padded with zeros to that count.
    digits = qBound(1, digits, 18);
    Decimal d = RoundDigits(ToDecimal(value), digits);
    // The exponent puts one digit before the point: 1234.5 with 15 digits gives
    // "1.23450000000000E+003" when expDigits is 3.
    const int exponent = d.digits.isEmpty() ? 0 : d.exp - 1;
    QString mantissa = d.digits.isEmpty() ? QStringLiteral("0") : d.digits;
    while (mantissa.size() < digits) mantissa += QLatin1Char('0');
    QString out = mantissa.left(1);
    if (mantissa.size() > 1) out += s.decimal + mantissa.mid(1);
    QString exp = QString::number(std::abs(exponent));
    while (exp.size() < expDigits) exp.prepend(QLatin1Char('0'));
    out += QLatin1Char('E') +
           (exponent < 0 ? QStringLiteral("-") : (plusSign ? QStringLiteral("+") : QString())) +
           exp;
    if (value < 0) out.prepend(QLatin1Char('-'));
    return out;
}

// ffGeneral: fixed while the integer digits fit the precision and the value is not tiny.
QString GeneralText(double value, int precision, const NumberSymbols& s) {
    // NaN and infinities are checked before any digits are made.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    precision = qBound(1, precision, 18);
    Decimal d = RoundDigits(ToDecimal(value), precision);
    if (d.digits.isEmpty()) return QStringLiteral("0");
    // The exponent form is used when the integer digits exceed the precision or the unrounded
    // magnitude is below 0.00001. E.g. 1e20 gives "1E20" and 0.000001 gives "1E-6": no plus sign
    // and no padding, unlike ScientificText.
    if (d.exp > precision || std::fabs(value) < 0.00001) {
        QString mantissa = d.digits;
        QString out = mantissa.left(1);
        if (mantissa.size() > 1) out += s.decimal + mantissa.mid(1);
        out += QLatin1Char('E') + QString::number(d.exp - 1);
        if (value < 0) out.prepend(QLatin1Char('-'));
        return out;
    }
    QString intPart, frac;
    // Rounding already dropped trailing zeros, so the fixed form never ends in zeros; 1200 keeps
    // its integer zeros from exp.
    for (int i = 0; i < d.exp; ++i) intPart += i < d.digits.size() ? d.digits[i] : QLatin1Char('0');
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    for (int i = std::max(0, d.exp); i < d.digits.size(); ++i) frac += d.digits[i];
    // Values below 0.1 get leading fraction zeros: 0.00123 (digits "123", exp -2) gives "0.00123".
    if (d.exp < 0) frac.prepend(QString(-d.exp, QLatin1Char('0')));
    QString out = intPart;
    if (!frac.isEmpty()) out += s.decimal + frac;
    if (value < 0) out.prepend(QLatin1Char('-'));
    return out;
}

}  // namespace

// Plain float-to-text: the general form with 15 significant digits.
QString DelphiFloatToStr(double value, const NumberSymbols& symbols) {
    return GeneralText(value, 15, symbols);
}

QString ValueText(const QVariant& value, const QLocale& locale) {
    // Null and invalid values print as nothing.
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            // Doubles use the general form with the locale's own separators; there is no decimal
            // override here.
            return DelphiFloatToStr(value.toDouble(), NumberSymbols::Of(locale));
        case QMetaType::QDate:
            return locale.toString(value.toDate(), QLocale::ShortFormat);
        case QMetaType::QTime:
            return locale.toString(value.toTime(), QLocale::ShortFormat);
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            QString text = locale.toString(dt.date(), QLocale::ShortFormat);
            // A date-time at exactly midnight prints as the date alone.
            if (dt.time() != QTime(0, 0))
                text += QLatin1Char(' ') + locale.toString(dt.time(), QLocale::ShortFormat);
            return text;
        }
        case QMetaType::QStringList:
            return value.toStringList().join(QLatin1Char('\n'));
        default:
            return value.toString();
    }
}

// ---------------------------------------------------------------------------
// Format

namespace {

QString Pad(const QString& text, int width, bool left) {
    // A width no larger than the text leaves the text whole, never cut; width -1 means no padding.
    if (width <= text.size()) return text;
    const QString fill(width - text.size(), QLatin1Char(' '));
    return left ? text + fill : fill + text;
}

bool IntegerArg(const QVariant& arg, qint64* out) {
    // Integer types and bool are taken exactly; everything else goes through ToNumber.
    if (arg.typeId() == QMetaType::LongLong || arg.typeId() == QMetaType::Int ||
        arg.typeId() == QMetaType::UInt || arg.typeId() == QMetaType::ULongLong ||
        arg.typeId() == QMetaType::Bool) {
        *out = arg.toLongLong();
        return true;
    }
    bool ok = false;
    const double d = ToNumber(arg, &ok);
    // ±9.2e18 keeps the cast inside the qint64 range.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
    *out = qint64(std::nearbyint(d));  // Delphi rounds half to even here
    return true;
}

}  // namespace

// Each %[n:][-][width][.precision]type takes the next argument; "%%" gives "%". "n:" sets the
// index that later specifiers go on from, and "*" takes the width or precision from the next
// argument. E.g. "%2:s %s" with a, b, c, d gives "c d". A missing argument is an invalid QVariant
// and prints as nothing.
QString DelphiFormat(const QString& format, const QVariantList& args, const NumberSymbols& s) {
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        auto number = [&](int fallback) {
            // "*" reads the next argument as an int; otherwise the digits are read, or fallback
            // when there are none.
            if (j < format.size() && format[j] == QLatin1Char('*')) {
                ++j;
                return args.value(next++).toInt();
            }
            const qsizetype start = j;
            while (j < format.size() && format[j].isDigit()) ++j;
            return j > start ? format.mid(start, j - start).toInt() : fallback;
        };
        // An argument index "n:".
        {
            qsizetype k = j;
            while (k < format.size() && format[k].isDigit()) ++k;
            // Digits count as an index only when a ':' follows them; otherwise they are left for
            // the width.
            if (k > j && k < format.size() && format[k] == QLatin1Char(':')) {
                next = format.mid(j, k - j).toInt();
                j = k + 1;
            }
        }
        bool left = false;
        if (j < format.size() && format[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        // A template's "%999999999d" must not take the memory: widths and precisions are capped.
        const int width = std::min(number(-1), 1000);
        int precision = -1;
        if (j < format.size() && format[j] == QLatin1Char('.')) {
            ++j;
            // A "." with no digits means precision 0.
            precision = qBound(0, number(0), 100);
        }
        // E.g. "50%" or "%5" at the end come out unchanged.
        if (j >= format.size()) {  // a lone '%' at the end: keep it as text
            out += format.mid(i);
            break;
        }
        const QChar type = format[j].toLower();
        // The argument is taken before the type is known; the default branch gives it back.
        const QVariant arg = args.value(next++);
        QString piece;
        bool numberOk = false;
        const double value = ToNumber(arg, &numberOk);
        switch (type.unicode()) {
            case 'd':
            case 'u': {
                qint64 n = 0;
                if (!IntegerArg(arg, &n)) {
                    piece = ValueText(arg, s.locale);
                    break;
                }
                // 'u' prints the magnitude, so -5 gives "5". For 'd', zeros go after the sign:
                // %.4d of -42 gives "-0042".
                if (type == QLatin1Char('u') && n < 0) n = -n;
                QString digits = QString::number(n < 0 ? -n : n);
                if (precision > digits.size())
                    digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
                piece = n < 0 ? QLatin1Char('-') + digits : digits;
                break;
            }
            case 'x':
            case 'p': {
                qint64 n = 0;
                if (!IntegerArg(arg, &n)) {
                    piece = ValueText(arg, s.locale);
                    break;
                }
                // Negative values print as 64-bit two's complement: -1 gives "FFFFFFFFFFFFFFFF".
                QString digits = QString::number(quint64(n), 16).toUpper();
                if (precision > digits.size())
                    digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
                piece = digits;
                break;
            }
            case 'f':
                // Non-numeric arguments are printed as plain text for every numeric type.
                piece = numberOk ? FixedText(value, precision < 0 ? 2 : precision, s, false)
                                 : ValueText(arg, s.locale);
                break;
            case 'n':
                // Like 'f' but grouped: %.1n of 1234.56 gives "1,234.6" when thousands is ",".
                piece = numberOk ? FixedText(value, precision < 0 ? 2 : precision, s, true)
                                 : ValueText(arg, s.locale);
                break;
            case 'm':
                // Money uses the locale's own currency format, so the decimal override in s does
                // not apply.
                piece = numberOk ? s.locale.toCurrencyString(value, s.locale.currencySymbol(),
                                                             precision < 0 ? 2 : precision)
                                 : ValueText(arg, s.locale);
                break;
            case 'e':
                // Defaults to 15 significant digits, with a 3-digit exponent and a plus sign.
                piece = numberOk ? ScientificText(value, precision < 0 ? 15 : precision, 3, true, s)
                                 : ValueText(arg, s.locale);
                break;
            case 'g':
                // A missing precision or precision 0 means 15 digits.
                piece = numberOk ? GeneralText(value, precision <= 0 ? 15 : precision, s)
                                 : ValueText(arg, s.locale);
                break;
            case 's':
                // Only a double goes through the general form; every other type, ints included,
                // goes through ValueText. Precision cuts the text: %.3s of "abcdef" gives "abc".
                piece = IsNumber(arg) && arg.typeId() == QMetaType::Double
                            ? DelphiFloatToStr(value, s)
                            : ValueText(arg, s.locale);
                if (precision >= 0) piece.truncate(precision);
                break;
            default:  // not a specifier: keep the text as written
                // E.g. "%q" stays "%q", and the argument is left for the next specifier.
                piece = format.mid(i, j - i + 1);
                --next;
                break;
        }
        out += Pad(piece, width, left);
        // The loop continues after the type letter.
        i = j;
    }
    return out;
}

// ---------------------------------------------------------------------------
// FormatFloat

namespace {

// Splits on ';' outside quotes; the quotes stay in each section so the layout pass can still skip
// them. E.g. "#,##0;(#,##0);'-'" gives three sections.
QStringList SplitSections(const QString& format) {
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

bool IsExponentAt(const QString& section, qsizetype i) {
    // Needs E or e, a sign and at least one 0: "E+" alone is literal text.
    return i + 2 < section.size() &&
           (section[i] == QLatin1Char('E') || section[i] == QLatin1Char('e')) &&
           (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-')) &&
           section[i + 2] == QLatin1Char('0');
}

}  // namespace

QString DelphiFormatFloat(const QString& format, double value, const NumberSymbols& s) {
    if (format.isEmpty()) return DelphiFloatToStr(value, s);
    if (!std::isfinite(value)) return DelphiFloatToStr(value, s);
    const QStringList sections = SplitSections(format);
    QString section = sections[0];
    bool sign = value < 0;
    // A non-empty second section formats negatives and brings its own sign, e.g. parentheses. A
    // non-empty third one is used only for an exact zero, before rounding; empty sections fall
    // back to the first.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }

    // Read the section: placeholders, decimal point, grouping, exponent.
    int intCount = 0, intMin = 0, fracCount = 0, fracMin = 0, expDigits = 0;
    bool seenPoint = false, grouping = false, seenZero = false, scientific = false, expPlus = false;
    {
        QChar quote;
        for (qsizetype i = 0; i < section.size(); ++i) {
            const QChar c = section[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (!scientific && IsExponentAt(section, i)) {
                scientific = true;
                expPlus = section[i + 1] == QLatin1Char('+');
                i += 2;
                while (i < section.size() && section[i] == QLatin1Char('0')) {
                    ++expDigits;
                    ++i;
                }
                // Steps back one so the loop's own increment lands after the exponent zeros.
                --i;
            } else if (scientific) {
                continue;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                if (seenPoint) {
                    ++fracCount;
                    if (c == QLatin1Char('0')) fracMin = fracCount;
                } else {
                    ++intCount;
                    if (c == QLatin1Char('0')) seenZero = true;
                    if (seenZero) ++intMin;
                }
            } else if (c == QLatin1Char('.') && !seenPoint) {
                // A second point is literal text; a comma anywhere before the point turns grouping
                // on, wherever it stands.
                seenPoint = true;
            } else if (c == QLatin1Char(',') && !seenPoint) {
                grouping = true;
            }
        }
    }
    // A section with no placeholders is pure text, e.g. "'zero'" gives "zero" and never a minus.
    const bool hasPlaceholders = intCount + fracCount > 0;

    QString intDigits, fracDigits, expText;
    double magnitude = std::fabs(value);
    if (scientific) {
        const int lead = std::max(1, intCount);
        // Rounds to lead + fracCount significant digits, with lead digits before the point.
        // "0.00E+00" of 12345 keeps "123" (exp 5), exponent 5 - 1 = 4, giving "1.23E+04".
        Decimal d = RoundDigits(ToDecimal(magnitude), lead + fracCount);
        int exponent = d.digits.isEmpty() ? 0 : d.exp - lead;
        QString digits = d.digits;
        while (digits.size() < lead + fracCount) digits += QLatin1Char('0');
        intDigits = digits.left(lead);
        fracDigits = digits.mid(lead, fracCount);
        QString e = QString::number(std::abs(exponent));
        while (e.size() < expDigits) e.prepend(QLatin1Char('0'));
        expText =
            QStringLiteral("E") +
            (exponent < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString())) + e;
    } else {
        FixedParts(magnitude, fracCount, intDigits, fracDigits);
    }
    while (fracDigits.size() > fracMin && fracDigits.endsWith(QLatin1Char('0'))) fracDigits.chop(1);
    if (!scientific) {
        // With no '0' before the point the integer zero goes away: "#.##" of 0.5 gives ".5".
        // Padding then fills to intMin: "000" of 7 gives "007".
        if (intDigits == QLatin1String("0") && intMin == 0) intDigits.clear();
        while (intDigits.size() < intMin) intDigits.prepend(QLatin1Char('0'));
    }
    // Checked after rounding, so "0.0" of -0.04 gives "0.0" with no minus.
    const bool zero = !intDigits.contains(QRegularExpression(QStringLiteral("[1-9]"))) &&
                      !fracDigits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (grouping) intDigits = Group(intDigits, s.thousands);

    // Lay the number into the section's literal text.
    QString out;
    // The minus goes before all the section's text: "'$'0.00" of -5 gives "-$5.00".
    if (sign && !zero && hasPlaceholders) out += QLatin1Char('-');
    bool intDone = false, pointDone = false, expDone = false;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (!expDone && scientific && IsExponentAt(section, i)) {
            // The exponent writes the integer digits first if no placeholder has yet, then skips
            // the exponent zeros.
            if (!intDone) {
                out += intDigits;
                intDone = true;
            }
            out += expText;
            expDone = true;
            i += 2;
            while (i < section.size() && section[i] == QLatin1Char('0')) ++i;
            --i;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !expDone) {
            // All integer digits go at the first placeholder and later ones write nothing, so text
            // between them follows the whole number: "#-#" of 12 gives "12-".
            if (!intDone) {
                out += intDigits;
                intDone = true;
            }
        } else if (c == QLatin1Char('.') && !pointDone && !expDone) {
            if (!intDone) {
                out += intDigits;
                intDone = true;
            }
            pointDone = true;
            // The whole fraction goes right after the first point; fraction placeholders write
            // nothing.
            if (!fracDigits.isEmpty()) out += s.decimal + fracDigits;
        } else if (c == QLatin1Char(',') && !pointDone && hasPlaceholders) {
            // grouping flag
        } else {
            // Any other character, including a second point, is copied as literal text.
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

// Returns the first character outside Qt's single quotes that is neither a letter nor a space:
// "dd.MM.yyyy" gives "."; otherwise fallback.
QString FirstSeparator(const QString& qtFormat, const QString& fallback) {
    QChar quote;
    for (const QChar c : qtFormat) {
        if (c == QLatin1Char('\'')) {
            quote = quote.isNull() ? c : QChar();
            continue;
        }
        if (quote.isNull() && !c.isLetter() && !c.isSpace()) return QString(c);
    }
    return fallback;
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString LongTime(const QTime& time, const QLocale& locale) {
    // The locale's long time format with its 't' (time zone) letters removed.
    QString qt = locale.timeFormat(QLocale::LongFormat);
    qt.remove(QLatin1Char('t'));
    return locale.toString(time, qt.trimmed());
}

}  // namespace

QString DelphiFormatDateTime(const QString& format, const QDateTime& value, const QLocale& locale) {
    if (!value.isValid()) return {};
    // An empty format means "c".
    if (format.isEmpty()) return DelphiFormatDateTime(QStringLiteral("c"), value, locale);
    const QDate date = value.date();
    const QTime time = value.time();
    const QString lower = format.toLower();
    // Any AM/PM marker anywhere, even after the hours, puts every hour on the 12-hour clock.
    const bool twelve = lower.contains(QLatin1String("am/pm")) ||
                        lower.contains(QLatin1String("a/p")) ||
                        lower.contains(QLatin1String("ampm"));
    // '/' and ':' in the format become the locale's date and time separators.
    const QString dateSep =
        FirstSeparator(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
    const QString timeSep =
        FirstSeparator(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));

    QString out;
    bool lastWasHour = false;
    qsizetype i = 0;
    const qsizetype n = format.size();
    auto run = [&](QChar letter) {
        // Counts how often the letter repeats from i, in either case.
        qsizetype j = i;
        while (j < n && format[j].toLower() == letter) ++j;
        return int(j - i);
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        // Quoted text is copied as it is; an unclosed quote takes the rest of the format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && format[j] != c) ++j;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (l == QLatin1Char('a')) {
            if (lower.mid(i, 5) == QLatin1String("am/pm")) {
                // The format's own letters are printed, so "AM/PM" gives "AM" or "PM", and "am/pm"
                // gives "am" or "pm".
                const QString t = time.hour() < 12 ? format.mid(i, 2) : format.mid(i + 3, 2);
                out += t;
                i += 5;
                continue;
            }
            if (lower.mid(i, 3) == QLatin1String("a/p")) {
                out += time.hour() < 12 ? format.mid(i, 1) : format.mid(i + 2, 1);
                i += 3;
                continue;
            }
            if (lower.mid(i, 4) == QLatin1String("ampm")) {
                // "ampm" uses the locale's texts instead.
                out += time.hour() < 12 ? locale.amText() : locale.pmText();
                i += 4;
                continue;
            }
            // An 'a' that starts no marker is literal.
            out += c;
            ++i;
            continue;
        }
        // The number of format characters used; single-character cases keep 1.
        int count = 1;
        switch (l.unicode()) {
            case 'c':
                // A short date plus the long time unless it is midnight; "c" uses one character,
                // so "cc" prints twice.
                out += locale.toString(date, QLocale::ShortFormat);
                if (time != QTime(0, 0)) out += QLatin1Char(' ') + LongTime(time, locale);
                break;
            case 'd':
                count = run(l);
                if (count == 1)
                    out += QString::number(date.day());
                else if (count == 2)
                    out += TwoDigits(date.day());
                else if (count == 3)
                    out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
                else if (count == 4)
                    out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
                else if (count == 5)
                    out += locale.toString(date, QLocale::ShortFormat);
                else
                    out += locale.toString(date, QLocale::LongFormat);
                // At most six 'd's are used, so "ddddddd" prints the long date and then the day
                // number.
                count = std::min(count, 6);
                lastWasHour = false;
                break;
            case 'm':
                count = std::min(run(l), 4);
                // Right after an hour, "m" or "mm" means minutes: "hh:mm" works because ':' keeps
                // lastWasHour set. "mmm" after an hour is still a month name.
                if (lastWasHour && count <= 2) {
                    out += count == 1 ? QString::number(time.minute()) : TwoDigits(time.minute());
                } else if (count == 1) {
                    out += QString::number(date.month());
                } else if (count == 2) {
                    out += TwoDigits(date.month());
                } else if (count == 3) {
                    out += locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
                } else {
                    out += locale.standaloneMonthName(date.month(), QLocale::LongFormat);
                }
                lastWasHour = false;
                break;
            case 'y':
                count = std::min(run(l), 4);
                // One or two 'y's give a two-digit year, three or four the full year; a fifth
                // starts a new run.
                out += count <= 2 ? TwoDigits(date.year() % 100) : QString::number(date.year());
                lastWasHour = false;
                break;
            case 'h': {
                count = std::min(run(l), 2);
                int hour = time.hour();
                if (twelve) {
                    // 12-hour clock: 0 becomes 12, 13 becomes 1.
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                out += count == 1 ? QString::number(hour) : TwoDigits(hour);
                lastWasHour = true;
                break;
            }
            case 'n':
                count = std::min(run(l), 2);
                out += count == 1 ? QString::number(time.minute()) : TwoDigits(time.minute());
                lastWasHour = false;
                break;
            case 's':
                count = std::min(run(l), 2);
                out += count == 1 ? QString::number(time.second()) : TwoDigits(time.second());
                lastWasHour = false;
                break;
            case 'z':
                // "z" prints milliseconds unpadded; "zz" and "zzz" pad them to three digits.
                count = std::min(run(l), 3);
                out += count == 1 ? QString::number(time.msec())
                                  : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
                lastWasHour = false;
                break;
            case 't':
                count = std::min(run(l), 2);
                // "t" gives the short time, "tt" the long time.
                out += count == 1 ? locale.toString(time, QLocale::ShortFormat)
                                  : LongTime(time, locale);
                lastWasHour = false;
                break;
            case '/':
                out += dateSep;
                break;
            case ':':
                out += timeSep;
                break;
            default:
                out += c;
                break;
        }
        i += count;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Display formats

namespace {

bool TruthOf(const QVariant& value, const QString& trueText, const QString& falseText) {
    // Bools and numbers are judged directly. Text is matched first against the format's own words,
    // then read as a number, and then "true", "t" and "yes" (in any case) are true.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (IsNumber(value)) return value.toDouble() != 0;
    const QString text = value.toString().trimmed();
    if (text.compare(trueText, Qt::CaseInsensitive) == 0) return true;
    if (text.compare(falseText, Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok) return d != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString FormatValue(const QVariant& value, const DisplayFormat& format, const QLocale& locale) {
    if (!value.isValid() || value.isNull()) return {};
    const NumberSymbols symbols = NumberSymbols::Of(locale, format.decimalSeparator);
    switch (format.kind) {
        case DisplayFormat::Kind::Text:
            return ValueText(value, locale);
        case DisplayFormat::Kind::Numeric: {
            bool ok = false;
            const double number = ToNumber(value, &ok);
            // Non-numeric and blank text fall back to plain text.
            if (!ok ||
                (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
                return ValueText(value, locale);
            if (format.format.isEmpty()) {
                // With no format, doubles, floats and numeric text use the general form with the
                // override: text "3,5" prints as 3.5 in the chosen decimal, and integers print
                // plainly.
                if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float ||
                    value.typeId() == QMetaType::QString)
                    return DelphiFloatToStr(number, symbols);
                return ValueText(value, locale);
            }
            // A format containing '%' is a Format string with the value as its only argument; any
            // other is a FormatFloat pattern.
            if (format.format.contains(QLatin1Char('%')))
                return DelphiFormat(format.format, {value}, symbols);
            return DelphiFormatFloat(format.format, number, symbols);
        }
        case DisplayFormat::Kind::DateTime: {
            const QDateTime dt = ToDateTime(value);
            // Unreadable dates and an empty format give plain text.
            if (!dt.isValid() || format.format.isEmpty()) return ValueText(value, locale);
            return DelphiFormatDateTime(format.format, dt, locale);
        }
        case DisplayFormat::Kind::Boolean: {
            const qsizetype comma = format.format.indexOf(QLatin1Char(','));
            if (comma < 0) return ValueText(value, locale);
            // The text before the first comma is the false text: "No,Yes" gives "Yes" for true or
            // 1. Without a comma the value prints plainly.
            const QString falseText = format.format.left(comma);
            const QString trueText = format.format.mid(comma + 1);
            return TruthOf(value, trueText, falseText) ? trueText : falseText;
        }
    }
    // Reached only for kind values outside the enumerators.
    return ValueText(value, locale);
}

}  // namespace vantora::report
