// The hint list and editor, the field-label list and the export window over
// a data module on a fresh database with the delivered content; what the
// windows store is read back through a connection of the test's own.

#include "../inventory/InventoryRig.h"

#include "db/ConfigQueries.h"
#include "inventory/LayerExport.h"
#include "inventory/ui/Main.h"
#include "inventory/ui/system/EdDsHint.h"
#include "inventory/ui/system/LeDsFieldsLabels.h"
#include "inventory/ui/system/LiDsHint.h"
#include "inventory/ui/system/SystemForms.h"
#include "inventory/ui/system/WyEksport.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace vantora;
using namespace vantora::test;
using State = data::DataSet::State;

namespace {

// Sends each character of text to the control one by one as a key press, at the cursor. It does
// not clear anything first; Type and TypeMemo clear the control before calling it.
void Keys(QWidget* control, const QString& text) {
    for (const QChar ch : text) {
        // Letters beyond ASCII come as a keyboard layout gives them: text without a key code.
        if (ch.unicode() < 128)
            QTest::keyClick(control, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Types into a one-line edit as a person does, replacing its text.
void Type(QWidget* control, const QString& text) {
    // qobject_cast gives null when the control is missing or is not a one-line edit. The ASSERT
    // then returns from this helper only, so the calling test goes on without the text having been
    // typed.
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_TRUE(edit);
    // Select all, then Delete, empties the edit so the typed text replaces what was there. In the
    // second hint editor, for example, "Czytaj" becomes "Czytaj rysunek", not "CzytajCzytaj
    // rysunek".
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    Keys(edit, text);
}

// Does the same as Type for the multi-line memo controls (TIP, COMMANDHELP): clear by select-all
// and Delete, then type. A failed cast ends only this helper.
void TypeMemo(QWidget* control, const QString& text) {
    auto* memo = qobject_cast<QPlainTextEdit*>(control);
    ASSERT_TRUE(memo);
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    Keys(memo, text);
}

// Each test in this fixture runs once per engine listed in kTargets, each time with a fresh rig
// and database.
class SystemForms : public ::testing::TestWithParam<DbTarget> {
protected:
    // Polish is set after the rig starts, so every test begins in Polish. A test may switch
    // language before opening its windows.
    void SetUp() override {
        START_RIG(rig, GetParam());
        SetLanguage(LocalePolish);
    }
    // The "readback" connection is closed so the next test opens its own against its own database.
    // The locale goes back to Polish because the Localizer instance is process-wide and would
    // carry a test's language into the next one.
    void TearDown() override {
        db::CloseConnection("readback");
        SetLanguage(LocalePolish);
    }
    // The locale must be set in both places: on the application settings, which decide what LOCALE
    // a new hint gets, and on the Localizer, which translates window texts.
    void SetLanguage(int locale) {
        rig.apl.SetLocale(locale);
        widgets::Localizer::instance().SetLocale(locale);
    }
    // Tests keep references from Get across window runs, so they can check the state the windows
    // leave a query in afterwards.
    db::ConfigQueries& Queries() { return *rig.dane->Queries(); }
    // A connection of the test's own: what it reads was stored, not held.
    QSqlQuery ReadBack(const QString& sql, const QVariantList& values = {}) {
        // The connection is opened on the first read-back of a test and reused after that. Its
        // distinct name keeps it apart from the rig's own connection.
        QSqlDatabase db = QSqlDatabase::contains("readback") ? QSqlDatabase::database("readback")
                                                              : db::OpenConnection(rig.database->settings(), "readback");
        QSqlQuery q(db);
        // These are EXPECTs, so a failed prepare or exec still returns the query. The caller's
        // ASSERT on next() then stops the test.
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        // Values are bound by position, in order, to the ? placeholders.
        for (const QVariant& v : values) q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q;
    }
    // Prepares data through the rig's own connection before any window opens. On failure the
    // statement itself is printed with the error.
    void Exec(const QString& sql) {
        QSqlQuery q(rig.database->database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " " << sql.toStdString();
    }
    // Runs the shown editor through the handler; the editor's result.
    void AnswerEditor(std::function<void(TFEd_DsHint&)> work) {
        // Queues the answer for the next form the prompter runs. Answers are used in the order the
        // forms appear, so several AnswerEditor calls serve successive editors.
        rig.prompter.answerForm([work](QDialog& form) {
            auto& editor = dynamic_cast<TFEd_DsHint&>(form);
            editor.show();
            work(editor);
            // Closes the editor if work left it open, so the answer never returns with the dialog
            // still showing.
            if (editor.isVisible()) editor.close();
            return editor.result();
        });
    }

    InventoryRig rig;
};

// A hint added and then edited through the list and its editor is stored
// under the language of the settings and read back as typed.
TEST_P(SystemForms, HintAddedAndEditedInTheEditorIsStoredUnderTheSettingsLocale) {
    // English is used so the stored LOCALE can be told apart from the Polish the fixture starts
    // with.
    SetLanguage(LocaleEnglish);
    data::SqlDataSet& hints = Queries().Get("Q_DsHints");
    bool openDuringEdit = false;
    // The first queued answer handles the list. Its Insert and Edit actions each open an editor,
    // and those take the two AnswerEditor answers queued below, in that order.
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFLi_DsHint&>(form);
        list.show();
        EXPECT_TRUE(hints.Active());
        list.Action(TFOrbList::NavInsert)->trigger();
        // The editor worked on the list's row: it is the current one now.
        EXPECT_EQ(hints.FieldByName("HINT")->asString(), "Czytaj");
        list.Action(TFOrbList::NavEdit)->trigger();
        // Recorded while the list is still open, to compare with the closed state checked after
        // ShowHintList returns.
        openDuringEdit = hints.Active();
        list.close();
        return list.result();
    });
    AnswerEditor([](TFEd_DsHint& editor) {
        // An editor opened by the list's Insert action starts in Insert state.
        EXPECT_EQ(editor.DataSource()->state(), State::Insert);
        EXPECT_EQ(editor.width(), 800);
        Type(editor.Control("COMMAND"), "Czytaj dane");
        Type(editor.Control("HINT"), "Czytaj");
        TypeMemo(editor.Control("TIP"), "Czyta dane z rysunku.");
        // A mouse click on the save button, not a direct call, exercises the button's wiring.
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    });
    AnswerEditor([](TFEd_DsHint& editor) {
        EXPECT_EQ(editor.DataSource()->state(), State::Edit);
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor.Control("HINT"))->text(), "Czytaj");
        // COMMANDHELP was left empty when the hint was added. The read-back expects this second
        // editor's value for it, together with the changed HINT.
        TypeMemo(editor.Control("COMMANDHELP"), "Pomoc");
        Type(editor.Control("HINT"), "Czytaj rysunek");
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
    });
    // Runs the whole chain, list then editors, with no parent window.
    ShowHintList(*rig.dane, rig.prompter, nullptr);
    // Three forms: the list and two editors.
    EXPECT_EQ(rig.prompter.formsRun, 3);
    EXPECT_TRUE(openDuringEdit);
    EXPECT_FALSE(hints.Active()) << "the list opened it and closes it";
    // No message was shown; if one was, its text is printed.
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();

    // Looks the row up by the command typed in the first editor, bound as a value.
    QSqlQuery q = ReadBack("SELECT COMMAND, HINT, TIP, COMMANDHELP, LOCALE, ID FROM DS_HINTS WHERE COMMAND = ?",
                           {QString("Czytaj dane")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "Czytaj rysunek");
    EXPECT_EQ(q.value(2).toString(), "Czyta dane z rysunku.");
    EXPECT_EQ(q.value(3).toString(), "Pomoc");
    EXPECT_EQ(q.value(4).toInt(), LocaleEnglish);
    // 38 is the length of a braced GUID string like the ID written directly in the refused-hints
    // test: 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(q.value(5).toString().size(), 38);
    // A second row would mean the Edit action inserted the hint again instead of updating it.
    EXPECT_FALSE(q.next()) << "edited, not added twice";
}

// The editor shows what the hint needs and nothing of where it belongs.
TEST_P(SystemForms, HintEditorShowsItsFieldsWithTheirLabels) {
    // The existing HINT label is deleted first, so the insert cannot clash with a delivered row
    // and the label text is known.
    Exec("DELETE FROM DS_FIELDSLABELS WHERE FIELD = 'HINT'");
    Exec("INSERT INTO DS_FIELDSLABELS (FIELD, LABEL, LABELEN) VALUES ('HINT', 'Podpowiedź', 'Hint')");
    // The labels are applied to the data module before the editor is built, so its label for HINT
    // is made from the new row.
    rig.dane->ApplyDataLabels();
    // Built directly, not through the prompter, so the test can look at it without an answer
    // queue.
    TFEd_DsHint editor(*rig.dane, rig.prompter);
    editor.OrbMain = &rig.apl;
    editor.OpenEditor(1, {}, "ID");
    editor.show();
    EXPECT_EQ(editor.windowTitle(), "Podpowiedzi programu");
    // FORM and LOCALE get no controls at all.
    EXPECT_FALSE(editor.Control("FORM"));
    EXPECT_FALSE(editor.Control("LOCALE"));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(editor.Control("COMPONENT"))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(editor.Control("COMMAND"))->isReadOnly());
    for (const char* memo : {"TIP", "COMMANDHELP"})
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(editor.Control(memo))->verticalScrollBarPolicy(),
                  Qt::ScrollBarAlwaysOn);
    auto* label = editor.findChild<QLabel*>("LabHINT");
    ASSERT_TRUE(label);
    // The Polish LABEL is shown, not LABELEN, because the fixture runs in Polish.
    EXPECT_EQ(label->text(), "Podpowiedź");
    // A new hint takes its LOCALE from the settings' language, Polish here.
    EXPECT_EQ(editor.DataSource()->FieldByName("LOCALE")->asInteger(), LocalePolish);
}

