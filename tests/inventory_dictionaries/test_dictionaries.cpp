// The layer list and editor and the dictionary lists over a data module on a
// fresh database with the delivered content; what they save is read back
// through a connection of its own.

#include "../inventory/InventoryRig.h"

#include "db/ConfigQueries.h"
#include "forms/OrbDBColorComboBox.h"
#include "forms/orbDBLookupButton.h"
#include "inventory/ObjectCatalogue.h"
#include "inventory/ui/dictionaries/DbWar.h"
#include "inventory/ui/dictionaries/DictionaryForms.h"
#include "inventory/ui/dictionaries/DictionaryLists.h"
#include "widgets/ColorComboBox.h"
#include "widgets/GridTable.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>

using namespace vantora;
using namespace vantora::test;
using State = data::DataSet::State;

namespace {

// Picks the row of a key in a lookup as the user does.
void Pick(widgets::LookupComboBox* lookup, const QString& key) {
    const int row = lookup->listModel()->rowOfKey(key);
    ASSERT_GE(row, 0) << key.toStdString();
    lookup->setCurrentIndex(row);
    emit lookup->activated(row);
}

void PickColour(widgets::ColorComboBox* box, qint64 value) {
    const int index = box->findData(QVariant(value));
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class Dictionaries : public ::testing::TestWithParam<DbTarget> {
protected:
    void SetUp() override {
        START_RIG(rig, GetParam());
        // What the login does for the user of the run.
        rig.dane->User().OrbMain = &rig.apl;
        rig.dane->ApplyDataLabels();
        widgets::Localizer::instance().SetLocale(LocalePolish);
    }
    void TearDown() override {
        widgets::Localizer::instance().SetLocale(LocalePolish);
        if (!checkName.isEmpty()) QSqlDatabase::removeDatabase(checkName);
    }

    data::SqlDataSet& Query(const char* name) { return rig.dane->Queries()->Get(name); }
    void SetLevel(int level) { rig.apl.SetValue("UserLevel", level); }

    // The rows of a table as a new connection reads them: key -> "FIELD=value|...".
    QMap<QString, QString> ReadBack(const char* dataSet, const QStringList& fields) {
        if (checkName.isEmpty()) {
            checkName = "check-" + QString::number(quintptr(this));
            QSqlDatabase copy = QSqlDatabase::cloneDatabase(rig.database->database(), checkName);
            EXPECT_TRUE(copy.open()) << copy.lastError().text().toStdString();
        }
        db::ConfigQueries fresh(checkName, rig.database->engine());
        data::SqlDataSet& set = fresh.Get(dataSet);
        set.Open();
        QMap<QString, QString> rows;
        for (set.First(); !set.Eof(); set.Next()) {
            QStringList values;
            for (const QString& f : fields.mid(1))
                values << f + "=" + set.FieldByName(f)->asString();
            rows.insert(set.FieldByName(fields.first())->asString(), values.join("|"));
        }
        set.Close();
        return rows;
    }

    // Runs the layer list; the handler works it while it shows.
    void WithLayerList(std::function<void(TFLi_DbWar&)> work) {
        rig.prompter.answerForm([work](QDialog& form) {
            auto& list = dynamic_cast<TFLi_DbWar&>(form);
            list.show();
            work(list);
            list.close();
            return int(QDialog::Rejected);
        });
        ShowDictionary("AcSlownik_DbWar", *rig.dane, rig.prompter, nullptr);
    }
    // The next layer editor the program opens is worked by the handler;
    // true saves it, false discards it.
    void AnswerEditor(std::function<bool(TFEd_DbWar&)> work) {
        rig.prompter.answerForm([work](QDialog& form) {
            auto& editor = dynamic_cast<TFEd_DbWar&>(form);
            editor.show();
            if (work(editor))
                editor.BtZapisz()->click();
            else
                editor.BtPorzuc()->click();
            const int result = editor.result();
            if (editor.isVisible()) editor.close();
            return result;
        });
    }
    QStringList ShownLayers(TFLi_DbWar& list) {
        QStringList names;
        widgets::GridView& view = *list.GridDBTableViewMain();
        const int column = view.ColumnOfField("WARSTWA");
        for (int row : view.SeenRows()) names << view.SeenText(row, column);
        return names;
    }

    InventoryRig rig;
    QString checkName;
};

// A user below the administrators' level changes a layer's colour; the codes,
// and so the name, are out of reach and stay.
TEST_P(Dictionaries, UserBelowAdministratorChangesColourOnly) {
    SetLevel(90);
    data::SqlDataSet& layers = Query("Q_DBWAR");
    layers.Open();
    ASSERT_TRUE(layers.Locate("WARSTWA", "UTT-KNX-STZI-B"));
    bool codesEnabled = true;
    AnswerEditor([&](TFEd_DbWar& editor) {
        codesEnabled = editor.CodeBox()->isEnabled();
        for (auto* lookup : editor.CodeLookups())
            codesEnabled = codesEnabled || lookup->isEnabled();
        EXPECT_TRUE(editor.Colour()->isEnabled());
        EXPECT_TRUE(editor.LineType()->isEnabled());
        EXPECT_TRUE(editor.Block()->isEnabled());
        EXPECT_TRUE(editor.Remarks()->isEnabled());
        // Labels come from the field labels.
        EXPECT_EQ(editor.findChild<QLabel*>("LbWARGRUPAID")->text(), "Grupa (kod)");
        EXPECT_EQ(editor.findChild<QLabel*>("LbKOLORWIN")->text(), "Kolor");
        PickColour(editor.Colour(), 0x0000FF);
        return true;
    });
    const QVariant saved =
        OpenLayerEditor(*rig.dane, rig.prompter, TFOrbEd::ModeEdit, {}, "WARSTWA");
    EXPECT_FALSE(codesEnabled);
    EXPECT_EQ(saved.toString(), "UTT-KNX-STZI-B");
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    const auto rows = ReadBack("Q_DBWAR", {"WARSTWA", "KOLORWIN", "WARSTANID"});
    EXPECT_EQ(rows.value("UTT-KNX-STZI-B"), "KOLORWIN=255|WARSTANID=I");
    EXPECT_EQ(rows.size(), 75);
    // The eight looked-up data sets went with the editor.
    for (const char* name : {"Q_DSWARGRUPA", "Q_DSWARSTAN", "Q_DSWARMAPLINETYPE", "Q_DBBLOKIOPISY"})
        EXPECT_FALSE(Query(name).Active()) << name;
}

// An administrator changes a layer's state from the list: the editor shows
// the new name at once, a name that is taken is refused with the engine's
// message and the editor keeps what was chosen, a free one is saved and the
// list shows it sorted into place.
TEST_P(Dictionaries, AdministratorRenamesLayerThroughItsState) {
    SetLevel(100);
    QString refusedName, shownBefore, failure;
    QStringList shownAfter;
    WithLayerList([&](TFLi_DbWar& list) {
        data::DataSet& layers = *list.DataSource();
        ASSERT_TRUE(layers.Locate("WARSTWA", "UTT-KNX-STZI-B"));
        AnswerEditor([&](TFEd_DbWar& editor) {
            EXPECT_TRUE(editor.CodeBox()->isEnabled());
            Pick(editor.CodeLookups()[4], "P");
            EXPECT_EQ(editor.LayerName()->text(), "UTT-KNX-STZP-B");
            editor.BtZapisz()->click();
            // Taken: the engine's message, and the editor stays with the choice.
            EXPECT_FALSE(rig.prompter.shown.isEmpty());
            if (!rig.prompter.shown.isEmpty()) failure = rig.LastText();
            EXPECT_TRUE(editor.isVisible());
            EXPECT_EQ(editor.DataSource()->state(), State::Edit);
            refusedName = editor.DataSource()->FieldByName("WARSTANID")->asString();
            Pick(editor.CodeLookups()[4], "R");
            EXPECT_EQ(editor.LayerName()->text(), "UTT-KNX-STZR-B");
            return true;
        });
        list.Action(TFOrbList::NavEdit)->trigger();
        shownAfter = ShownLayers(list);
        shownBefore = layers.FieldByName("WARSTWA")->asString();
    });
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(refusedName, "P");
    EXPECT_EQ(shownBefore, "UTT-KNX-STZR-B");
    // Sorted into place within its group.
    const qsizetype at = shownAfter.indexOf("UTT-KNX-STZR-B");
    ASSERT_GE(at, 1);
    EXPECT_FALSE(shownAfter.contains("UTT-KNX-STZI-B"));
    EXPECT_EQ(shownAfter.at(at - 1), "UTT-KNX-STZP-B");
    const auto rows = ReadBack("Q_DBWAR", {"WARSTWA", "WARSTANID"});
    EXPECT_EQ(rows.value("UTT-KNX-STZR-B"), "WARSTANID=R");
    EXPECT_FALSE(rows.contains("UTT-KNX-STZI-B"));
    EXPECT_EQ(rows.size(), 75);
}

// Insert on a layer starts the new layer with its codes, colour 0 and the
// default line type; discarding it leaves the catalogue as it was.
TEST_P(Dictionaries, InsertStartsFromTheListsLayer) {
    SetLevel(100);
    // A layer of codes AB, C, DE, F, G, H, each in its dictionary.
    const struct {
        const char *dataSet, *code;
    } codes[] = {{"Q_DSWARGRUPA", "AB"},    {"Q_DSWARTYP", "C"},  {"Q_DSWARELEMENTSIECI", "DE"},
                 {"Q_DSWARPOLOZENIE", "F"}, {"Q_DSWARSTAN", "G"}, {"Q_DSWARELEMENTRYSUNKU", "H"}};
    for (const auto& c : codes) {
        data::SqlDataSet& set = Query(c.dataSet);
        set.Open();
        set.Append();
        set.FieldByName("IDCH")->setValue(c.code);
        set.FieldByName("NAZWA")->setValue(QString("Kod ") + c.code);
        set.FieldByName("NAZWAEN")->setValue(QString("Code ") + c.code);
        set.Post();
        set.Close();
    }
    data::SqlDataSet& layers = Query("Q_DBWAR");
    layers.Open();
    layers.Append();
    const char* fields[] = {"WARGRUPAID",     "WARTYPID",  "WARELEMENTSIECIID",
                            "WARPOLOZENIEID", "WARSTANID", "WARELEMENTRYSUNKUID"};
    for (size_t i = 0; i < std::size(fields); ++i)
        layers.FieldByName(fields[i])->setValue(codes[i].code);
    layers.FieldByName("KOLORWIN")->setValue(0xFF00FF);
    layers.Post();
    ASSERT_EQ(layers.FieldByName("WARSTWA")->asString(), "UTT-ABC-DEFG-H");
    // Another layer saved since: the list's row decides, not the last save.
    ASSERT_TRUE(layers.Locate("WARSTWA", "UTT-KNX-STZI-B"));
    layers.Edit();
    layers.FieldByName("UWAGI")->setValue("x");
    layers.Post();
    layers.Close();

    QStringList chosen;
    QVariant colour, lineType, shownName;
    WithLayerList([&](TFLi_DbWar& list) {
        ASSERT_TRUE(list.DataSource()->Locate("WARSTWA", "UTT-ABC-DEFG-H"));
        AnswerEditor([&](TFEd_DbWar& editor) {
            EXPECT_EQ(editor.DataSource()->state(), State::Insert);
            for (auto* lookup : editor.CodeLookups())
                chosen << lookup->keyValue().toString() + "=" + lookup->currentText();
            colour = editor.DataSource()->FieldByName("KOLORWIN")->value();
            EXPECT_EQ(editor.Colour()->currentText(), "Czarny");
            lineType = editor.DataSource()->FieldByName("MAPLINETYPEID")->value();
            EXPECT_EQ(editor.LineType()->currentText(), "Ciągła");
            shownName = editor.LayerName()->text();
            return false;
        });
        list.Action(TFOrbList::NavInsert)->trigger();
    });
    EXPECT_EQ(chosen,
              QStringList({"AB=Kod AB", "C=Kod C", "DE=Kod DE", "F=Kod F", "G=Kod G", "H=Kod H"}));
    EXPECT_EQ(colour.toLongLong(), 0);
    EXPECT_EQ(lineType.toString(), "{3A9EDA6F-B022-49E4-9F43-C7D60E4657F1}");
    EXPECT_EQ(shownName.toString(), "UTT-ABC-DEFG-H");
    EXPECT_EQ(ReadBack("Q_DBWAR", {"WARSTWA"}).size(), 76);
}

// In English the list shows the English names and still groups by the
// Polish group; the editor's lookups list the English names.
TEST_P(Dictionaries, EnglishNamesAndPolishGrouping) {
    rig.SetEnglish(true);
    widgets::Localizer::instance().SetLocale(LocaleEnglish);
    QString title, groupText, editorGroup;
    QMap<QString, bool> visible;
    WithLayerList([&](TFLi_DbWar& list) {
        title = list.windowTitle();
        widgets::GridView& view = *list.GridDBTableViewMain();
        for (const QString& f : TFLi_DbWar::PolishNameColumns() + TFLi_DbWar::EnglishNameColumns())
            visible[f] = view.ColumnVisible(view.ColumnOfField(f));
        EXPECT_EQ(view.Model()->Grouping(), QList<int>{view.ColumnOfField("WARGRUPA")});
        groupText = view.Model()->index(0, 0).data().toString();
        ASSERT_TRUE(list.DataSource()->Locate("WARSTWA", "UTT-KNX-STZI-B"));
        AnswerEditor([&](TFEd_DbWar& editor) {
            editorGroup = editor.CodeLookups()[0]->currentText();
            return false;
        });
        list.Action(TFOrbList::NavEdit)->trigger();
    });
    EXPECT_EQ(title, "Layers");
    for (const QString& f : TFLi_DbWar::PolishNameColumns())
        EXPECT_FALSE(visible[f]) << f.toStdString();
    for (const QString& f : TFLi_DbWar::EnglishNameColumns())
        EXPECT_TRUE(visible[f]) << f.toStdString();
    // Groups are the Polish group names, sorted: by the English ones "Cable ducting" would lead.
    EXPECT_TRUE(groupText.contains(": Elementy wspólne (")) << groupText.toStdString();
    EXPECT_EQ(editorGroup, "Cable ducting");
}

// The description blocks' table drop-down offers the fifteen table names,
// sorted, and refuses any other name.
TEST_P(Dictionaries, DescriptionBlockTableIsOneOfTheFifteen) {
    QStringList offered;
    QString title, refusal, kept;
    bool opisShown = false, opisEnShown = true;
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFLe_DbBlokOpisowy&>(form);
        list.show();
        title = list.windowTitle();
        widgets::GridView& view = *list.GridDBTableViewMain();
        opisShown = view.ColumnVisible(view.ColumnOfField("OPIS"));
        opisEnShown = view.ColumnVisible(view.ColumnOfField("OPISEN"));
        const int column = view.ColumnOfField("TABELADANYCH");
        for (const auto& item : view.Model()->LookupItems(column)) offered << item.second;
        EXPECT_TRUE(list.DataSource()->Locate("NAZWA", "UTT_STUDNIA"));
        const QModelIndex cell =
            view.Model()->IndexOfSourceRow(list.DataSource()->CurrentRow(), column);
        EXPECT_FALSE(view.Model()->setData(cell, "vt_utt_obcy"));
        refusal = rig.LastText();
        EXPECT_TRUE(view.Model()->setData(cell, "vt_utt_kow_zlop"));
        list.Post();
        kept = list.DataSource()->FieldByName("TABELADANYCH")->asString();
        list.close();
        return int(QDialog::Rejected);
    });
    ShowDictionary("AcSlownik_DbBlock", *rig.dane, rig.prompter, nullptr);
    EXPECT_EQ(title, "Bloki opisowe");
    EXPECT_TRUE(opisShown);
    EXPECT_FALSE(opisEnShown);
    QStringList expected = inventory::OfferedTableKeys();
    expected.sort();
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(offered.size(), 15);
    EXPECT_TRUE(offered.contains("vt_utt_kow_zlop"));
    EXPECT_TRUE(refusal.contains("vt_utt_obcy")) << refusal.toStdString();
    EXPECT_EQ(kept, "vt_utt_kow_zlop");
    EXPECT_EQ(ReadBack("Q_DBBLOKIOPISY", {"NAZWA", "TABELADANYCH"}).value("UTT_STUDNIA"),
              "TABELADANYCH=vt_utt_kow_zlop");
}

