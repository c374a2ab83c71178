#pragma once

#include <QChar>
#include <QString>

namespace vantora::inventory {

// Reads a real number the way the program's format settings do, with
// `decimalSeparator` as the only accepted separator: blanks (code 32 and
// below) around it, an optional sign, digits with at most one separator and
// at least one digit, an optional exponent (E or e, optional sign, digits).
// No thousands separators. On failure returns false and leaves *value as it
// was. `value` may be null to only test the text.
bool ConvertNumber(const QString& text, QChar decimalSeparator, double* value);

// Reads a whole number: blanks around it, an optional sign, decimal digits,
// within 32 bits. On failure returns false and leaves *value as it was.
bool ConvertWholeNumber(const QString& text, int* value);

// A length typed with either separator; 0 when it does not read as a number.
double TextToLength(const QString& text, QChar decimalSeparator);

// Copper-cable length split by the letter after each number.
struct CableLengths {
    double K = 0, Z = 0, M = 0, P = 0, S = 0, W = 0;
};
CableLengths SplitCableLength(const QString& text, QChar decimalSeparator);

// Pair count and wire diameter from a copper-cable type such as "XzTKMXpw 25x4x0,5".
struct CableType {
    int POJ = 0;
    double SRZYL = 0;
};
CableType ParseCableType(const QString& text, QChar decimalSeparator);

// Two lengths written as "120-80" or "120 80"; a lone number is the first.
struct LengthPair {
    double first = 0, second = 0;
};
LengthPair SplitLengthPair(const QString& text, QChar decimalSeparator);

// Duct length in kilometres of single ducts: dln × ILOTW / 1000.
double Kmotw(double dln, const QString& ilotwText);

}  // namespace vantora::inventory