// A hint longer than its column is refused, not cut; a row the database
// refuses shows the database's message. Either way the editor stays open
// with what was typed.
TEST_P(SystemForms, RefusedHintsKeepTheEditorAndTheRecord) {
    // The row already stored under F_Test/AcTest is what the second block collides with. The
    // read-back expects it to survive unchanged.
    Exec("INSERT INTO DS_HINTS (ID, FORM, COMPONENT, HINT, LOCALE) "
         "VALUES ('{00000000-0000-0000-0000-000000000001}', 'F_Test', 'AcTest', 'pierwsza', 1045)");
    data::SqlDataSet& hints = Queries().Get("Q_DsHints");
    {
        TFEd_DsHint editor(*rig.dane, rig.prompter);
        editor.OrbMain = &rig.apl;
        editor.OpenEditor(1, {}, "ID");
        editor.show();
        // 256 characters: the refusal message must name both this length and 255.
        const QString tooLong(256, QChar('x'));
        Type(editor.Control("COMMAND"), "za długa");
        Type(editor.Control("HINT"), tooLong);
        // Save is called directly here. The refused hint must leave the record in Insert state
        // with COMMAND kept and focus on the HINT control.
        editor.Zapisz();
        ASSERT_EQ(rig.prompter.shown.size(), 1);
        EXPECT_TRUE(rig.LastText().contains("256")) << rig.LastText().toStdString();
        EXPECT_TRUE(rig.LastText().contains("255")) << rig.LastText().toStdString();
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(hints.state(), State::Insert);
        EXPECT_EQ(hints.FieldByName("COMMAND")->asString(), "za długa");
        EXPECT_EQ(editor.focusWidget(), editor.Control("HINT"));
        // Shortened, it goes.
        Type(editor.Control("HINT"), "krótka");
        editor.Zapisz();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    // Checked after the first editor is destroyed at the end of its block: the query is no longer
    // open.
    EXPECT_FALSE(hints.Active());
    {
        // The same window and command in the same language: the unique key refuses it.
        TFEd_DsHint editor(*rig.dane, rig.prompter);
        editor.OrbMain = &rig.apl;
        editor.OpenEditor(1, {}, "ID");
        editor.show();
        // FORM and COMPONENT have no controls, so they are set through the dataset fields to match
        // the stored row.
        hints.FieldByName("FORM")->setValue("F_Test");
        hints.FieldByName("COMPONENT")->setValue("AcTest");
        Type(editor.Control("HINT"), "druga");
        editor.Zapisz();
        ASSERT_EQ(rig.prompter.shown.size(), 2);
        // The second message, for the database's refusal, is of Custom type rather than the length
        // message's type.
        EXPECT_EQ(rig.prompter.shown[1].type, ui::MsgType::Custom);
        EXPECT_FALSE(rig.LastText().isEmpty());
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(hints.state(), State::Insert);
        EXPECT_EQ(hints.FieldByName("HINT")->asString(), "druga");
    }
    // Expects only "krótka" and "pierwsza". Neither the 256-character hint nor "druga" was stored.
    QSqlQuery q = ReadBack("SELECT HINT FROM DS_HINTS WHERE FORM = 'F_Test' OR COMMAND = ? ORDER BY HINT",
                           {QString("za długa")});
    QStringList stored;
    while (q.next()) stored << q.value(0).toString();
    EXPECT_EQ(stored, QStringList({"krótka", "pierwsza"}));
}

// "Etykiety": the list holds a row for a column that had none, a label
// edited in the grid is stored as translated, and the data module's fields
// carry it once the list is closed.
TEST_P(SystemForms, EtykietyEditsLabelsInTheGridAndAppliesThemAfterwards) {
    // With UWAGI's label row removed, the list has to add one. The final count checks it was added
    // exactly once.
    Exec("DELETE FROM DS_FIELDSLABELS WHERE FIELD = 'UWAGI'");
    // NAZWA starts as not translated, so the check after the edit shows that editing set
    // ISTRANSLATE.
    Exec("UPDATE DS_FIELDSLABELS SET ISTRANSLATE = FALSE WHERE FIELD = 'NAZWA'");
    data::SqlDataSet& labels = Queries().Get("Q_DsFieldsLabels");
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFLe_DsFieldsLabels&>(form);
        list.show();
        EXPECT_EQ(list.windowTitle(), "Etykiety pól bazy danych");
        EXPECT_TRUE(labels.Locate("FIELD", QString("UWAGI"))) << "added before the list opened";
        // Locate leaves the NAZWA row current, and the grid's current index below depends on that.
        EXPECT_TRUE(labels.Locate("FIELD", QString("NAZWA")));
        widgets::GridView& view = *list.GridDBTableViewMain();
        const QModelIndex current = view.Table()->currentIndex();
        EXPECT_TRUE(view.Model()->Editable());
        // Both label columns are set through the model's setData, as an edit in the grid would do.
        for (const auto& [field, text] : {std::pair{"LABEL", "Nazwa elementu"}, std::pair{"LABELEN", "Item name"}}) {
            const QModelIndex cell = current.siblingAtColumn(view.ColumnOfField(field));
            EXPECT_TRUE(view.Model()->setData(cell, QString(text), Qt::EditRole)) << field;
        }
        EXPECT_EQ(labels.state(), State::Edit);
        // Post takes the record from Edit back to Browse.
        list.Action(TFOrbList::NavPost)->trigger();
        EXPECT_EQ(labels.state(), State::Browse);
        EXPECT_TRUE(view.SeenValue(view.CurrentRow(), view.ColumnOfField("ISTRANSLATE")).toBool());
        list.close();
        return list.result();
    });
    // The field-label window is given to the main window as a callback and opened through its menu
    // action, not called directly.
    TF_Main::Windows windows;
    windows.fieldLabels = [this](TF_Main& w) { ShowFieldLabels(*rig.dane, rig.prompter, &w); };
    TF_Main main(*rig.dane, rig.prompter, std::move(windows));
    main.Action("AcSystem_Etykiety")->trigger();
    EXPECT_EQ(rig.prompter.formsRun, 1);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    EXPECT_FALSE(labels.Active());
    // After the list closes, the new label is on the fields of another query in the data module.
    EXPECT_EQ(Queries().Get("Q_DBWAR").FieldByName("NAZWA")->displayLabel(), "Nazwa elementu");

    QSqlQuery q = ReadBack("SELECT LABEL, LABELEN, ISTRANSLATE FROM DS_FIELDSLABELS WHERE FIELD = 'NAZWA'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Nazwa elementu");
    EXPECT_EQ(q.value(1).toString(), "Item name");
    EXPECT_TRUE(q.value(2).toBool());
    // Exactly one UWAGI row: it was added once, not on each open.
    q = ReadBack("SELECT COUNT(*) FROM DS_FIELDSLABELS WHERE FIELD = 'UWAGI'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// What the export window shows at each step of the walk.
struct Step {
    QString file;
    int layers, layersMax, files, filesMax;
    // Set when either button was enabled at that step.
    bool buttons;
};

class ExportWindow : public SystemForms {
protected:
    void SetUp() override {
        SystemForms::SetUp();
        // When the base SetUp skipped or failed, the rig is not usable and the folder is not
        // prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        folder = rig.home.file("dane");
        ASSERT_TRUE(QDir().mkpath(folder));
        // The export folder setting points at the fresh folder, so the window starts there.
        rig.apl.SetValue("VantoraDane", folder);
        data::DataSet& files = Queries().Get("Q_EXPORTFILES");
        files.Open();
        // Collects the file names the export query lists, in query order, as the expected files.
        for (files.First(); !files.Eof(); files.Next()) prefixes << files.FieldByName("PLIK")->asString();
        files.Close();
        // At least two files are needed so the failing-file test still has others to check.
        ASSERT_GE(prefixes.size(), 2);
    }
    // Runs the window: work gets it shown; the steps seen while it exported.
    void Run(std::function<void(TFWy_Eksport&)> work) {
        rig.prompter.answerForm([this, work](QDialog& form) {
            auto& window = dynamic_cast<TFWy_Eksport&>(form);
            // OnPrepare gets the walk before it runs. Its ProcessEvents hook records one Step each
            // time the walk yields, showing the window in mid-export.
            window.OnPrepare = [this, &window](inventory::LayerExport& walk) {
                walk.ProcessEvents = [this, &window] {
                    steps.push_back({window.LabelPlik()->text(), window.PbDane()->value(), window.PbDane()->maximum(),
                                     window.PbPlik()->value(), window.PbPlik()->maximum(),
                                     window.BtEksport()->isEnabled() || window.BtZamknij()->isEnabled()});
                };
            };
            window.show();
            work(window);
            // Both values are read before the window is closed below, so they reflect what the
            // export left.
            stayed = window.isVisible();
            buttonsAfter = window.BtEksport()->isEnabled() && window.BtZamknij()->isEnabled();
            if (window.isVisible()) window.close();
            return window.result();
        });
        ShowLayerExport(*rig.dane, rig.prompter, nullptr);
    }
    // Only regular .DAT files, sorted by name. A folder named like a data file is not listed.
    QStringList Files(const QString& in) const { return QDir(in).entryList({"*.DAT"}, QDir::Files, QDir::Name); }

    QString folder;
    QStringList prefixes;
    std::vector<Step> steps;
    bool stayed = false, buttonsAfter = false;
};

TEST_P(ExportWindow, ProgressFollowsTheWalkWithTheButtonsOffAndTheWindowCloses) {
    Run([](TFWy_Eksport& w) { QTest::mouseClick(w.BtEksport(), Qt::LeftButton); });
    EXPECT_FALSE(stayed);
    EXPECT_TRUE(buttonsAfter);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    QStringList expected;
    // Expected files are in query order, yet Files sorts by name. Equality therefore also requires
    // the query to list them in name order.
    for (const QString& p : prefixes) expected << p + ".DAT";
    EXPECT_EQ(Files(folder), expected);

    ASSERT_FALSE(steps.empty());
    QStringList shown;
    int filesDone = 0;
    for (const Step& s : steps) {
        EXPECT_FALSE(s.buttons) << "buttons off while it runs";
        EXPECT_EQ(s.filesMax, prefixes.size());
        EXPECT_LE(s.layers, s.layersMax);
        // The file counter never goes backwards between steps.
        EXPECT_GE(s.files, filesDone);
        filesDone = s.files;
        // Consecutive steps showing the same file name collapse into one entry.
        if (shown.isEmpty() || shown.last() != s.file) shown << s.file;
    }
    EXPECT_EQ(shown, expected) << "LabelPlik names each file in turn";
    EXPECT_EQ(steps.back().files, prefixes.size());
    // Within a file the layer bar reaches its end before the file counts.
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i].files > steps[i - 1].files) {
            // When the file counter rises, the step before it had the layer bar at its maximum.
            EXPECT_EQ(steps[i - 1].layers, steps[i - 1].layersMax);
        }
}

