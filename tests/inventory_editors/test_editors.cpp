// The fourteen object editors and the commune list over a data module on a
// fresh database, with a real `cadhost --headless` holding the demo drawing
// or a small fixture; what reaches the drawing is read back through the
// automation interface.

#include "../inventory/InventoryRig.h"
#include "../inventory/NetworkFixture.h"

#include "inventory/ObjectCatalogue.h"
#include "inventory/ui/editors/EdUtt.h"
#include "inventory/ui/editors/EdUtt_kox_zlop.h"
#include "inventory/ui/editors/LwBdTeryt.h"
#include "inventory/ui/editors/ObjectEditors.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace vantora;
using namespace vantora::test;
using automation::ObjectPtr;
using automation::ToObject;
using State = data::DataSet::State;

namespace {

QStringList AttributesOf(const ObjectPtr& app, const QString& handle) {
    const ObjectPtr doc = ToObject(app->Get("ActiveDocument"));
    const ObjectPtr entity = ToObject(doc->Call("HandleToObject", {handle}));
    QStringList list;
    for (const QVariant& a : entity->Call("GetAttributes", {}).toList()) {
        const ObjectPtr attribute = ToObject(a);
        list << attribute->Get("tagstring").toString() + "=" + attribute->Get("textstring").toString();
    }
    return list;
}

QString Attribute(const ObjectPtr& app, const QString& handle, const QString& tag) {
    for (const QString& a : AttributesOf(app, handle))
        if (a.startsWith(tag + "=")) return a.mid(tag.size() + 1);
    return "(none)";
}

// Types into a text box or a drop-down as a person does, replacing its text.
void Type(QWidget* control, const QString& text) {
    ASSERT_TRUE(control);
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
    ASSERT_TRUE(edit) << control->objectName().toStdString();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar ch : text) {
        // Letters beyond ASCII come as a keyboard layout gives them: text without a key code.
        if (ch.unicode() < 128)
            QTest::keyClick(edit, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QString Shown(const TFEdUtt& editor, const QString& field) {
    auto* label = qobject_cast<QLabel*>(editor.Control(field));
    return label ? label->text() : QString("(no label)");
}

class EditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        START_RIG(rig);
        widgets::Localizer::instance().SetLocale(LocalePolish);
    }
    void TearDown() override { widgets::Localizer::instance().SetLocale(LocalePolish); }

    // The demo drawing in the host, read into the tables.
    void OpenDemo() {
        const QString drawing = rig.home.file("vantora-demo.dxf");
        ASSERT_TRUE(QFile::copy(VANTORA_DEMO_DRAWING, drawing));
        ASSERT_TRUE(rig.OpenHost(drawing));
        rig.dane->LoadDrawing();
        ASSERT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    }
    data::MemTable& Table(const char* code) { return *rig.dane->ObjectTable(code); }
    const inventory::ObjectKind& Kind(const char* code) { return *inventory::FindKind(code); }
    // Runs the kind's editor on the table's current row; the handler works
    // the shown editor and gives its result.
    bool Edit(const char* code, std::function<void(TFEdUtt&)> work, QString* saved = nullptr) {
        rig.prompter.answerForm([work](QDialog& form) {
            auto& editor = dynamic_cast<TFEdUtt&>(form);
            editor.show();
            work(editor);
            if (editor.isVisible()) editor.close();
            return editor.result();
        });
        return OpenObjectEditor(*rig.dane, Kind(code), rig.prompter, nullptr, saved);
    }

    InventoryRig rig;
};

// Every editor's class, design title, client size and rows of controls.
TEST_F(EditorsTest, EachEditorHasItsTitleSizeAndRowsOfControls) {
    const struct {
        const char *code, *cls, *title;
        int width, height;
        const char* rows;  // between WARSTWA and GMINATERYT; L = drop-down, S = shown
    } cases[] = {
        {"utt_knx_stop", "TFEd_utt_knx_stop", "Studnia kablowa", 399, 459,
         "OBSZAR/L;NRSTUD;TYP;INFDOD;ADRES;GEOLO+GEOLA"},
        {"utt_knx_kbop", "TFEd_utt_knx_kbop", "Przelot kanalizacji", 399, 499,
         "OBSZAR/L;TYPKN;DL+ILOTW;OZNACZENIE;STUDOD/L;STUDDO/L;INFDOD"},
        {"utt_knx_rkop", "TFEd_utt_knx_rkop", "Przelot rurociągu kablowego", 399, 460,
         "OBSZAR/L;TYPKN;DL+ILOTW;STUDNIAOD/L;STUDNIADO/L;INFDOD"},
        {"utt_kxx_obiektop", "TFEd_utt_kxx_obiektop", "Obiekt", 399, 421, "OBNR;OBTYP;OBDL;DOTRAS;GEOLO+GEOLA"},
        {"utt_kmx_szsymop", "TFEd_utt_kmx_szsymop", "Symbol szafki", 399, 591,
         "OBSZAR/L;POJEMNOSC;TYPSZ;GMINA;MIEJSCOWOSC;ULICA;NRDOMU;INFDOD;GEOLO+GEOLA"},
        {"utt_kmx_kbop", "TFEd_utt_kmx_kbop", "Kabel", 399, 456, "OBSZAR/L;TYPKB;NRKAB;DL;DLE;INFDOD"},
        {"utt_kmx_zlop", "TFEd_utt_kmx_zlop", "Złącze na kablu", 399, 459,
         "OBSZAR/L;NRZLAC;TYPZL;INFDOD;ADRES;GEOLO+GEOLA"},
        {"utt_kmx_zkop", "TFEd_utt_kmx_zkop", "Zakończenie kabla", 399, 420,
         "OBSZAR/L;NRKAB;TYPZK;INFDOD;GEOLO+GEOLA"},
        {"utt_kox_kbop", "TFEd_utt_kox_kbop", "Edycja danych", 399, 415, "TYPKO;NRKAB;DL;DLOPT;TLUMIENIE"},
        {"utt_kox_zlop", "TFEd_utt_kox_zlop", "Złącze optyczne", 602, 533,
         "NRZL+NRRYS;DLTRAS+DLLTRAS/S+DLNTRAS/S;DLINSTAL+DLLINSTAL/S+DLNINSTAL/S;DLOPT+DLLOPT/S+DLNOPT/S;"
         "ADRES;TLUMIENIE;GEOLO+GEOLA;ZAP+ZAP1+ZAP2+ZAP3+ZAP4"},
        {"utt_kox_zkop", "TFEd_utt_kox_zkop", "Zakończenie", 399, 333, "ID;OPIS;INFDOD"},
        {"utt_koa_zkop", "TFEd_utt_koa_zkop", "Zakończenie", 399, 336, "ID;OPIS;INFDOD"},
        {"utt_kow_kbop", "TFEd_utt_kow_kbop", "Włókno", 399, 330, "ID;RELACJA;INFDOD"},
        {"utt_kxx_opis", "TFEd_Utt_kxx_opis", "Opis uniwersalny", 520, 651,
         "ID;LINIA01;LINIA02;LINIA03;LINIA04;LINIA05;LINIA06;LINIA07;LINIA08;LINIA09;LINIA10"},
    };
    ASSERT_EQ(std::size(cases), size_t(inventory::ObjectKinds().size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const inventory::ObjectKind& kind = Kind(c.code);
        data::MemTable& table = rig.dane->Objects().Table(kind);
        std::unique_ptr<TFEdUtt> editor = CreateObjectEditor(*rig.dane, kind, rig.prompter, nullptr);
        ASSERT_TRUE(editor);
        EXPECT_EQ(QString(editor->metaObject()->className()), QString("vantora::") + c.cls);
        EXPECT_EQ(editor->windowTitle(), QString(c.title));
        EXPECT_EQ(editor->DataSource(), &table);

        QStringList expected = QString("HANDLE/S;WARSTWA/S;%1;GMINATERYT/S").arg(c.rows).split(';');
        editor->OpenEditor(2, {}, "HANDLE");
        editor->show();
        EXPECT_EQ(editor->size(), QSize(c.width, c.height));
        // Everything fits the designed size.
        EXPECT_EQ(editor->findChild<QScrollArea*>()->verticalScrollBar()->maximum(), 0);
        int previousBottom = -1;
        for (int r = 0; r < expected.size(); ++r) {
            int previousRight = -1, top = -1;
            for (const QString& cell : expected[r].split('+')) {
                const QString field = cell.section('/', 0, 0), mark = cell.section('/', 1);
                SCOPED_TRACE(field.toStdString());
                QWidget* control = editor->Control(field);
                ASSERT_TRUE(control);
                const char* type = mark == "S" ? "vantora::TOrbDBLabel"
                                   : mark == "L" ? "vantora::TOrbDBComboEdit"
                                                 : "vantora::TOrbDBTextEdit";
                EXPECT_STREQ(control->metaObject()->className(), type);
                EXPECT_EQ(dynamic_cast<TOrbDBControl*>(control)->DataField(), field);
                QLabel* label = editor->Label(field);
                ASSERT_TRUE(label);
                EXPECT_EQ(label->buddy(), control);
                EXPECT_TRUE(label->isVisible());
                EXPECT_EQ(label->text(), table.FieldByName(field)->displayLabel());
                EXPECT_LT(label->geometry().bottom(), control->geometry().top()) << "the caption stands above";
                const QRect g = control->geometry();
                if (top < 0) top = g.top();
                EXPECT_EQ(g.top(), top) << "one row";
                EXPECT_GT(g.left(), previousRight) << "left to right";
                EXPECT_GT(g.top(), previousBottom) << "below the row before";
                previousRight = g.right();
            }
            for (const QString& cell : expected[r].split('+'))
                previousBottom = std::max(previousBottom, editor->Control(cell.section('/', 0, 0))->geometry().bottom());
        }
        // No other field is shown.
        int shown = 0;
        for (int i = 0; i < table.FieldCount(); ++i) shown += editor->Control(table.Fields(i)->name()) ? 1 : 0;
        EXPECT_EQ(shown, expected.join('+').count('+') + 1);
    }
}

// The title becomes the kind's caption in the language applied; the
// optical terminations keep "Zakończenie" / "Termination".
TEST_F(EditorsTest, TitlesAndButtonsFollowTheLanguage) {
    for (bool english : {false, true}) {
        rig.SetEnglish(english);
        for (const inventory::ObjectKind& kind : inventory::ObjectKinds()) {
            SCOPED_TRACE(kind.code.toStdString() + (english ? " en" : " pl"));
            std::unique_ptr<TFEdUtt> editor = CreateObjectEditor(*rig.dane, kind, rig.prompter, nullptr);
            editor->OrbMain = &rig.apl;
            editor->OpenEditor(2, {}, "HANDLE");
            editor->show();
            const QString title = kind.code == "utt_kox_zkop" ? (english ? "Termination" : "Zakończenie")
                                                              : kind.Caption(english);
            EXPECT_EQ(editor->windowTitle(), title);
            EXPECT_EQ(editor->BtZapisz()->text(), english ? "Save" : "Zapisz");
            EXPECT_EQ(editor->BtPorzuc()->text(), english ? "Cancel" : "Porzuć");
            if (auto* joint = qobject_cast<TFEd_utt_kox_zlop*>(editor.get())) {
                EXPECT_EQ(joint->BtCalucalte()->text(), english ? "Recalculate" : "Przelicz");
            }
        }
    }
    EXPECT_EQ(Kind("utt_kox_zlop").Caption(true), "Connectors of fiber optic cable ") << "trailing blank kept";

    // A change of language while the editor is open re-applies it.
    rig.SetEnglish(false);
    std::unique_ptr<TFEdUtt> joint = CreateObjectEditor(*rig.dane, Kind("utt_kox_zlop"), rig.prompter, nullptr);
    joint->OrbMain = &rig.apl;
    joint->show();
    widgets::Localizer::instance().SetLocale(LocaleEnglish);
    EXPECT_EQ(joint->windowTitle(), "Connectors of fiber optic cable ");
    EXPECT_EQ(static_cast<TFEd_utt_kox_zlop&>(*joint).BtCalucalte()->text(), "Recalculate");
}

// Typed into the editor, stored with its rule, written into the block: the
// new cable type gives POJ and SRZYL, which reach the block's attributes.
TEST_F(EditorsTest, ASavedCopperCableReachesItsBlockWithItsDerivedValues) {
    ASSERT_TRUE(rig.OpenHost(rig.WriteDrawing({
        Block("C1", "UTT-KMM-KBZI-L", "UTT_KABEL_MIEDZ",
              {{"NRKAB", "K1"}, {"TYPKB", "XzTKMXpw 25x4x0,5"}, {"OBSZAR", "Centrum"}, {"POJ", ""}, {"SRZYL", ""}}),
        Block("C2", "UTT-KMM-KBZI-L", "UTT_KABEL_MIEDZ", {{"NRKAB", "K2"}, {"DL", "5"}}),
    })));
    rig.dane->LoadDrawing();
    data::MemTable& cables = Table("utt_kmx_kbop");
    ASSERT_TRUE(cables.FindKey(QString("C1")));
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "C1", "POJ"), "50");

