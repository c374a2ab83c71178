/*
 * Tests for the record editor window TFOrbEd. The editor is given a data set, and OpenEditor(mode,
 * key, column) puts that set into Insert for mode 1 or Edit for mode 2. Zapisz posts the record
 * and closes with Accepted unless the set refuses it; Porzuć, Esc and destroying the editor
 * discard pending changes. When the set starts closed, the editor opens it on the key's record and
 * closes it again afterwards; for an SQL data set it swaps in a key-only SELECT with a bound
 * parameter and restores the original text. Labels whose buddies are data-bound take their field's
 * display label when the editor opens.
 */
#include "FormsTestRig.h"
#include "forms/OrbDBControls.h"
#include "forms/OrbEd.h"
#include "forms/orbDBLookupButton.h"
#include "platform/data/SqlDataSet.h"
#include "support/TestDatabases.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace vantora;
using vantora::test::FormsRig;
using State = data::DataSet::State;

namespace {

class EditorTest : public ::testing::Test {
protected:
    // Each editor is tied to the rig's settings; the caption test depends on this, because showing
    // the window brings the settings' locale into force.
    std::unique_ptr<TFOrbEd> Make(data::DataSet* ds) {
        auto ed = std::make_unique<TFOrbEd>(rig.prompter);
        ed->SetDataSource(ds);
        ed->OrbMain = &rig.apl;
        return ed;
    }
    FormsRig rig;
    // Each test gets a fresh three-row table on ID 1, so changes made by one test never reach
    // another.
    std::unique_ptr<data::MemTable> table = test::MakeTable();
};

TEST_F(EditorTest, CaptionsInBothLanguages) {
    auto ed = Make(table.get());
    EXPECT_EQ(ed->windowTitle(), "Edycja danych");
    EXPECT_EQ(ed->BtZapisz()->text(), "Zapisz");
    EXPECT_EQ(ed->BtPorzuc()->text(), "Porzuć");
    // The default button of a QDialog is pressed by Return, so Enter in the form saves.
    EXPECT_TRUE(ed->BtZapisz()->isDefault());
    // Changing the localizer directly re-translates buttons that already exist, without reopening
    // the window.
    widgets::Localizer::instance().SetLocale(LocaleEnglish);
    EXPECT_EQ(ed->BtZapisz()->text(), "Save");
    EXPECT_EQ(ed->BtPorzuc()->text(), "Cancel");
    widgets::Localizer::instance().SetLocale(LocalePolish);
    // The localizer is back to Polish but the settings now say English; showing the window applies
    // the settings' language, which is why Save returns.
    rig.apl.SetValue("Locale", LocaleEnglish);
    ed->show();  // the settings' language is put in force
    EXPECT_EQ(ed->BtZapisz()->text(), "Save");
}

TEST_F(EditorTest, OnAnOpenDataSetTheCurrentRecordIsEditedWhateverTheKey) {
    // The table is open in every case, so only the mode decides between Insert and Edit.
    const struct {
        int mode;
        QVariant key;
        State state;
    } cases[] = {
        {1, QVariant(), State::Insert},
        {1, 3, State::Insert},
        {2, 3, State::Edit},  // the key is not consulted
        {2, QVariant(), State::Edit},
    };
    for (const auto& c : cases) {
        // MoveTo(1) lands on ID 2, so the record index is zero-based; this is why the edited key
        // below is 2.
        table->MoveTo(1);
        auto ed = Make(table.get());
        // The column is given qualified; KeyColumnName keeps only the part after the dot.
        ed->OpenEditor(c.mode, c.key, "VT_TEST.ID");
        EXPECT_EQ(table->state(), c.state);
        EXPECT_FALSE(ed->OpenedHere());
        EXPECT_EQ(ed->KeyColumnName(), "ID");
        if (c.state == State::Edit) {
            EXPECT_EQ(ed->EditedKey(), QVariant(2));
        }
        ed.reset();
        // The editor did not open the table, so destroying it cancels the pending insert or edit
        // but leaves the table open with its three rows.
        EXPECT_EQ(table->state(), State::Browse) << "destroying discards";
        EXPECT_TRUE(table->Active());
        EXPECT_EQ(table->RecordCount(), 3);
    }
}

TEST_F(EditorTest, SaveRunsTheHandlersAndClosesWithOk) {
    auto ed = Make(table.get());
    QStringList calls;
    ed->OnBeforeSave = [&](TFOrbEd& sender) {
        EXPECT_EQ(&sender, ed.get());
        calls << QString("before:%1").arg(int(table->state()));
    };
    // Each handler records the integer value of the table state at the moment it is called, so a
    // single list checks both the call order and the state change between the calls.
    ed->OnAfterSave = [&](TFOrbEd&) { calls << QString("after:%1").arg(int(table->state())); };
    ed->OpenEditor(1, {}, "ID");
    ed->show();
    table->FieldByName("ID")->setValue(9);
    QTest::mouseClick(ed->BtZapisz(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList({"before:3", "after:1"}));
    EXPECT_EQ(ed->result(), QDialog::Accepted);
    EXPECT_FALSE(ed->isVisible());
    // EditedKey is read back from the key column after the post, so it reports the 9 typed in, not
    // the empty key given to OpenEditor.
    EXPECT_EQ(ed->EditedKey(), QVariant(9));
    // The prompter records every box it shows, so an empty list means the save was silent.
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
}

TEST_F(EditorTest, ARefusedSaveKeepsTheEditorOpen) {
    auto ed = Make(table.get());
    int after = 0;
    ed->OnAfterSave = [&](TFOrbEd& sender) {
        EXPECT_TRUE(sender.BtZapisz()->isEnabled());
        ++after;
    };
    ed->OpenEditor(1, {}, "ID");
    ed->show();
    // ID is the table's key field and ID 2 already exists, so the post fails.
    table->FieldByName("ID")->setValue(2);  // taken
    table->FieldByName("NAZWA")->setValue("nowa");
    ed->Zapisz();
    // OnAfterSave runs even though the post failed, and by then the save button is enabled again.
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(ed->isVisible());
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    // The refusal appears as a plain box with only OK, not as an error box.
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Custom) << "a plain box";
    EXPECT_EQ(rig.prompter.shown[0].buttons, ui::BtnOk);
    EXPECT_FALSE(rig.prompter.shown[0].text.isEmpty());
    // The record stays in Insert with the typed name, so the user can correct the key and save
    // again.
    EXPECT_EQ(table->state(), State::Insert);
    EXPECT_EQ(table->FieldByName("NAZWA")->asString(), "nowa");
}

TEST_F(EditorTest, WithoutADataSetSaveJustCloses) {
    // With no data set, Zapisz only accepts and runs the after-save handler; EditedKey stays
    // invalid because there is no column to read it from.
    auto ed = Make(nullptr);
    int after = 0;
    ed->OnAfterSave = [&](TFOrbEd&) { ++after; };
    ed->OpenEditor(2, 5, "X.ID");
    ed->show();
    ed->Zapisz();
    EXPECT_EQ(ed->result(), QDialog::Accepted);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(ed->EditedKey().isValid());
}

TEST_F(EditorTest, CancelAndEscDiscardTheChanges) {
    for (bool esc : {false, true}) {
        table->First();
        auto ed = Make(table.get());
        QStringList calls;
        // The loop runs once through the Porzuć button and once through Escape, and both are
        // expected to take the same cancel path.
        ed->OnCancel = [&](TFOrbEd&) { calls << QString("cancel:%1").arg(int(table->state())); };
        ed->OpenEditor(2, 1, "ID");
        ed->show();
        table->FieldByName("NAZWA")->setValue("zmiana");
        if (esc)
            QTest::keyClick(ed.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(ed->BtPorzuc(), Qt::LeftButton);
        // The recorded state is not the Browse checked below, which shows the handler ran while
        // the change was still pending.
        EXPECT_EQ(calls, QStringList({"cancel:2"})) << "called before the changes are discarded";
        EXPECT_EQ(ed->result(), QDialog::Rejected);
        EXPECT_EQ(table->state(), State::Browse);
        EXPECT_EQ(table->FieldByName("NAZWA")->asString(), "Nazwa 1");
    }
}

TEST_F(EditorTest, TheCloseBoxDiscardsWhenTheWindowGoes) {
    auto ed = Make(table.get());
    int cancels = 0;
    ed->OnCancel = [&](TFOrbEd&) { ++cancels; };
    ed->OpenEditor(2, {}, "ID");
    ed->show();
    table->FieldByName("NAZWA")->setValue("zmiana");
    // The close box rejects the dialog without calling OnCancel; the pending edit survives until
    // the editor is destroyed.
    ed->close();
    EXPECT_EQ(ed->result(), QDialog::Rejected);
    EXPECT_EQ(cancels, 0);
    ed.reset();
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(table->FieldByName("NAZWA")->asString(), "Nazwa 1");
}

TEST_F(EditorTest, AClosedMemoryTableIsOpenedOnTheKeysRecordAndClosedAgain) {
    // The closed table makes the editor use the key: it opens the table, moves to ID 3 and starts
    // Edit there.
    table->Close();
    {
        auto ed = Make(table.get());
        ed->OpenEditor(2, 3, "ID");
        EXPECT_TRUE(ed->OpenedHere());
        EXPECT_EQ(table->state(), State::Edit);
        EXPECT_EQ(ed->EditedKey(), QVariant(3));
    }
    // The inner editor went out of scope, and it closed the table it had opened.
    EXPECT_FALSE(table->Active());
    auto ed = Make(table.get());
    ed->OpenEditor(2, 42, "ID");
    // Key 42 is not found, so mode 2 falls back to a new record.
    EXPECT_EQ(table->state(), State::Insert) << "a missing key gives a new record";
}

// Labels that name a control, with the controls of the data-bound set.
TEST_F(EditorTest, LabelsTakeTheDisplayLabelsOfTheirControlsFields) {
    // The lookup list has its own NAZWA field, and the combo's label must still come from the
    // edited table.
    auto lookup = std::make_unique<data::MemTable>("VT_GRUPA");
    lookup->AddField({.name = "KOD", .type = data::FieldType::String, .size = 4});
    lookup->AddField({.name = "NAZWA", .type = data::FieldType::String, .size = 40});
    lookup->Open();
    // Changing the display label after MakeTable proves that captions are read when the editor
    // opens, not when the table is built.
    table->FieldByName("AKTYWNY")->setDisplayLabel("Czynny");

    auto ed = Make(table.get());
    auto* form = new QFormLayout(ed->Content());
    const auto row = [&](const char* name, QWidget* control) {
        auto* label = new QLabel("design", ed->Content());
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(control);
        form->addRow(label, control);
        return label;
    };
    auto* text = new TOrbDBTextEdit;
    text->SetDataBinding(table.get(), "NAZWA");
    auto* memo = new TOrbDBMemo;
    // The field is named in lower case, yet the memo's label still becomes Nazwa, so field names
    // are matched without regard to case.
    memo->SetDataBinding(table.get(), "nazwa");
    auto* spin = new TOrbDBSpinEdit;
    spin->SetDataBinding(table.get(), "ID");
    auto* dbLabel = new TOrbDBLabel;
    dbLabel->SetDataBinding(table.get(), "ID");
    auto* combo = new TOrbDBLookupComboBox;
    combo->SetListSource(lookup.get(), "KOD", "NAZWA");
    combo->SetDataBinding(table.get(), "NAZWA");
    auto* check = new TOrbDBCheckBox;
    check->SetDataBinding(table.get(), "AKTYWNY");
    // A plain QLineEdit has no binding, so its label is cleared to empty rather than keeping its
    // design text.
    auto* plain = new QLineEdit;
    auto* hidden = new TOrbDBTextEdit;
    hidden->SetDataBinding(table.get(), "NAZWA");
    QLabel* lText = row("LText", text);
    QLabel* lMemo = row("LMemo", memo);
    QLabel* lSpin = row("LSpin", spin);
    QLabel* lDbLabel = row("LDbLabel", dbLabel);
    QLabel* lCombo = row("LCombo", combo);
    QLabel* lPlain = row("LPlain", plain);
    QLabel* lHidden = row("LHidden", hidden);
    // The check box has no label of its own, so it takes the display label as its own text.
    form->addRow(check);
    hidden->hide();

    // Captions are applied inside OpenEditor, so all label checks come after this call.
    ed->OpenEditor(2, {}, "ID");
    EXPECT_EQ(lText->text(), "Nazwa");
    EXPECT_EQ(lMemo->text(), "Nazwa");
    EXPECT_EQ(lSpin->text(), "Lp.");
    EXPECT_EQ(lDbLabel->text(), "Lp.");
    EXPECT_EQ(lCombo->text(), "Nazwa");
    EXPECT_EQ(lPlain->text(), "") << "not data-bound: no caption";
    EXPECT_EQ(check->text(), "Czynny");
    EXPECT_TRUE(lHidden->isHidden()) << "hidden with its control";
    EXPECT_FALSE(lText->isHidden());
    EXPECT_TRUE(rig.prompter.shown.isEmpty());
}

TEST_F(EditorTest, ALabelThatFailsStopsTheCaptioningWithOneWarning) {
    auto ed = Make(table.get());
    auto* form = new QFormLayout(ed->Content());
    QList<QLabel*> labels;
    // The middle control is bound to BRAK, which is not a field of the table.
    for (const char* field : {"NAZWA", "BRAK", "ID"}) {
        auto* control = new TOrbDBTextEdit;
        control->SetDataBinding(table.get(), field);
        auto* label = new QLabel("design", ed->Content());
        label->setBuddy(control);
        form->addRow(label, control);
        labels << label;
    }
    ed->OpenEditor(2, {}, "ID");
    EXPECT_EQ(labels[0]->text(), "Nazwa");
    // The failing label is cleared, and the walk stops there, so the third label keeps its design
    // text.
    EXPECT_EQ(labels[1]->text(), "");
    EXPECT_EQ(labels[2]->text(), "design") << "the walk ended before it";
    // Only one warning is shown, however many labels follow the failing one.
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(rig.prompter.shown[0].text, "Błąd w etykiecie pola");
    EXPECT_EQ(rig.prompter.shown[0].buttons, ui::BtnOk);
}

TEST_F(EditorTest, DataBoundControlsFollowAndEditTheRecord) {
    auto lookup = std::make_unique<data::MemTable>("VT_GRUPA");
    lookup->AddField({.name = "KOD", .type = data::FieldType::String, .size = 10});
    lookup->AddField({.name = "NAZWA", .type = data::FieldType::String, .size = 40});
    lookup->Open();
    // The lookup codes equal the table's names, so the combo's key value follows NAZWA as the
    // record changes.
    for (const char* kod : {"Nazwa 1", "Nazwa 2", "Inna"}) {
        lookup->Append();
        lookup->FieldByName("KOD")->setValue(kod);
        lookup->FieldByName("NAZWA")->setValue(QString("Opis ") + kod);
        lookup->Post();
    }
    auto ed = Make(table.get());
    auto* text = new TOrbDBTextEdit(ed->Content());
    text->SetDataBinding(table.get(), "NAZWA");
    auto* check = new TOrbDBCheckBox(ed->Content());
    check->SetDataBinding(table.get(), "AKTYWNY");
    auto* spin = new TOrbDBSpinEdit(ed->Content());
    spin->SetDataBinding(table.get(), "ID");
    auto* label = new TOrbDBLabel(ed->Content());
    label->SetDataBinding(table.get(), "NAZWA");
    auto* combo = new TOrbDBLookupComboBox(ed->Content());
    combo->SetListSource(lookup.get(), "KOD", "NAZWA");
    combo->SetDataBinding(table.get(), "NAZWA");
    EXPECT_FALSE(combo->headerVisible());
    EXPECT_EQ(combo->DataField(), "NAZWA");

    ed->show();
    EXPECT_EQ(text->text(), "Nazwa 1");
    EXPECT_EQ(spin->value(), 1);
    // ID 1 is odd, so AKTYWNY is false there.
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(combo->keyValue(), QVariant("Nazwa 1"));
    // Moving the table's cursor refreshes every bound control without any call on the controls.
    table->Next();
    EXPECT_EQ(text->text(), "Nazwa 2");
    EXPECT_EQ(label->text(), "Nazwa 2");
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(spin->value(), 2);

    // Typing puts the record into editing.
    text->setFocus();
    text->selectAll();
    // Typing over the selection puts the table into Edit and writes the text to the field, so the
    // label and the combo on the same field follow it.
    QTest::keyClicks(text, "Inna");
    EXPECT_EQ(table->state(), State::Edit);
    EXPECT_EQ(table->FieldByName("NAZWA")->asString(), "Inna");
    EXPECT_EQ(label->text(), "Inna");
    EXPECT_EQ(combo->keyValue(), QVariant("Inna"));
    // ID 2 was active, so one click writes false to AKTYWNY.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(table->FieldByName("AKTYWNY")->asBoolean());
    // Cancel restores the stored value, and the bound controls show it again.
    table->Cancel();
    EXPECT_EQ(text->text(), "Nazwa 2");
    table->Close();
    // On a closed table the bound controls are disabled and empty.
    EXPECT_FALSE(text->isEnabled());
    EXPECT_EQ(text->text(), "");
}

// ---- database queries

class EditorSqlTest : public ::testing::TestWithParam<test::DbTarget> {
protected:
    // Each engine gets a fresh database. UTT-C has ILOSC 0, so the list condition leaves it out.
    // UTT-B'X carries an apostrophe, written doubled in the SQL literal, to test how the key is
    // passed.
    void SetUp() override {
        fresh_ = std::make_unique<test::FreshDatabase>(GetParam());
        VANTORA_REQUIRE_FRESH_DATABASE(*fresh_);
        for (const char* sql :
             {"CREATE TABLE DB_WAR (WARSTWA VARCHAR(60) NOT NULL PRIMARY KEY, OPIS VARCHAR(100), ILOSC INTEGER)",
              "INSERT INTO DB_WAR (WARSTWA, OPIS, ILOSC) VALUES ('UTT-A', 'Pierwsza', 1)",
              "INSERT INTO DB_WAR (WARSTWA, OPIS, ILOSC) VALUES ('UTT-B''X', 'Z apostrofem', 2)",
              "INSERT INTO DB_WAR (WARSTWA, OPIS, ILOSC) VALUES ('UTT-C', 'Poza listą', 0)"}) {
            QSqlQuery q(fresh_->database());
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
        }
        // The UPDATE matches on :OLD_WARSTWA, so the key column itself can be changed, as the save
        // test does.
        query_ = std::make_unique<data::SqlDataSet>(fresh_->connectionName(), "Q_DbWar");
        query_->SetSelectSql(kSelect);
        query_->SetInsertSql("INSERT INTO DB_WAR (WARSTWA, OPIS, ILOSC) VALUES (:WARSTWA, :OPIS, :ILOSC)");
        query_->SetUpdateSql(
            "UPDATE DB_WAR SET WARSTWA = :WARSTWA, OPIS = :OPIS, ILOSC = :ILOSC WHERE WARSTWA = :OLD_WARSTWA");
        query_->SetRefreshSql("SELECT WARSTWA, OPIS, ILOSC FROM DB_WAR WHERE WARSTWA = :WARSTWA");
    }
    // These editors have no settings object; nothing in these tests depends on the language.
    std::unique_ptr<TFOrbEd> Make() {
        auto ed = std::make_unique<TFOrbEd>(rig_.prompter);
        ed->SetDataSource(query_.get());
        return ed;
    }
    // Reads straight from the database rather than through the data set, so it shows what was
    // really written; -1 marks a query that failed.
    int Count(const QString& where) {
        QSqlQuery q(fresh_->database());
        if (!q.exec("SELECT COUNT(*) FROM DB_WAR WHERE " + where) || !q.next()) return -1;
        return q.value(0).toInt();
    }

    // The list's condition leaves out UTT-C; the editor finds it all the same.
    const QString kSelect = "SELECT DB_WAR.WARSTWA, DB_WAR.OPIS, DB_WAR.ILOSC FROM DB_WAR WHERE DB_WAR.ILOSC > 0 "
                            "ORDER BY DB_WAR.WARSTWA";
    FormsRig rig_;
    std::unique_ptr<test::FreshDatabase> fresh_;
    std::unique_ptr<data::SqlDataSet> query_;
};

// A found key, even one the list condition excludes, gives one row in Edit. An unknown key gives
// no rows and a new record. An empty key keeps the list's two rows and adds a new record. Mode 1
// inserts over the normal list.
TEST_P(EditorSqlTest, TheKeysRowIsReadAloneThroughABoundParameter) {
    const struct {
        int mode;
        QVariant key;
        State state;
        int rows;
        const char* opis;
    } cases[] = {
        {2, "UTT-C", State::Edit, 1, "Poza listą"},
        {2, "UTT-B'X", State::Edit, 1, "Z apostrofem"},
        {2, "UTT-NONE", State::Insert, 0, ""},
        {2, "", State::Insert, 2, ""},  // no key: the whole list and a new record
        {1, "UTT-A", State::Insert, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        // The original statement is kept so that, after the editor is gone, the test can check it
        // was put back.
        const QString before = query_->SelectSql();
        {
            auto ed = Make();
            ed->OpenEditor(c.mode, c.key, "DB_WAR.WARSTWA");
            EXPECT_TRUE(ed->OpenedHere());
            EXPECT_EQ(ed->KeyColumnName(), "WARSTWA");
            // Row re-reading is switched off for the editor's lifetime and switched on again when
            // the editor is destroyed.
            EXPECT_FALSE(query_->RefreshRowEnabled()) << "no re-read while the editor runs";
            EXPECT_EQ(query_->state(), c.state);
            EXPECT_EQ(query_->RecordCount(), c.rows);
            if (c.state == State::Edit) {
                EXPECT_EQ(ed->EditedKey(), c.key);
                EXPECT_EQ(query_->FieldByName("OPIS")->asString(), QString::fromUtf8(c.opis));
                // The key's value never appears in the SQL text, so it travels as a bound
                // parameter; the apostrophe case relies on this.
                EXPECT_FALSE(query_->SelectSql().contains(c.key.toString())) << "the key is never in the text";
                EXPECT_TRUE(query_->SelectSql().contains("DB_WAR.WARSTWA")) << query_->SelectSql().toStdString();
                // The list's ILOSC condition is replaced by a condition on the key column, which
                // is how UTT-C becomes reachable.
                EXPECT_FALSE(query_->SelectSql().contains("ILOSC > 0")) << "the row condition is replaced";
            }
        }
        EXPECT_FALSE(query_->Active()) << "opened here, closed again";
        EXPECT_EQ(query_->SelectSql(), before) << "the statement is put back";
        EXPECT_TRUE(query_->RefreshRowEnabled());
    }
    // The query still lists what it listed.
    query_->Open();
    // Opening again lists UTT-A and UTT-B'X only, so the list's condition is intact.
    EXPECT_EQ(query_->RecordCount(), 2);
}

TEST_P(EditorSqlTest, SavingWritesTheRowAndAKeyTheDatabaseRefusesKeepsTheEditorOpen) {
    auto ed = Make();
    int after = 0;
    ed->OnAfterSave = [&](TFOrbEd&) { ++after; };
    ed->OpenEditor(2, "UTT-A", "DB_WAR.WARSTWA");
    ed->show();
    // UTT-C already exists, so the primary key refuses the update.
    query_->FieldByName("WARSTWA")->setValue("UTT-C");  // the key of another row
    query_->FieldByName("OPIS")->setValue("Zmieniona");
    ed->Zapisz();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(ed->isVisible());
    ASSERT_EQ(rig_.prompter.shown.size(), 1);
    EXPECT_EQ(rig_.prompter.shown[0].type, ui::MsgType::Custom);
    EXPECT_FALSE(rig_.prompter.shown[0].text.isEmpty());
    EXPECT_EQ(query_->state(), State::Edit);
    EXPECT_EQ(query_->FieldByName("OPIS")->asString(), "Zmieniona") << "the form keeps what was typed";
    // The refused update changed nothing in the database.
    EXPECT_EQ(Count("OPIS = 'Zmieniona'"), 0);

    // With a free key the second save succeeds.
    query_->FieldByName("WARSTWA")->setValue("UTT-D");
    ed->Zapisz();
    EXPECT_EQ(after, 2);
    EXPECT_EQ(ed->result(), QDialog::Accepted);
    EXPECT_EQ(ed->EditedKey(), QVariant("UTT-D"));
    EXPECT_EQ(Count("WARSTWA = 'UTT-D' AND OPIS = 'Zmieniona'"), 1);
    // UTT-A is gone, so the UPDATE keyed on the old value moved the row rather than inserting a
    // copy.
    EXPECT_EQ(Count("WARSTWA = 'UTT-A'"), 0);
}

TEST_P(EditorSqlTest, ANewRecordIsInserted) {
    auto ed = Make();
    ed->OpenEditor(1, {}, "DB_WAR.WARSTWA");
    query_->FieldByName("WARSTWA")->setValue("UTT-N");
    query_->FieldByName("ILOSC")->setValue(5);
    ed->Zapisz();
    EXPECT_EQ(ed->result(), QDialog::Accepted);
    EXPECT_EQ(ed->EditedKey(), QVariant("UTT-N"));
    // OPIS was never set, so the check covers only the two values that were given.
    EXPECT_EQ(Count("WARSTWA = 'UTT-N' AND ILOSC = 5"), 1);
}

// Each test runs once per engine, named after the engine.
INSTANTIATE_TEST_SUITE_P(Engines, EditorSqlTest,
                         ::testing::Values(test::DbTarget::SQLite, test::DbTarget::FirebirdEmbedded,
                                           test::DbTarget::PostgreSQL),
                         [](const ::testing::TestParamInfo<test::DbTarget>& p) { return test::DbTargetName(p.param); });

}  // namespace
