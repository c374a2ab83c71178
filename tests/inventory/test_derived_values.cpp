/*
 * Checks the text-to-number helpers used by the inventory import: a strict number grammar that
 * accepts only the current decimal separator, whole numbers within 32 bits, lengths that accept
 * either separator, duct kilometres, the lettered copper-cable length breakdown, copper-cable type
 * parsing, and optical-joint length pairs. Most tests are tables of rows. Each row is run under
 * both the Polish ',' and the English '.' separator from kSeparators, with SCOPED_TRACE naming the
 * text and separator so that a failure points at one row. The later helpers build on the grammar
 * checked first, so "1.000,5" fails there and also gives zero lengths under both separators.
 */
#include "inventory/DerivedValues.h"
#include "support/TestSupport.h"

#include <string>

using namespace vantora::inventory;

namespace {

// Polish and English format settings.
constexpr QChar kSeparators[] = {u',', u'.'};

// Builds the trace label for a row. The separator is cast to char, which prints it correctly only
// for ASCII separators such as ',', '.' and ';' used here.
std::string Trace(const char* text, QChar separator) {
    return std::string("text \"") + text + "\" separator '" +
           static_cast<char>(separator.unicode()) + "'";
}

}  // namespace

// ---------------------------------------------------------------------------
// Number grammar

TEST(ConvertNumber, ReadsOnlyTheCurrentSeparator) {
    // Each row gives the text, the separator in force, whether conversion must succeed, and the
    // value expected then. The value is ignored for failing rows. Together the rows show the
    // grammar: blanks around the text, one optional sign, an optional leading or trailing
    // separator and an exponent are accepted. Grouping, a second separator or sign, hex, inf, nan,
    // overflow past double (1e400) and non-ASCII digits are rejected.
    const struct {
        const char* text;
        QChar separator;
        bool ok;
        double value;
    } rows[] = {
        {"12,5", u',', true, 12.5},
        {"12.5", u',', false, 0},
        {"12.5", u'.', true, 12.5},
        {"12,5", u'.', false, 0},
        {" 12,5\t", u',', true, 12.5},
        {"+3", u',', true, 3},
        {"-3,25", u',', true, -3.25},
        {"-3.25", u'.', true, -3.25},
        {",5", u',', true, 0.5},
        {".5", u'.', true, 0.5},
        {"5,", u',', true, 5},
        {"007", u'.', true, 7},
        {"1e3", u',', true, 1000},
        {"1,5E-2", u',', true, 0.015},
        {"1.5E-2", u'.', true, 0.015},
        {"2e+2", u'.', true, 200},
        // Things that are not numbers.
        {"", u',', false, 0},
        {"   ", u'.', false, 0},
        {",", u',', false, 0},
        {".", u'.', false, 0},
        {"+", u',', false, 0},
        {"-,e1", u',', false, 0},
        {"1E", u',', false, 0},
        {"1e+", u'.', false, 0},
        {"E5", u'.', false, 0},
        {"1,5e2,0", u',', false, 0},
        {"1,2,3", u',', false, 0},
        {"1 000", u',', false, 0},
        {"1.000,5", u',', false, 0},
        {"1,000.5", u'.', false, 0},
        {"--1", u'.', false, 0},
        {"+-1", u'.', false, 0},
        {"12a", u'.', false, 0},
        {"0x10", u'.', false, 0},
        {"inf", u'.', false, 0},
        {"nan", u'.', false, 0},
        {"1e400", u'.', false, 0},
        {"\uFF11\uFF12", u'.', false, 0},  // full-width digits
    };
    // The value is compared only on success. What a failure does to the out-parameter is checked
    // by the next test.
    for (const auto& r : rows) {
        SCOPED_TRACE(Trace(r.text, r.separator));
        double value = 0;
        EXPECT_EQ(ConvertNumber(QString::fromUtf8(r.text), r.separator, &value), r.ok);
        if (r.ok) {
            EXPECT_DOUBLE_EQ(value, r.value);
        }
    }
}