    QString saved;
    rig.prompter.answerForm([&](QDialog& form) {
        auto& editor = dynamic_cast<TFEdUtt&>(form);
        editor.show();
        Type(editor.Control("TYPKB"), "YTKSY 10x2x0,8");
        Type(editor.Control("OBSZAR"), "Nowy obszar");
        EXPECT_EQ(cables.state(), State::Edit);
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
        return editor.result();
    });
    ASSERT_TRUE(EditCurrentObject(*rig.dane, Kind("utt_kmx_kbop"), rig.prompter, nullptr, &saved));
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    EXPECT_EQ(saved, "C1");
    EXPECT_EQ(cables.state(), State::Browse);
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "C1", "POJ"), "10");
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "C1", "SRZYL"), "0,8");
    EXPECT_EQ(Attribute(rig.app, "C1", "TYPKB"), "YTKSY 10x2x0,8");
    EXPECT_EQ(Attribute(rig.app, "C1", "OBSZAR"), "Nowy obszar");
    EXPECT_EQ(Attribute(rig.app, "C1", "POJ"), "10");
    EXPECT_EQ(Attribute(rig.app, "C1", "SRZYL"), "0,8");
    EXPECT_EQ(AttributesOf(rig.app, "C2"), (QStringList{"NRKAB=K2", "DL=5"})) << "only the edited block";

    // "Porzuć": the row is left as it was and nothing is written.
    ASSERT_TRUE(cables.FindKey(QString("C1")));
    EXPECT_FALSE(Edit("utt_kmx_kbop", [](TFEdUtt& editor) {
        Type(editor.Control("NRKAB"), "K7");
        QTest::mouseClick(editor.BtPorzuc(), Qt::LeftButton);
    }, &saved));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "C1", "NRKAB"), "K1");
    EXPECT_EQ(Attribute(rig.app, "C1", "NRKAB"), "K1");
}

