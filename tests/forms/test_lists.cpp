/*
 * Tests for the two list windows, which share the TFOrbList base. TFOrbLe edits records in the
 * grid; TFOrbLi keeps its grid read-only and hands editing to its OnEdit and OnInsert handlers.
 * Make builds either kind over a data set with three columns, with or without the settings object.
 * ListReports() holds the process-wide print and export implementations, which are reset around
 * each test. The tests cover the tool bar, navigation, state text, rights for print and export,
 * selecting, closing with unsaved data, deleting, and the grid layout stored per window in the
 * settings' grid configuration file.
 */
#include "FormsTestRig.h"
#include "forms/OrbLe.h"
#include "forms/OrbLi.h"
#include "forms/OrbListHooks.h"
#include "widgets/GridLayout.h"
#include "widgets/GridView.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace vantora;
using vantora::test::FormsRig;
using Kind = TFOrbList::Kind;
using State = data::DataSet::State;

namespace {

// One grid column per table field, in table order; only the field name is set.
QList<widgets::GridColumn> Columns() {
    QList<widgets::GridColumn> columns;
    for (const char* f : {"ID", "NAZWA", "AKTYWNY"}) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(f);
        columns << c;
    }
    return columns;
}

const char* KindName(Kind kind) { return kind == Kind::Le ? "TFOrbLe" : "TFOrbLi"; }

// Records what the list passes to its report set-up before printing, so a test can check the title
// and the export file name.
struct RecordingSetup : TOrbReportSetup {
    QStringList calls;
    void SetReportTitle(const QString& title, const QString& subject) override {
        calls << "title:" + title + "|" + subject;
    }
    void SetExportFileNames(const QString& base, bool addDateTime) override {
        calls << "files:" + base + (addDateTime ? "|date" : "|nodate");
    }
};

class ListTest : public ::testing::Test {
protected:
    // ListReports() is shared across the process; clearing it on both sides keeps one test's print
    // or export implementation from reaching another.
    void SetUp() override { ListReports() = {}; }
    void TearDown() override { ListReports() = {}; }

    // A null data set means the rig's table. With withSettings false, OrbMain stays unset, which
    // several tests use to check behaviour without settings.
    std::unique_ptr<TFOrbList> Make(Kind kind, data::DataSet* ds = nullptr, bool withSettings = true) {
        std::unique_ptr<TFOrbList> list;
        if (kind == Kind::Le)
            list = std::make_unique<TFOrbLe>(rig.prompter);
        else
            list = std::make_unique<TFOrbLi>(rig.prompter);
        list->SetDataSet(ds ? ds : table.get(), Columns());
        if (withSettings) list->OrbMain = &rig.apl;
        return list;
    }
    // The static_cast is valid only for lists made with Kind::Li.
    TFOrbLi& Li(TFOrbList& list) { return static_cast<TFOrbLi&>(list); }
    // Object names of the visible items, in Item order.
    QStringList VisibleItems(TFOrbList& list) {
        QStringList out;
        for (int i = 0; i < TFOrbList::ItemCount; ++i)
            if (list.Action(TFOrbList::Item(i))->isVisible()) out << list.Action(TFOrbList::Item(i))->objectName();
        return out;
    }
    int Current() { return table->FieldByName("ID")->asInteger(); }

    FormsRig rig;
    std::unique_ptr<data::MemTable> table = test::MakeTable();
};

