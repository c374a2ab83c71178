// The spreadsheet number formats that show a value as a report's display
// format does: Delphi "%2.2f" becomes "0.00", "hh:nn" becomes "hh:mm", a
// boolean "Nie,Tak" a format of its two texts.

#include "report/ReportModel.h"

#include <QRegularExpression>

namespace vantora::report {

namespace {

// Wraps text in double quotes as a spreadsheet format literal and escapes inner quotes with a
// backslash, so He said "hi" becomes "He said \"hi\"". Empty text gives nothing, so no empty ""
// pair ends up in a format.
QString QuoteLiteral(const QString& text) {
    if (text.isEmpty()) return {};
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Turns a printf-style pattern with a single value into a number format, with the text around it
// kept as quoted literals. For example, "Sum: %2.2f zł" becomes "Sum: "0.00" zł". It returns an
// empty string when there is no placeholder.
QString FromDelphiFormat(const QString& format) {
    // The groups are an optional '-', the width, the precision and the type letter. Only the
    // precision and the type change the result; the '-' and the width are matched only so they are
    // consumed.
    static const QRegularExpression placeholder(
        QStringLiteral("%(-)?(\\d+)?(?:\\.(\\d+))?([dDuUfFnNmMeEgG])"));
    const QRegularExpressionMatch m = placeholder.match(format);
    if (!m.hasMatch()) return {};
    // A doubled "%%" after the placeholder also finds a '%' here, so it gives an empty result as
    // well.
    if (format.indexOf(QLatin1Char('%'), m.capturedEnd()) >= 0) return {};  // more than one value
    // A doubled "%%" in the text around the value is the printf form of one literal percent sign,
    // so it is collapsed before quoting.
    const QString prefix =
        format.left(m.capturedStart()).replace(QLatin1String("%%"), QLatin1String("%"));
    const QString suffix =
        format.mid(m.capturedEnd()).replace(QLatin1String("%%"), QLatin1String("%"));
    // Lowercased so that "%D" and "%d", "%F" and "%f" and so on take the same branch.
    const QChar type = m.captured(4).at(0).toLower();
    const bool hasPrecision = m.capturedLength(3) > 0;
    const int precision = m.captured(3).toInt();
    QString core;
    switch (type.unicode()) {
        case 'd':
        case 'u':
            // A precision above one pads the integer with zeros: "%.4d" becomes "0000", while "%d"
            // and "%.1d" become "0".
            core = hasPrecision && precision > 1 ? QString(precision, QLatin1Char('0'))
                                                 : QStringLiteral("0");
            break;
        case 'f':
        case 'n':
        case 'm': {
            // With no precision, two decimals are used: "%f" becomes "0.00", "%n" and "%m" become
            // "#,##0.00", and "%.0f" becomes "0". Only 'f' leaves out the thousands separator.
            const int decimals = hasPrecision ? precision : 2;
            core = type == QLatin1Char('f') ? QStringLiteral("0") : QStringLiteral("#,##0");
            if (decimals > 0) core += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
            break;
        }
        case 'e': {
            // The precision counts significant digits, with one before the point: "%.3e" becomes
            // "0.00E+000", "%.0e" is raised to one digit and becomes "0E+000", and with no
            // precision there are 15 digits.
            const int digits = hasPrecision ? std::max(1, precision) : 15;
            core = QStringLiteral("0");
            if (digits > 1) core += QLatin1Char('.') + QString(digits - 1, QLatin1Char('0'));
            core += QStringLiteral("E+000");
            break;
        }
        default:  // %g: general
            // A bare "%g" needs no format, so the caller gets an empty string. With text around
            // it, "%g kg" becomes General" kg".
            if (prefix.isEmpty() && suffix.isEmpty()) return {};
            core = QStringLiteral("General");
            break;
    }
    return QuoteLiteral(prefix) + core + QuoteLiteral(suffix);
}

// A FormatFloat pattern is already in spreadsheet syntax, so characters outside quotes are copied
// as they are. A literal in single or double quotes is re-quoted in double quotes: "#,##0.00 'zł'"
// becomes #,##0.00 "zł". An empty pair '' adds nothing.
QString FromFormatFloat(const QString& format) {
    QString out;
    QChar quote;
    QString literal;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) {
                out += QuoteLiteral(literal);
                literal.clear();
                quote = QChar();
            } else {
                literal += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// Walks a FormatDateTime pattern one token at a time. At position i, run counts how many letters
// in a row, in any case, match the current one, and i then advances by the count the branch used.
// For example, "dd.mm.yyyy hh:nn" becomes "dd.mm.yyyy hh:mm".
QString FromFormatDateTime(const QString& format) {
    QString out;
    qsizetype i = 0;
    const qsizetype n = format.size();
    const QString lower = format.toLower();
    auto run = [&](QChar letter) {
        qsizetype j = i;
        while (j < n && format[j].toLower() == letter) ++j;
        return int(j - i);
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        // A quoted run becomes a double-quoted literal. If the closing quote is missing, the rest
        // of the pattern is taken as the literal and the loop ends.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && format[j] != c) ++j;
            out += QuoteLiteral(format.mid(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        // "am/pm" and "ampm" in any case both become the spreadsheet's AM/PM marker, and i skips
        // five or four characters to match.
        if (lower.mid(i, 5) == QLatin1String("am/pm") || lower.mid(i, 4) == QLatin1String("ampm")) {
            out += QStringLiteral("AM/PM");
            i += lower.mid(i, 5) == QLatin1String("am/pm") ? 5 : 4;
            continue;
        }
        if (lower.mid(i, 3) == QLatin1String("a/p")) {
            out += QStringLiteral("A/P");
            i += 3;
            continue;
        }
        int count = 1;
        switch (l.unicode()) {
            // 'c' uses count 1 and writes a fixed date-and-time pattern.
            case 'c':
                out += QStringLiteral("dd.mm.yyyy hh:mm:ss");
                break;
            // Runs of one to four 'd' are copied as day, day with zero, short weekday and long
            // weekday. Five becomes a fixed short date and six a fixed long date. Longer runs are
            // cut at six, so a seventh 'd' starts a new token.
            case 'd':
                count = std::min(run(l), 6);
                out += count == 5   ? QStringLiteral("dd.mm.yyyy")
                       : count == 6 ? QStringLiteral("d mmmm yyyy")
                                    : QString(count, QLatin1Char('d'));
                break;
            case 'm':
                count = std::min(run(l), 4);
                out += QString(count, QLatin1Char('m'));
                break;
            // One or two 'y' become a two-digit year and three or four a four-digit year, so "yyy"
            // gives "yyyy".
            case 'y':
                count = std::min(run(l), 4);
                out += count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case 'h':
                count = std::min(run(l), 2);
                out += QString(count, QLatin1Char('h'));
                break;
            // In this pattern 'n' means minutes. Spreadsheets write minutes as 'm', which they
            // read as minutes rather than months next to hours or seconds.
            case 'n':
                count = std::min(run(l), 2);
                out += QString(count, QLatin1Char('m'));
                break;
            case 's':
                count = std::min(run(l), 2);
                out += QString(count, QLatin1Char('s'));
                break;
            // Any run of one to three 'z' is consumed and always written as three zeros.
            case 'z':
                count = std::min(run(l), 3);
                out += QStringLiteral("000");
                break;
            // One 't' is the short time "hh:mm" and two give "hh:mm:ss".
            case 't':
                count = std::min(run(l), 2);
                out += count == 1 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss");
                break;
            case '.':
            case ',':
            case ' ':
            case '-':
            case '/':
            case ':':
            case '(':
            case ')':
                out += c;
                break;
            // Any other character is escaped with a backslash so the spreadsheet shows it as it
            // is; "x" becomes "\x".
            default:
                out += QLatin1Char('\\') + c;
                break;
        }
        // Separators, quotes handled above aside, use count 1, so i moves one character.
        i += count;
    }
    return out;
}

}  // namespace

// An empty result means the cell keeps no number format. That is the case for an empty display
// format, for text, and for whatever a helper gives up on.
QString SpreadsheetFormat(const DisplayFormat& format) {
    if (format.format.isEmpty()) return {};
    switch (format.kind) {
        case DisplayFormat::Kind::Text:
            return {};
        case DisplayFormat::Kind::Numeric:
            // A '%' marks a printf-style pattern; without one, the text is taken as a FormatFloat
            // pattern.
            return format.format.contains(QLatin1Char('%')) ? FromDelphiFormat(format.format)
                                                            : FromFormatFloat(format.format);
        case DisplayFormat::Kind::DateTime:
            return FromFormatDateTime(format.format);
        case DisplayFormat::Kind::Boolean: {
            // Only the first comma splits the two texts, so "a,b,c" gives no = "a" and yes =
            // "b,c".
            const qsizetype comma = format.format.indexOf(QLatin1Char(','));
            if (comma < 0) return {};
            const QString no = QuoteLiteral(format.format.left(comma));
            const QString yes = QuoteLiteral(format.format.mid(comma + 1));
            // Positive and negative values show the yes text and zero shows the no text. For
            // example, "Nie,Tak" becomes "Tak";"Tak";"Nie", so 1 and -1 show Tak and 0 shows Nie.
            return yes + QLatin1Char(';') + yes + QLatin1Char(';') + no;
        }
    }
    return {};
}

}  // namespace vantora::report
