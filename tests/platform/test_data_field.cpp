/*
 * Tests the value layer beneath fields. NormalizeValue converts an input to the form a field type
 * stores, cutting text to width, rounding decimals and parsing numbers and booleans, or throws a
 * DataError naming the field. DisplayText renders a stored value with the display format under the
 * default QLocale, while ValueText gives locale-independent text. FieldTest then checks Field
 * access through an opened MemTable: null against empty text, typed readers, case-insensitive
 * lookup, labels and alignment, and write rules. LocaleTest restores the default locale in its
 * destructor, so cases that change it do not leak into later tests.
 */
#include "platform/data/MemTable.h"

#include <QLocale>
#include <QUuid>

#include <gtest/gtest.h>

#include <cctype>

using namespace vantora::data;

namespace {

// Every case field is named F; size and displayFormat stay empty unless given.
FieldDef Def(FieldType type, int size = 0, const QString& format = {}) {
    return FieldDef{
        .name = QStringLiteral("F"), .type = type, .size = size, .displayFormat = format};
}

struct NormalizeCase {
    const char* what;
    FieldDef def;
    QVariant input;
    QVariant expected;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, StoresTheFieldsOwnForm) {
    const NormalizeCase& c = GetParam();
    const QVariant got = NormalizeValue(c.def, c.input);
    // Checking the metatype separately makes an int and a qlonglong that both hold 7 count as
    // different, which QVariant equality alone would accept.
    EXPECT_EQ(got.metaType(), c.expected.metaType()) << c.what;
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.toString().toStdString();
}

// 38 characters including the braces, the width the guid text case cuts back to.
const QString kGuid = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}");

// Decimals are stored rounded to four places, so 1.23456 becomes 1.2346 and 0.1+0.2 becomes
// exactly 0.3. Integer text is trimmed before parsing. A typed but null QVariant, as a driver
// gives, becomes an untyped invalid one.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeTest,
    ::testing::Values(
        NormalizeCase{"text cut to width", Def(FieldType::String, 5), "ABCDEFG", "ABCDE"},
        NormalizeCase{"text within width", Def(FieldType::String, 5), "ABC", "ABC"},
        NormalizeCase{"fixed char cut", Def(FieldType::FixedChar, 3), "WARS", "WAR"},
        NormalizeCase{"memo unlimited", Def(FieldType::Memo), QString(5000, 'x'),
                      QString(5000, 'x')},
        NormalizeCase{"guid from QUuid", Def(FieldType::Guid), QUuid(kGuid), kGuid},
        NormalizeCase{"guid text cut to 38", Def(FieldType::Guid), kGuid + "XYZ", kGuid},
        NormalizeCase{"number to text", Def(FieldType::String, 10), 12.5, "12.5"},
        NormalizeCase{"decimal rounds up", Def(FieldType::Decimal), 1.23456, 1.2346},
        NormalizeCase{"decimal rounds down", Def(FieldType::Decimal), 1.23454, 1.2345},
        NormalizeCase{"decimal negative", Def(FieldType::Decimal), -7.77777, -7.7778},
        NormalizeCase{"decimal sum error gone", Def(FieldType::Decimal), 0.1 + 0.2, 0.3},
        NormalizeCase{"decimal from C text", Def(FieldType::Decimal), "3.14159", 3.1416},
        NormalizeCase{"integer from text", Def(FieldType::Integer), " 42 ", 42},
        NormalizeCase{"integer from 64-bit", Def(FieldType::Integer), qlonglong(7), 7},
        NormalizeCase{"large int beyond 32 bits", Def(FieldType::LargeInt), 3000000000.0,
                      qlonglong(3000000000)},
        NormalizeCase{"boolean from T", Def(FieldType::Boolean), "T", true},
        NormalizeCase{"boolean from 0", Def(FieldType::Boolean), 0, false},
        NormalizeCase{"empty text stays text", Def(FieldType::String, 5), QString(""), QString("")},
        NormalizeCase{"null text is null", Def(FieldType::String, 5), QVariant(), QVariant()},
        NormalizeCase{"typed null from a driver", Def(FieldType::Integer),
                      QVariant(QMetaType::fromType<int>()), QVariant()}),
    [](const ::testing::TestParamInfo<NormalizeCase>& param) {
        // Turns each description into a gtest name by replacing every non-alphanumeric character
        // with an underscore, so "text cut to width" becomes text_cut_to_width; the unsigned char
        // cast keeps isalnum defined for bytes above 127.
        std::string name = param.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(NormalizeValue, EmptyTextIsNotANullString) {
    // A null QString would be bound to a statement as SQL NULL.
    EXPECT_FALSE(NormalizeValue(Def(FieldType::String), QString()).toString().isNull());
}

TEST(NormalizeValue, RefusesWhatTheTypeCannotHold) {
    const struct {
        FieldType type;
        QVariant input;
    } cases[] = {
        {FieldType::Integer, "abc"},   {FieldType::Integer, 3000000000.0},
        {FieldType::Decimal, "1.2.3"}, {FieldType::Boolean, "maybe"},
        {FieldType::LargeInt, "12x"},
    };
    // Each input either does not parse or, like 3000000000.0 for Integer, does not fit in 32 bits.
    // ADD_FAILURE lets the loop go on, and the error message must name the field KOLOR.
    for (const auto& c : cases) {
        try {
            NormalizeValue(FieldDef{.name = "KOLOR", .type = c.type}, c.input);
            ADD_FAILURE() << "accepted " << c.input.toString().toStdString();
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains("KOLOR")) << e.what();
        }
    }
}