// Only Insert, Refresh, Print and Export have shortcuts in TFOrbLi; TFOrbLe adds shortcuts for
// moving, editing, deleting, posting and the tree commands.
TEST_F(ListTest, ToolBarCaptionsShortcutsAndTipsInBothLanguages) {
    using I = TFOrbList::Item;
    const struct {
        I item;
        const char* polish;
        const char* english;
        QKeySequence leKey, liKey;
    } rows[] = {
        {TFOrbList::NavFirst, "Pierwszy", "First", QKeySequence("Ctrl+F"), {}},
        {TFOrbList::NavPrior, "Poprzedni", "Prior", {}, {}},
        {TFOrbList::NavNext, "Następny", "Next", {}, {}},
        {TFOrbList::NavLast, "Ostatni", "Last", QKeySequence("Ctrl+L"), {}},
        {TFOrbList::NavInsert, "Dodaj", "Insert", QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_Insert)},
        {TFOrbList::NavEdit, "Edycja", "Edit", QKeySequence(Qt::Key_F2), {}},
        {TFOrbList::NavDelete, "Usuń", "Delete", QKeySequence("Ctrl+Del"), {}},
        {TFOrbList::NavRefresh, "Odśwież", "Refresh", QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_F5)},
        {TFOrbList::NavPost, "Zapisz", "Post", QKeySequence("Ctrl+S"), {}},
        {TFOrbList::NavCancel, "Porzuć", "Cancel", {}, {}},
        {TFOrbList::ItemExpand, "Rozwiń", "Expand", QKeySequence("Ctrl+R"), {}},
        {TFOrbList::ItemCollapse, "Zwiń", "Collapse", QKeySequence("Ctrl+Z"), {}},
        {TFOrbList::ItemRestoreView, "Przywróć widok fabryczny", "Restore factory view ", {}, {}},
        {TFOrbList::ItemPrint, "Drukuj", "Print", QKeySequence("Ctrl+P"), QKeySequence("Ctrl+P")},
        {TFOrbList::ItemExport, "Eksport do pliku XLS", "Export to XLS file", QKeySequence("Ctrl+E"),
         QKeySequence("Ctrl+E")},
    };
    for (Kind kind : {Kind::Le, Kind::Li}) {
        auto list = Make(kind);
        // The tool bar holds the items in this order.
        QList<QAction*> order;
        // Keeps only the tool bar actions that are list items, in tool bar order; matching them
        // one by one to Item order proves the tool bar follows the enum.
        for (QAction* a : list->ToolBar()->actions())
            for (int i = 0; i < TFOrbList::ItemCount; ++i)
                if (a == list->Action(I(i))) order << a;
        ASSERT_EQ(order.size(), TFOrbList::ItemCount);
        for (int i = 0; i < TFOrbList::ItemCount; ++i) EXPECT_EQ(order[i], list->Action(I(i))) << i;

        for (int locale : {LocalePolish, LocaleEnglish}) {
            widgets::Localizer::instance().SetLocale(locale);
            const bool en = locale == LocaleEnglish;
            for (const auto& row : rows) {
                QAction* a = list->Action(row.item);
                SCOPED_TRACE(std::string(KindName(kind)) + " " + row.polish);
                EXPECT_EQ(a->text(), QString::fromUtf8(en ? row.english : row.polish));
                EXPECT_EQ(a->shortcut(), kind == Kind::Le ? row.leKey : row.liKey);
                // Tool tips are not translated: in English they still equal the Polish caption,
                // and Export has its own fixed tip.
                EXPECT_EQ(a->toolTip(), row.item == TFOrbList::ItemExport ? QString("Eksport do pliku XLS (MS Excel)")
                                                                          : QString::fromUtf8(row.polish));
            }
            EXPECT_EQ(list->BtWybierz()->text(), en ? "Select" : "Wybierz");
            EXPECT_EQ(list->BClose()->text(), en ? "Close" : "Zamknij");
            EXPECT_EQ(list->StateText()->text(), en ? "Viewing records" : "Przeglądanie rekordów");
        }
        // The window title and the default button are checked back in Polish.
        widgets::Localizer::instance().SetLocale(LocalePolish);
        EXPECT_EQ(list->windowTitle(), "Lista");
        EXPECT_TRUE(list->BtWybierz()->isDefault());
    }
}

// The settings' language is the windows' from the moment it is set: a list
// made afterwards speaks it at once, one open follows a change, and showing
// a window changes nothing.
TEST_F(ListTest, WindowsSpeakTheSettingsLanguage) {
    // Setting the language in the settings before the list exists switches the localizer at once,
    // so the new list is built in English.
    rig.apl.SetValue("Locale", LocaleEnglish);
    auto list = Make(Kind::Li);
    EXPECT_EQ(widgets::Localizer::instance().Locale(), LocaleEnglish);
    EXPECT_EQ(list->BClose()->text(), "Close");
    list->show();
    EXPECT_EQ(list->BClose()->text(), "Close");
    EXPECT_EQ(list->Action(TFOrbList::NavFirst)->text(), "First");
    // A later change in the settings re-translates the open window immediately.
    rig.apl.SetValue("Locale", LocalePolish);
    EXPECT_EQ(list->BClose()->text(), "Zamknij");
    // After the localizer alone is changed, hiding and showing the list keep English; unlike the
    // editor, the list does not reapply the settings' language when shown.
    widgets::Localizer::instance().SetLocale(LocaleEnglish);
    list->hide();
    list->show();
    EXPECT_EQ(list->BClose()->text(), "Close");
}

