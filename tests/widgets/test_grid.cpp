/*
 * Tests the grid widgets against a five-row in-memory sample and, in a parameterized suite,
 * against SQL data sets on three engines. The GridTest fixture builds five columns over the
 * GridSample table, shows a 700x300 view, and reads results through SeenRows, SeenText and
 * SeenColumns, which give rows and columns in the order, filter and grouping the user sees. Input
 * goes through real Qt events: clicks on header captions, key events into the filter line edits,
 * and hand-built drags between the header, the group-by box and its chips. Layout tests write an
 * ini file in a temporary directory and read it back into a fresh view. Tests that change the
 * Localizer or the default QLocale put it back when they end, so later tests start from the same
 * settings.
 */
#include "platform/data/DataSetScope.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlDataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"
#include "support/TestDatabases.h"
#include "GridSample.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

// Lets gtest print QString values, and the elements of a QStringList, as quoted text in failure
// messages instead of raw object bytes; it is declared at global scope next to QString so gtest's
// unqualified PrintTo call finds it.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace vantora::data;
using namespace vantora::widgets;
using vantora::test::DbTarget;
using vantora::test::DbTargetName;
using vantora::test::FreshDatabase;
using vantora::test::GridSample;

namespace {

// QTest::keyClicks takes Latin-1 only; Polish letters come as key events with text.
void Type(QWidget* w, const QString& text) {
    // Iterates UTF-16 code units, one press/release pair per QChar; QLineEdit inserts the event's
    // text, so Qt::Key_unknown is enough as the key code.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The grid's sample table, without the row of blanks.
class GridTest : public ::testing::Test {
protected:
    // Every test starts with the first record current, so tests that move the data set or read its
    // current row start from the same place.
    void SetUp() override { table.First(); }

    // Indexes 0..4 here are the column numbers the tests use throughout: 0 ULICA, 1 ILOSC, 2 DL, 3
    // AKT, 4 GR.
    QList<GridColumn> Columns() {
        QList<GridColumn> c = {{.field = "ULICA"}, {.field = "ILOSC"}, {.field = "DL"}, {.field = "AKT"},
                               {.field = "GR"}};
        // DL's footer sum over all five rows is 17.5: 10.5 + 3.00 + 2.00 + 1.25 + 0.75, as
        // FooterSumsFollowTheFilter checks.
        c[2].summary = SummaryKind::Sum;
        // GR shows the NAZWA of the groups row whose KOD equals its value, so cells, sorting and
        // filtering see "Kable" or "Studnie", not the code.
        c[4].lookup = &groups;
        c[4].lookupKey = "KOD";
        c[4].lookupResult = "NAZWA";
        return c;
    }
    // The view name "TV_test" is also part of the ini section a saved layout goes to. Waiting for
    // exposure gives real geometry to visualRect and header positions; EXPECT is used because
    // ASSERT cannot return from a function that returns a value.
    std::unique_ptr<GridView> MakeView(DataSet* ds = nullptr) {
        auto v = std::make_unique<GridView>("TV_test", ds ? ds : &table, Columns());
        v->resize(700, 300);
        v->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        return v;
    }
    // SeenRows gives source row numbers in shown order, so the list reflects sort, filter and
    // grouping, while the data set keeps all its rows.
    static QStringList Seen(const GridView& v, int column) {
        QStringList out;
        for (int row : v.SeenRows()) out << v.SeenText(row, column);
        return out;
    }
    // Aims at the middle of the section, 6 pixels from the top of the header viewport, on the
    // caption above the filter row; a click lower would land in the filter line edit instead of
    // sorting.
    static QPoint HeaderCaption(const GridView& v, int column) {
        const QHeaderView* h = v.Table()->header();
        return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, 6};
    }
    // Returns null when the header has no filter edit for that field.
    static QLineEdit* FilterEdit(const GridView& v, const QString& field) {
        return v.Table()->header()->viewport()->findChild<QLineEdit*>("filter_" + field);
    }

    // Declared before the two references so that sample is built first; members are initialized in
    // declaration order.
    GridSample sample{GridSample::Rows::Filled};
    MemTable& groups = sample.groups;
    MemTable& table = sample.table;
};

// Case is ignored and Ł sorts after l and before M: "Lipowa", "lubelska", "Łąkowa". A second plain
// click on the same caption reverses the order.
TEST_F(GridTest, HeaderClicksSortWithPolishCollation) {
    auto v = MakeView();
    QWidget* header = v->Table()->header()->viewport();
    QTest::mouseClick(header, Qt::LeftButton, {}, HeaderCaption(*v, 0));
    EXPECT_EQ(Seen(*v, 0), QStringList({"Lipowa", "lubelska", "Łąkowa", "Mazowiecka", "zielona"}));
    QTest::mouseClick(header, Qt::LeftButton, {}, HeaderCaption(*v, 0));
    EXPECT_EQ(Seen(*v, 0), QStringList({"zielona", "Mazowiecka", "Łąkowa", "lubelska", "Lipowa"}));
    // The lookup column sorts by the text it shows, not by its code.
    QTest::mouseClick(header, Qt::LeftButton, {}, HeaderCaption(*v, 4));
    EXPECT_EQ(Seen(*v, 4), QStringList({"Kable", "Kable", "Kable", "Studnie", "Studnie"}));
}

// Shift+click appends a sort key, and a second Shift+click on a column already sorted flips its
// direction instead of adding it twice.
TEST_F(GridTest, ShiftClickAddsSortColumns) {
    auto v = MakeView();
    QWidget* header = v->Table()->header()->viewport();
    QTest::mouseClick(header, Qt::LeftButton, {}, HeaderCaption(*v, 1));                     // ILOSC asc
    QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, HeaderCaption(*v, 0));      // then ULICA
    QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, HeaderCaption(*v, 0));      // ULICA desc
    EXPECT_EQ(v->Model()->Sort(), (QList<SortKey>{{1, Qt::AscendingOrder}, {0, Qt::DescendingOrder}}));
    // ILOSC ascending is lubelska 1, Łąkowa 2, then the two 5s, ordered ULICA descending (zielona
    // before Mazowiecka), and Lipowa 7 last.
    EXPECT_EQ(Seen(*v, 0), QStringList({"lubelska", "Łąkowa", "zielona", "Mazowiecka", "Lipowa"}));
}