// A dictionary row added, edited and deleted in the grid reaches the
// database each time; a duplicate code is refused with the engine's message
// and the record stays in the grid to be put right.
TEST_P(Dictionaries, DictionaryRowAddedEditedDeletedInTheGrid) {
    const QStringList fields = {"IDCH", "NAZWA", "NAZWAEN"};
    QList<QMap<QString, QString>> seen;
    QString duplicateMessage;
    State afterDuplicate = State::Browse;
    QString keptName;
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFLe_DsWarStan&>(form);
        list.show();
        [&] {
            EXPECT_EQ(list.windowTitle(), "Słownik warstw - stany");
            widgets::GridView& view = *list.GridDBTableViewMain();
            data::DataSet& ds = *list.DataSource();
            const auto set = [&](const char* field, const QString& value) {
                const QModelIndex cell =
                    list.Action(TFOrbList::NavPost)->isEnabled() && ds.state() == State::Insert
                        ? view.Model()->NewRowIndex(view.ColumnOfField(field))
                        : view.Model()->IndexOfSourceRow(ds.CurrentRow(),
                                                         view.ColumnOfField(field));
                EXPECT_TRUE(view.Model()->setData(cell, value)) << field;
            };
            // A code already there.
            list.Action(TFOrbList::NavInsert)->trigger();
            ASSERT_EQ(ds.state(), State::Insert);
            set("IDCH", "P");
            set("NAZWA", "Drugi projektowany");
            list.Action(TFOrbList::NavPost)->trigger();
            duplicateMessage = rig.LastText();
            afterDuplicate = ds.state();
            keptName = ds.FieldByName("NAZWA")->asString();
            // Put right and saved.
            set("IDCH", "W");
            set("NAZWA", "Wirtualny");
            set("NAZWAEN", "Virtual");
            list.Action(TFOrbList::NavPost)->trigger();
            EXPECT_EQ(ds.state(), State::Browse);
            seen << ReadBack("Q_DSWARSTAN", fields);
            // Edited.
            ASSERT_TRUE(ds.Locate("IDCH", "W"));
            set("NAZWA", "Wirtualny stan");
            list.Action(TFOrbList::NavPost)->trigger();
            seen << ReadBack("Q_DSWARSTAN", fields);
            // Deleted (the question is answered Yes).
            ASSERT_TRUE(ds.Locate("IDCH", "W"));
            list.Action(TFOrbList::NavDelete)->trigger();
            seen << ReadBack("Q_DSWARSTAN", fields);
        }();
        list.close();
        return int(QDialog::Rejected);
    });
    ShowDictionary("AcSlownik_DsWarStan", *rig.dane, rig.prompter, nullptr);
    EXPECT_FALSE(duplicateMessage.isEmpty());
    EXPECT_EQ(afterDuplicate, State::Insert);
    EXPECT_EQ(keptName, "Drugi projektowany");
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].value("W"), "NAZWA=Wirtualny|NAZWAEN=Virtual");
    EXPECT_EQ(seen[0].value("P"), "NAZWA=Projektowany|NAZWAEN=Planned");
    EXPECT_EQ(seen[1].value("W"), "NAZWA=Wirtualny stan|NAZWAEN=Virtual");
    EXPECT_FALSE(seen[2].contains("W"));
    EXPECT_EQ(seen[2].size(), 4);
}