// A failed conversion must leave the out-parameter untouched, so 42 survives. A null out-pointer
// still returns the verdict, so the function can serve as a pure validity check.
TEST(ConvertNumber, FailureLeavesTheValueAndNullOnlyChecks) {
    for (const char* text : {"", "abc", "1,2,3", "1e"}) {
        SCOPED_TRACE(text);
        double value = 42;
        EXPECT_FALSE(ConvertNumber(QString::fromUtf8(text), u',', &value));
        EXPECT_EQ(value, 42);
    }
    EXPECT_TRUE(ConvertNumber("1,5", u',', nullptr));
    EXPECT_FALSE(ConvertNumber("1.5", u',', nullptr));
}

// Whole numbers allow blanks around them, one sign and leading zeros, and accept the exact int
// limits. Anything past those limits fails, as do separators, exponents, inner blanks, other
// symbols, hex and non-ASCII digits. The minimum is written as -2147483647 - 1 because the literal
// 2147483648 does not fit in an int.
TEST(ConvertWholeNumber, DecimalDigitsWithin32Bits) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } rows[] = {
        {"4", true, 4},
        {" 4 ", true, 4},
        {"+4", true, 4},
        {"-4", true, -4},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"4,0", false, 0},
        {"4.0", false, 0},
        {"1e3", false, 0},
        {"4 4", false, 0},
        {"$10", false, 0},
        {"0x10", false, 0},
        {"\u0664", false, 0},  // Arabic-Indic four
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // The value 99 marks an untouched out-parameter: failing rows must leave it as it was.
        int value = 99;
        EXPECT_EQ(ConvertWholeNumber(QString::fromUtf8(r.text), &value), r.ok);
        EXPECT_EQ(value, r.ok ? r.value : 99);
    }
}

// ---------------------------------------------------------------------------
// Lengths

TEST(TextToLength, EitherSeparatorIsTakenAsTheCurrentOne) {
    // Each value is expected under both separators, because a ',' or '.' in the text is taken as
    // the current separator. So "1.000,5" becomes text with two separators either way and gives 0,
    // and so do inner blanks, units and empty text.
    const struct {
        const char* text;
        double value;  // the same under both separators
    } rows[] = {
        {"12.5", 12.5},
        {"12,5", 12.5},
        {" 7 ", 7},
        {"1,5e2", 150},
        {"1.000,5", 0},  // becomes 1,000,5 or 1.000.5
        {"1 000", 0},
        {"12 m", 0},
        {"", 0},
        {"abc", 0},
    };
    for (const auto& r : rows) {
        for (const QChar separator : kSeparators) {
            SCOPED_TRACE(Trace(r.text, separator));
            EXPECT_DOUBLE_EQ(TextToLength(QString::fromUtf8(r.text), separator), r.value);
        }
    }
}

// Under a separator that is neither ',' nor '.', even plain "12" gives 0.
TEST(TextToLength, AnyOtherSeparatorGivesZero) {
    for (const char* text : {"12", "12.5", "12;5"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TextToLength(QString::fromUtf8(text), u';'), 0);
    }
}

TEST(Kmotw, LengthTimesDuctCountInThousands) {
    const struct {
        double dln;
        const char* ilotw;
        double kmotw;
    } rows[] = {
        {250.5, "4", 1.002},
        {250.5, "", 0},
        {100, " 3 ", 0.3},
        {100, "2,5", 0},
        {100, "2.5", 0},
        {100, "x", 0},
        {1000, "-2", -2},
        {0, "7", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ilotw);
        EXPECT_DOUBLE_EQ(Kmotw(r.dln, QString::fromUtf8(r.ilotw)), r.kmotw);
    }
}

// The chain the canal block of the network fixture goes through: the "250,5" length converts under
// either separator, then the "4" ducts give 1.002.
TEST(Kmotw, FromTypedLengthUnderBothSeparators) {
    for (const QChar separator : kSeparators) {
        EXPECT_DOUBLE_EQ(Kmotw(TextToLength("250,5", separator), "4"), 1.002);
    }
}