TEST_F(GridTest, FilterRowMatchesTextIgnoringCaseAndNumbersByValue) {
    const struct {
        const char* field;
        const char* typed;
        QStringList streets;
    } cases[] = {
        {"ULICA", "ŁĄK", {"Łąkowa"}},
        {"ULICA", "l", {"Lipowa", "zielona", "lubelska"}},
        {"ILOSC", "5", {"Mazowiecka", "zielona"}},
        {"ILOSC", ">=5", {"Mazowiecka", "Lipowa", "zielona"}},
        {"DL", "10,5", {"Łąkowa"}},
        {"DL", "<1", {"Lipowa"}},
        {"ILOSC", "abc", {}},
        {"AKT", "tak", {"Mazowiecka", "Lipowa", "lubelska"}},
        {"GR", "stud", {"Mazowiecka", "Lipowa"}},
    };
    // A fresh view per case, so the filters of earlier cases do not stack up.
    for (const auto& c : cases) {
        auto v = MakeView();
        // Text columns match substrings ignoring case: "ŁĄK" finds "Łąkowa", but "l" does not,
        // because Ł folds to ł, not l. Number columns compare values: "5" is equal to 5, not a
        // substring; "10,5" is read with a decimal comma; "abc" matches no row.
        Type(FilterEdit(*v, c.field), QString::fromUtf8(c.typed));
        EXPECT_EQ(Seen(*v, 0), c.streets) << c.field << " " << c.typed;
        // The filter works in the view's model; the data set still holds all five records.
        EXPECT_EQ(table.RecordCount(), 5);  // the data set keeps its rows
    }
}

TEST_F(GridTest, FilterOnEnterWaitsForEnter) {
    auto v = MakeView();
    // In this mode typing changes only the edit's text; Return applies it.
    v->SetFilterImmediate(false);
    QLineEdit* edit = FilterEdit(*v, "ULICA");
    QTest::keyClicks(edit, "owa");
    EXPECT_EQ(v->SeenRows().size(), 5u);
    QTest::keyClick(edit, Qt::Key_Return);
    // "owa" keeps the two streets that contain it, in source order.
    EXPECT_EQ(Seen(*v, 0), QStringList({"Łąkowa", "Lipowa"}));
    EXPECT_EQ(v->FilterDescription(), "Ulica zawiera 'owa'");
}

// Each keystroke matches the whole text again over all rows, so a row edited while the filter was
// on is found; "x" leaves nothing, and Backspace brings the three rows back.
TEST_F(GridTest, TypingOnInAFilterFindsRowsChangedMeanwhile) {
    auto v = MakeView();
    QLineEdit* edit = FilterEdit(*v, "ULICA");
    QTest::keyClicks(edit, "ow");
    EXPECT_EQ(Seen(*v, 0), QStringList({"Mazowiecka", "Łąkowa", "Lipowa"}));
    // A row that did not match before now does.
    table.MoveTo(3);
    table.Edit();
    table.FieldByName("ULICA")->setValue("Zielonowa");
    table.Post();
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(Seen(*v, 0), QStringList({"Łąkowa", "Lipowa", "Zielonowa"}));
    QTest::keyClicks(edit, "x");
    EXPECT_TRUE(v->SeenRows().empty());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Seen(*v, 0), QStringList({"Łąkowa", "Lipowa", "Zielonowa"}));
}

TEST_F(GridTest, FooterSumsFollowTheFilter) {
    auto v = MakeView();
    v->SetFooterVisible(true);
    EXPECT_DOUBLE_EQ(v->Model()->Summary(2).toDouble(), 17.5);
    EXPECT_EQ(v->Model()->SummaryText(2), "17,50");
    QTest::keyClicks(FilterEdit(*v, "ULICA"), "owa");
    // "owa" leaves Łąkowa (10.5) and Lipowa (0.75): 10.5 + 0.75 = 11.25.
    EXPECT_DOUBLE_EQ(v->Model()->Summary(2).toDouble(), 11.25);
    v->SetSummary(1, SummaryKind::Average, "0.0");
    // ILOSC of the two rows shown is 2 and 7: (2 + 7) / 2 = 4.5, and the format "0.0" gives one
    // decimal with a decimal comma.
    EXPECT_EQ(v->Model()->SummaryText(1), "4,5");
    v->SetSummary(1, SummaryKind::Max);
    EXPECT_EQ(v->Model()->SummaryText(1), "7");
    // Count on the text column counts the two rows the filter leaves.
    v->SetSummary(0, SummaryKind::Count);
    EXPECT_EQ(v->Model()->SummaryText(0), "2");
}

// Grouping by GR gives two top-level group rows, captioned with the field, the lookup text and the
// number of rows in the group.
TEST_F(GridTest, GroupingMakesGroupRowsWithCounts) {
    auto v = MakeView();
    v->SetSort({{0, Qt::AscendingOrder}});
    v->SetGrouping({4});
    GridModel* m = v->Model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_TRUE(m->IsGroup(m->index(0, 0)));
    EXPECT_EQ(m->index(0, 0).data().toString(), "GR: Kable (3)");
    EXPECT_EQ(m->index(1, 0).data().toString(), "GR: Studnie (2)");
    // Seen lists rows group by group, sorted by ULICA inside each group: Kable's three streets,
    // then Studnie's two.
    EXPECT_EQ(Seen(*v, 0), QStringList({"lubelska", "Łąkowa", "zielona", "Lipowa", "Mazowiecka"}));
    v->ExpandAll();
    EXPECT_TRUE(v->Table()->isExpanded(m->index(1, 0)));
    // A filter keeps the groups the user opened.
    QTest::keyClicks(FilterEdit(*v, "ULICA"), "a");
    EXPECT_TRUE(v->Table()->isExpanded(m->index(1, 0)));
    v->CollapseAll();
    EXPECT_FALSE(v->Table()->isExpanded(m->index(0, 0)));
    // Inner group rows span the row also when their group is opened by hand
    // after the fill.
    v->SetGrouping({4, 3});
    // The model object stays the same across SetGrouping; only its rows are rebuilt, so m is still
    // valid here.
    const QModelIndex kable = m->index(0, 0);
    ASSERT_TRUE(m->IsGroup(m->index(0, 0, kable)));
    v->Table()->expand(kable);
    // With two levels, each child of the Kable group is an AKT group row and must span the row.
    for (int r = 0; r < m->rowCount(kable); ++r)
        EXPECT_TRUE(v->Table()->isFirstColumnSpanned(r, kable)) << r;
    // ... and again when a filter rebuilds the rows with the group open.
    v->SetFilterText(0, "l");
    // The filter rebuilds the rows; Kable has to stay open and its group rows have to span again.
    ASSERT_TRUE(v->Table()->isExpanded(m->index(0, 0)));
    ASSERT_GT(m->rowCount(m->index(0, 0)), 0);
    for (int r = 0; r < m->rowCount(m->index(0, 0)); ++r)
        EXPECT_TRUE(v->Table()->isFirstColumnSpanned(r, m->index(0, 0))) << r;
    v->SetFilterText(0, "");
    v->SetGrouping({4});
    // Next walks the rows as shown, through closed groups too.
    v->GoFirst();
    v->GoNext();
    EXPECT_EQ(table.FieldByName("ULICA")->asString(), "Łąkowa");
}