// Each step changes the table, then checks the text in both languages. The last step cancels the
// edit before appending, so the state becomes Insert.
TEST_F(ListTest, StateTextFollowsTheDataSet) {
    auto list = Make(Kind::Le);
    const struct {
        std::function<void()> act;
        const char* polish;
        const char* english;
    } steps[] = {
        {[&] { table->Close(); }, "Dane niedostępne", "Data not available"},
        {[&] { table->Open(); }, "Przeglądanie rekordów", "Viewing records"},
        {[&] { table->Edit(); }, "Edycja rekordu", "Edit record"},
        {[&] { table->Cancel(); table->Append(); }, "Nowy rekord", "New record"},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(list->StateText()->text(), QString::fromUtf8(step.polish));
        widgets::Localizer::instance().SetLocale(LocaleEnglish);
        EXPECT_EQ(list->StateText()->text(), QString::fromUtf8(step.english));
        widgets::Localizer::instance().SetLocale(LocalePolish);
    }
}

TEST_F(ListTest, NavigatorIsEnabledByTheDataSetState) {
    auto list = Make(Kind::Le);
    list->show();
    // One character per navigator item from NavFirst to NavCancel, in enum order.
    const auto enabled = [&] {
        QString s;
        for (int i = TFOrbList::NavFirst; i <= TFOrbList::NavCancel; ++i)
            s += list->Action(TFOrbList::Item(i))->isEnabled() ? '1' : '0';
        return s;
    };
    //                  First Prior Next Last Insert Edit Delete Refresh Post Cancel
    EXPECT_EQ(enabled(), "0011111100") << "on the first row";
    // On the first row only First and Prior are off; Post and Cancel stay off while browsing.
    list->Action(TFOrbList::NavNext)->trigger();
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(enabled(), "1111111100");
    list->Action(TFOrbList::NavLast)->trigger();
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(enabled(), "1100111100") << "on the last row";
    table->Edit();
    // While editing, Edit is off and Post and Cancel are on; Next and Last stay off because the
    // cursor is still on the last row.
    EXPECT_EQ(enabled(), "1100101111") << "editing";
    table->Cancel();
    table->Close();
    EXPECT_EQ(enabled(), "0000000000") << "closed";
}

TEST_F(ListTest, MovingFollowsTheOrderTheGridShows) {
    auto list = Make(Kind::Li);
    list->show();
    // With column 0 sorted descending, First goes to ID 3: navigation follows the grid's order,
    // not the table's.
    list->GridDBTableViewMain()->SetSort({{0, Qt::DescendingOrder}});
    list->Action(TFOrbList::NavFirst)->trigger();
    EXPECT_EQ(Current(), 3);
    list->Action(TFOrbList::NavNext)->trigger();
    EXPECT_EQ(Current(), 2);
    list->Action(TFOrbList::NavLast)->trigger();
    EXPECT_EQ(Current(), 1);
    list->Action(TFOrbList::NavPrior)->trigger();
    EXPECT_EQ(Current(), 2);
    // The filter on NAZWA leaves only Nazwa 3 visible, so Last lands on ID 3.
    list->GridDBTableViewMain()->SetFilterText(1, "3");
    list->Action(TFOrbList::NavLast)->trigger();
    EXPECT_EQ(Current(), 3);
}

TEST_F(ListTest, ClosesOnlyADataSetItOpened) {
    for (Kind kind : {Kind::Le, Kind::Li})
        for (bool openBefore : {true, false}) {
            SCOPED_TRACE(std::string(KindName(kind)) + (openBefore ? " open" : " closed"));
            if (openBefore)
                table->Open();
            else
                table->Close();
            // A list opens a closed data set when shown and closes it when destroyed; a set that
            // was already open stays open.
            auto list = Make(kind);
            list->show();
            EXPECT_TRUE(table->Active());
            EXPECT_EQ(list->OpenedHere(), !openBefore);
            list->close();
            list.reset();
            EXPECT_EQ(table->Active(), openBefore);
        }
}

TEST_F(ListTest, DestroyingDiscardsPendingChanges) {
    auto list = Make(Kind::Le, nullptr, false);
    list->show();
    table->Edit();
    table->FieldByName("NAZWA")->setValue("zmieniona");
    // Even without settings, destroying the list cancels the table's pending edit.
    list.reset();
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(table->FieldByName("NAZWA")->asString(), "Nazwa 1");
}

TEST_F(ListTest, WithoutEditingOnlyMovingAndRefreshShow) {
    for (Kind kind : {Kind::Le, Kind::Li})
        for (bool allow : {true, false}) {
            auto list = Make(kind);
            // AllowEdit is set before show, and it hides Insert, Edit, Delete, Post and Cancel.
            list->AllowEdit = allow;
            list->show();
            const QStringList expected =
                allow ? QStringList{"NavFirst", "NavPrior", "NavNext", "NavLast", "NavInsert", "NavEdit", "NavDelete",
                                    "NavRefresh", "NavPost", "NavCancel"}
                      : QStringList{"NavFirst", "NavPrior", "NavNext", "NavLast", "NavRefresh"};
            // Only the leading navigator entries are compared, because the items after them vary
            // with kind and rights.
            EXPECT_EQ(VisibleItems(*list).mid(0, expected.size()), expected) << KindName(kind);
        }
}