// A save the table refuses keeps the editor open with the message, and
// the block keeps what it had.
TEST_F(EditorsTest, ARefusedSaveKeepsTheEditorOpenAndWritesNothing) {
    ASSERT_TRUE(rig.OpenHost(rig.WriteDrawing(
        {Block("C1", "UTT-KMM-KBZI-L", "UTT_KABEL_MIEDZ", {{"NRKAB", "K1"}, {"DL", "5"}})})));
    rig.dane->LoadDrawing();
    data::MemTable& cables = Table("utt_kmx_kbop");
    ASSERT_TRUE(cables.FindKey(QString("C1")));
    const data::DataSet::Handler storeRule = cables.BeforePost;
    cables.BeforePost = [](data::DataSet&) { throw data::DataError("nie zapisano"); };
    bool stayedOpen = false;
    EXPECT_FALSE(Edit("utt_kmx_kbop", [&](TFEdUtt& editor) {
        Type(editor.Control("DL"), "77");
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
        stayedOpen = editor.isVisible();
        EXPECT_EQ(cables.state(), State::Edit);
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor.Control("DL"))->text(), "77");
    }));
    cables.BeforePost = storeRule;
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    EXPECT_EQ(rig.prompter.shown[0].text, "nie zapisano");
    EXPECT_EQ(Attribute(rig.app, "C1", "DL"), "5");
    EXPECT_EQ(rig.Value("utt_kmx_kbop", "C1", "DL"), "5");
}