// ---------------------------------------------------------------------------
// Copper-cable length breakdown

TEST(SplitCableLength, NumbersGoToTheSumOfTheirLetter) {
    // Each row gives the expected sums in the order K, Z, M, P, S, W. A number is closed by the
    // letter after it, and letters are case-insensitive. A number closed by a blank or by the end
    // of the text goes to K. Example "15M 3P 4": 15 closes at M, 3 closes at P, and 4 closes at
    // the end, giving K=4, M=15, P=3. Repeated letters add up, as "10K 5K" gives K=15.
    const struct {
        const char* text;
        CableLengths sums;  // K, Z, M, P, S, W
    } rows[] = {
        {"120", {120, 0, 0, 0, 0, 0}},
        {"100K+20Z", {100, 20, 0, 0, 0, 0}},
        {"15M 3P 4", {4, 0, 15, 3, 0, 0}},
        {"1Z2M3P4S5W6K", {6, 1, 2, 3, 4, 5}},
        {"1z2m3p4s5w6k", {6, 1, 2, 3, 4, 5}},
        {"100k", {100, 0, 0, 0, 0, 0}},
        {"10K 5K", {15, 0, 0, 0, 0, 0}},
        {"2M3M", {0, 0, 5, 0, 0, 0}},
        {"7 8", {15, 0, 0, 0, 0, 0}},
        {"1,5M 2.25z", {0, 2.25, 1.5, 0, 0, 0}},
        {",5", {0.5, 0, 0, 0, 0, 0}},
        {"5M,", {0, 0, 5, 0, 0, 0}},
        // A blank closes into K, so the letter after it finds nothing.
        {"12 m", {12, 0, 0, 0, 0, 0}},
        // Other characters vanish without closing the number.
        {"10X5", {105, 0, 0, 0, 0, 0}},
        {"12-5", {125, 0, 0, 0, 0, 0}},
        {"-5", {5, 0, 0, 0, 0, 0}},
        {"1E3", {13, 0, 0, 0, 0, 0}},
        {"4\t2", {42, 0, 0, 0, 0, 0}},
        // Numbers that do not convert add nothing and do not spoil the rest.
        {"1.2.3K 4M", {0, 0, 4, 0, 0, 0}},
        {",", {0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0}},
        {" ++ KZ", {0, 0, 0, 0, 0, 0}},
        {"abc", {0, 0, 0, 0, 0, 0}},
    };
    // Each sum is compared on its own, so a failure names the letter that went wrong.
    for (const auto& r : rows) {
        for (const QChar separator : kSeparators) {
            SCOPED_TRACE(Trace(r.text, separator));
            const CableLengths got = SplitCableLength(QString::fromUtf8(r.text), separator);
            EXPECT_DOUBLE_EQ(got.K, r.sums.K);
            EXPECT_DOUBLE_EQ(got.Z, r.sums.Z);
            EXPECT_DOUBLE_EQ(got.M, r.sums.M);
            EXPECT_DOUBLE_EQ(got.P, r.sums.P);
            EXPECT_DOUBLE_EQ(got.S, r.sums.S);
            EXPECT_DOUBLE_EQ(got.W, r.sums.W);
        }
    }
}

// ---------------------------------------------------------------------------
// Copper-cable type