class LocaleTest : public ::testing::Test {
protected:
    // QLocale::setDefault is process-wide, so the destructor puts back the default captured when
    // the fixture was built.
    ~LocaleTest() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

struct FormatCase {
    FieldType type;
    QString format;
    QVariant value;
    QString polish;
    QString english;
};

TEST_F(LocaleTest, DisplayFormatUsesTheDefaultLocale) {
    // The Polish group separator is taken from Qt rather than written out, so the expected text
    // follows whatever character Qt's locale data uses.
    const QString nbsp = QLocale(QLocale::Polish, QLocale::Poland).groupSeparator();
    // Each row gives the text expected under Polish and under US English. Only the decimal and
    // group separators differ, a literal suffix such as " m" passes through, and the Boolean
    // format "Tak;Nie" gives "Nie" for false in both locales.
    const FormatCase cases[] = {
        {FieldType::Decimal, "0.00", 1234.5, "1234,50", "1234.50"},
        {FieldType::Decimal, "0.0000", 2.5, "2,5000", "2.5000"},
        {FieldType::Decimal, "0.0", 0.25, "0,3", "0.3"},  // half away from zero
        {FieldType::Decimal, "0.0", -1.25, "-1,3", "-1.3"},
        {FieldType::Decimal, "0.00", 2.675, "2,68",
         "2.68"},                                          // the decimal, not its binary neighbour
        {FieldType::Decimal, "0.0", -0.04, "0,0", "0.0"},  // no negative zero
        {FieldType::Decimal, "#,##0.00", 1234567.891, "1" + nbsp + "234" + nbsp + "567,89",
         "1,234,567.89"},
        {FieldType::Decimal, "0.00 m", 3.0, "3,00 m", "3.00 m"},
        {FieldType::Decimal, "", 12.5, "12,5", "12.5"},
        {FieldType::Float, "0.00", 0.126, "0,13", "0.13"},
        {FieldType::Float, "", 1.5, "1,5", "1.5"},
        {FieldType::Float, "", 0.5 + 1.89, "2,39", "2.39"},  // not 2.3899999999999997
        {FieldType::Float, "", 0.1 + 0.2, "0,3", "0.3"},
        {FieldType::Float, "", -(0.5 + 1.89), "-2,39", "-2.39"},
        {FieldType::Float, "", 123456789.125, "123456789,125", "123456789.125"},
        {FieldType::Float, "", 1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
        {FieldType::Integer, "0.00", 5, "5,00", "5.00"},
        {FieldType::Integer, "", 1234567, "1234567", "1234567"},
        {FieldType::Boolean, "Tak;Nie", false, "Nie", "Nie"},
        {FieldType::String, "0.00", "1.5", "1.5", "1.5"},  // formats are for numbers
        {FieldType::Decimal, "0.00", QVariant(), "", ""},
    };
    // Each value is normalized before display, as a stored field value would be. The Float sums
    // therefore show that display hides the binary error, for example 2.39 rather than
    // 2.3899999999999997.
    for (const auto& c : cases) {
        const FieldDef def = Def(c.type, 0, c.format);
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        EXPECT_EQ(DisplayText(def, NormalizeValue(def, c.value)), c.polish)
            << c.format.toStdString() << " " << c.value.toString().toStdString();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(DisplayText(def, NormalizeValue(def, c.value)), c.english)
            << c.format.toStdString() << " " << c.value.toString().toStdString();
    }
}

TEST_F(LocaleTest, AsStringDoesNotDependOnTheLocale) {
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // ValueText uses a dot and drops trailing zeros, so 3.0 gives "3", even with the Polish
    // default set; a null gives an empty string.
    EXPECT_EQ(ValueText(FieldType::Decimal, 2.5), "2.5");
    EXPECT_EQ(ValueText(FieldType::Decimal, 3.0), "3");
    EXPECT_EQ(ValueText(FieldType::Float, 0.1), "0.1");
    EXPECT_EQ(ValueText(FieldType::Boolean, true), "True");
    EXPECT_EQ(ValueText(FieldType::String, QVariant()), "");
}

// Field access goes through a data set's current record.
class FieldTest : public ::testing::Test {
protected:
    // The constructor opens the table, so each test starts in Browse on an empty table; ID is
    // read-only from its definition.
    FieldTest() {
        table.AddField({.name = "WARSTWA", .type = FieldType::FixedChar, .size = 5});
        table.AddField({.name = "OPIS", .type = FieldType::String, .size = 20});
        table.AddField({.name = "GRUBOSC", .type = FieldType::Decimal, .displayLabel = "Grubość"});
        table.AddField({.name = "ID", .type = FieldType::Integer, .readOnly = true});
        table.Open();
    }
    MemTable table{"VT_WARSTWY"};
};

TEST_F(FieldTest, NullAndEmptyTextStayApartThroughPost) {
    Field* opis = table.FieldByName("OPIS");
    table.Append();
    EXPECT_TRUE(opis->isNull());
    opis->setValue(QString(""));
    EXPECT_FALSE(opis->isNull());
    table.Post();
    // The second row is posted with OPIS never set, to compare a true null with the empty text of
    // the first.
    table.Append();
    table.Post();

    table.First();
    EXPECT_FALSE(opis->isNull());
    EXPECT_EQ(opis->value(), QVariant(QString("")));
    table.Next();
    EXPECT_TRUE(opis->isNull());
    EXPECT_FALSE(opis->value().isValid());
    // asString of a null reads as empty text even though value() is invalid.
    EXPECT_EQ(opis->asString(), "");

    table.First();
    table.Edit();
    // clear() makes the field null again, and the null survives Post.
    opis->clear();
    table.Post();
    EXPECT_TRUE(opis->isNull());
}

TEST_F(FieldTest, TypedAccessConvertsOrRefuses) {
    table.Append();
    table.FieldByName("OPIS")->setValue("42");
    table.FieldByName("GRUBOSC")->setValue(2.5);
    // The text "42" converts for the integer readers, while text that is not a number throws
    // below.
    EXPECT_EQ(table.FieldByName("OPIS")->asInteger(), 42);
    EXPECT_EQ(table.FieldByName("OPIS")->asLargeInt(), 42);
    EXPECT_DOUBLE_EQ(table.FieldByName("GRUBOSC")->asFloat(), 2.5);
    EXPECT_EQ(table.FieldByName("GRUBOSC")->asString(), "2.5");
    EXPECT_EQ(table.FieldByName("ID")->asInteger(), 0);  // null reads as zero
    EXPECT_FALSE(table.FieldByName("ID")->asBoolean());
    table.FieldByName("OPIS")->setValue("czterdzieści");
    EXPECT_THROW(table.FieldByName("OPIS")->asInteger(), DataError);
}

TEST_F(FieldTest, LookupIsCaseInsensitiveAndAMissingFieldIsNamed) {
    EXPECT_EQ(table.FieldByName("warstwa"), table.FieldByName("WARSTWA"));
    // FindField matches "Grubosc" to GRUBOSC; Fields(2) is the third field defined.
    EXPECT_EQ(table.FindField("Grubosc"), table.Fields(2));
    // FindField returns nullptr for an unknown name, while FieldByName throws a message naming
    // both the table and the field.
    EXPECT_EQ(table.FindField("KOLOR"), nullptr);
    try {
        table.FieldByName("KOLOR");
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("VT_WARSTWY")) << e.what();
        EXPECT_TRUE(e.message().contains("KOLOR")) << e.what();
    }
}

TEST_F(FieldTest, PresentationDefaults) {
    // A missing displayLabel falls back to the field name; the numeric field aligns right and text
    // aligns left.
    EXPECT_EQ(table.FieldByName("OPIS")->displayLabel(), "OPIS");
    EXPECT_EQ(table.FieldByName("GRUBOSC")->displayLabel(), "Grubość");
    EXPECT_EQ(table.FieldByName("OPIS")->alignment(), Qt::AlignLeft);
    EXPECT_EQ(table.FieldByName("GRUBOSC")->alignment(), Qt::AlignRight);
}

TEST_F(FieldTest, WritingNeedsEditModeAndAWritableField) {
    table.Append();
    table.Post();
    EXPECT_THROW(table.FieldByName("OPIS")->setValue("x"), DataError);  // Browse
    table.Edit();
    EXPECT_THROW(table.FieldByName("ID")->setValue(1), DataError);  // read-only
    // Clearing readOnly lets the same write through while in Edit.
    table.FieldByName("ID")->setReadOnly(false);
    table.FieldByName("ID")->setValue(1);
    EXPECT_EQ(table.FieldByName("ID")->asInteger(), 1);
}

TEST_F(FieldTest, ReadingAClosedDataSetIsAnError) {
    table.Close();
    // Reading value() on a closed data set throws rather than returning null.
    EXPECT_THROW(table.FieldByName("OPIS")->value(), DataError);
}

}  // namespace