TEST_F(ListTest, PrintAndExportFollowTheUsersRights) {
    // Both implementations are installed, so only rights and settings decide what is shown and
    // enabled.
    ListReports().printGrid = [](const GridReportRequest&) {};
    ListReports().exportGrid = [](widgets::GridView&, const QString&) {};
    RecordingSetup setup;
    const struct {
        Kind kind;
        bool settings, canPrint, canExport;
        bool printShown, exportShown;
    } cases[] = {
        {Kind::Le, true, true, true, true, true},
        {Kind::Le, true, true, false, true, false},
        {Kind::Li, true, true, false, true, true},  // the list with an editor always exports
        {Kind::Le, true, false, true, false, true},
        {Kind::Li, true, false, true, false, true},
        {Kind::Le, false, false, false, true, true},  // without settings nothing is switched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " print " + (c.canPrint ? "y" : "n") + " export " +
                     (c.canExport ? "y" : "n") + (c.settings ? "" : " no settings"));
        rig.apl.SetValue("UserCanPrint", c.canPrint);
        rig.apl.SetValue("UserCanExport", c.canExport);
        auto list = Make(c.kind, nullptr, c.settings);
        list->ReportSetup = &setup;
        list->show();
        EXPECT_EQ(list->Action(TFOrbList::ItemPrint)->isVisible(), c.printShown);
        EXPECT_EQ(list->Action(TFOrbList::ItemExport)->isVisible(), c.exportShown);
        // Printing and export need the settings.
        EXPECT_EQ(list->Action(TFOrbList::ItemPrint)->isEnabled(), c.settings && c.printShown);
        EXPECT_EQ(list->Action(TFOrbList::ItemExport)->isEnabled(), c.settings && c.exportShown);
    }
}

TEST_F(ListTest, PrintAndExportStayDisabledWithoutTheirImplementations) {
    RecordingSetup setup;
    auto list = Make(Kind::Le);
    list->ReportSetup = &setup;
    list->show();
    EXPECT_TRUE(list->Action(TFOrbList::ItemPrint)->isVisible());
    EXPECT_FALSE(list->Action(TFOrbList::ItemPrint)->isEnabled());
    EXPECT_FALSE(list->Action(TFOrbList::ItemExport)->isEnabled());
    // With no implementations installed, calling Print and Export directly does nothing: no set-up
    // call and no file question.
    list->Print();
    list->Export();
    EXPECT_TRUE(setup.calls.isEmpty());
    EXPECT_TRUE(rig.prompter.fileRequests.isEmpty());
}

TEST_F(ListTest, PrintNamesTheReportAfterTheWindow) {
    QList<GridReportRequest> requests;
    ListReports().printGrid = [&](const GridReportRequest& r) { requests << r; };
    // The user name from the settings becomes the report's author.
    rig.apl.SetValue("UserNameCO", "Jan Kowalski, Firma");
    for (Kind kind : {Kind::Le, Kind::Li}) {
        RecordingSetup setup;
        auto list = Make(kind);
        list->setWindowTitle("Warstwy");
        list->show();
        // Without a report set-up Print returns before calling printGrid, which is why there are
        // only two requests for two kinds.
        list->Print();
        EXPECT_TRUE(setup.calls.isEmpty()) << "no report set-up: no print";
        list->ReportSetup = &setup;
        list->Print();
        // The set-up gets the window title with an empty subject, and an export file base of the
        // application name, an underscore and the title, without a date.
        EXPECT_EQ(setup.calls, QStringList({"title:Warstwy|", "files:" + rig.apl.AplName() + "_Warstwy|nodate"}));
    }
    ASSERT_EQ(requests.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].title, "Warstwy");
        EXPECT_EQ(requests[i].author, "Jan Kowalski, Firma");
        EXPECT_EQ(requests[i].centre, rig.apl.AplName());
        EXPECT_NE(requests[i].view, nullptr);
    }
    // Requests arrive in loop order, so the first comes from TFOrbLe and the second from TFOrbLi;
    // only TFOrbLi asks for preparing first.
    EXPECT_FALSE(requests[0].prepareFirst);
    EXPECT_TRUE(requests[1].prepareFirst);
}

