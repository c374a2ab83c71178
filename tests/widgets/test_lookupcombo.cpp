/*
 * Checks LookupComboBox against two in-memory tables. The streets table, keyed by KOD, fills the
 * drop-down list; the edited table has a ULICA field that holds the chosen key. The Fixture fills
 * both and sets a Polish default locale for collation, restoring the earlier one on destruction.
 * It then binds the combo with setListSource, showing NAZWA and then KOD, and setDataBinding. The
 * tests cover sorting, the header, following the current record, writing a chosen key back,
 * incremental search, disabled states and updates of the list.
 */
#include "widgets/LookupComboBox.h"

#include "platform/data/MemTable.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vantora;
using data::FieldType;
using data::MemTable;
using widgets::LookupComboBox;

namespace {

// Streets in no particular order; KOD is the key.
const char* const kStreets[][2] = {
    {"U1", "Żwirki i Wigury"}, {"U2", "Zielona"}, {"U3", "Łąkowa"},   {"U4", "Lipowa"},
    {"U5", "Ogrodowa"},        {"U6", "Śląska"},  {"U7", "Szkolna"},  {"U8", "Mała"},
    {"U9", "Źródlana"},        {"U10", "akacjowa"}, {"U11", "Brzozowa"},
};

struct Fixture {
    // Declared first, so it holds the default locale from before the constructor body replaces it.
    QLocale saved;
    MemTable streets{"VT_ULICE"};
    MemTable edited{"VT_OBIEKT"};
    LookupComboBox combo;

    Fixture() {
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        streets.AddField({.name = "KOD", .type = FieldType::String, .size = 4});
        streets.AddField({.name = "NAZWA", .type = FieldType::String, .size = 40});
        streets.SetKeyField("KOD");
        streets.Open();
        for (const auto& s : kStreets) {
            streets.Append();
            streets.FieldByName("KOD")->setValue(QString::fromUtf8(s[0]));
            streets.FieldByName("NAZWA")->setValue(QString::fromUtf8(s[1]));
            streets.Post();
        }
        edited.AddField({.name = "ID", .type = FieldType::Integer});
        edited.AddField({.name = "ULICA", .type = FieldType::String, .size = 4});
        edited.Open();
        // The third record's empty street skips setValue, leaving ULICA null.
        for (const auto& [id, street] : {std::pair{1, "U2"}, {2, "U7"}, {3, ""}}) {
            edited.Append();
            edited.FieldByName("ID")->setValue(id);
            if (*street) edited.FieldByName("ULICA")->setValue(street);
            edited.Post();
        }
        // The combo starts on record 1, whose key U2 shows as Zielona.
        edited.First();
        // "NAZWA;KOD" makes two list columns in that order, and KOD is the value written back.
        combo.setListSource(&streets, "KOD", "NAZWA;KOD");
        combo.setDataBinding(&edited, "ULICA");
    }
    ~Fixture() { QLocale::setDefault(saved); }

    // Reads one column's texts in the list model's current row order.
    QStringList Column(int column) const {
        QStringList out;
        for (int row = 0; row < combo.listModel()->rowCount(); ++row)
            out << combo.listModel()->textAt(row, column);
        return out;
    }
    QVariant Bound() const { return edited.FieldByName("ULICA")->value(); }
};

}  // namespace

TEST(LookupComboBox, ListSortsByTheLocalesCollation) {
    Fixture f;
    // Polish letters after their base letter, case ignored.
    EXPECT_EQ(f.Column(0), QStringList({"akacjowa", "Brzozowa", "Lipowa", "Łąkowa", "Mała", "Ogrodowa", "Szkolna",
                                        "Śląska", "Zielona", "Źródlana", "Żwirki i Wigury"}));
    EXPECT_EQ(f.combo.listModel()->columnCount(), 2);  // NAZWA and KOD, in that order
    // The first row is akacjowa, whose key is U10.
    EXPECT_EQ(f.combo.listModel()->textAt(0, 1), "U10");
}