// The demo drawing: a duct's length, the joint's "Przelicz", the pipe run's
// well boxes, and an area typed in one editor offered by all.
TEST_F(EditorsTest, DemoDrawingEdgeCases) {
    OpenDemo();
    if (HasFatalFailure()) return;
    TDane& dane = *rig.dane;

    // A duct: DL changed, DLN and KMOTW follow in the table and the block gets DL.
    data::MemTable& ducts = Table("utt_knx_kbop");
    ducts.First();
    const QString duct = ducts.FieldByName("HANDLE")->asString();
    EXPECT_EQ(rig.Value("utt_knx_kbop", duct, "ILOTW"), "4");
    ASSERT_TRUE(Edit("utt_knx_kbop", [](TFEdUtt& editor) {
        Type(editor.Control("DL"), "250,5");
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
    }));
    EXPECT_EQ(rig.Value("utt_knx_kbop", duct, "DLN"), "250,5");
    EXPECT_EQ(rig.Value("utt_knx_kbop", duct, "KMOTW"), "1,002");
    EXPECT_EQ(Attribute(rig.app, duct, "DL"), "250,5");
    EXPECT_EQ(Attribute(rig.app, duct, "DLN"), "250,5") << "the block's derived attribute too";

    // The joint: "Przelicz" shows the pairs without storing; "Porzuć" leaves all as it was.
    data::MemTable& joints = Table("utt_kox_zlop");
    joints.First();
    const QString joint = joints.FieldByName("HANDLE")->asString();
    EXPECT_EQ(rig.Value("utt_kox_zlop", joint, "DLTRAS"), "200-200");
    EXPECT_FALSE(Edit("utt_kox_zlop", [&](TFEdUtt& editor) {
        Type(editor.Control("DLTRAS"), "120-80");
        EXPECT_EQ(Shown(editor, "DLLTRAS"), "200") << "nothing before the button";
        QTest::mouseClick(static_cast<TFEd_utt_kox_zlop&>(editor).BtCalucalte(), Qt::LeftButton);
        EXPECT_EQ(Shown(editor, "DLLTRAS"), "120");
        EXPECT_EQ(Shown(editor, "DLNTRAS"), "80");
        EXPECT_EQ(Shown(editor, "DLLINSTAL"), "210") << "the other pairs from their own texts";
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(joints.state(), State::Edit) << "not stored";
        QTest::mouseClick(editor.BtPorzuc(), Qt::LeftButton);
    }));
    EXPECT_EQ(rig.Value("utt_kox_zlop", joint, "DLTRAS"), "200-200");
    EXPECT_EQ(rig.Value("utt_kox_zlop", joint, "DLLTRAS"), "200");
    EXPECT_EQ(rig.Value("utt_kox_zlop", joint, "DLNTRAS"), "200");
    EXPECT_EQ(Attribute(rig.app, joint, "DLTRAS"), "200-200");

    // The pipe run: two plain drop-downs, the first for STUDNIAOD, the
    // second for STUDNIADO; the duct's offer the well numbers.
    ASSERT_FALSE(dane.cxEditRepositorySTUDNIA().Items().isEmpty());
    Table("utt_knx_rkop").First();
    const QString pipe = Table("utt_knx_rkop").FieldByName("HANDLE")->asString();
    ASSERT_TRUE(Edit("utt_knx_rkop", [](TFEdUtt& editor) {
        for (const char* field : {"STUDNIAOD", "STUDNIADO"})
            EXPECT_EQ(qobject_cast<QComboBox*>(editor.Control(field))->count(), 0) << field;
        Type(editor.Control("STUDNIAOD"), "S-99");
        Type(editor.Control("STUDNIADO"), "S-98");
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
    }));
    EXPECT_EQ(rig.Value("utt_knx_rkop", pipe, "STUDNIAOD"), "S-99");
    EXPECT_EQ(rig.Value("utt_knx_rkop", pipe, "STUDNIADO"), "S-98");
    EXPECT_EQ(Attribute(rig.app, pipe, "STUDNIAOD"), "S-99");
    EXPECT_TRUE(dane.cxEditRepositorySTUDNIA().Items().contains("S-98")) << "the store rule saw them";

    // An area typed in the wells' editor is offered in every area list; the
    // wells typed above in every well list.
    ducts.First();
    Table("utt_knx_stop").First();
    ASSERT_TRUE(Edit("utt_knx_stop", [](TFEdUtt& editor) {
        Type(editor.Control("OBSZAR"), "Osiedle Północ");
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
    }));
    int areaLists = 0;
    for (const inventory::ObjectKind& kind : inventory::ObjectKinds()) {
        std::unique_ptr<TFEdUtt> editor = CreateObjectEditor(dane, kind, rig.prompter, nullptr);
        for (const inventory::EditorControl& c : kind.editor.controls) {
            auto* list = qobject_cast<QComboBox*>(editor->Control(c.field));
            if (!list || c.pick == inventory::EditorControl::Pick::None) continue;
            const QString wanted = c.pick == inventory::EditorControl::Pick::Areas ? "Osiedle Północ" : "S-98";
            EXPECT_GE(list->findText(wanted), 0) << kind.code.toStdString() << " " << c.field.toStdString();
            areaLists += c.pick == inventory::EditorControl::Pick::Areas ? 1 : 0;
        }
    }
    EXPECT_EQ(areaLists, 7);
}

