#include "DerivedValues.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace vantora::inventory {

namespace {

// Blanks around a number are everything up to the space, as the program's
// trimming has always treated them.
bool IsBlank(QChar c) {
    return c.unicode() <= 0x20;
}

// Only ASCII digits: other scripts' digits must not slip into a number.
bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsSign(QChar c) {
    return c == u'+' || c == u'-';
}

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// Adds the number in `buffer` to `sum` and empties the buffer; a text that
// does not convert adds nothing.
void CloseNumber(QString& buffer, QChar decimalSeparator, double& sum) {
    if (buffer.isEmpty()) return;
    double value = 0;
    if (ConvertNumber(buffer, decimalSeparator, &value)) sum += value;
    buffer.clear();
}

}  // namespace

bool ConvertNumber(const QString& text, QChar decimalSeparator, double* value) {
    const QString trimmed = TrimBlanks(text);
    const qsizetype end = trimmed.size();
    qsizetype i = 0;

    // Rebuilt in the C form so the conversion itself does not depend on any locale.
    std::string ascii;
    if (i < end && IsSign(trimmed[i])) {
        if (trimmed[i] == u'-') ascii += '-';  // from_chars takes no '+'
        ++i;
    }

    int mantissaDigits = 0;
    bool separatorSeen = false;
    for (; i < end; ++i) {
        const QChar c = trimmed[i];
        if (IsDigit(c)) {
            ascii += static_cast<char>(c.unicode());
            ++mantissaDigits;
        } else if (c == decimalSeparator && !separatorSeen) {
            ascii += '.';
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return false;

    if (i < end && (trimmed[i] == u'E' || trimmed[i] == u'e')) {
        ascii += 'e';
        ++i;
        if (i < end && IsSign(trimmed[i])) {
            ascii += static_cast<char>(trimmed[i].unicode());
            ++i;
        }
        int exponentDigits = 0;
        for (; i < end && IsDigit(trimmed[i]); ++i) {
            ascii += static_cast<char>(trimmed[i].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0) return false;
    }
    if (i != end) return false;

    double result = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto [ptr, ec] = std::from_chars(first, last, result);
    // Out of the double range counts as not a number.
    if (ec != std::errc() || ptr != last) return false;
    if (value) *value = result;
    return true;
}

bool ConvertWholeNumber(const QString& text, int* value) {
    const QString trimmed = TrimBlanks(text);
    const qsizetype end = trimmed.size();
    qsizetype i = 0;

    bool negative = false;
    if (i < end && IsSign(trimmed[i])) {
        negative = trimmed[i] == u'-';
        ++i;
    }
    if (i == end) return false;

    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // magnitude of INT_MIN
    std::int64_t magnitude = 0;
    for (; i < end; ++i) {
        if (!IsDigit(trimmed[i])) return false;
        magnitude = magnitude * 10 + (trimmed[i].unicode() - u'0');
        if (magnitude > kLimit) return false;  // stops long texts from overflowing
    }
    if (!negative && magnitude == kLimit) return false;
    if (value) *value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

double TextToLength(const QString& text, QChar decimalSeparator) {
    // Users type lengths with either separator; the one that is not the
    // current separator is taken to mean it.
    QString normalized;
    if (decimalSeparator == u'.') {
        normalized = QString(text).replace(u',', u'.');
    } else if (decimalSeparator == u',') {
        normalized = QString(text).replace(u'.', u',');
    }
    double value = 0;
    ConvertNumber(normalized, decimalSeparator, &value);
    return value;
}

CableLengths SplitCableLength(const QString& text, QChar decimalSeparator) {
    CableLengths sums;
    QString buffer;
    for (const QChar c : text.toUpper()) {
        if (IsDigit(c)) {
            buffer += c;
            continue;
        }
        switch (c.unicode()) {
            case u',':
            case u'.':
                buffer += decimalSeparator;
                break;
            case u' ':
            case u'+':
            case u'K':
                CloseNumber(buffer, decimalSeparator, sums.K);
                break;
            case u'M':
                CloseNumber(buffer, decimalSeparator, sums.M);
                break;
            case u'P':
                CloseNumber(buffer, decimalSeparator, sums.P);
                break;
            case u'S':
                CloseNumber(buffer, decimalSeparator, sums.S);
                break;
            case u'W':
                CloseNumber(buffer, decimalSeparator, sums.W);
                break;
            case u'Z':
                CloseNumber(buffer, decimalSeparator, sums.Z);
                break;
            default:
                // Stray characters (X, units, dashes) are dropped without
                // ending the number, so "10X5" still reads as 105.
                break;
        }
    }
    CloseNumber(buffer, decimalSeparator, sums.K);
    return sums;
}

CableType ParseCableType(const QString& text, QChar decimalSeparator) {
    const QString upper = TrimBlanks(text).toUpper();
    int first = 0;
    int pairFactor = 0;
    double third = 0;
    if (upper.isEmpty()) return {};

    // A leading cable name may hold digits of its own ("XzTKMXpw"); they are
    // ignored up to the first blank.
    bool skipping = !IsDigit(upper[0]);
    QString buffer;
    int stage = 0;
    for (const QChar c : upper) {
        if (c == u' ') {
            skipping = false;
        } else if (!skipping && IsDigit(c)) {
            buffer += c;
        } else if (!skipping && (c == u',' || c == u'.')) {
            buffer += decimalSeparator;
        } else if (c == u'X' && !buffer.isEmpty() && stage < 2) {
            // After the second X the third number runs to the end, X or not.
            int whole = 0;
            const bool ok = ConvertWholeNumber(buffer, &whole);
            if (stage == 0) {
                first = ok ? whole : 0;
            } else {
                pairFactor = ok ? whole / 2 : 0;
            }
            // A failed number stays in the buffer and the digits that follow
            // are read on into it.
            if (ok) {
                buffer.clear();
                ++stage;
            }
        }
    }

    if (!buffer.isEmpty()) {
        int whole = 0;
        if (stage == 0) {
            first = ConvertWholeNumber(buffer, &whole) ? whole : 0;
        } else if (stage == 1) {
            pairFactor = ConvertWholeNumber(buffer, &whole) ? whole / 2 : 0;
        } else {
            ConvertNumber(buffer, decimalSeparator, &third);  // left at 0 on failure
        }
    }

    CableType type;
    // Wraps like 32-bit arithmetic instead of overflowing on absurd texts.
    type.POJ = static_cast<int>(static_cast<std::int64_t>(first) * pairFactor);
    type.SRZYL = third;
    return type;
}

LengthPair SplitLengthPair(const QString& text, QChar decimalSeparator) {
    LengthPair pair;
    QString trimmed = TrimBlanks(text);
    if (trimmed.isEmpty()) return pair;
    trimmed.replace(u'.', decimalSeparator).replace(u',', decimalSeparator);

    qsizetype at = trimmed.indexOf(u'-');
    if (at < 0) at = trimmed.indexOf(u' ');
    if (at < 0) {
        if (!ConvertNumber(trimmed, decimalSeparator, &pair.first)) pair.first = 0;
        return pair;
    }

    double first = 0;
    double second = 0;
    // Half a pair is not kept: a missing side means the text was not a pair.
    if (ConvertNumber(TrimBlanks(trimmed.left(at)), decimalSeparator, &first) &&
        ConvertNumber(TrimBlanks(trimmed.mid(at + 1)), decimalSeparator, &second)) {
        pair.first = first;
        pair.second = second;
    }
    return pair;
}

double Kmotw(double dln, const QString& ilotwText) {
    int ilotw = 0;
    if (!ConvertWholeNumber(ilotwText, &ilotw)) ilotw = 0;
    return dln * ilotw / 1000.0;
}

}  // namespace vantora::inventory