// The database goes away while the list is open: saving says why in the
// user's words and keeps the row typed; the next window says so too.
TEST_P(Dictionaries, DatabaseGoneMidWork) {
    State afterPost = State::Browse;
    QString kept;
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFOrbList&>(form);
        list.show();
        data::DataSet& ds = *list.DataSource();
        list.Action(TFOrbList::NavInsert)->trigger();
        ds.FieldByName("IDCH")->setValue("W");
        ds.FieldByName("NAZWA")->setValue("Wirtualny");
        QSqlDatabase::database(rig.database->connectionName(), false).close();
        list.Action(TFOrbList::NavPost)->trigger();
        afterPost = ds.state();
        kept = ds.FieldByName("NAZWA")->asString();
        list.Action(TFOrbList::NavCancel)->trigger();
        list.close();
        return int(QDialog::Rejected);
    });
    ShowDictionary("AcSlownik_DsWarStan", *rig.dane, rig.prompter, nullptr);
    ASSERT_FALSE(rig.prompter.shown.isEmpty()) << "the failed save is told";
    EXPECT_TRUE(rig.LastText().startsWith("Brak połączenia z bazą danych.")) << rig.LastText().toStdString();
    EXPECT_EQ(afterPost, State::Insert);
    EXPECT_EQ(kept, "Wirtualny");

    rig.prompter.shown.clear();
    bool opened = false;
    rig.prompter.answerForm([&](QDialog& form) {
        form.show();
        opened = true;
        form.close();
        return int(QDialog::Rejected);
    });
    EXPECT_NO_THROW(ShowDictionary("AcSlownik_DsWarTyp", *rig.dane, rig.prompter, nullptr));
    EXPECT_FALSE(rig.prompter.shown.isEmpty()) << "the window says the rows cannot be read";
    EXPECT_TRUE(rig.LastText().startsWith("Brak połączenia z bazą danych.")) << rig.LastText().toStdString();
}