// A file that cannot be written is reported and the others are written; the
// window still closes after the run.
TEST_P(ExportWindow, AFileThatCannotBeWrittenIsReportedAndTheOthersWritten) {
    // A folder in the place of the first file.
    ASSERT_TRUE(QDir(folder).mkdir(prefixes[0] + ".DAT"));
    Run([](TFWy_Eksport& w) { QTest::mouseClick(w.BtEksport(), Qt::LeftButton); });
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Error);
    // The Polish error text is expected because the fixture runs in Polish.
    EXPECT_EQ(rig.prompter.shown[0].text, "Nastąpił problem z zapisem do pliku danych");
    QStringList others;
    for (const QString& p : prefixes.mid(1)) others << p + ".DAT";
    // The folder named like the first file is skipped by Files, so only the others appear.
    EXPECT_EQ(Files(folder), others);
    EXPECT_FALSE(stayed);
}

TEST_P(ExportWindow, AMissingFolderClosesTheWindowWithoutAWord) {
    rig.apl.SetValue("VantoraDane", rig.home.file("brak"));
    Run([](TFWy_Eksport& w) { QTest::mouseClick(w.BtEksport(), Qt::LeftButton); });
    EXPECT_FALSE(stayed);
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
    EXPECT_TRUE(steps.empty());
    // The export did not create the missing folder.
    EXPECT_FALSE(QDir(rig.home.file("brak")).exists());
}