TEST_F(ListTest, ExportAsksForAnXlsFileInTheUsersFolder) {
    QStringList written;
    ListReports().exportGrid = [&](widgets::GridView&, const QString& name) { written << name; };
    rig.prompter.modern = false;  // the classic dialog shows the title
    for (int locale : {LocalePolish, LocaleEnglish}) {
        rig.SetLanguage(locale);
        const bool en = locale == LocaleEnglish;
        auto list = Make(Kind::Li);
        list->show();
        // An empty answer stands for a cancelled file question.
        rig.prompter.answerFile(std::nullopt);
        list->Export();
        rig.prompter.answerFile(QString("/tmp/out.xls"));
        list->Export();
        // File requests accumulate across the locales, two per pass, so there are 2 after Polish
        // and 4 after English.
        ASSERT_EQ(rig.prompter.fileRequests.size(), en ? 4 : 2);
        const ui::FileRequest& r = rig.prompter.fileRequests.back();
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.title, en ? "Export to file data table" : "Plik eksportu tabeli danych");
        EXPECT_TRUE(r.filter.startsWith(en ? "XLS File (*.xls)" : "Plik xls (*.xls)")) << r.filter.toStdString();
        EXPECT_EQ(r.defaultExt, "xls");
        // The default folder is the user's folder from the settings.
        EXPECT_EQ(r.folder, rig.apl.GetUserFolder(true, true));
        EXPECT_FALSE(r.folder.isEmpty());
    }
    // The cancelled question writes nothing, so there is one file per locale.
    EXPECT_EQ(written, QStringList({"/tmp/out.xls", "/tmp/out.xls"})) << "a cancelled question exports nothing";
}

TEST_F(ListTest, SelectHandsTheKeyToTheHandler) {
    // An empty or unknown key field means the handler is never called and the list stays open.
    const struct {
        const char* keyField;
        bool handlerAccepts;
        bool called;
        bool closes;
    } cases[] = {
        {"ID", true, true, true},
        {"ID", false, true, false},  // a rejected value keeps the list open
        {"NAZWA", true, true, true},
        {"", true, false, false},
        {"BRAK", true, false, false},
    };
    for (const auto& c : cases)
        for (Kind kind : {Kind::Le, Kind::Li}) {
            SCOPED_TRACE(std::string(KindName(kind)) + " key " + c.keyField);
            auto list = Make(kind);
            QVariantList got;
            list->KeyFieldName = c.keyField;
            // While the handler runs, both buttons are disabled and accept starts false; after it
            // returns, both buttons are enabled again in every case.
            list->OnSelect = [&](TFOrbList& sender, const QVariant& key, bool& accept) {
                EXPECT_EQ(&sender, list.get());
                EXPECT_FALSE(accept);
                EXPECT_FALSE(sender.BtWybierz()->isEnabled());
                EXPECT_FALSE(sender.BClose()->isEnabled());
                got << key;
                accept = c.handlerAccepts;
            };
            list->show();
            // Moves to ID 2, so the key handed over comes from the second row.
            table->Next();
            ASSERT_TRUE(list->BtWybierz()->isVisible());
            QTest::mouseClick(list->BtWybierz(), Qt::LeftButton);
            EXPECT_EQ(got.size(), c.called ? 1 : 0);
            if (c.called) {
                EXPECT_EQ(got[0], table->FieldByName(c.keyField)->value());
            }
            EXPECT_EQ(list->isVisible(), !c.closes);
            if (c.closes) {
                EXPECT_EQ(list->result(), QDialog::Accepted);
            }
            EXPECT_TRUE(list->BtWybierz()->isEnabled());
            EXPECT_TRUE(list->BClose()->isEnabled());
        }
}

TEST_F(ListTest, SelectButtonShowsOnlyWithAHandler) {
    // Without OnSelect the select button is hidden, and Zamknij closes the list with Rejected.
    auto list = Make(Kind::Li);
    list->show();
    EXPECT_FALSE(list->BtWybierz()->isVisible());
    QTest::mouseClick(list->BClose(), Qt::LeftButton);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->result(), QDialog::Rejected);
}