// The commune list: read only, grouped, select mode; each selection gives
// the commune to the queued pick and the list stays open.
TEST_F(EditorsTest, CommuneListAssignsOneCommuneAfterAnother) {
    OpenDemo();
    if (HasFatalFailure()) return;
    TDane& dane = *rig.dane;
    // S-07 and S-08, the wells without a commune in the demo.
    data::MemTable& wells = Table("utt_knx_stop");
    wells.MoveTo(7);
    const QString s08 = wells.FieldByName("HANDLE")->asString();
    wells.MoveTo(6);
    const QString first = wells.FieldByName("HANDLE")->asString();
    ASSERT_EQ(rig.Value("utt_knx_stop", first, "NRSTUD"), "S-07");
    ASSERT_EQ(rig.Value("utt_knx_stop", first, "GMINATERYTID"), "");
    ASSERT_EQ(rig.Value("utt_knx_stop", s08, "GMINATERYTID"), "");

    const auto pick = [&](const QStringList& handles) { rig.app->Call("TestQueuePick", {handles}); };
    bool stayedOpen = true;
    rig.prompter.answerForm([&](QDialog& form) -> int {
        auto& list = dynamic_cast<TFLw_BdTeryt&>(form);
        list.show();
        EXPECT_EQ(list.windowTitle(), "Dane gmin");
        EXPECT_FALSE(list.Action(TFOrbList::NavInsert)->isVisible());
        EXPECT_FALSE(list.Action(TFOrbList::NavEdit)->isVisible());
        EXPECT_TRUE(list.BtWybierz()->isVisible());
        widgets::GridView* view = list.GridDBTableViewMain();
        EXPECT_TRUE(view->GroupByBoxVisible());
        EXPECT_EQ(view->Layout().grouping, (QStringList{"WOJEWODZTWO", "POWIAT"}));
        EXPECT_EQ(view->Layout().sort.value(0).field, "GMINA");
        const QStringList seen = [&] {
            QStringList fields;
            for (int c : view->SeenColumns()) fields << view->Model()->Columns()[c].field;
            return fields;
        }();
        EXPECT_EQ(seen, (QStringList{"ID", "GMINA", "RODZAJ"}));
        EXPECT_FALSE(view->SeenRows().empty());
        if (!view->SeenRows().empty()) {
            EXPECT_EQ(dane.VT_DBTERYTT().CurrentRow(), view->SeenRows().front()) << "opens on the first commune shown";
        }

        // Two communes one after the other for S-07; the later wins. S-08 gets the rural one.
        data::DataSet& communes = dane.VT_DBTERYTT();
        EXPECT_TRUE(communes.Locate("ID", QString("146501_1")));
        pick({first});
        QTest::mouseClick(list.BtWybierz(), Qt::LeftButton);
        stayedOpen = stayedOpen && list.isVisible();
        EXPECT_TRUE(communes.Locate("ID", QString("020101_1")));
        pick({first});
        QTest::mouseClick(list.BtWybierz(), Qt::LeftButton);
        stayedOpen = stayedOpen && list.isVisible();
        // A double click on a row selects as the button does.
        EXPECT_TRUE(communes.Locate("ID", QString("020102_2")));
        pick({s08});
        emit view->rowDoubleClicked(communes.CurrentRow());
        stayedOpen = stayedOpen && list.isVisible();
        // Picking nothing writes nothing.
        pick({});
        QTest::mouseClick(list.BtWybierz(), Qt::LeftButton);
        stayedOpen = stayedOpen && list.isVisible();
        QTest::mouseClick(list.BClose(), Qt::LeftButton);
        return list.result();
    });
    ShowCommuneList(dane, rig.prompter, nullptr);
    EXPECT_EQ(rig.prompter.formsRun, 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
    EXPECT_TRUE(dane.VT_DBTERYTT().Active()) << "the register stays open";

    // Nothing at once; the next import reads the communes back.
    EXPECT_EQ(rig.Value("utt_knx_stop", first, "GMINATERYTID"), "");
    dane.EmptyObjectTables();
    dane.LoadDrawing();
    EXPECT_EQ(rig.Value("utt_knx_stop", first, "GMINATERYTID"), "020101_1");
    EXPECT_EQ(rig.Value("utt_knx_stop", first, "GMINATERYT"),
              "Bolesławiec (gmina miejska ) pow.bolesławiecki woj.DOLNOŚLĄSKIE");
    EXPECT_EQ(rig.Value("utt_knx_stop", s08, "GMINATERYTID"), "020102_2");
}

TEST_F(EditorsTest, CommuneListTitleInEnglishAndItsFactoryView) {
    rig.SetEnglish(true);
    rig.prompter.answerForm([this](QDialog& form) {
        auto& list = dynamic_cast<TFLw_BdTeryt&>(form);
        list.show();
        EXPECT_EQ(list.windowTitle(), "Administrative data (only POLAND)");
        // The factory view is the designed one: grouped and sorted.
        widgets::GridView* view = list.GridDBTableViewMain();
        const widgets::GridLayout designed = view->Layout();
        view->SetGrouping({});
        view->SetSort({});
        rig.prompter.answer(ui::BtnYes);
        list.RestoreFactoryView();
        EXPECT_EQ(view->Layout().grouping, designed.grouping);
        EXPECT_EQ(view->Layout().sort, designed.sort);
        EXPECT_TRUE(view->GroupByBoxVisible());
        list.close();
        return list.result();
    });
    ShowCommuneList(*rig.dane, rig.prompter, nullptr);
    EXPECT_EQ(rig.prompter.formsRun, 1);
}

}  // namespace

