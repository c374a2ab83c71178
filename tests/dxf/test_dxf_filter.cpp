/*
 * Checks WildcardMatch against a table of patterns and Drawing::Select against a sample drawing.
 * The table fixes the pattern rules: matching ignores case, non-ASCII letters included. * matches
 * any run and ? one character, # a digit, @ a letter, and . a character that is neither letter nor
 * digit. Bracket sets allow ranges and ~ negation, commas separate alternatives, a leading ~
 * negates the whole list, and ` takes the next character literally. Select takes parallel lists of
 * group codes and values, all of which must match, and returns entity indices in order.
 */
#include "DxfTestUtil.h"

#include <gtest/gtest.h>

using namespace vantora::dxf;
using namespace vantora::dxf::test;

// Corner cases: an empty pattern matches only empty text, a lone ~ is literal, ] first in brackets
// is a member, and the many-star patterns must still reject text lacking the final b.
TEST(DxfWildcard, Table)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "x", false},
        {"UTT-*", "utt-slupy", true},
        {"UTT-*", "XUTT-", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"L#", "L7", true},
        {"L#", "LX", false},
        {"@@1", "Ab1", true},
        {"@@1", "A21", false},
        {"a.b", "a-b", true},
        {"a.b", "a_b", true},
        {"a.b", "a1b", false},
        {"[abc]x", "Bx", true},
        {"[abc]x", "dx", false},
        {"[a-c]", "B", true},
        {"[a-c]", "d", false},
        {"[~a-c]", "d", true},
        {"[~a-c]", "a", false},
        {"~UTT-*", "0", true},
        {"~UTT-*", "UTT-1", false},
        {"~UTT-*,0", "0", false},  // the negation covers every alternative
        {"LINE,ARC", "arc", true},
        {"LINE,ARC", "circle", false},
        {"`*", "*", true},
        {"`*", "x", false},
        {"a`,b", "a,b", true},
        {"a`,b", "b", false},
        {"[,]", ",", true},
        {"*-##", "UTT-12", true},
        {"*-##", "UTT-1a", false},
        {"S?UP", "SŁUP", true},
        {"słup", "SŁUP", true},
        {"*a*b*c*", "xxaxxbxxcxx", true},
        {"*a*b*c*", "xxaxxcxxbxx", false},
        {"~", "~", true},
        {"[]a]", "]", true},
        {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
    };
    // Both strings come from UTF-8 so non-ASCII letters compare as characters.
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.match)
            << c.pattern << " vs " << c.text;
}

TEST(DxfSelect, FilterByTypeLayerBlockAndAttributes)
{
    // With no conditions the paper-space circle at index 3 is left out; code 67 with value 1
    // selects it.
    auto d = Drawing::Open(dataFile("r12_cp1250_nohandles.dxf"));
    // 0 INSERT (UTT-Słupy, SŁUP, attributes), 1 LINE, 2 CIRCLE, 3 CIRCLE (paper space), 4 TEXT
    struct Case {
        QList<int> codes;
        QVariantList values;
        QList<int> expected;
    } cases[] = {
        {{}, {}, {0, 1, 2, 4}},
        {{0}, {"INSERT"}, {0}},
        {{0}, {"circle"}, {2}},
        {{0}, {"LINE,TEXT"}, {1, 4}},
        {{0}, {"~INSERT"}, {1, 2, 4}},
        {{8}, {"utt-*"}, {0}},
        {{0, 8}, {"*", "0"}, {1, 2, 4}},
        {{2}, {"S?UP"}, {0}},
        {{2}, {"*"}, {0}},  // only entities that carry a block name
        {{66}, {1}, {0}},
        {{66}, {0}, {1, 2, 4}},
        {{0, 66}, {"INSERT", 0}, {}},
        {{67}, {1}, {3}},
        {{0, 67}, {"CIRCLE", 0}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.codes));
        EXPECT_EQ(d->Select(c.codes, c.values), c.expected);
    }
    // Codes and values must pair up one to one, and code 10 is refused as a filter.
    EXPECT_THROW(d->Select({0}, {}), std::invalid_argument);
    EXPECT_THROW(d->Select({10}, {1.0}), std::invalid_argument);
}