TEST_F(ListTest, ClosingWithUnsavedDataAsks) {
    // Yes posts the edited name and No discards it; either way the table ends in Browse and the
    // window closes.
    const struct {
        bool english;
        ui::Button answer;
        const char* storedName;
    } cases[] = {
        {false, ui::BtnYes, "nowa"},
        {false, ui::BtnNo, "Nazwa 2"},
        {true, ui::BtnYes, "nowa"},
        {true, ui::BtnNo, "Nazwa 2"},
    };
    for (const auto& c : cases) {
        rig.SetLanguage(c.english ? LocaleEnglish : LocalePolish);
        rig.prompter.shown.clear();
        auto list = Make(Kind::Le);
        list->show();
        table->MoveTo(1);
        table->Edit();
        table->FieldByName("NAZWA")->setValue("nowa");
        // The answer is queued before close, because the question is asked during close.
        rig.prompter.answer(c.answer);
        list->close();
        EXPECT_FALSE(list->isVisible());
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        const ui::Message& m = rig.prompter.shown[0];
        EXPECT_EQ(m.type, ui::MsgType::Confirmation);
        EXPECT_EQ(m.buttons, ui::BtnYes | ui::BtnNo);
        EXPECT_EQ(m.title, c.english ? "The data is not saved" : "Dane nie zostały zapisane");
        EXPECT_EQ(m.text, c.english ? "Edited data are not saved. Save them?"
                                    : "Edytowane dane nie są zapisane. Zapisać je ?");
        EXPECT_EQ(table->state(), State::Browse);
        table->MoveTo(1);
        EXPECT_EQ(table->FieldByName("NAZWA")->asString(), c.storedName);
        // The table persists across cases, so row 2 gets its original name back before the next
        // case.
        table->Edit();
        table->FieldByName("NAZWA")->setValue("Nazwa 2");
        table->Post();
    }
}

