// The report templates window over a data module on a fresh database with
// the delivered content: new rows, copies, the designer's save into the
// row and the preview; what the window stores is read back through a
// connection of the test's own.

#include "../inventory/InventoryRig.h"

#include "db/ConfigQueries.h"
#include "framework/OrbGUID.h"
#include "report/ReportModel.h"
#include "report/ui/PreviewWindow.h"
#include "report/ui/ReportDesigner.h"
#include "reports/LeDsReportTemplate.h"
#include "reports/ReportOutputs.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"

#include <QAction>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>


using namespace vantora;
using namespace vantora::test;
using State = data::DataSet::State;

namespace {

// Parameterised over database engines; each instance builds its own rig, report outputs and window
// in SetUp.
class ReportTemplates : public ::testing::TestWithParam<DbTarget> {
protected:
    void SetUp() override {
        // The language is set before the window is built. EnglishCaptionsAndCopy rebuilds the
        // window after switching, so captions are taken when the window is created.
        START_RIG(rig, GetParam());
        SetLanguage(LocalePolish);
        // Report variables are resolved through the data module's ReportVariableValue. The lambda
        // captures this, so reports must not outlive the fixture.
        reports = std::make_unique<ReportOutputs>(
            rig.apl, rig.prompter, [this](const QString& name) { return rig.dane->ReportVariableValue(name); });
        list = std::make_unique<TFLe_DsReportTemplate>(*rig.dane, reports.get(), rig.prompter);
        list->OrbMain = &rig.apl;
        list->show();
    }
    void TearDown() override {
        // An unfinished insert or edit is cancelled before the window is destroyed, leaving the
        // shared data set in Browse.
        if (list && Templates().state() != State::Browse) Templates().Cancel();
        list.reset();
        // Closes the read-back connection so the next test opens a fresh one, and resets the
        // language to Polish.
        db::CloseConnection("readback");
        SetLanguage(LocalePolish);
    }
    void SetLanguage(int locale) {
        rig.apl.SetLocale(locale);
        widgets::Localizer::instance().SetLocale(locale);
    }
    data::DataSet& Templates() { return rig.dane->Queries()->Get("Q_DsReportTemplate"); }
    QString Field(const QString& name) { return Templates().FieldByName(name)->asString(); }
    // Locate moves the current row of the shared data set. The ASSERT returns only from this
    // helper, so the calling test goes on.
    void GoTo(const QString& opis) { ASSERT_TRUE(Templates().Locate("OPIS", opis)) << opis.toStdString(); }
    void Press(int button) {
        widgets::GridView* view = list->GridDBTableViewMain();
        // button is an index among the TEMPLATE cell's buttons on the current row; ButtonDesign is
        // one of them.
        view->PressCellButton(view->ColumnOfField("TEMPLATE"), button);
    }
    // A connection of the test's own: what it reads was stored, not held.
    QSqlQuery ReadBack(const QString& sql, const QVariantList& values = {}) {
        // Opened once under the name readback and reused by later calls in the same test; TearDown
        // closes it.
        QSqlDatabase db = QSqlDatabase::contains("readback") ? QSqlDatabase::database("readback")
                                                              : db::OpenConnection(rig.database->settings(), "readback");
        QSqlQuery q(db);
        // Errors are recorded with EXPECT rather than ASSERT, so the helper always returns the
        // query.
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values) q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q;
    }
    // The stored template of the row with that OPIS, read as a report.
    report::Document StoredReport(const QString& opis, QString* id = nullptr) {
        QSqlQuery q = ReadBack("SELECT ID, TEMPLATE FROM DS_REPORTTEMPLATE WHERE OPIS = ?", {opis});
        report::Document document;
        // A missing row adds a failure and returns an empty document; the callers check its root
        // before use.
        if (!q.next()) {
            ADD_FAILURE() << "no row " << opis.toStdString();
            return document;
        }
        if (id) *id = q.value(0).toString();
        QString error;
        EXPECT_TRUE(report::ReadFr3(q.value(1).toString().toUtf8(), document, &error)) << error.toStdString();
        return document;
    }
    void Exec(const QString& sql) {
        QSqlQuery q(rig.database->database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    InventoryRig rig;
    std::unique_ptr<ReportOutputs> reports;
    std::unique_ptr<TFLe_DsReportTemplate> list;
};

// Counts the root's direct children of type TfrxReportPage; each comparison adds 0 or 1.
int ReportPages(const report::Document& document) {
    int pages = 0;
    for (const auto& child : document.root->Children()) pages += child->Type() == "TfrxReportPage";
    return pages;
}

// The delivered template is listed with its columns; a copy and a new row
// reach the database when posted, each with its own GUID.
TEST_P(ReportTemplates, NewAndCopiedRowsAreStoredWithTheirReports) {
    widgets::GridView* view = list->GridDBTableViewMain();
    EXPECT_EQ(list->windowTitle(), "Szablony raportów");
    EXPECT_TRUE(Templates().Active());
    EXPECT_EQ(view->SeenText(view->SeenRows().at(0), view->ColumnOfField("OPIS")), "Lista warstw");
    EXPECT_TRUE(view->ColumnVisible(view->ColumnOfField("TEMPLATE")));
    EXPECT_FALSE(view->ColumnVisible(view->ColumnOfField("TYP")));
    EXPECT_FALSE(view->ColumnVisible(view->ColumnOfField("ISSYSTEM")));
    EXPECT_EQ(list->CopyAction()->text(), "Kopiuj");

    GoTo("Lista warstw");
    const QString original = Field("TEMPLATE");
    // Copy leaves the data set in Insert with the OPIS suffixed under the Polish language; nothing
    // reaches the database until Post.
    list->Copy();
    EXPECT_EQ(Templates().state(), State::Insert);
    EXPECT_EQ(Field("OPIS"), "Lista warstw (kopia)");
    list->Post();
    ASSERT_EQ(Templates().state(), State::Browse);

    list->Action(TFOrbList::NavInsert)->trigger();
    ASSERT_EQ(Templates().state(), State::Insert);
    Templates().FieldByName("OPIS")->setValue("Zestawienie kabli");
    list->Post();
    ASSERT_EQ(Templates().state(), State::Browse);

    QString originalId, copyId, newId;
    report::Document delivered = StoredReport("Lista warstw", &originalId);
    report::Document copy = StoredReport("Lista warstw (kopia)", &copyId);
    report::Document fresh = StoredReport("Zestawienie kabli", &newId);
    ASSERT_TRUE(copy.root && fresh.root && delivered.root);
    // The first check compares the copy and the delivered row after parsing and serialising. The
    // second compares the copy with the raw text read before copying, so that text must survive a
    // WriteFr3 round trip unchanged.
    EXPECT_EQ(report::WriteFr3(copy), report::WriteFr3(delivered));
    EXPECT_EQ(report::WriteFr3(copy), original.toUtf8());
    // Both inserted rows get GUID keys, and the copy's key differs from the original's.
    for (const QString& id : {copyId, newId}) EXPECT_TRUE(IsGuidKey(id)) << id.toStdString();
    EXPECT_NE(copyId, originalId);
    // The new row's report: empty, one page, named after the row.
    EXPECT_EQ(fresh.root->Prop("ReportOptions.Name"), "Zestawienie kabli");
    EXPECT_EQ(ReportPages(fresh), 1);
}

// English captions and the copy suffix follow the settings' language.
TEST_P(ReportTemplates, EnglishCaptionsAndCopy) {
    // The Polish window from SetUp is destroyed first and the language switched, so the new window
    // is built under English.
    list.reset();
    SetLanguage(LocaleEnglish);
    list = std::make_unique<TFLe_DsReportTemplate>(*rig.dane, reports.get(), rig.prompter);
    list->OrbMain = &rig.apl;
    list->show();
    widgets::GridView* view = list->GridDBTableViewMain();
    EXPECT_EQ(list->windowTitle(), "Report templates");
    EXPECT_EQ(view->Model()->Caption(view->ColumnOfField("OPIS")), "Description");
    EXPECT_EQ(view->Model()->Caption(view->ColumnOfField("TEMPLATE")), "Template");
    GoTo("Lista warstw");
    list->CopyAction()->trigger();
    EXPECT_EQ(Field("OPIS"), "Lista warstw (copy)");
}

// The preview renders the row's template over the data module: the layers.
TEST_P(ReportTemplates, PreviewButtonShowsTheLayers) {
    QSqlQuery layers = ReadBack("SELECT WARSTWA FROM DB_WAR");
    ASSERT_TRUE(layers.next());
    const QString layer = layers.value(0).toString();
    GoTo("Lista warstw");
    QStringList texts;
    // The prompter's handler runs in place of the modal preview. It collects every prepared
    // object's text and rejects, so the test goes on.
    rig.prompter.answerForm([&](QDialog& form) {
        auto& preview = dynamic_cast<report::ReportPreview&>(form);
        for (const report::PreparedPage& page : preview.Report().pages)
            for (const report::PreparedObject& object : page.objects) texts << object.text;
        return int(QDialog::Rejected);
    });
    // Clicked where the grid draws the cell's second button.
    widgets::GridView* view = list->GridDBTableViewMain();
    const QModelIndex cell = view->Model()->IndexOfSourceRow(Templates().CurrentRow(), view->ColumnOfField("TEMPLATE"));
    const QRect rect = view->Table()->visualRect(cell);
    ASSERT_FALSE(rect.isEmpty());
    // A real mouse click rather than Press, so the grid's own hit testing has to find the button.
    QTest::mouseClick(view->Table()->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 8, rect.center().y()));
    EXPECT_EQ(rig.prompter.formsRun, 1);
    EXPECT_TRUE(texts.contains(layer)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Lista warstw"));
    // The pressed row is being edited, its report named after it.
    EXPECT_EQ(Templates().state(), State::Edit);
    EXPECT_EQ(list->Report().root->Prop("ReportOptions.Name"), "Lista warstw");
}

// A template that is no report: told, nothing opened, nothing changed.
TEST_P(ReportTemplates, UnreadableTemplateIsToldAndLeftAlone) {
    // Plain text that is not FR3, written through the rig's connection; Refresh makes the window
    // read it again.
    Exec("UPDATE DS_REPORTTEMPLATE SET TEMPLATE = 'no report here' WHERE OPIS = 'Lista warstw'");
    list->Refresh();
    GoTo("Lista warstw");
    // Both cell buttons must refuse the same way: one message added, no form run, and the row
    // still in Browse with its text untouched.
    for (int button : {0, 1}) {
        const qsizetype shown = rig.prompter.shown.size();
        Press(button);
        EXPECT_EQ(rig.prompter.formsRun, 0);
        ASSERT_EQ(rig.prompter.shown.size(), shown + 1);
        EXPECT_TRUE(rig.LastText().startsWith("Nie można odczytać szablonu raportu \"Lista warstw\"")) 
            << rig.LastText().toStdString();
        EXPECT_EQ(Templates().state(), State::Browse);
        EXPECT_EQ(Field("TEMPLATE"), "no report here");
    }
}

// The designer gets the row's report; its save writes into the row, which
// the list posts. An empty template opens an empty report and saving fills it.
TEST_P(ReportTemplates, DesignerSavesIntoTheRow) {
    // With a NULL template, the first pass expects an empty report without Memo1, and the second
    // pass expects the Memo1 saved by the first.
    Exec("UPDATE DS_REPORTTEMPLATE SET TEMPLATE = NULL WHERE OPIS = 'Lista warstw'");
    list->Refresh();
    const struct {
        const char* opis;
        bool empty;
    } cases[] = {{"Lista warstw", true}, {"Lista warstw", false}};
    for (const auto& c : cases) {
        GoTo(c.opis);
        bool saved = false;
        rig.prompter.answerForm([&](QDialog& form) {
            auto& designer = dynamic_cast<report::ReportDesigner&>(form);
            const report::Document& document = designer.Document();
            EXPECT_EQ(document.root->Prop("ReportOptions.Name"), "Lista warstw");
            EXPECT_EQ(ReportPages(document), 1);
            // c.empty is true on the first pass, when the row had no template, and false on the
            // second, after Memo1 was saved.
            EXPECT_EQ(document.root->Find("Memo1") == nullptr, c.empty);
            report::Document changed;
            changed.root = document.root->Clone();
            report::Node* page = nullptr;
            for (const auto& child : changed.root->Children())
                if (child->Type() == "TfrxReportPage") page = child.get();
            report::Node* memo = changed.root->Find("Memo1");
            if (!memo) {
                // The page found by the loop is used only when Memo1 is missing; the clone keeps
                // the single page checked above.
                memo = page->AddChild("TfrxMemoView");
                memo->SetProp("Name", "Memo1");
            }
            memo->SetProp("Text", "Warstwy sieci");
            EXPECT_EQ(Templates().state(), State::Edit);
            // saveTemplate writes the changed report into the row being edited. The dialog is then
            // rejected, but the save stays in the row until Post.
            saved = designer.saveTemplate(changed);
            return int(QDialog::Rejected);
        });
        const int run = rig.prompter.formsRun;
        Press(TFLe_DsReportTemplate::ButtonDesign);
        EXPECT_EQ(rig.prompter.formsRun, run + 1);
        EXPECT_TRUE(saved);
        // Post stores the row; StoredReport then reads it back through the separate connection.
        list->Post();
        ASSERT_EQ(Templates().state(), State::Browse);
        report::Document stored = StoredReport(c.opis);
        ASSERT_TRUE(stored.root);
        ASSERT_TRUE(stored.root->Find("Memo1"));
        EXPECT_EQ(stored.root->Find("Memo1")->Prop("Text"), "Warstwy sieci");
    }
}

// Names each instance after its engine, so test names show which database ran.
std::string TargetName(const ::testing::TestParamInfo<DbTarget>& info) {
    return DbTargetName(info.param);
}

// Each test runs once on embedded Firebird and once on PostgreSQL.
const DbTarget kTargets[] = {DbTarget::FirebirdEmbedded, DbTarget::PostgreSQL};

INSTANTIATE_TEST_SUITE_P(Engines, ReportTemplates, ::testing::ValuesIn(kTargets), TargetName);

}  // namespace