// The colour mapping: the screen colour is shown and picked as a colour;
// letters typed into the CAD colour are refused with a clear message.
TEST_P(Dictionaries, ColourMappingCells) {
    QString shown, refusal;
    QVariant afterLetters;
    bool colourEditor = false;
    rig.prompter.answerForm([&](QDialog& form) {
        auto& list = dynamic_cast<TFLe_DsWarMapKolor&>(form);
        list.show();
        widgets::GridView& view = *list.GridDBTableViewMain();
        data::DataSet& ds = *list.DataSource();
        EXPECT_TRUE(ds.Locate("KOLORWIN", 255));
        const int row = ds.CurrentRow();
        const QModelIndex colour =
            view.Model()->IndexOfSourceRow(row, view.ColumnOfField("KOLORWIN"));
        shown = colour.data().toString();
        EXPECT_TRUE(colour.data(Qt::DecorationRole).isValid());
        // The colour cell edits with the palette.
        view.Table()->setCurrentIndex(colour);
        view.Table()->edit(colour);
        auto* picker = view.Table()->viewport()->findChild<widgets::ColorComboBox*>();
        colourEditor = picker != nullptr;
        if (picker) PickColour(picker, 0x000080 /* maroon, not mapped yet */);
        list.Action(TFOrbList::NavPost)->trigger();
        // Letters into the CAD colour.
        const QModelIndex cad =
            view.Model()->IndexOfSourceRow(ds.CurrentRow(), view.ColumnOfField("KOLORACAD"));
        view.Table()->setCurrentIndex(cad);
        view.Table()->edit(cad);
        auto* edit = view.Table()->viewport()->findChild<QLineEdit*>();
        EXPECT_NE(edit, nullptr);
        if (edit) {
            QTest::keyClicks(edit, "abc");
            EXPECT_EQ(edit->text(), "abc");
        }
        list.Action(TFOrbList::NavPost)->trigger();
        refusal = rig.LastText();
        afterLetters = ds.FieldByName("KOLORACAD")->value();
        list.close();
        return int(QDialog::Rejected);
    });
    ShowDictionary("AcSlownik_DsWarMapKolor", *rig.dane, rig.prompter, nullptr);
    EXPECT_EQ(shown, "Czerwony");
    EXPECT_TRUE(colourEditor);
    EXPECT_TRUE(refusal.contains("abc") && refusal.contains("KOLORACAD")) << refusal.toStdString();
    EXPECT_EQ(afterLetters.toLongLong(), 1);
    const auto rows = ReadBack("Q_DSWARMAPKOLOR", {"KOLORWIN", "KOLORACAD"});
    EXPECT_EQ(rows.value("128"), "KOLORACAD=1");
    EXPECT_FALSE(rows.contains("255"));
}