TEST(LookupComboBox, NoHeaderAndAClickedColumnSorts) {
    Fixture f;
    EXPECT_FALSE(f.combo.headerVisible());
    // The header is turned on and the popup opened so the header has a position to click on.
    f.combo.setHeaderVisible(true);
    f.combo.showPopup();
    QHeaderView* header = f.combo.listView()->header();
    const auto clickSection = [&](int section) {
        // Clicks the middle of the section.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickSection(1);
    // Keys sort as strings, so U10 and U11 come before U2.
    EXPECT_EQ(f.Column(1).mid(0, 4), QStringList({"U1", "U10", "U11", "U2"}));
    // A second click on the same section reverses the order, putting U9 first.
    clickSection(1);
    EXPECT_EQ(f.Column(1).first(), "U9");
    EXPECT_EQ(f.combo.listModel()->sortOrder(), Qt::DescendingOrder);
    f.combo.hidePopup();
    // The shown record's street is still the one shown.
    EXPECT_EQ(f.combo.currentText(), "Zielona");
}

TEST(LookupComboBox, FollowsTheBoundFieldAsTheRecordMoves) {
    Fixture f;
    EXPECT_EQ(f.combo.currentText(), "Zielona");
    EXPECT_EQ(f.combo.keyValue(), "U2");
    f.edited.Next();
    EXPECT_EQ(f.combo.currentText(), "Szkolna");
    // A record with a null street leaves the combo with no current row.
    f.edited.Next();  // no street
    EXPECT_EQ(f.combo.currentIndex(), -1);
    f.edited.First();
    f.edited.Edit();
    // Changing the field while editing updates the combo at once, and Cancel restores the stored
    // key.
    f.edited.FieldByName("ULICA")->setValue("U3");
    EXPECT_EQ(f.combo.currentText(), "Łąkowa");
    f.edited.Cancel();
    EXPECT_EQ(f.combo.currentText(), "Zielona");
    // A key that is in no row shows nothing.
    f.edited.Edit();
    f.edited.FieldByName("ULICA")->setValue("X9");
    EXPECT_EQ(f.combo.currentIndex(), -1);
}

TEST(LookupComboBox, ANewRecordShowsTheKeyItsDefaultsGive) {
    Fixture f;
    f.edited.OnNewRecord = [](data::DataSet& ds) { ds.FieldByName("ULICA")->setValue("U5"); };
    f.edited.Append();
    QCoreApplication::processEvents();  // the defaults are set after the state changes
    EXPECT_EQ(f.combo.currentText(), "Ogrodowa");
    f.edited.Cancel();
    EXPECT_EQ(f.combo.currentText(), "Zielona");
}

TEST(LookupComboBox, ChoosingWritesTheKeyIntoTheBoundField) {
    Fixture f;
    QSignalSpy chosen(&f.combo, &LookupComboBox::keyChosen);
    // Down moves to the next row in the list's order: after Zielona comes Źródlana.
    QTest::keyClick(&f.combo, Qt::Key_Down);
    // Choosing a row puts the edited table into Edit state and writes the key.
    EXPECT_EQ(f.edited.state(), data::DataSet::State::Edit);
    EXPECT_EQ(f.Bound(), "U9");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0], "U9");
    f.edited.Post();
    // Moving away and back shows the posted key, not just the one left in the combo.
    f.edited.Next();
    f.edited.Prior();
    EXPECT_EQ(f.combo.currentText(), "Źródlana");
}

TEST(LookupComboBox, TypingSearchesIncrementally) {
    Fixture f;
    f.edited.Last();  // no street yet
    const struct {
        QString keys;
        QString search, shown;
    } steps[] = {
        {"s", "s", "Szkolna"},
        {"l", "s", "Szkolna"},  // "sl" fits no name: ignored ("Śl" is another letter)
        {"z", "sz", "Szkolna"},
        {"\b", "s", "Szkolna"},
        {"\b", "", "Szkolna"},
        {"ź", "ź", "Źródlana"},
        {"\b", "", "Źródlana"},
        {"łą", "łą", "Łąkowa"},
        {"\x1b", "", "Łąkowa"},
        {"L", "L", "Lipowa"},
        {"\x1b", "", "Lipowa"},
        {"żwirki i", "żwirki i", "Żwirki i Wigury"},  // a space inside a name searches on
    };
    for (const auto& step : steps) {
        // Backspace, Escape and space go as keys; every other character goes as a text event with
        // Key_unknown.
        for (const QChar c : step.keys) {
            if (c == u'\b')
                QTest::keyClick(&f.combo, Qt::Key_Backspace);
            else if (c == u'\x1b')
                QTest::keyClick(&f.combo, Qt::Key_Escape);
            else if (c == u' ')
                QTest::keyClick(&f.combo, Qt::Key_Space);
            else
                QTest::sendKeyEvent(QTest::Click, &f.combo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        EXPECT_EQ(f.combo.searchText(), step.search) << step.keys.toStdString();
        EXPECT_EQ(f.combo.currentText(), step.shown) << step.keys.toStdString();
    }
    // The search that ended on Żwirki i Wigury wrote that row's key, U1, into the field.
    EXPECT_EQ(f.Bound(), "U1");
}

TEST(LookupComboBox, SearchInTheOpenListChoosesOnEnter) {
    Fixture f;
    f.combo.showPopup();
    QTreeView* view = f.combo.listView();
    ASSERT_TRUE(view->isVisible());
    // Typing in the open list moves its current row without choosing anything yet.
    QTest::keyClicks(view, "ma");
    EXPECT_EQ(view->currentIndex().row(), f.Column(0).indexOf("Mała"));
    EXPECT_EQ(f.Bound(), "U2");  // nothing written while browsing the list
    // Return chooses the row, writes its key, and closes the list.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(f.Bound(), "U8");
    EXPECT_EQ(f.combo.currentText(), "Mała");
}

TEST(LookupComboBox, ClosedOrReadOnlyBindingCannotBeChanged) {
    Fixture f;
    EXPECT_TRUE(f.combo.isEnabled());
    f.edited.Close();
    // A closed bound table disables the combo and clears its current row.
    EXPECT_FALSE(f.combo.isEnabled());
    EXPECT_EQ(f.combo.currentIndex(), -1);
    f.edited.Open();
    EXPECT_TRUE(f.combo.isEnabled());
    f.edited.FieldByName("ULICA")->setReadOnly(true);
    // After the field is made read-only, the binding is set again and the combo is then expected
    // disabled.
    f.combo.setDataBinding(&f.edited, "ULICA");
    EXPECT_FALSE(f.combo.isEnabled());
}

TEST(LookupComboBox, ListFollowsChangesOfTheLookedUpRows) {
    Fixture f;
    f.streets.Append();
    f.streets.FieldByName("KOD")->setValue("U12");
    f.streets.FieldByName("NAZWA")->setValue("Ćwiklińskiej");
    f.streets.Post();
    // The appended row appears in collation order while the current record's street stays shown.
    EXPECT_EQ(f.Column(0).indexOf("Ćwiklińskiej"), 2);  // after Brzozowa, before Lipowa
    EXPECT_EQ(f.combo.currentText(), "Zielona");
}
