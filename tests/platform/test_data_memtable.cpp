/*
 * Tests MemTable as an in-memory store: rows kept across Close and Open, and a unique key field
 * whose FindKey, RowOfKeyValue and RowOfKeyText lookups follow edits and deletes. It also covers
 * typed column storage read through Cell, RowValue, the typed cell readers and Field. RowDraft
 * fills a row that AppendRow stores under the same checks as Post. The row signals are folded by
 * BeginBulk and EndBulk into one reset at the outermost end. Fixtures set the key field and open
 * the table in their constructors; Add and RowDraft are the two ways rows go in.
 */
#include "platform/data/MemTable.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <utility>

using namespace vantora::data;
using State = DataSet::State;

namespace {

class MemTableTest : public ::testing::Test {
protected:
    MemTableTest() {
        table.AddField({.name = "HANDLE", .type = FieldType::String, .size = 16});
        table.AddField({.name = "LAYER", .type = FieldType::String, .size = 30});
        table.SetKeyField("HANDLE");
        table.Open();
    }
    // Add appends and posts one row, so it must be called in Browse; a repeated key makes Post
    // throw and leaves the table in Insert.
    void Add(const QString& handle, const QString& layer = "0") {
        table.Append();
        table.FieldByName("HANDLE")->setValue(handle);
        table.FieldByName("LAYER")->setValue(layer);
        table.Post();
    }
    QString Handle() { return table.FieldByName("HANDLE")->asString(); }