// Texts a block cannot hold are refused in the editor with a message naming
// the field, before anything is stored; a write the CAD program does not
// take is reported, the row goes back to what the block holds and the
// editor stays open with what was typed.
TEST_F(EditorsTest, TextsTheBlockCannotHoldAndRefusedWritesLeaveRowAndBlockAlike) {
    OpenDemo();
    if (HasFatalFailure()) return;
    const int nrSize = Table("utt_knx_stop").FieldByName("NRSTUD")->size();
    ASSERT_GT(nrSize, 0);
    const struct {
        const char *code, *field;
        QString text;
        const char* message;  // a part of the one message; null: saved
    } cases[] = {
        {"utt_knx_stop", "INFDOD", "linia 1\nlinia 2", "znak końca wiersza"},
        {"utt_knx_stop", "INFDOD", "kolumna\tdruga", "znak sterujący"},
        {"utt_knx_stop", "NRSTUD", QString(nrSize + 1, 'N'), "najwyżej"},
        {"utt_knx_kbop", "OZNACZENIE", "KN-77", nullptr},
        {"utt_knx_stop", "INFDOD", "po poprawce", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.field);
        rig.prompter.shown.clear();
        data::MemTable& table = Table(c.code);
        table.First();
        const QString handle = table.FieldByName("HANDLE")->asString();
        const QString before = rig.Value(c.code, handle, c.field);
        bool stayedOpen = false;
        const bool saved = Edit(c.code, [&](TFEdUtt& editor) {
            auto* edit = qobject_cast<QLineEdit*>(editor.Control(c.field));
            ASSERT_TRUE(edit);
            // As pasted: the whole text at once.
            edit->selectAll();
            edit->insert(c.text);
            QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
            stayedOpen = editor.isVisible();
            if (stayedOpen) EXPECT_EQ(editor.focusWidget(), edit) << "the refused field";
        });
        const QString expected = c.message ? before : c.text;
        EXPECT_EQ(saved, !c.message);
        EXPECT_EQ(stayedOpen, bool(c.message));
        EXPECT_EQ(rig.Value(c.code, handle, c.field), expected);
        EXPECT_EQ(Attribute(rig.app, handle, c.field), expected);
        if (c.message) {
            ASSERT_EQ(rig.prompter.shown.size(), 1);
            EXPECT_TRUE(rig.prompter.shown[0].text.contains(QString::fromUtf8(c.message)))
                << rig.LastText().toStdString();
        } else {
            EXPECT_TRUE(rig.prompter.shown.isEmpty()) << rig.LastText().toStdString();
        }
    }

    // The CAD program goes away while the editor is open: the user hears it
    // in the window's language, the row keeps what the block holds and the
    // editor what was typed; nothing is thrown out of the click.
    data::MemTable& wells = Table("utt_knx_stop");
    wells.First();
    const QString handle = wells.FieldByName("HANDLE")->asString();
    const QString before = rig.Value("utt_knx_stop", handle, "NRSTUD");
    rig.prompter.shown.clear();
    bool stayedOpen = false;
    EXPECT_FALSE(Edit("utt_knx_stop", [&](TFEdUtt& editor) {
        Type(editor.Control("NRSTUD"), "S-55");
        rig.host.Kill();
        ASSERT_TRUE(rig.host.WaitForEnd(10000));
        QTest::mouseClick(editor.BtZapisz(), Qt::LeftButton);
        stayedOpen = editor.isVisible();
        EXPECT_EQ(qobject_cast<QLineEdit*>(editor.Control("NRSTUD"))->text(), "S-55");
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(rig.Value("utt_knx_stop", handle, "NRSTUD"), before);
    ASSERT_EQ(rig.prompter.shown.size(), 1) << rig.LastText().toStdString();
    EXPECT_TRUE(rig.prompter.shown[0].text.startsWith("Problem z połączeniem z programem")) << rig.LastText().toStdString();
}

// Fields shown only are out of the Tab order and look it; the editor opens
// with the focus in the first field that takes typing.
TEST_F(EditorsTest, ShownFieldsAreSkippedAndTheFirstEditableFieldHasTheFocus) {
    OpenDemo();
    if (HasFatalFailure()) return;
    for (const inventory::ObjectKind& kind : inventory::ObjectKinds()) {
        SCOPED_TRACE(kind.code.toStdString());
        data::MemTable& table = *rig.dane->ObjectTable(kind.code);
        if (table.RecordCount() == 0) continue;
        table.First();
        Edit(kind.code.toLatin1().constData(), [&](TFEdUtt& editor) {
            QString first;
            for (const inventory::EditorControl& c : kind.editor.controls) {
                QWidget* control = editor.Control(c.field);
                if (c.kind == inventory::EditorControl::Kind::Shown) {
                    EXPECT_FALSE(control->focusPolicy() & Qt::TabFocus) << c.field.toStdString();
                    EXPECT_NE(control->palette().color(control->foregroundRole()),
                              editor.palette().color(QPalette::Active, QPalette::Text))
                        << c.field.toStdString() << " looks like a text box";
                } else if (first.isEmpty()) {
                    first = c.field;
                }
            }
            ASSERT_FALSE(first.isEmpty());
            EXPECT_EQ(editor.focusWidget(), editor.Control(first)) << first.toStdString();
            QTest::mouseClick(editor.BtPorzuc(), Qt::LeftButton);
        });
    }
}