TEST_F(ListTest, ClosingWithoutSettingsDoesNotAsk) {
    // Without settings the list closes at once, without asking.
    auto list = Make(Kind::Le, nullptr, false);
    list->show();
    table->Edit();
    list->close();
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(ListTest, ARecordTheDataSetRefusesKeepsTheWindowOpen) {
    auto list = Make(Kind::Le);
    list->show();
    list->Action(TFOrbList::NavInsert)->trigger();
    ASSERT_EQ(table->state(), State::Insert);
    // ID 1 is taken, so Post fails with an Error box and the record stays in Insert.
    table->FieldByName("ID")->setValue(1);  // the key is taken
    list->Action(TFOrbList::NavPost)->trigger();
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(table->state(), State::Insert) << "the record stays in editing";

    // Closing asks, Yes tries the post again, and it fails again. That gives three boxes: the
    // first error, the question and the second error. The window stays open.
    rig.prompter.answer(ui::BtnYes);  // save it
    list->close();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(table->state(), State::Insert);
    ASSERT_EQ(rig.prompter.shown.size(), 3);
    EXPECT_EQ(rig.prompter.shown[2].type, ui::MsgType::Error);

    // With a free key the same sequence posts successfully and the window closes.
    table->FieldByName("ID")->setValue(10);
    rig.prompter.answer(ui::BtnYes);
    list->close();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(table->Locate("ID", 10));
}

TEST_F(ListTest, InGridCommandsEditTheDataSet) {
    auto list = Make(Kind::Le);
    list->show();
    list->Action(TFOrbList::NavEdit)->trigger();
    EXPECT_EQ(table->state(), State::Edit);
    table->FieldByName("NAZWA")->setValue("zmiana");
    list->Action(TFOrbList::NavCancel)->trigger();
    EXPECT_EQ(table->FieldByName("NAZWA")->asString(), "Nazwa 1");
    list->Action(TFOrbList::NavInsert)->trigger();
    EXPECT_EQ(table->state(), State::Insert);
    table->FieldByName("ID")->setValue(7);
    list->Action(TFOrbList::NavPost)->trigger();
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
    // The grid of TFOrbLe is editable, so its commands change the data set directly.
    EXPECT_TRUE(list->GridDBTableViewMain()->Model()->Editable());
}

TEST_F(ListTest, DeleteAsksWithTheStringTableQuestion) {
    for (Kind kind : {Kind::Le, Kind::Li})
        for (int locale : {LocalePolish, LocaleEnglish})
            for (ui::Button answer : {ui::BtnNo, ui::BtnYes}) {
                // A fresh table for each pass, since a Yes removes a row.
                table = test::MakeTable();
                rig.SetLanguage(locale);
                rig.prompter.shown.clear();
                auto list = Make(kind);
                list->show();
                rig.prompter.answer(answer);
                list->Action(TFOrbList::NavDelete)->trigger();
                ASSERT_EQ(rig.prompter.shown.size(), 1);
                const ui::Message& m = rig.prompter.shown[0];
                EXPECT_EQ(m.type, ui::MsgType::Confirmation);
                EXPECT_EQ(m.caption, "") << "the application title";
                EXPECT_EQ(m.buttons, ui::BtnYes | ui::BtnNo);
                EXPECT_EQ(m.text, locale == LocaleEnglish ? "Do you want to delete the current record"
                                                          : "Skasować bieżący rekord ?");
                // Yes deletes one of the three rows, and No keeps all three.
                EXPECT_EQ(table->RecordCount(), answer == ui::BtnYes ? 2 : 3) << KindName(kind);
            }
}

TEST_F(ListTest, LayoutIsKeptPerWindowAndView) {
    const QString ini = rig.apl.GetGridConfigFile();
    ASSERT_FALSE(ini.isEmpty());
    {
        auto list = Make(Kind::Li);
        // The object name, joined with _GridDBTableViewMain, is the section under which the layout
        // is stored.
        list->setObjectName("FLi_DbWar");
        list->show();
        list->GridDBTableViewMain()->SetColumnVisible(2, false);
        list->GridDBTableViewMain()->SetSort({{1, Qt::DescendingOrder}});
        list->GridDBTableViewMain()->SetFilterText(1, "Nazwa");
        // Closing the window writes the hidden column, the sort and the filter to the file.
        list->close();
    }
    const auto stored = widgets::LoadGridLayout(ini, "FLi_DbWar_GridDBTableViewMain");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->sort.size(), 1);
    // The filter is stored by field name, not by column index.
    EXPECT_EQ(stored->filter.value("NAZWA"), "Nazwa");
    {
        auto other = Make(Kind::Li);  // another window name: the designed layout
        other->show();
        EXPECT_EQ(other->GridDBTableViewMain()->SeenColumns(), QList<int>({0, 1, 2}));
    }
    auto list = Make(Kind::Li);
    list->setObjectName("FLi_DbWar");
    list->show();
    widgets::GridView* view = list->GridDBTableViewMain();
    EXPECT_EQ(view->SeenColumns(), QList<int>({0, 1}));
    EXPECT_EQ(view->FilterText(1), "Nazwa");
    // The stored sort does not move the cursor: it stays on ID 1 while row index 2, Nazwa 3, is
    // shown first.
    EXPECT_EQ(table->FieldByName("ID")->asInteger(), 1);
    EXPECT_EQ(view->SeenRows().front(), 2) << "sorted by name, descending";

    // Restoring the factory view asks first.
    const struct {
        bool english;
        ui::Button answer;
    } cases[] = {{false, ui::BtnNo}, {true, ui::BtnNo}, {false, ui::BtnYes}};
    // Two No answers keep the two visible columns; the final Yes brings back all three.
    for (const auto& c : cases) {
        rig.SetLanguage(c.english ? LocaleEnglish : LocalePolish);
        rig.prompter.shown.clear();
        rig.prompter.answer(c.answer);
        list->Action(TFOrbList::ItemRestoreView)->trigger();
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        const ui::Message& m = rig.prompter.shown[0];
        EXPECT_EQ(m.type, ui::MsgType::Confirmation);
        EXPECT_EQ(m.buttons, ui::BtnYes | ui::BtnNo);
        EXPECT_EQ(m.caption, c.english ? "Restore settings" : "Przywróć ustawienia");
        EXPECT_EQ(m.text, c.english
                              ? "The command will restore \"factory\" settings table viewing.\r\nContinue?"
                              : "Polecenie przywróci \"fabryczne\" ustawienia wyświetlanej tabeli.\r\nKontynuować ?");
        EXPECT_EQ(view->SeenColumns().size(), c.answer == ui::BtnYes ? 3 : 2);
    }
    // Columns, widths, sorting and grouping; the filter is not part of the view's design.
    const widgets::GridLayout restored = view->Layout();
    // Only field order and visibility are compared.
    const auto shape = [](const widgets::GridLayout& l) {
        QStringList out;  // widths are shared out by the grid's width
        for (const auto& c : l.columns) out << c.field + (c.visible ? "+" : "-");
        return out;
    };
    EXPECT_EQ(shape(restored), shape(view->FactoryLayout()));
    EXPECT_EQ(restored.sort, view->FactoryLayout().sort);
    EXPECT_EQ(restored.grouping, view->FactoryLayout().grouping);
    // Closing after the restore overwrites the stored section with the factory sort and all three
    // columns.
    list->close();
    const auto replaced = widgets::LoadGridLayout(ini, "FLi_DbWar_GridDBTableViewMain");
    ASSERT_TRUE(replaced.has_value());
    EXPECT_TRUE(replaced->sort.isEmpty());
    EXPECT_EQ(replaced->columns.size(), 3);
}