// Each command of the dictionaries tab opens its window with the settings,
// over its data set with the delivered rows, and leaves the data set closed.
TEST_P(Dictionaries, EachCommandOpensItsWindow) {
    const struct {
        const char *id, *cls, *caption, *dataSet;
    } cases[] = {
        {"AcSlownik_DsWarMapKolor", "vantora::TFLe_DsWarMapKolor", "Mapowanie kolorów CAD",
         "Q_DSWARMAPKOLOR"},
        {"AcSlownik_DsWarMapLineType", "vantora::TFLe_DsWarMapLineType", "Mapowanie typów linii",
         "Q_DSWARMAPLINETYPE"},
        {"AcSlownik_DsWarElelemntyRysunku", "vantora::TFLe_DsWarElementyRysunku",
         "Słownik warstw - elementy rysunku", "Q_DSWARELEMENTRYSUNKU"},
        {"AcSlownik_DsWarElelemntySieci", "vantora::TFLe_DsWarElementySieci",
         "Słownik warstw - elementy sieci", "Q_DSWARELEMENTSIECI"},
        {"AcSlownik_DsWarGrupa", "vantora::TFLe_DsWarGrupa", "Słownik warstw - grupy",
         "Q_DSWARGRUPA"},
        {"AcSlownik_DsWarPolozenie", "vantora::TFLe_DsWarPolozenie", "Słownik warstw - położenie",
         "Q_DSWARPOLOZENIE"},
        {"AcSlownik_DsWarStan", "vantora::TFLe_DsWarStan", "Słownik warstw - stany", "Q_DSWARSTAN"},
        {"AcSlownik_DsWarTyp", "vantora::TFLe_DsWarTyp", "Słownik warstw - typy", "Q_DSWARTYP"},
        {"AcSlownik_DbWar", "vantora::TFLi_DbWar", "Warstwy", "Q_DBWAR"},
        {"AcSlownik_DbBlock", "vantora::TFLe_DbBlokOpisowy", "Bloki opisowe", "Q_DBBLOKIOPISY"},
    };
    ASSERT_EQ(DictionaryCommands().size(), qsizetype(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto command = std::find_if(DictionaryCommands().begin(), DictionaryCommands().end(),
                                          [&](const DictionaryCommand& d) { return d.id == c.id; });
        ASSERT_NE(command, DictionaryCommands().end());
        QString cls, caption;
        bool settings = false;
        int rows = 0;
        rig.prompter.answerForm([&](QDialog& form) {
            auto& list = dynamic_cast<TFOrbList&>(form);
            list.show();
            cls = list.metaObject()->className();
            caption = list.windowTitle();
            settings = list.OrbMain == &rig.apl;
            rows = int(list.GridDBTableViewMain()->SeenRows().size());
            list.close();
            return int(QDialog::Rejected);
        });
        command->open(*rig.dane, rig.prompter, nullptr, nullptr);
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(settings);
        EXPECT_GT(rows, 0);
        EXPECT_FALSE(Query(c.dataSet).Active());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Dictionaries,
                         ::testing::Values(DbTarget::FirebirdEmbedded, DbTarget::PostgreSQL),
                         [](const ::testing::TestParamInfo<DbTarget>& p) {
                             return DbTargetName(p.param);
                         });

}  // namespace