TEST(ParseCableType, PairsAndWireDiameter) {
    // POJ is the first number times half the second number, rounded toward zero. SRZYL is the
    // third number. Example "25x4x0,5": 25 × (4/2) = 50 pairs with a 0.5 diameter. Likewise "10x3"
    // gives 10 × 1 = 10, and "10x1" gives 10 × 0 = 0. The X may be upper or lower case. A blank
    // after the second number does not stop the third number from being read.
    const struct {
        const char* text;
        int poj;
        double srzyl;
    } rows[] = {
        {"XzTKMXpw 25x4x0,5", 50, 0.5},
        {"XzTKMXpw 25x4x0.5", 50, 0.5},
        {"ytksy 25X4X0,8", 50, 0.8},
        {"25x4", 50, 0},
        {"25x4x1", 50, 1},
        {"  25x4x0,5  ", 50, 0.5},
        {"25x4 x0,5", 50, 0.5},
        {"25x4 YTKSY", 50, 0},
        // The pair factor is half the second number, rounded toward zero.
        {"10x3", 10, 0},
        {"10x3x0,5", 10, 0.5},
        {"10x1", 0, 0},
        {"10x1x0,5", 0, 0.5},
        {"10x0", 0, 0},
        // Without a second number there is no pair factor.
        {"25", 0, 0},
        {"25x", 0, 0},
        // An X with nothing before it is ignored.
        {"25xx4", 50, 0},
        // After the third number X is ignored and the digits run on.
        {"10x2x0,8x3", 10, 0.83},
        // Digits of the name are skipped up to the first blank, only there.
        {"XzTKMXpw2 25x4x0,5", 50, 0.5},
        {"YTKSY25x4", 0, 0},
        {"x25x4", 0, 0},
        // A number that does not convert stays in the buffer and the stage
        // holds, so the digits after it are added to it.
        {"2,5x2", 0, 0},
        {"10x2,5x3", 0, 0},
        {"3000000000x2", 0, 0},
        {"", 0, 0},
        {"   ", 0, 0},
    };
    // Both separators are expected to give the same result for every row, so "0,5" and "0.5" read
    // alike.
    for (const auto& r : rows) {
        for (const QChar separator : kSeparators) {
            SCOPED_TRACE(Trace(r.text, separator));
            const CableType got = ParseCableType(QString::fromUtf8(r.text), separator);
            EXPECT_EQ(got.POJ, r.poj);
            EXPECT_DOUBLE_EQ(got.SRZYL, r.srzyl);
        }
    }
}

// ---------------------------------------------------------------------------
// Optical-joint length pairs

TEST(SplitLengthPair, HyphenOrBlankSeparatesTwoLengths) {
    // The hyphen is tried first and the blank only without one. Each side is trimmed and
    // converted, and a lone number fills only the first value. A failing side zeroes both values.
    // Examples: in "12 5-3" the hyphen leaves "12 5", which fails. In "1e-3" the hyphen leaves
    // "1e", which fails. In "-5" the left side is empty. In "1e3 5" there is no hyphen, so the
    // blank splits the text into 1000 and 5.
    const struct {
        const char* text;
        double first, second;
    } rows[] = {
        {"120-80", 120, 80},
        {"120 80", 120, 80},
        {" 120 - 80 ", 120, 80},
        {"120  80", 120, 80},
        {"12,5-7.5", 12.5, 7.5},
        {"120", 120, 0},
        {" 12.5 ", 12.5, 0},
        {"", 0, 0},
        {"   ", 0, 0},
        {"abc", 0, 0},
        // The hyphen is looked for first, even past a blank.
        {"12 5-3", 0, 0},
        {"1e-3", 0, 0},
        {"1e3 5", 1000, 5},
        // Either side failing drops both.
        {"-5", 0, 0},
        {"120-", 0, 0},
        {"120-abc", 0, 0},
        {"120-80-5", 0, 0},
        {"1,000.5", 0, 0},
    };
    // The separator loop shows that "12,5-7.5" splits under either setting, since each side
    // accepts both separators.
    for (const auto& r : rows) {
        for (const QChar separator : kSeparators) {
            SCOPED_TRACE(Trace(r.text, separator));
            const LengthPair got = SplitLengthPair(QString::fromUtf8(r.text), separator);
            EXPECT_DOUBLE_EQ(got.first, r.first);
            EXPECT_DOUBLE_EQ(got.second, r.second);
        }
    }
}