// The first shown column gets the room of the row indicator and the group
// levels on top of its width, so its cells are as wide as the others'.
TEST_F(GridTest, IndentationDoesNotNarrowTheFirstColumn) {
    // Each case combines auto width, the row indicator, a number of group levels and the column
    // moved to the front.
    const struct {
        bool autoWidth;
        bool indicator;
        QList<int> grouping;
        int first;  // column moved to the front
    } cases[] = {
        {true, true, {}, 0},      {true, false, {}, 0},     {true, true, {4}, 0},
        {true, true, {4, 3}, 0},  {false, true, {4, 3}, 0}, {true, true, {4}, 2},
        {false, false, {4}, 1},
    };
    for (const auto& c : cases) {
        auto v = MakeView();
        v->SetAutoWidth(c.autoWidth);
        v->SetRowIndicatorVisible(c.indicator);
        // Moves the logical column c.first to visual position 0, so the indent lands on it.
        v->MoveColumn(c.first, 0);
        v->SetGrouping(c.grouping);
        v->ExpandAll();
        const std::string what = "auto " + std::to_string(c.autoWidth) + " indicator " +
                                 std::to_string(c.indicator) + " levels " + std::to_string(c.grouping.size()) +
                                 " first " + std::to_string(c.first);
        // The first shown source row, in model terms; with grouping, it is a data row under an
        // expanded group.
        const QModelIndex row = v->Model()->IndexOfSourceRow(v->SeenRows().front());
        ASSERT_TRUE(row.isValid()) << what;
        const int firstCell = v->Table()->visualRect(row.siblingAtColumn(c.first)).width();
        // The column it is compared with has to be another one: column 1, or column 2 when column
        // 1 is the one at the front.
        const int other = c.first == 1 ? 2 : 1;
        const int otherCell = v->Table()->visualRect(row.siblingAtColumn(other)).width();
        // One pixel of slack for rounding when auto width shares the width between columns.
        EXPECT_NEAR(firstCell, otherCell, 1) << what;
        if (c.autoWidth) continue;
        // Without auto width every column here is 100 pixels wide, so the first one is 100 plus
        // the indent on screen.
        EXPECT_EQ(otherCell, 100) << what;
        // The layout keeps the column's own width, not the indent.
        for (const GridLayout::Column& col : v->Layout().columns) {
            EXPECT_EQ(col.width, 100) << what << " " << col.field.toStdString();
        }
    }
}

// Captions of narrow columns wrap at blanks and the header grows to fit them;
// the filter row stays under the captions.
TEST_F(GridTest, HeaderGrowsToWrappedCaptionsWhenAsked) {
    // Set before the view is made, so the header caption is this long label.
    table.FieldByName("ILOSC")->setDisplayLabel("Ilość otworów w kanalizacji");
    auto v = MakeView();
    v->SetAutoWidth(false);
    v->Table()->header()->resizeSection(1, 60);
    QHeaderView* header = v->Table()->header();
    // Height with a single caption line, taken before auto height is switched on.
    const int single = header->height();
    const QLineEdit* filter = FilterEdit(*v, "ILOSC");
    ASSERT_TRUE(filter && filter->isVisible());

    v->SetHeaderAutoHeight(true);
    EXPECT_TRUE(v->HeaderAutoHeight());
    const int wrapped = header->height();
    const int line = header->fontMetrics().height();
    // A 60-pixel column needs at least three lines for this caption, that is two lines more than
    // the single height.
    EXPECT_GE(wrapped, single + 2 * line) << "three lines or more for a 60-pixel column";
    // QRect::bottom() is top + height - 1, so the filter row ends one pixel above the header's
    // last pixel row and moves down as the header grows.
    EXPECT_EQ(filter->geometry().bottom(), wrapped - 2);
    // The table's rows start right under the grown header.
    EXPECT_EQ(v->Table()->viewport()->geometry().top(), wrapped);

    // Wider, the caption needs fewer lines; narrower again, more.
    header->resizeSection(1, 400);
    // At 400 pixels the caption fits on one line, so the header shrinks back.
    EXPECT_EQ(header->height(), single);
    header->resizeSection(1, 60);
    EXPECT_EQ(header->height(), wrapped);
    // A hidden narrow column does not count.
    header->hideSection(1);
    EXPECT_EQ(header->height(), single);
    header->showSection(1);
    header->resizeSection(1, 60);

    // The caption is drawn wrapped, not cut: text on more than two lines'
    // worth of pixel rows, measured against the section's own background at
    // its right edge, where no text reaches.
    const QImage shot = header->viewport()->grab().toImage();
    // x1 is 5 pixels inside the section's right edge; it is used as the background sample, and the
    // scan stops 4 pixels short of it.
    const int x0 = header->sectionViewportPosition(1), x1 = x0 + header->sectionSize(1) - 5;
    int inkRows = 0;
    // Only rows above the filter editor count, so the editor's frame is not taken for text.
    for (int y = 0; y < filter->geometry().top() - 1; ++y) {
        const int background = shot.pixelColor(x1, y).lightness();
        bool ink = false;
        // A pixel row has ink when one of its pixels differs from that row's background lightness
        // by more than 60.
        for (int x = x0 + 3; x < x1 - 4 && !ink; ++x) ink = std::abs(shot.pixelColor(x, y).lightness() - background) > 60;
        inkRows += ink;
    }
    // With a 15-pixel line, more than 30 rows must hold ink: text on one elided line could not
    // reach that.
    EXPECT_GT(inkRows, 2 * line);

    v->SetHeaderAutoHeight(false);
    EXPECT_EQ(header->height(), single);
}

// A column hidden under wrapped captions leaves no room behind: the shown
// columns still fill the width side by side.
TEST_F(GridTest, HidingAColumnUnderWrappedCaptionsLeavesNoGap) {
    // The long label makes column 1's caption wrap while the header height is automatic.
    table.FieldByName("ILOSC")->setDisplayLabel("Ilość otworów w kanalizacji");
    auto v = MakeView();
    v->SetHeaderAutoHeight(true);
    const QHeaderView* header = v->Table()->header();
    // Hides column 3, then column 1, one at a time; each is shown again at the end of its pass.
    for (int hidden : {3, 1}) {
        SCOPED_TRACE(hidden);
        v->SetColumnVisible(hidden, false);
        // Walks the sections in visual order: each shown section must start where the one before
        // it ended.
        int x = header->sectionViewportPosition(header->logicalIndex(0));
        for (int visual = 0; visual < header->count(); ++visual) {
            const int c = header->logicalIndex(visual);
            if (header->isSectionHidden(c)) continue;
            EXPECT_EQ(header->sectionViewportPosition(c), x) << "column " << c;
            x += header->sectionSize(c);
        }
        // Auto width is on in a new view, so the shown columns together must fill the viewport
        // exactly.
        EXPECT_EQ(x, v->Table()->viewport()->width());
        v->SetColumnVisible(hidden, true);
    }
}