TEST_F(ListTest, ALayoutThatCannotBeStoredIsSilentlySkipped) {
    const QString ini = rig.apl.GetGridConfigFile();
    // A directory at the file's path makes the write fail, yet the close still completes without a
    // message.
    ASSERT_TRUE(QDir().mkpath(ini));  // a folder where the file should be
    auto list = Make(Kind::Le);
    list->show();
    list->close();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
}

TEST_F(ListTest, ListWithEditorHandsEditingToItsHandlers) {
    // In normal mode a double click edits and in select mode it selects; Return edits in both
    // modes. With AllowEdit off, neither double click nor Return calls anything, and Insert calls
    // OnInsert. In every case the table stays in Browse, because the list with an editor never
    // edits the set itself.
    const struct {
        bool selectMode, allowEdit;
        std::function<void(TFOrbLi&)> act;
        const char* expected;
    } cases[] = {
        {false, true, [](TFOrbLi& l) { l.GridDBTableViewMain()->rowDoubleClicked(1); }, "edit"},
        {true, true, [](TFOrbLi& l) { l.GridDBTableViewMain()->rowDoubleClicked(1); }, "select"},
        {false, false, [](TFOrbLi& l) { l.GridDBTableViewMain()->rowDoubleClicked(1); }, ""},
        {false, true, [](TFOrbLi& l) { QTest::keyClick(l.GridDBTableViewMain()->Table(), Qt::Key_Return); }, "edit"},
        {true, true, [](TFOrbLi& l) { QTest::keyClick(l.GridDBTableViewMain()->Table(), Qt::Key_Return); }, "edit"},
        {false, false, [](TFOrbLi& l) { QTest::keyClick(l.GridDBTableViewMain()->Table(), Qt::Key_Return); }, ""},
        {false, true, [](TFOrbLi& l) { l.Action(TFOrbList::NavInsert)->trigger(); }, "insert"},
        {false, true, [](TFOrbLi& l) { l.Action(TFOrbList::NavEdit)->trigger(); }, "edit"},
    };
    for (const auto& c : cases) {
        auto list = Make(Kind::Li);
        TFOrbLi& li = Li(*list);
        QStringList calls;
        li.SelectMode = c.selectMode;
        li.AllowEdit = c.allowEdit;
        li.OnEdit = [&](TFOrbLi& sender) {
            EXPECT_EQ(&sender, &li);
            calls << "edit";
        };
        li.OnInsert = [&](TFOrbLi&) { calls << "insert"; };
        li.OnSelect = [&](TFOrbList&, const QVariant&, bool&) { calls << "select"; };
        li.show();
        c.act(li);
        EXPECT_EQ(calls.join(","), c.expected) << "select mode " << c.selectMode << " allow " << c.allowEdit;
        EXPECT_EQ(table->state(), State::Browse);
    }
}

TEST_F(ListTest, ListWithEditorDoesNotEditInTheGrid) {
    auto list = Make(Kind::Li);
    list->show();
    widgets::GridView* view = list->GridDBTableViewMain();
    EXPECT_FALSE(view->Model()->Editable());
    EXPECT_EQ(view->Table()->selectionBehavior(), QAbstractItemView::SelectRows);
    // The third Down passes the last row, and no record is appended.
    QTest::keyClick(view->Table(), Qt::Key_Down);
    QTest::keyClick(view->Table(), Qt::Key_Down);
    QTest::keyClick(view->Table(), Qt::Key_Down);
    EXPECT_EQ(table->state(), State::Browse) << "moving past the last row adds nothing";
    EXPECT_EQ(table->RecordCount(), 3);
}

TEST_F(ListTest, ShortcutsRunTheCommands) {
    auto list = Make(Kind::Le);
    list->show();
    // Shortcuts fire only in the active window, so the test waits for activation first.
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    QWidget* grid = list->GridDBTableViewMain()->Table();
    grid->setFocus();
    // Ctrl+L moves to the last record, Ctrl+F to the first, Insert appends and Ctrl+S posts.
    QTest::keyClick(grid, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Current(), 3);
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Current(), 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(table->state(), State::Insert);
    table->FieldByName("ID")->setValue(8);
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(table->RecordCount(), 4);
}

TEST_F(ListTest, WindowsRegisterWithTheLocalizer) {
    auto le = Make(Kind::Le);
    // The raw pointer is only compared after the reset, never dereferenced; the list registers on
    // construction and unregisters on destruction.
    TFOrbList* raw = le.get();
    EXPECT_TRUE(widgets::Localizer::instance().IsRegistered(raw));
    le.reset();
    EXPECT_FALSE(widgets::Localizer::instance().IsRegistered(raw));
}

}  // namespace