// A database error is shown with the database's own message; the window
// stays with its buttons enabled and no statement is left open.
TEST_P(ExportWindow, ADatabaseErrorIsShownAndTheButtonsComeBack) {
    // Dropping this table makes a statement in the export fail with the database's own error.
    Exec("DROP TABLE DS_WARMAPKOLOR");
    Run([](TFWy_Eksport& w) { QTest::mouseClick(w.BtEksport(), Qt::LeftButton); });
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Error);
    EXPECT_TRUE(rig.LastText().contains("DS_WARMAPKOLOR", Qt::CaseInsensitive)) << rig.LastText().toStdString();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(buttonsAfter);
    // None of the export queries is left open after the failure.
    for (const char* name : {"Q_EXPORTFILES", "Q_EXPORTFILESCOUNT", "Q_EXPORTLAYERS", "Q_EXPORTLAYERSCOUNT"})
        EXPECT_FALSE(Queries().Get(name).Active()) << name;
}

// Another folder chosen in the window is written into and becomes the
// setting, but only once an export ran there.
TEST_P(ExportWindow, AChosenFolderIsUsedAndKeptOnlyWhenTheExportRan) {
    const struct {
        const char* chosen;
        bool exists, kept;
    } cases[] = {{"nie-ma", false, false}, {"inny", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString chosen = rig.home.file(c.chosen);
        if (c.exists) {
            ASSERT_TRUE(QDir().mkpath(chosen));
        }
        // The setting is reset for each case so both start from the same folder.
        rig.apl.SetValue("VantoraDane", folder);
        // Queues the path the folder dialog will return when BtFolder is clicked.
        rig.prompter.answerFile(chosen);
        Run([&](TFWy_Eksport& w) {
            EXPECT_EQ(QDir::fromNativeSeparators(w.EdFolder()->text()), folder);
            QTest::mouseClick(w.BtFolder(), Qt::LeftButton);
            EXPECT_EQ(QDir::fromNativeSeparators(w.EdFolder()->text()), chosen);
            QTest::mouseClick(w.BtEksport(), Qt::LeftButton);
        });
        ASSERT_FALSE(rig.prompter.fileRequests.isEmpty());
        EXPECT_TRUE(rig.prompter.fileRequests.last().folderOnly);
        // The folder dialog asked for a folder only, starting at the current setting.
        EXPECT_EQ(rig.prompter.fileRequests.last().folder, folder);
        EXPECT_EQ(Files(chosen).size(), c.exists ? prefixes.size() : 0);
        // Nothing is written into the original folder in either case.
        EXPECT_TRUE(Files(folder).isEmpty());
        EXPECT_EQ(rig.apl.GetStr("VantoraDane"), c.kept ? chosen : folder);
        // A missing registry value gives empty text, which is what the non-existent folder case
        // expects: nothing stored.
        const QString stored = rig.registry->value(reg::Hive::CurrentUser, rig.apl.AplReg(), "VantoraDane")
                                   .value_or(reg::Value{})
                                   .text();
        EXPECT_EQ(QDir::fromNativeSeparators(stored), c.kept ? chosen : QString());
    }
}

TEST_P(ExportWindow, TextsFollowTheLanguage) {
    const struct {
        int locale;
        const char *caption, *file, *data, *files, *exportButton, *close;
    } cases[] = {
        {LocalePolish, "Eksport warstw do plików danych aplikacji CAD", "Eksportuję do pliku", "Eksport danych",
         "Pliki danych", "Eksport słowników", "Zamknij"},
        {LocaleEnglish, "Data Export layers to files CAD data", "Export to file", "Export data", "Data files",
         "Export dictionaries", "Close"},
    };
    for (const auto& c : cases) {
        SetLanguage(c.locale);
        TFWy_Eksport window(*rig.dane, rig.prompter);
        window.show();
        EXPECT_EQ(window.windowTitle(), c.caption);
        EXPECT_EQ(window.findChild<QLabel*>("LabelFile")->text(), c.file);
        EXPECT_EQ(window.findChild<QLabel*>("LabelDane")->text(), c.data);
        EXPECT_EQ(window.findChild<QLabel*>("LabelPliki")->text(), c.files);
        EXPECT_EQ(window.BtEksport()->text(), c.exportButton);
        EXPECT_EQ(window.BtZamknij()->text(), c.close);
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "a fixed dialog";
        EXPECT_EQ(window.LabelPlik()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        EXPECT_EQ(window.LabelPlik()->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    }
}

// Names each instantiation after its engine in test output.
std::string TargetName(const ::testing::TestParamInfo<DbTarget>& info) {
    return DbTargetName(info.param);
}

const DbTarget kTargets[] = {DbTarget::FirebirdEmbedded, DbTarget::PostgreSQL};

// ExportWindow derives from SystemForms but still needs its own instantiation to run on both
// engines.
INSTANTIATE_TEST_SUITE_P(Engines, SystemForms, ::testing::ValuesIn(kTargets), TargetName);
INSTANTIATE_TEST_SUITE_P(Engines, ExportWindow, ::testing::ValuesIn(kTargets), TargetName);

}  // namespace