TEST_F(GridTest, CurrentRowFollowsTheDataSetBothWays) {
    auto v = MakeView();
    // Sorted by ULICA, the model row and the source row differ, which makes the mapping both ways
    // meaningful.
    v->SetSort({{0, Qt::AscendingOrder}});
    table.MoveTo(3);
    // Moving the data set to source row 3 ("zielona") makes its model row current in the view.
    EXPECT_EQ(v->Model()->SourceRow(v->Table()->currentIndex()), 3);
    const QModelIndex first = v->Model()->index(0, 1);
    // Model row 0 under this sort is Lipowa; a click on it makes that the data set's current
    // record.
    QTest::mouseClick(v->Table()->viewport(), Qt::LeftButton, {}, v->Table()->visualRect(first).center());
    EXPECT_EQ(table.FieldByName("ULICA")->asString(), "Lipowa");
    // Down goes to the next row as sorted, "lubelska", not to the next source row.
    QTest::keyClick(v->Table(), Qt::Key_Down);
    EXPECT_EQ(table.FieldByName("ULICA")->asString(), "lubelska");
}

TEST_F(GridTest, EnterAndDoubleClickReportTheRow) {
    auto v = MakeView();
    // Both signals carry the source row as their first argument.
    QSignalSpy enter(v.get(), &GridView::enterPressed);
    QSignalSpy dbl(v.get(), &GridView::rowDoubleClicked);
    table.MoveTo(2);
    QTest::keyClick(v->Table(), Qt::Key_Return);
    ASSERT_EQ(enter.size(), 1);
    // The Return is reported with row 2, the data set's current row.
    EXPECT_EQ(enter[0][0].toInt(), 2);
    const QRect cell = v->Table()->visualRect(v->Model()->index(1, 0));
    QTest::mouseClick(v->Table()->viewport(), Qt::LeftButton, {}, cell.center());
    // The single click first makes the row current; the double click must report it, source row 1,
    // once.
    QTest::mouseDClick(v->Table()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(dbl.size(), 1);
    EXPECT_EQ(dbl[0][0].toInt(), 1);
}

TEST_F(GridTest, EditsInPlaceAndInsertsPastTheLastRow) {
    auto v = MakeView();
    v->SetEditable(true);
    v->SetAllowInsert(true);
    v->SetAllowDelete(true);
    GridTable* t = v->Table();
    t->setFocus();
    // Model row 1, column ILOSC: with no sort, model row 1 is source row 1.
    t->setCurrentIndex(v->Model()->index(1, 1));
    QTest::keyClick(t, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // selectAll makes the typed "42" replace the old value instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, "42");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits on the next turn
    // The value is in the record being edited but not yet posted.
    EXPECT_EQ(table.state(), DataSet::State::Edit);
    QTest::keyClick(t, Qt::Key_Down);  // leaving the row posts it
    EXPECT_EQ(table.state(), DataSet::State::Browse);
    EXPECT_EQ(table.RowValue(1, 1).toInt(), 42);

    // At the last row, Down opens a new row at the end, because inserting is allowed.
    v->GoLast();
    QTest::keyClick(t, Qt::Key_Down);
    ASSERT_EQ(table.state(), DataSet::State::Insert);
    EXPECT_TRUE(v->Model()->IsNewRow(t->currentIndex()));
    // The new row's cell in column 0, ULICA.
    t->setCurrentIndex(v->Model()->NewRowIndex(0));
    QTest::keyClick(t, Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Nowa");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits on the next turn
    // Leaving the new row posts it; it becomes record 5, the sixth, and, unsorted, the last shown
    // row.
    QTest::keyClick(t, Qt::Key_Up);
    EXPECT_EQ(table.state(), DataSet::State::Browse);
    ASSERT_EQ(table.RecordCount(), 6);
    EXPECT_EQ(table.RowValue(5, 0).toString(), "Nowa");
    EXPECT_EQ(Seen(*v, 0).last(), "Nowa");

    // Esc drops a new row; Ctrl+Del deletes when confirmed.
    v->GoLast();
    QTest::keyClick(t, Qt::Key_Down);
    // Escape cancels the insert; the model again has the six rows it had before.
    QTest::keyClick(t, Qt::Key_Escape);
    EXPECT_EQ(table.state(), DataSet::State::Browse);
    EXPECT_EQ(v->Model()->rowCount(), 6);
    int asked = 0;
    // The view asks this callback before deleting; it says yes only on its second call.
    v->confirmDelete = [&] { return ++asked == 2; };
    QTest::keyClick(t, Qt::Key_Delete, Qt::ControlModifier);
    // The first Ctrl+Del is refused, so nothing is deleted.
    EXPECT_EQ(table.RecordCount(), 6);
    QTest::keyClick(t, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(v->Model()->rowCount(), 5);
}

// A new row is filled as a person types it: a value, Tab, the next
// column's value; Shift+Tab goes back.
TEST_F(GridTest, TabMovesAlongTheRowWhileEditing) {
    // Opens a new row past the last one and edits its first cell, as in the test above.
    auto v = MakeView();
    v->SetEditable(true);
    v->SetAllowInsert(true);
    GridTable* t = v->Table();
    t->setFocus();
    v->GoLast();
    QTest::keyClick(t, Qt::Key_Down);
    ASSERT_EQ(table.state(), DataSet::State::Insert);
    t->setCurrentIndex(v->Model()->NewRowIndex(0));
    QTest::keyClick(t, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Nowa");
    // Tab commits ULICA and opens the editor of column 1 in the same row.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(t->currentIndex().column(), 1);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the next cell opens for typing";
    QTest::keyClicks(editor, "7");
    // QTest sends Shift+Tab as Key_Backtab with the Shift modifier.
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(t->currentIndex().column(), 0);
    // Both values typed reach the data set's fields before the row is left.
    EXPECT_EQ(table.FieldByName("ULICA")->asString(), "Nowa");
    EXPECT_EQ(table.FieldByName("ILOSC")->asInteger(), 7);

}

TEST_F(GridTest, CheckBoxAndLookupEditorsWriteTheValue) {
    auto v = MakeView();
    v->SetEditable(true);
    GridModel* m = v->Model();
    // AKT is edited through its check state, not its text.
    EXPECT_TRUE(m->setData(m->index(1, 3), Qt::Checked, Qt::CheckStateRole));
    // GR takes the code; after Post the cell shows the NAZWA that code looks up, "Studnie".
    EXPECT_TRUE(m->setData(m->index(1, 4), "A"));
    table.Post();
    EXPECT_TRUE(table.RowValue(1, 3).toBool());
    EXPECT_EQ(m->index(1, 4).data().toString(), "Studnie");
    v->SetEditable(false);
    // Once the view is read-only, setData refuses and returns false.
    EXPECT_FALSE(m->setData(m->index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
}

TEST_F(GridTest, AsSeenFollowsColumnOrderVisibilityAndFilter) {
    auto v = MakeView();
    // DL goes to the front, AKT is hidden, and ILOSC descending is the sort, ties by ULICA
    // ascending; "<7" removes Lipowa, whose ILOSC is 7.
    v->MoveColumn(2, 0);
    v->SetColumnVisible(3, false);
    v->SetSort({{1, Qt::DescendingOrder}, {0, Qt::AscendingOrder}});
    QTest::keyClicks(FilterEdit(*v, "ILOSC"), "<7");
    // Logical column numbers in visual order, without the hidden column 3.
    EXPECT_EQ(v->SeenColumns(), QList<int>({2, 0, 1, 4}));
    QStringList lines;
    for (int row : v->SeenRows()) {
        QStringList cells;
        for (int c : v->SeenColumns()) cells << v->SeenText(row, c);
        lines << cells.join('|');
    }
    // The two 5s come first, Mazowiecka before zielona; SeenText formats DL with two decimals and
    // a decimal comma.
    EXPECT_EQ(lines, QStringList({"1,25|Mazowiecka|5|Studnie", "3,00|zielona|5|Kable",
                                  "10,50|Łąkowa|2|Kable", "2,00|lubelska|1|Kable"}));
    // SeenValue gives the stored value, 1.25, not the formatted text "1,25".
    EXPECT_EQ(v->SeenValue(v->SeenRows()[0], 2).toDouble(), 1.25);
}

// Mouse events with the button state spelled out, as a drag sends them.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
    // The button of a move event is NoButton; the held state carries the pressed left button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is taken from the widget, so code that maps positions across widgets
    // sees consistent coordinates.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Every event goes to the widget where the drag starts, the way a widget that grabbed the mouse
// receives them; the end point is turned into that widget's coordinates.
void Drag(QWidget* from, QPoint start, QWidget* to, QPoint end) {
    const QPoint target = from->mapFromGlobal(to->mapToGlobal(end));
    Mouse(from, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Moves in three steps, first 2 pixels up, then halfway, then onto the target, before
    // releasing there.
    Mouse(from, QEvent::MouseMove, start + QPoint(0, -2), Qt::LeftButton);
    Mouse(from, QEvent::MouseMove, (start + target) / 2, Qt::LeftButton);
    Mouse(from, QEvent::MouseMove, target, Qt::LeftButton);
    Mouse(from, QEvent::MouseButtonRelease, target, Qt::NoButton);
    // After the events are handled, deferred deletes run, so chips replaced by the drop are gone
    // before tests look them up.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GridTest, OwnTextsFollowTheLocalizer) {
    Localizer& localizer = Localizer::instance();
    // Saves the current locale; the scope guard puts it back even when an ASSERT leaves the test
    // early.
    const int saved = localizer.Locale();
    const auto restore = qScopeGuard([&] { localizer.SetLocale(saved); });
    localizer.SetLocale(1045);
    auto v = MakeView();
    v->SetGroupByBoxVisible(true);
    v->SetFilterText(0, "owa");
    v->SetFilterText(1, ">1");
    // The hint label is the one inside the group-by box.
    const auto* hint = v->findChild<QWidget*>("groupByBox")->findChild<QLabel*>();
    ASSERT_NE(hint, nullptr);
    const auto chipTip = [&] {
        // Without this, findChild could return a chip replaced earlier that still carries the old
        // tooltip.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // chips made before
        auto* chip = v->findChild<QToolButton*>("group_GR");
        return chip ? chip->toolTip() : QStringLiteral("no chip");
    };
    const struct {
        int locale;
        const char* filter;
        const char* hint;
        const char* chipTip;
    } cases[] = {
        {1033, "Ulica contains 'owa' and ILOSC >1", "Drag a column header here to group by that column",
         "Remove grouping by this column"},
        {1045, "Ulica zawiera 'owa' i ILOSC >1", "Przeciągnij tutaj nagłówek kolumny, aby grupować według niej",
         "Usuń grupowanie według tej kolumny"},
    };
    for (const auto& c : cases) {
        // A view made before the change re-reads its texts.
        v->SetGrouping({});
        localizer.SetLocale(c.locale);
        // The filter description, the hint and the chip tooltip all follow the locale the cases
        // table pairs with each set of texts.
        EXPECT_EQ(v->FilterDescription(), QString::fromUtf8(c.filter));
        EXPECT_EQ(hint->text(), QString::fromUtf8(c.hint));
        v->SetGrouping({4});
        EXPECT_EQ(chipTip(), QString::fromUtf8(c.chipTip));
        // Switching to the other locale must change the tooltip of the chip that already exists,
        // and switching back restores it.
        localizer.SetLocale(c.locale == 1033 ? 1045 : 1033);
        EXPECT_NE(chipTip(), QString::fromUtf8(c.chipTip));
        localizer.SetLocale(c.locale);
        EXPECT_EQ(chipTip(), QString::fromUtf8(c.chipTip));
    }
}

TEST_F(GridTest, DraggingCaptionsIntoTheGroupByBoxGroupsAndChipsOutUngroup) {
    auto v = MakeView();
    v->SetGroupByBoxVisible(true);
    QWidget* header = v->Table()->header()->viewport();
    auto* box = v->findChild<QWidget*>("groupByBox");
    ASSERT_NE(box, nullptr);
    // Chips are named "group_" plus the field name.
    const auto chip = [&](const char* field) { return v->findChild<QToolButton*>(QString("group_") + field); };
    const QList<int> order = v->SeenColumns();

    // A caption dropped on the box groups by it; the next one joins behind.
    Drag(header, HeaderCaption(*v, 4), box, {box->width() - 5, box->height() / 2});
    EXPECT_EQ(v->Model()->Grouping(), QList<int>({4}));
    ASSERT_NE(chip("GR"), nullptr);
    Drag(header, HeaderCaption(*v, 3), box, {box->width() - 5, box->height() / 2});
    EXPECT_EQ(v->Model()->Grouping(), QList<int>({4, 3}));
    // Dropped left of the first chip, it leads.
    Drag(header, HeaderCaption(*v, 1), box, {2, box->height() / 2});
    EXPECT_EQ(v->Model()->Grouping(), QList<int>({1, 4, 3}));
    EXPECT_TRUE(v->Model()->IsGroup(v->Model()->index(0, 0)));
    // The drag from the header only groups; the header sections keep their order.
    EXPECT_EQ(v->SeenColumns(), order);  // no column moved
    EXPECT_TRUE(v->Model()->Sort().isEmpty());  // and none sorted

    // A chip dragged before another moves there; let go outside the box, it ungroups.
    QToolButton* ak = chip("AKT");
    ASSERT_NE(ak, nullptr);
    // AKT's chip, the last, moves to the front: {3, 1, 4}.
    Drag(ak, ak->rect().center(), box, {2, box->height() / 2});
    EXPECT_EQ(v->Model()->Grouping(), QList<int>({3, 1, 4}));
    QToolButton* il = chip("ILOSC");
    ASSERT_NE(il, nullptr);
    // Released over the table, outside the box, ILOSC's chip ungroups: {3, 4}.
    Drag(il, il->rect().center(), v->Table()->viewport(), {50, 50});
    EXPECT_EQ(v->Model()->Grouping(), QList<int>({3, 4}));
    // A click on a chip still ungroups.
    QTest::mouseClick(chip("GR"), Qt::LeftButton);
    // The chip removed by the click is deleted later; the flush makes findChild return null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(v->Model()->Grouping(), QList<int>({3}));
    EXPECT_EQ(chip("GR"), nullptr);

    // Without the box, dragging a caption up does not group.
    v->SetGroupByBoxVisible(false);
    // Without the box, a caption dragged 30 pixels above the header groups nothing.
    Drag(header, HeaderCaption(*v, 0), header, {HeaderCaption(*v, 0).x(), -30});
    EXPECT_EQ(v->Model()->Grouping(), QList<int>({3}));
}

TEST_F(GridTest, LayoutSurvivesANewGridAndFactoryViewReturns) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("GridConfig.ini");
    // Every setting is changed from its default, so a restore that skipped any of them would not
    // compare equal.
    GridLayout saved;
    {
        auto v = MakeView();
        v->SetAutoWidth(false);
        v->MoveColumn(4, 0);
        v->SetColumnWidth(0, 222);
        v->SetColumnVisible(3, false);
        v->SetSort({{1, Qt::DescendingOrder}});
        v->SetGrouping({4});
        v->SetSummary(1, SummaryKind::Max, "0.0");
        v->SetFooterVisible(true);
        // A filter text with a comma, quotes, brackets and a percent sign; the restore must give
        // it back unchanged.
        v->SetFilterText(0, "a, \"b\"=[c]%");
        saved = v->Layout();
        ASSERT_TRUE(v->SaveLayout(ini, "FLi_Test"));
    }
    auto v = MakeView();
    // Auto width is off here too, so the factory layout keeps its fixed widths.
    v->SetAutoWidth(false);
    const GridLayout factory = v->Layout();
    // A section the file does not have: restoring fails and leaves the layout as it was.
    EXPECT_FALSE(v->RestoreLayout(ini, "FLi_Other"));
    EXPECT_EQ(v->Layout(), factory);
    ASSERT_TRUE(v->RestoreLayout(ini, "FLi_Test"));
    EXPECT_EQ(v->Layout(), saved);
    EXPECT_EQ(v->SeenColumns().first(), 4);
    EXPECT_EQ(v->ColumnWidth(0), 222);
    EXPECT_EQ(v->FilterText(0), "a, \"b\"=[c]%");
    EXPECT_TRUE(v->FooterVisible());

    // Back to the factory columns, with no sort and no grouping.
    v->RestoreFactoryLayout();
    GridLayout back = v->Layout();
    EXPECT_EQ(back.columns, factory.columns);
    EXPECT_TRUE(back.sort.isEmpty());
    EXPECT_TRUE(back.grouping.isEmpty());
}

TEST_F(GridTest, DamagedOrForeignFileIsIgnoredAndReplaced) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("GridConfig.ini");
    // Raw bytes, text without sections, a width that is not a number, an unknown version, and an
    // unknown summary kind, each in the section of the TV_test view saved under "FLi_Test".
    const QByteArray damaged[] = {
        QByteArray("\x00\x01garbage\xff\xfe", 12),
        "just some text\nwithout sections\n",
        "[FLi_Test_TV_test]\nVersion=1\nColumn0=ULICA,abc,1,None,\n",
        "[FLi_Test_TV_test]\nVersion=99\nColumn0=ULICA,100,1,None,\n",
        "[FLi_Test_TV_test]\nVersion=1\nColumn0=ULICA,100,1,Bogus,\n",
    };
    // Each case must fail without changing the layout; saving then overwrites the file, and a new
    // view reads the sort back from it.
    for (const QByteArray& bytes : damaged) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        auto v = MakeView();
        const GridLayout before = v->Layout();
        EXPECT_FALSE(v->RestoreLayout(ini, "FLi_Test"));
        EXPECT_EQ(v->Layout(), before);
        v->SetSort({{0, Qt::DescendingOrder}});
        ASSERT_TRUE(v->SaveLayout(ini, "FLi_Test"));
        auto again = MakeView();
        EXPECT_TRUE(again->RestoreLayout(ini, "FLi_Test"));
        EXPECT_EQ(again->Model()->Sort(), (QList<SortKey>{{0, Qt::DescendingOrder}}));
    }
    // A sound file keeps the other windows' layouts.
    {
        auto v = MakeView();
        // Saves another window's section into the same file; the FLi_Test section written above
        // must still be there.
        ASSERT_TRUE(v->SaveLayout(ini, "FLe_Other"));
    }
    auto v = MakeView();
    EXPECT_TRUE(v->RestoreLayout(ini, "FLi_Test"));
    EXPECT_EQ(v->Model()->Sort(), (QList<SortKey>{{0, Qt::DescendingOrder}}));
}

// A fifo in the file's place is never waited on: the layout stays as it was
// and saving puts a regular file there.
TEST_F(GridTest, FifoInPlaceOfTheFileLeavesTheDefaults) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("GridConfig.ini");
    // Creates a fifo at the ini path; opening a fifo for reading can block until a writer opens
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    auto v = MakeView();
    const GridLayout before = v->Layout();
    // Reading fails at once and leaves the layout unchanged.
    EXPECT_FALSE(v->RestoreLayout(ini, "FLi_Test"));
    EXPECT_EQ(v->Layout(), before);
    v->SetSort({{0, Qt::DescendingOrder}});
    ASSERT_TRUE(v->SaveLayout(ini, "FLi_Test"));
    // After the save the path holds a regular file, which a new view reads back.
    EXPECT_TRUE(QFileInfo(ini).isFile());
    auto again = MakeView();
    EXPECT_TRUE(again->RestoreLayout(ini, "FLi_Test"));
    EXPECT_EQ(again->Model()->Sort(), (QList<SortKey>{{0, Qt::DescendingOrder}}));
}

TEST_F(GridTest, LevelTabsHideAndFollowRows) {
    DataGrid grid;
    // A level over a table with no rows, put in front of the level over the sample table.
    MemTable empty("VT_EMPTY");
    empty.AddField({.name = "ULICA", .type = FieldType::String});
    empty.Open();
    grid.AddLevel("Puste", new GridView("TV_empty", &empty, {{.field = "ULICA"}}));
    grid.AddLevel("Ulice", new GridView("TV_test", &table, Columns()));
    grid.SetHideEmptyLevels(true);
    // With empty levels hidden, the empty level's tab is hidden and the other level becomes
    // active.
    EXPECT_FALSE(grid.LevelTabVisible(0));
    EXPECT_EQ(grid.ActiveLevel(), 1);
    // One posted row is enough to show the first tab again.
    empty.Append();
    empty.FieldByName("ULICA")->setValue("X");
    empty.Post();
    EXPECT_TRUE(grid.LevelTabVisible(0));
    // Hiding the active level's tab makes the other level active.
    grid.SetLevelTabVisible(1, false);
    EXPECT_EQ(grid.ActiveLevel(), 0);
    EXPECT_EQ(grid.ActiveView()->objectName(), "TV_empty");
}

// The grid over a data set of each engine: sorting and filtering on the
// client, a summary, and an edit that reaches the table.
class GridSql : public ::testing::TestWithParam<DbTarget> {
protected:
    // Sets a default QLocale for the duration of each test; TearDown resets it to C, so other
    // tests do not inherit it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(GridSql, SortsFiltersAndPosts) {
    FreshDatabase fresh(GetParam());
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    {
        QSqlQuery q(fresh.database());
        ASSERT_TRUE(q.exec("CREATE TABLE ULICE (ID INTEGER NOT NULL PRIMARY KEY, NAZWA VARCHAR(40), "
                           "DL NUMERIC(10,4))"))
            << q.lastError().text().toStdString();
        // One row a statement: Firebird takes no lists of rows.
        for (const char* row : {"1, 'Mazowiecka', 1.5", "2, 'Łąkowa', 2.5", "3, 'Lipowa', 4"}) {
            // Each row goes in a statement of its own; a failing statement stops the test with the
            // engine's error text.
            ASSERT_TRUE(q.exec(QString("INSERT INTO ULICE (ID, NAZWA, DL) VALUES (%1)").arg(QString::fromUtf8(row))))
                << q.lastError().text().toStdString();
        }
    }
    SqlDataSet ds(fresh.connectionName(), "Q_ULICE");
    ds.AddField({.name = "ID", .type = FieldType::Integer});
    ds.AddField({.name = "NAZWA", .type = FieldType::String, .size = 40});
    ds.AddField({.name = "DL", .type = FieldType::Decimal});
    ds.SetSelectSql("SELECT ID, NAZWA, DL FROM ULICE");
    // The WHERE clause finds the row by :OLD_ID, the key field's value before the edit.
    ds.SetUpdateSql("UPDATE ULICE SET NAZWA = :NAZWA, DL = :DL WHERE ID = :OLD_ID");
    ds.SetKeyFields({"ID"});
    ds.Open();
    GridView v("TV_sql", &ds, {{.field = "ID"}, {.field = "NAZWA"}, {.field = "DL", .summary = SummaryKind::Sum}});
    v.resize(500, 200);
    v.show();
    v.SetEditable(true);
    // Sorting is done on the client: Lipowa, Łąkowa, Mazowiecka.
    v.SetSort({{1, Qt::AscendingOrder}});
    QStringList names;
    for (int r : v.SeenRows()) names << v.SeenText(r, 1);
    EXPECT_EQ(names, QStringList({"Lipowa", "Łąkowa", "Mazowiecka"}));
    // "OWA" ignores case and keeps Łąkowa (2.5) and Lipowa (4): 2.5 + 4 = 6.5.
    v.SetFilterText(1, "OWA");
    EXPECT_EQ(v.SeenRows().size(), 2u);
    EXPECT_DOUBLE_EQ(v.Model()->Summary(2).toDouble(), 6.5);
    GridModel* m = v.Model();
    // Model row 0 under this sort and filter is Lipowa, ID 3.
    ASSERT_TRUE(m->setData(m->index(0, 2), 5.25));  // Lipowa
    ds.Post();
    // Lipowa's new 5.25 plus Łąkowa's 2.5 gives 7.75.
    EXPECT_DOUBLE_EQ(v.Model()->Summary(2).toDouble(), 7.75);
    QSqlQuery q(fresh.database());
    // Reads the row from the database directly, so the update must have reached the table.
    ASSERT_TRUE(q.exec("SELECT DL FROM ULICE WHERE ID = 3") && q.next()) << q.lastError().text().toStdString();
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 5.25);
    ds.Close();
}

// One instance per engine, named by DbTargetName.
INSTANTIATE_TEST_SUITE_P(Engines, GridSql,
                         ::testing::Values(DbTarget::SQLite, DbTarget::PostgreSQL, DbTarget::FirebirdEmbedded),
                         [](const ::testing::TestParamInfo<DbTarget>& p) { return DbTargetName(p.param); });

}  // namespace

// Enter in a filter cell applies the filter and does not reach the rows;
// whatever way the cell is left, its text is the filter; a filtered view
// says how many rows it shows.
TEST_F(GridTest, FilterCellIsTheFilterAndTheViewSaysItIsFiltered) {
    Localizer& localizer = Localizer::instance();
    const int saved = localizer.Locale();
    const auto restore = qScopeGuard([&] { localizer.SetLocale(saved); });
    const struct {
        bool immediate;
        const char* leaveBy;
    } cases[] = {{false, "Enter"}, {false, "Tab"}, {false, "click"}, {true, "Enter"}, {true, "Tab"}, {true, "click"}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.immediate ? "immediate, " : "on Enter, ") + c.leaveBy;
        localizer.SetLocale(1045);
        // Each case runs with a new view under the same starting locale.
        auto v = MakeView();
        v->activateWindow();
        // The window must be active for focus and key events to reach the filter edit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
        v->SetFilterImmediate(c.immediate);
        QSignalSpy enter(v.get(), &GridView::enterPressed);
        QLineEdit* edit = FilterEdit(*v, "ULICA");
        edit->setFocus();
        table.First();  // Mazowiecka, which the filter keeps
        QTest::keyClicks(edit, "ow");
        QTest::keyClick(edit, Qt::Key_Return);
        // Return in a filter edit applies the filter in both modes, and no enterPressed signal
        // goes out.
        EXPECT_EQ(enter.size(), 0) << what;
        EXPECT_EQ(Seen(*v, 0), QStringList({"Mazowiecka", "Łąkowa", "Lipowa"})) << what;
        // Shows how many rows are shown out of how many, then the filter description: 3 of 5 here.
        EXPECT_EQ(v->FilterStatus(), "Filtr: 3 z 5  —  Ulica zawiera 'ow'") << what;
        localizer.SetLocale(1033);
        EXPECT_EQ(v->FilterStatus(), "Filter: 3 of 5  —  Ulica contains 'ow'") << what;

        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // The emptied filter cell is left by Return, by Tab, or by a click on a row.
        if (QByteArray(c.leaveBy) == "Enter") {
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (QByteArray(c.leaveBy) == "Tab") {
            QTest::keyClick(edit, Qt::Key_Tab);
        } else {
            QTest::mouseClick(v->Table()->viewport(), Qt::LeftButton, {},
                              v->Table()->visualRect(v->Model()->index(0, 1)).center());
        }
        // Only Return keeps the focus in the edit; Tab and the click move it away.
        EXPECT_EQ(edit->hasFocus(), QByteArray(c.leaveBy) == "Enter") << what;
        // Whichever way the cell is left, its empty text clears the filter, also in the mode that
        // waits for Return.
        EXPECT_EQ(v->SeenRows().size(), 5u) << what;
        EXPECT_EQ(v->FilterText(0), "") << what;
        EXPECT_EQ(v->FilterStatus(), "") << what;
        EXPECT_EQ(enter.size(), 0) << what;
    }
}

// The row the user sees current, not the data set's: none while the filter
// hides it or its group is closed.
TEST_F(GridTest, CurrentRowIsTheOneTheUserSees) {
    // Each case sets current row 2, Lipowa, and then changes what the view shows.
    const struct {
        const char* what;
        std::function<void(GridView&)> act;
        int row;
    } cases[] = {
        {"plain", [](GridView&) {}, 2},
        {"filtered out", [](GridView& v) { v.SetFilterText(0, "zielona"); }, -1},
        {"group closed", [](GridView& v) { v.SetGrouping({4}); v.CollapseAll(); }, -1},
        {"group open", [](GridView& v) { v.SetGrouping({4}); v.ExpandAll(); }, 2},
    };
    for (const auto& c : cases) {
        auto v = MakeView();
        table.MoveTo(2);
        c.act(*v);
        EXPECT_EQ(v->CurrentRow(), c.row) << c.what;
        EXPECT_EQ(table.CurrentRow(), 2) << c.what;
    }
}

// Best fit fits the columns to their texts even while they share the
// grid's width: sharing stops, the grid scrolls, and the layout keeps it.
TEST_F(GridTest, BestFitWidensPastTheGridAndTheLayoutKeepsIt) {
    // Row 1 gets a street name far longer than a column's share of 300 pixels.
    table.MoveTo(1);
    table.Edit();
    table.FieldByName("ULICA")->setValue("Aleja Marszałka Józefa Piłsudskiego i Generała Andersa");
    table.Post();
    QTemporaryDir dir;
    const QString ini = dir.filePath("GridConfig.ini");
    const struct {
        const char* what;
        std::function<void(GridView&)> fit;
    } cases[] = {
        {"all columns", [](GridView& v) { v.BestFitAll(); }},
        {"one column", [](GridView& v) { v.BestFit(0); }},
    };
    // Both ways of fitting: all columns, and column 0 alone.
    for (const auto& c : cases) {
        int fitted = 0;
        {
            auto v = MakeView();
            v->resize(300, 300);
            ASSERT_TRUE(v->AutoWidth());
            c.fit(*v);
            // Fitting switches auto width off, in the view and in its layout.
            EXPECT_FALSE(v->AutoWidth()) << c.what;
            EXPECT_FALSE(v->Layout().autoWidth) << c.what;
            const QFontMetrics fm(v->Table()->font());
            // Column 0 must be wider than every ULICA text shown in the table's font.
            for (int row : v->SeenRows())
                EXPECT_GT(v->ColumnWidth(0), fm.horizontalAdvance(v->SeenText(row, 0))) << c.what;
            int total = 0;
            for (int col : v->SeenColumns()) total += v->ColumnWidth(col);
            // The widths add up to more than the viewport, so the grid scrolls sideways.
            EXPECT_GT(total, v->Table()->viewport()->width()) << c.what;
            fitted = v->ColumnWidth(0);
            ASSERT_TRUE(v->SaveLayout(ini, "FLi_Fit"));
        }
        auto v = MakeView();
        v->resize(300, 300);
        // A new view restores the fitted width with auto width off.
        ASSERT_TRUE(v->RestoreLayout(ini, "FLi_Fit"));
        EXPECT_FALSE(v->AutoWidth()) << c.what;
        EXPECT_EQ(v->ColumnWidth(0), fitted) << c.what;
    }
}

// Rows read afresh start at the top: the first row shown is current (and
// stays the first once a filter that hid everything is cleared); a grouped
// view opens its groups as they were, or every one when none was open.
TEST_F(GridTest, ShowFromTopStandsOnTheFirstRowWithGroupsOpen) {
    const struct {
        const char* what;
        const char* filter;
        QList<int> grouping;
        bool openOne;  // the user opened the second group before
    } cases[] = {
        {"plain", "", {}, false},
        {"filter keeps rows", "l", {}, false},
        {"filter hides all", "xyz", {}, false},
        {"grouped, none open", "", {4}, false},
        {"grouped, one open", "", {4}, true},
    };
    // Groups are collapsed first, so any group open later is one the case opened itself.
    for (const auto& c : cases) {
        auto v = MakeView();
        v->SetSort({{0, Qt::AscendingOrder}});
        v->SetGrouping(c.grouping);
        v->CollapseAll();
        GridModel* m = v->Model();
        if (c.openOne) v->Table()->expand(m->index(1, 0));
        // An empty filter text leaves all rows shown.
        v->SetFilterText(0, c.filter);
        {
            // The data set moves to row 4 inside a ResetAfter scope over the table.
            ResetAfter reading({&table});
            table.MoveTo(4);
        }
        v->ShowFromTop();
        // The filter is cleared after ShowFromTop; the current row must still be the first shown.
        v->SetFilterText(0, "");
        ASSERT_FALSE(v->SeenRows().empty()) << c.what;
        EXPECT_EQ(v->CurrentRow(), v->SeenRows().front()) << c.what;
        EXPECT_EQ(table.CurrentRow(), v->SeenRows().front()) << c.what;
        // Ungrouped, no groups are checked; grouped, every group must be open after ShowFromTop in
        // both cases, with or without one opened before.
        for (int g = 0; g < (c.grouping.isEmpty() ? 0 : m->rowCount()); ++g)
            EXPECT_TRUE(v->Table()->isExpanded(m->index(g, 0))) << c.what << " group " << g;
    }
}

namespace {

// A column's cell buttons: a click on one makes its row current and names
// the button; a click beside them is an ordinary click. A large-object
// column opens no editor of its text.
TEST_F(GridTest, CellButtonsNameTheButtonOnTheirRow) {
    using vantora::test::kStreet;
    // The kStreet column is a large object with two buttons.
    QList<GridColumn> columns = Columns();
    columns[kStreet].largeObject = true;
    columns[kStreet].buttons = {CellButton{CellButton::Glyph::Ellipsis, "Edit"},
                                CellButton{CellButton::Glyph::Document, "Show"}};
    GridView view("TV_buttons", &table, columns);
    view.SetEditable(true);
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy pressed(&view, &GridView::cellButtonPressed);
    // The third shown row, so the click has to move the current row there.
    const int row = view.SeenRows().at(2);
    const QRect cell = view.Table()->visualRect(view.Model()->IndexOfSourceRow(row, kStreet));
    const struct {
        int fromRight;
        int button;  // -1: no button there
    } cases[] = {{8, 1}, {28, 0}, {cell.width() / 2, -1}};
    for (const auto& c : cases) {
        pressed.clear();
        QTest::mouseClick(view.Table()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - c.fromRight, cell.center().y()));
        if (c.button < 0) {
            EXPECT_TRUE(pressed.isEmpty()) << c.fromRight;
            continue;
        }
        ASSERT_EQ(pressed.size(), 1) << c.fromRight;
        // The signal carries the column, then the button's position in the list.
        EXPECT_EQ(pressed[0][0].toInt(), int(kStreet));
        EXPECT_EQ(pressed[0][1].toInt(), c.button);
        // The click on a button also makes its row current.
        EXPECT_EQ(table.CurrentRow(), row);
    }
    // Asks to edit the current cell, which the clicks have left on the kStreet column; as a large
    // object, it must open no line edit.
    view.Table()->edit(view.Table()->currentIndex());
    EXPECT_EQ(view.Table()->viewport()->findChild<QLineEdit*>(), nullptr);
}

}  // namespace