    MemTable table{"VT_ENTITIES"};
};

TEST_F(MemTableTest, RowsSurviveCloseAndOpenInInsertionOrder) {
    for (const char* h : {"3F", "1A", "2B"}) Add(h);
    table.Close();
    // RecordCount reads 0 while the table is closed, though the rows are kept.
    EXPECT_EQ(table.RecordCount(), 0);
    table.Open();
    QStringList order;
    for (table.First(); !table.Eof(); table.Next()) order << Handle();
    EXPECT_EQ(order, QStringList({"3F", "1A", "2B"}));
    EXPECT_TRUE(table.FindKey("1A"));
}

TEST_F(MemTableTest, EmptyTableDropsRowsAndAPendingEditButStaysOpen) {
    Add("1");
    Add("2");
    table.Edit();
    table.FieldByName("LAYER")->setValue("X");
    // EmptyTable discards the pending edit as well as the rows, and the table stays open in
    // Browse.
    table.EmptyTable();
    EXPECT_EQ(table.state(), State::Browse);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_FALSE(table.FindKey("1"));
    Add("1");  // its key is free again
    EXPECT_TRUE(table.FindKey("1"));
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(MemTableTest, FindKeyFollowsKeyChangesAndDeletes) {
    for (const char* h : {"A", "B", "C", "D", "E"}) Add(h);
    table.MoveTo(1);
    table.Edit();
    table.FieldByName("HANDLE")->setValue("B2");
    table.Post();
    EXPECT_FALSE(table.FindKey("B"));
    ASSERT_TRUE(table.FindKey("B2"));
    // FindKey makes the found row current, here the second row.
    EXPECT_EQ(table.RecNo(), 2);

    // Deleting rows in front moves the rest up.
    table.First();
    table.Delete();
    table.Delete();
    EXPECT_FALSE(table.FindKey("A"));
    EXPECT_FALSE(table.FindKey("B2"));
    // After deleting A and B2 the rows are C, D and E; looking them up out of order checks that
    // each key follows its row as it shifts up.
    for (const char* h : {"E", "C", "D"}) {
        ASSERT_TRUE(table.FindKey(h)) << h;
        EXPECT_EQ(Handle(), h);
    }
}

TEST_F(MemTableTest, KeysAreUniqueButNullKeysAreFree) {
    Add("A");
    table.Append();
    table.FieldByName("HANDLE")->setValue("A");
    EXPECT_THROW(table.Post(), DataError);
    EXPECT_EQ(table.state(), State::Insert);
    // With the key cleared the same insert posts, and a second null-key row also posts, so null
    // keys are not checked for uniqueness.
    table.FieldByName("HANDLE")->clear();
    table.Post();
    table.Append();
    table.Post();
    EXPECT_EQ(table.RecordCount(), 3);

    table.First();
    // Editing a row without touching its key must not clash with the row's own key.
    table.Edit();
    table.FieldByName("LAYER")->setValue("keeps its own key");
    table.Post();
    // A null key is never found, even though rows with null keys exist.
    EXPECT_FALSE(table.FindKey(QVariant()));
}

TEST_F(MemTableTest, LocateOnTheKeyHonoursCase) {
    Add("ab");
    Add("AB");
    Add("x", "ab");
    table.Last();
    // Key lookup is case-sensitive: "AB" finds row 2, not the "ab" in row 1.
    ASSERT_TRUE(table.Locate("HANDLE", "AB"));
    EXPECT_EQ(table.RecNo(), 2);
    // With the case flag set, both the field name and the value match regardless of case, and the
    // first match is row 1.
    ASSERT_TRUE(table.Locate("handle", "Ab", true));
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_FALSE(table.Locate("HANDLE", "Ab"));
    // The non-key LAYER column also honours the flag and finds the row with handle x.
    ASSERT_TRUE(table.Locate("LAYER", "AB", true));
    EXPECT_EQ(Handle(), "x");
}

TEST_F(MemTableTest, KeyFieldOverRepeatedKeysIsRefused) {
    Add("A", "L1");
    Add("B", "L1");
    // LAYER holds L1 twice, so making it the key is refused and HANDLE stays the key.
    EXPECT_THROW(table.SetKeyField("LAYER"), DataError);
    EXPECT_EQ(table.KeyField(), "HANDLE");
    table.SetKeyField("");
    // With an empty key field set, FindKey throws.
    EXPECT_THROW(table.FindKey("A"), DataError);
}

// Random appends, key changes and deletes against a plain map of what each
// key's row holds: FindKey must land on the right row every time.
TEST_F(MemTableTest, KeyIndexStaysConsistentUnderRandomChanges) {
    // A fixed seed keeps the sequence of operations repeatable.
    std::mt19937 random(20240611);
    std::map<QString, QString> expected;  // key -> layer
    int next = 0;
    for (int step = 0; step < 3000; ++step) {
        // Values 0 to 4 append, and so does an empty table, because MoveTo needs a row. Values 5
        // to 7 rename the key of a random row and 8 to 9 delete it.
        const int op = int(random() % 10);
        if (op < 5 || table.IsEmpty()) {
            // next only grows, so every key is fresh and never reused after a rename or delete.
            const QString key = QString::number(next++);
            Add(key, "L" + key);
            expected[key] = "L" + key;
        } else {
            table.MoveTo(int(random() % unsigned(table.RecordCount())));
            const QString key = Handle();
            if (op < 8) {
                const QString renamed = QString::number(next++);
                table.Edit();
                table.FieldByName("HANDLE")->setValue(renamed);
                table.Post();
                // Renaming carries the layer over to the new key, and the old key must then be
                // absent.
                expected[renamed] = expected[key];
                expected.erase(key);
            } else {
                table.Delete();
                expected.erase(key);
            }
        }
    }
    ASSERT_EQ(table.RecordCount(), int(expected.size()));
    for (const auto& [key, layer] : expected) {
        ASSERT_TRUE(table.FindKey(key)) << key.toStdString();
        ASSERT_EQ(table.FieldByName("LAYER")->asString(), layer) << key.toStdString();
    }
    // Every key ever issued that was since renamed or deleted must not be found.
    for (int gone = 0; gone < next; ++gone) {
        if (!expected.count(QString::number(gone))) {
            EXPECT_FALSE(table.FindKey(QString::number(gone)));
        }
    }
}

// A table with a column of every type, for the column storage.
class TypedTable : public ::testing::Test {
protected:
    TypedTable() {
        table.AddField({.name = "HANDLE", .type = FieldType::String, .size = 16});
        table.AddField({.name = "NAME", .type = FieldType::String, .size = 5});
        table.AddField({.name = "CODE", .type = FieldType::FixedChar, .size = 3});
        table.AddField({.name = "NOTE", .type = FieldType::Memo});
        table.AddField({.name = "ID", .type = FieldType::Guid});
        table.AddField({.name = "PRICE", .type = FieldType::Decimal});
        table.AddField({.name = "RATIO", .type = FieldType::Float});
        table.AddField({.name = "COUNT", .type = FieldType::Integer});
        table.AddField({.name = "STAMP", .type = FieldType::LargeInt});
        table.AddField({.name = "DONE", .type = FieldType::Boolean});
        table.SetKeyField("HANDLE");
        table.Open();
    }
    // Column returns the field's index, which is the column number the cell readers and drafts
    // take.
    int Column(const char* name) { return table.FieldIndex(QString::fromLatin1(name)); }

    MemTable table{"VT_TYPED"};
};

struct CellCase {
    const char* name;
    const char* field;
    QVariant input;
    QVariant stored;  // what the column gives back, with its type; invalid: null
};

// integer_from_double shows 2.6 rounding to 3, and false_is_not_null shows "no" stored as false
// rather than null.
const CellCase kCellCases[] = {
    {"text", "NAME", QStringLiteral("abc"), QStringLiteral("abc")},
    {"text_cut_to_width", "NAME", QStringLiteral("abcdefgh"), QStringLiteral("abcde")},
    {"empty_text_is_not_null", "NAME", QStringLiteral(""), QStringLiteral("")},
    {"null_text", "NAME", QVariant(), QVariant()},
    {"fixed_char", "CODE", QStringLiteral("XYZW"), QStringLiteral("XYZ")},
    {"memo_with_surrogates", "NOTE", QStringLiteral("zażółć \U0001F600"),
     QStringLiteral("zażółć \U0001F600")},
    {"guid", "ID", QStringLiteral("{8C0A1F2E-0000-4000-8000-000000000001}"),
     QStringLiteral("{8C0A1F2E-0000-4000-8000-000000000001}")},
    {"decimal_rounded", "PRICE", 2.123456, 2.1235},
    {"decimal_from_text", "PRICE", QStringLiteral("7.5"), 7.5},
    {"decimal_zero_is_not_null", "PRICE", 0.0, 0.0},
    {"null_decimal", "PRICE", QVariant(), QVariant()},
    {"float", "RATIO", -1e-9, -1e-9},
    {"integer", "COUNT", 42, 42},
    {"integer_from_double", "COUNT", 2.6, 3},
    {"null_integer", "COUNT", QVariant(), QVariant()},
    {"large_int", "STAMP", qlonglong(1) << 40, qlonglong(1) << 40},
    {"negative_large_int", "STAMP", qlonglong(-5), qlonglong(-5)},
    {"true", "DONE", true, true},
    {"false_is_not_null", "DONE", QStringLiteral("no"), false},
    {"null_boolean", "DONE", QVariant(), QVariant()},
};

// Each case stored through Post and through a draft, among rows with other
// values, reads back the same through every reader.
TEST_F(TypedTable, CellsKeepTheirTypeAndNullsThroughEveryPath) {
    // Each case stores two rows, one per path, so row advances by two per case.
    int row = 0;
    for (const CellCase& c : kCellCases) {
        SCOPED_TRACE(c.name);
        const int column = Column(c.field);
        // In the Post path the value goes through the current record; in the draft path AppendRow
        // returns the new row's index. Both leave that row current.
        for (const bool draft : {false, true}) {
            if (draft) {
                RowDraft d(table);
                d.SetValue(column, c.input);
                EXPECT_EQ(d.Value(column), c.stored);
                ASSERT_EQ(table.AppendRow(d), row);
            } else {
                table.Append();
                table.Fields(column)->setValue(c.input);
                table.Post();
            }
            ASSERT_EQ(table.CurrentRow(), row);
            const QVariant cell = table.Cell(row, column);
            EXPECT_EQ(cell, c.stored);
            // The cell must keep the exact stored type, not just an equal value.
            EXPECT_EQ(cell.metaType(), c.stored.metaType());
            EXPECT_EQ(table.RowValue(row, column), c.stored);
            EXPECT_EQ(table.Fields(column)->value(), c.stored);
            EXPECT_EQ(table.IsNullCell(row, column), !c.stored.isValid());
            // The cells beside it stay null.
            EXPECT_TRUE(table.IsNullCell(row, column == 1 ? 2 : 1));
            // CellKindOf groups types into Text, Real and the rest, read through TextCell,
            // RealCell and IntegerCell. A null cell compares equal to empty text or zero here, and
            // a boolean to 0 or 1.
            switch (CellKindOf(table.Fields(column)->type())) {
                case CellKind::Text:
                    EXPECT_EQ(table.TextCell(row, column).toString(), c.stored.toString());
                    break;
                case CellKind::Real:
                    EXPECT_EQ(table.RealCell(row, column), c.stored.toDouble());
                    break;
                default:
                    EXPECT_EQ(table.IntegerCell(row, column), c.stored.toLongLong());
                    break;
            }
            ++row;
        }
    }
    // Nothing moved while the later rows went in.
    row = 0;
    for (const CellCase& c : kCellCases) {
        for (int twice = 0; twice < 2; ++twice)
            EXPECT_EQ(table.Cell(row++, Column(c.field)), c.stored) << c.name;
    }
}

// A draft reads its cells as the fields of the current record do.
TEST_F(TypedTable, DraftReadsLikeFields) {
    RowDraft draft(table);
    table.Append();
    // CurrentRecord exposes the record being appended through the same RowAccess interface as
    // RowDraft, so both receive identical writes.
    CurrentRecord current(table);
    for (RowAccess* row : {static_cast<RowAccess*>(&draft), static_cast<RowAccess*>(&current)}) {
        row->SetValue(Column("PRICE"), 1.5);
        row->SetText(Column("NAME"), QStringLiteral("n/a"));
        row->SetValue(Column("DONE"), true);
        row->SetNumber(Column("COUNT"), 7.0);
    }
    for (const char* name : {"PRICE", "NAME", "DONE", "COUNT", "STAMP", "NOTE"}) {
        const Field& f = *table.FieldByName(QString::fromLatin1(name));
        // Text and its null-ness must match asString for every field, including STAMP and NOTE,
        // which stay null.
        EXPECT_EQ(draft.Text(f.index()), f.asString()) << name;
        EXPECT_EQ(draft.Text(f.index()).isNull(), f.asString().isNull()) << name;
        // Number is not compared for the String field NAME, which throws below.
        if (f.type() != FieldType::String) {
            EXPECT_EQ(draft.Number(f.index()), f.asFloat()) << name;
        }
    }
    EXPECT_THROW(draft.Number(Column("NAME")), DataError);
    EXPECT_THROW(current.Number(Column("NAME")), DataError);
    // A draft checks the field's read-only flag too.
    table.Fields(Column("NOTE"))->setReadOnly(true);
    EXPECT_THROW(draft.SetText(Column("NOTE"), QStringLiteral("x")), DataError);
    // Clear makes every column of the draft null.
    draft.Clear();
    for (int i = 0; i < draft.ColumnCount(); ++i) EXPECT_TRUE(draft.IsNull(i));
}

TEST_F(TypedTable, EditingOverColumnsKeepsTheCurrentRecordInterface) {
    for (const char* h : {"A", "B", "C"}) {
        RowDraft d(table);
        // Column 0 is HANDLE, the key field.
        d.SetText(0, QString::fromLatin1(h));
        d.SetText(Column("NOTE"), QStringLiteral("note of ") + QString::fromLatin1(h));
        d.SetValue(Column("COUNT"), 1);
        table.AppendRow(d);
    }
    ASSERT_TRUE(table.FindKey("B"));
    table.Edit();
    table.FieldByName("NOTE")->setValue("a much longer note than before");
    table.FieldByName("COUNT")->clear();
    table.FieldByName("PRICE")->setValue(3.25);
    // The edit buffer shows; the stored cells stay until Post.
    EXPECT_EQ(table.RowValue(1, Column("NOTE")), "a much longer note than before");
    EXPECT_EQ(table.Cell(1, Column("NOTE")), "note of B");
    // oldValue reports the stored cell while the edit buffer holds null.
    EXPECT_EQ(table.FieldByName("COUNT")->oldValue(), 1);
    table.Cancel();
    EXPECT_EQ(table.FieldByName("NOTE")->asString(), "note of B");
    EXPECT_EQ(table.FieldByName("COUNT")->asInteger(), 1);

    table.Edit();
    table.FieldByName("NOTE")->setValue("short");
    table.FieldByName("COUNT")->clear();
    table.FieldByName("PRICE")->setValue(3.25);
    table.Post();
    EXPECT_EQ(table.Cell(1, Column("NOTE")), "short");
    EXPECT_TRUE(table.IsNullCell(1, Column("COUNT")));
    EXPECT_EQ(table.Cell(1, Column("PRICE")), 3.25);
    EXPECT_EQ(table.Cell(0, Column("NOTE")), "note of A");
    EXPECT_EQ(table.Cell(2, Column("NOTE")), "note of C");

    // Case-insensitive, PRICE 3.25 with "SHORT" matches B's "short" at RecNo 2; the case-sensitive
    // search that follows misses.
    ASSERT_TRUE(table.Locate("PRICE;NOTE", {3.25, "SHORT"}, true));
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_FALSE(table.Locate("PRICE;NOTE", {3.25, "SHORT"}));
    // B's COUNT is now null, so a null value finds it.
    ASSERT_TRUE(table.Locate("COUNT", QVariant()));
    EXPECT_EQ(table.RecNo(), 2);
    table.First();
    // From the first row, COUNT 1 with a null DONE finds A.
    ASSERT_TRUE(table.Locate("COUNT;DONE", {1, QVariant()}));
    EXPECT_EQ(table.RecNo(), 1);

    table.MoveTo(1);
    table.Delete();
    // Deleting B lands on C, whose cells came through the delete intact.
    EXPECT_EQ(table.FieldByName("HANDLE")->asString(), "C");
    EXPECT_EQ(table.FieldByName("NOTE")->asString(), "note of C");
    EXPECT_EQ(table.FieldByName("COUNT")->value(), 1);
}

// Texts edited many times over: the arena's dead characters are dropped
// without moving any row's text.
TEST_F(TypedTable, RepeatedTextEditsKeepEveryRow) {
    for (int i = 0; i < 50; ++i) {
        RowDraft d(table);
        // Keys are 1 to 50 written as upper-case hex.
        d.SetText(0, QString::number(i + 1, 16).toUpper());
        d.SetText(Column("NOTE"), QStringLiteral("row %1").arg(i));
        table.AppendRow(d);
    }
    // 400 rounds over 50 rows rewrite each row 8 times, with notes of 300 to 306 characters.
    for (int round = 0; round < 400; ++round) {
        table.MoveTo(round % 50);
        table.Edit();
        table.FieldByName("NOTE")->setValue(QString(300 + round % 7, QChar(u'a' + round % 26)));
        table.Post();
    }
    for (int i = 0; i < 50; ++i) {
        const int last = i + 350;  // the last round that wrote row i
        EXPECT_EQ(table.Cell(i, Column("NOTE")), QString(300 + last % 7, QChar(u'a' + last % 26)))
            << i;
        EXPECT_EQ(table.Cell(i, 0), QString::number(i + 1, 16).toUpper());
    }
}

// Handles hashed as numbers and other keys hashed as text never mix up, and
// deletes in front keep every remaining key on its row.
TEST_F(TypedTable, KeyHashAfterDeletes) {
    // The keys include hex-looking ones that differ only by leading zeros or case, the empty key,
    // 16-digit values at the ends of the 64-bit range, and plain text. All are distinct as text,
    // and each must map to its own row.
    const QStringList keys{"1F", "01F", "1f",  "",  "A", "FFFFFFFFFFFFFFFF", "7FFFFFFFFFFFFFFF",
                           "0",  "00",  "X-1", "B", "C"};
    for (const QString& key : keys) {
        RowDraft d(table);
        d.SetText(0, key);
        d.SetText(Column("NAME"), key.left(5));
        table.AppendRow(d);
    }
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(table.RowOfKeyValue(keys[i]), i) << keys[i].toStdString();
    // 2F was never stored.
    EXPECT_EQ(table.RowOfKeyValue("2F"), -1);

    // Deleting rows 0, 3 and 5 of what is left, in turn.
    QStringList left = keys;
    // Each index refers to the list as it stands after the earlier deletes, which left mirrors.
    for (const int row : {0, 3, 5}) {
        table.MoveTo(row);
        table.Delete();
        EXPECT_EQ(table.RowOfKeyValue(left[row]), -1);
        left.removeAt(row);
        for (int i = 0; i < left.size(); ++i) {
            ASSERT_EQ(table.RowOfKeyValue(left[i]), i) << left[i].toStdString();
            EXPECT_EQ(table.Cell(i, 0), left[i]);
        }
    }
    // A freed key can come back; a held one cannot.
    RowDraft again(table);
    again.SetText(0, keys[0]);
    // keys[0], deleted first, can be appended again and lands at the end.
    EXPECT_EQ(table.AppendRow(again), left.size());
    again.SetText(0, left[0]);
    // left[0] is still held, so the draft is refused and the count stays the same.
    EXPECT_THROW(table.AppendRow(again), DataError);
    EXPECT_EQ(table.RecordCount(), left.size() + 1);
}

// A key given as text finds what the same key as a variant finds.
TEST_F(TypedTable, KeyAsTextFindsWhatTheVariantFinds) {
    for (const char* h : {"1F", "x", "", "0123456789ABCDEF"}) {
        RowDraft d(table);
        d.SetText(0, QString::fromLatin1(h));
        table.AppendRow(d);
    }
    for (const QString& key :
         {QStringLiteral("1F"), QStringLiteral("1f"), QStringLiteral("x"), QStringLiteral(""),
          QString(), QStringLiteral("0123456789ABCDEFGH"), QStringLiteral("0123456789ABCDE")}) {
        // Both lookups must agree for each form, including a null QString and a key one character
        // short of a stored one.
        EXPECT_EQ(table.RowOfKeyText(key), table.RowOfKeyValue(key)) << key.toStdString();
    }
    // HANDLE has size 16, so the first 16 characters of this 18-character key equal row 3's key.
    EXPECT_EQ(table.RowOfKeyText(QStringLiteral("0123456789ABCDEFGH")),
              3);  // cut to the field's width
}

// The quick case-insensitive equality answers as Qt's comparison does.
TEST(EqualIgnoringCaseTest, AgreesWithQt) {
    // Covers ASCII pairs that differ by 0x20 but are not letters, Polish letters, the Kelvin sign,
    // long s, a sharp s that full folding would expand, letters outside the BMP, and empty
    // strings.
    const std::pair<QString, QString> pairs[] = {
        {"warstwa_49", "WARSTWA_49"},
        {"warstwa_49", "WARSTWA_4"},
        {"a[", "A{"},
        {"@", "`"},
        {"żółw", "ŻÓŁW"},
        {"\u212Aabel", "kabel"},
        {"ſ", "S"},
        {"straße", "STRASSE"},
        {"\U00010400", "\U00010428"},
        {"", ""},
        {"x", ""},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(EqualIgnoringCase(a, b), a.compare(b, Qt::CaseInsensitive) == 0)
            << a.toStdString() << " / " << b.toStdString();
    }
}

// What AppendRow refuses, it refuses before storing anything.
TEST_F(TypedTable, AppendRowRefusesWhatPostWould) {
    RowDraft first(table), second(table);
    first.SetText(0, QStringLiteral("A"));
    second.SetText(0, QStringLiteral("B"));
    table.AppendRow(first);

    // Each refusal sets up one reason with arrange and takes it back with undo, so the next case
    // starts clean.
    struct Refusal {
        const char* name;
        const RowDraft& draft;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    MemTable other("VT_OTHER");
    other.AddField({.name = "HANDLE", .type = FieldType::String});
    const Refusal refusals[] = {
        {"repeated key", first, [] {}, [] {}},
        {"required value missing", second,
         [this] { table.FieldByName("COUNT")->setRequired(true); },
         [this] { table.FieldByName("COUNT")->setRequired(false); }},
        {"pending edit", second, [this] { table.Edit(); }, [this] { table.Cancel(); }},
        {"closed table", second, [this] { table.Close(); }, [this] { table.Open(); }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        r.arrange();
        EXPECT_THROW(table.AppendRow(r.draft), DataError);
        r.undo();
        // After each refusal there is still one row, A is on row 0 and B is absent, so nothing was
        // stored.
        EXPECT_EQ(table.RecordCount(), 1);
        EXPECT_EQ(table.RowOfKeyValue("A"), 0);
        EXPECT_EQ(table.RowOfKeyValue("B"), -1);
    }
    // With every reason taken back, the same draft is accepted.
    table.AppendRow(second);  // refused only for the reasons above
    EXPECT_EQ(table.RecordCount(), 2);
    RowDraft foreign(other);
    foreign.SetText(0, QStringLiteral("B"));
    // A draft built for another table is refused even though its key is new.
    EXPECT_THROW(table.AppendRow(foreign), DataError);
    EXPECT_EQ(table.RecordCount(), 2);
}

// Records the row signals as text: "about0-0" for the first and last row of an insert, "row3" for
// a current-row change, and bare words for resets.
class SignalLog {
public:
    explicit SignalLog(DataSet& ds) {
        QObject::connect(&ds, &DataSet::rowsAboutToBeInserted,
                         [this](int a, int b) { Add("about", a, b); });
        QObject::connect(&ds, &DataSet::rowsInserted,
                         [this](int a, int b) { Add("inserted", a, b); });
        QObject::connect(&ds, &DataSet::rowsAboutToBeReset, [this] { entries << "aboutReset"; });
        QObject::connect(&ds, &DataSet::rowsReset, [this] { entries << "reset"; });
        QObject::connect(&ds, &DataSet::currentRowChanged, [this](int row) { Add("row", row); });
    }
    // Take returns the entries so far and clears the log.
    QStringList Take() { return std::exchange(entries, {}); }

private:
    // A negative b means the entry carries no range part.
    void Add(const char* what, int a, int b = -1) {
        entries << QString::fromLatin1(what) + QString::number(a) +
                       (b < 0 ? QString() : u'-' + QString::number(b));
    }
    QStringList entries;
};

TEST_F(TypedTable, BulkAppendsAreAnnouncedOnceAtTheOuterEnd) {
    SignalLog log(table);
    RowDraft d(table);
    const auto append = [&](const char* key) {
        d.SetText(0, QString::fromLatin1(key));
        table.AppendRow(d);
    };

    append("1");
    // Outside a bulk, a single append announces its row as an insert and then the new current row.
    EXPECT_EQ(log.Take(), (QStringList{"about0-0", "inserted0-0", "row0"}));

    // Bulks nest: the inner EndBulk stays silent and only the outermost one announces anything.
    table.BeginBulk();
    append("2");
    table.BeginBulk();
    append("3");
    table.EndBulk();
    append("4");
    EXPECT_EQ(log.Take(), QStringList());
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(table.CurrentRow(), 3);
    EXPECT_EQ(table.RowOfKeyValue("3"), 2);
    table.EndBulk();
    // The outermost EndBulk emits one reset for all three rows, then the current row 3.
    EXPECT_EQ(log.Take(), (QStringList{"aboutReset", "reset", "row3"}));
    EXPECT_EQ(table.RecordCount(), 4);

    // A Post inside a bulk announces the rows appended before it first.
    table.BeginBulk();
    append("5");
    table.Append();
    table.FieldByName("HANDLE")->setValue("6");
    table.Post();
    append("7");
    table.EndBulk();
    // Post first flushes the pending append of "5" as a reset, then announces its own row 5 as an
    // insert. The later append of "7" is announced at EndBulk.
    EXPECT_EQ(log.Take(), (QStringList{"aboutReset", "reset", "row4", "about5-5", "inserted5-5",
                                       "row5", "aboutReset", "reset", "row6"}));
    EXPECT_EQ(table.RecordCount(), 7);
    EXPECT_EQ(table.RowValue(6, 0), "7");

    // An empty bulk says nothing.
    table.BeginBulk();
    table.EndBulk();
    EXPECT_EQ(log.Take(), QStringList());
}

}  // namespace
