/*
 * A grid window over the report template data set that keeps one report definition per row, as FR3
 * text in TEMPLATE. The constructor chains its own new-record and before-post handlers in front of
 * the data set's own, and the destructor puts the originals back. Each press of a template cell
 * button clears report_, reloads it from the current row and puts the row into editing, then opens
 * the designer on a copy or previews it through SourcesFor. The designer saves back into the row
 * through SaveTemplate. Copy appends a row that carries the current description, type and
 * template.
 */
#include "reports/LeDsReportTemplate.h"

#include "db/ConfigQueries.h"
#include "framework/OrbAplMainUser.h"
#include "forms/OrbFormGlyphs.h"
#include "inventory/MDane.h"
#include "platform/data/MemTable.h"
#include "reports/ModuleSources.h"
#include "reports/ReportOutputs.h"
#include "report/ui/ReportDesigner.h"
#include "widgets/GridView.h"

#include <QAction>
#include <QToolBar>


namespace vantora {

namespace {

using Column = widgets::GridColumn;
using State = data::DataSet::State;

const QString kOpis = QStringLiteral("OPIS");
const QString kTemplate = QStringLiteral("TEMPLATE");

// Polish and English captions of the window's columns, by field.
struct ColumnCaption {
    const char* field;
    const char* polish;
    const char* english;
};
// Retitle looks each field up in the grid and skips any field the view has no column for.
constexpr ColumnCaption kCaptions[] = {
    {"OPIS", "Opis", "Description"},
    {"TYP", "Typ", "Type"},
    {"TEMPLATE", "Szablon", "Template"},
    {"ISSYSTEM", "Systemowy", "System"},
};

// The order of TEMPLATE's two cell buttons must match ButtonDesign (0) and ButtonPreview (1),
// since Retitle and the press handler index them by those values.
QList<Column> TemplateColumns() {
    Column templ = Column::Of("TEMPLATE", 160);
    templ.largeObject = true;
    templ.buttons = {data::CellButton{data::CellButton::Glyph::Ellipsis, QString()},
                     data::CellButton{data::CellButton::Glyph::Document, QStringLiteral("Wyczyść to pole")}};
    return {Column::Of("OPIS", 520), Column::Of("TYP", 60, false), templ, Column::Of("ISSYSTEM", 60, false)};
}

// A document without a root is left unnamed.
void SetReportName(report::Document& document, const QString& name) {
    if (document.root) document.root->SetProp(QStringLiteral("ReportOptions.Name"), name);
}

QString TemplateText(const report::Document& document) {
    return QString::fromUtf8(report::WriteFr3(document));
}

}  // namespace

TFLe_DsReportTemplate::TFLe_DsReportTemplate(TDane& dane, ReportOutputs* reports, ui::Prompter& prompter,
                                             QWidget* parent)
    : TFOrbLe(prompter, parent), dane_(dane), reports_(reports) {
    setObjectName(QStringLiteral("FLe_DsReportTemplate"));
    setWindowTitle(QStringLiteral("Szablony raportów"));
    // Kept as the marker of an untouched new row: BeforePost compares TEMPLATE with this text to
    // decide whether the row still holds the blank report.
    freshTemplate_ = TemplateText(report::NewReport());
    // Without a query set the window gets no data set, and the handler chaining below is skipped.
    data::DataSet* templates = dane.Queries() ? &dane.Queries()->Get(QStringLiteral("Q_DsReportTemplate")) : nullptr;
    SetDataSet(templates, TemplateColumns());
    resize(900, 520);

    if (widgets::GridView* view = GridDBTableViewMain())
        connect(view, &widgets::GridView::cellButtonPressed, this, [this, view](int column, int button) {
            // Only presses on the TEMPLATE column reach TemplateButtonPressed; the button index is
            // passed through unchanged.
            if (column == view->ColumnOfField(kTemplate)) TemplateButtonPressed(button);
        });

    // "Kopiuj" closes the Insert/Edit/Delete group of the tool bar.
    copy_ = new QAction(FormGlyphIcon(FormGlyph::Copy), QString(), this);
    copy_->setObjectName(QStringLiteral("AcCopy"));
    connect(copy_, &QAction::triggered, this, [this] { Copy(); });
    // The action goes in before the refresh action and is shown only when editing is allowed.
    ToolBar()->insertAction(Action(NavRefresh), copy_);
    copy_->setVisible(AllowEdit);

    if (!templates) return;
    // A new row starts with an empty report; it takes the row's description
    // as its name when the row is stored untouched.
    ownNewRecord_ = templates->OnNewRecord;
    ownBeforePost_ = templates->BeforePost;
    // The data set's own handler runs first, so the blank template and ISSYSTEM = false set here
    // are what the new row starts with.
    templates->OnNewRecord = [this](data::DataSet& ds) {
        if (ownNewRecord_) ownNewRecord_(ds);
        ds.FieldByName(kTemplate)->setValue(freshTemplate_);
        ds.FieldByName(QStringLiteral("ISSYSTEM"))->setValue(false);
    };
    // Example: a row inserted with OPIS "Stock" whose TEMPLATE was never changed is stored with a
    // new report named "Stock". A row whose template was designed or copied no longer equals
    // freshTemplate_ and keeps its text. The own handler runs last, so it sees the final TEMPLATE.
    templates->BeforePost = [this](data::DataSet& ds) {
        if (ds.state() == State::Insert && ds.FieldByName(kTemplate)->asString() == freshTemplate_) {
            report::Document fresh = report::NewReport();
            SetReportName(fresh, ds.FieldByName(kOpis)->asString());
            ds.FieldByName(kTemplate)->setValue(TemplateText(fresh));
        }
        if (ownBeforePost_) ownBeforePost_(ds);
    };
}

// The handlers installed by the constructor capture this, so the originals are restored before the
// window is gone.
TFLe_DsReportTemplate::~TFLe_DsReportTemplate() {
    if (data::DataSet* ds = DataSource()) {
        ds->OnNewRecord = ownNewRecord_;
        ds->BeforePost = ownBeforePost_;
    }
}

void TFLe_DsReportTemplate::showEvent(QShowEvent* event) {
    TFOrbLe::showEvent(event);
    // The captions follow the language each time the window is shown.
    Retitle();
}

void TFLe_DsReportTemplate::Retitle() {
    const bool english = English();
    setWindowTitle(english ? QStringLiteral("Report templates") : QStringLiteral("Szablony raportów"));
    copy_->setText(english ? QStringLiteral("Copy") : QStringLiteral("Kopiuj"));
    copy_->setToolTip(english ? QStringLiteral("Copy the template into a new row")
                              : QStringLiteral("Kopiuj szablon do nowego wiersza"));
    widgets::GridView* view = GridDBTableViewMain();
    if (!view) return;
    for (const ColumnCaption& c : kCaptions) {
        const int column = view->ColumnOfField(QString::fromLatin1(c.field));
        if (column < 0) continue;
        // The captions change in place in the model; the header signal at the end makes the view
        // repaint every caption at once.
        view->Model()->Column(column).caption = QString::fromUtf8(english ? c.english : c.polish);
        if (c.field == std::string_view("TEMPLATE")) {
            QList<data::CellButton>& buttons = view->Model()->Column(column).buttons;
            buttons[ButtonDesign].hint = english ? QStringLiteral("Design the report") : QStringLiteral("Projektuj raport");
            buttons[ButtonPreview].hint = english ? QStringLiteral("Clear this field") : QStringLiteral("Wyczyść to pole");
        }
    }
    emit view->Model()->headerDataChanged(Qt::Horizontal, 0, view->ColumnCount() - 1);
}

void TFLe_DsReportTemplate::Copy() {
    data::DataSet* ds = DataSource();
    if (!ds || !ds->Active() || !AllowEdit) return;
    // Commits a pending cell edit, so the values read below include what the user typed.
    CommitCellEditor();
    Guard([&] {
        // An empty data set in browse state has no row to copy; a row being inserted or edited is
        // copied as it stands.
        if (ds->state() == State::Browse && ds->IsEmpty()) return;
        const bool english = English();
        // The values are read before Append, which moves the data set to the new row.
        const QString opis = ds->FieldByName(kOpis)->asString();
        const QVariant templ = ds->FieldByName(kTemplate)->value();
        const QVariant typ = ds->FieldByName(QStringLiteral("TYP"))->value();
        CloseCellEditor();
        // Append runs the OnNewRecord chain, which sets the blank template. The copied TEMPLATE
        // then replaces it, so BeforePost keeps the copy instead of renaming a fresh report.
        ds->Append();
        ds->FieldByName(kOpis)->setValue(opis + (english ? QStringLiteral(" (copy)") : QStringLiteral(" (kopia)")));
        ds->FieldByName(QStringLiteral("TYP"))->setValue(typ);
        ds->FieldByName(kTemplate)->setValue(templ);
        // Moves the grid's current cell to the new row on the OPIS column, or on column 0 when the
        // view has no OPIS column.
        if (widgets::GridView* view = GridDBTableViewMain())
            view->Table()->setCurrentIndex(view->Model()->NewRowIndex(std::max(0, view->ColumnOfField(kOpis))));
    });
}

bool TFLe_DsReportTemplate::LoadReport() {
    data::DataSet* ds = DataSource();
    // Returns false without touching report_ when there is no open data set or no row.
    if (!ds || !ds->Active() || (ds->state() == State::Browse && ds->IsEmpty())) return false;
    CommitCellEditor();
    const QString opis = ds->FieldByName(kOpis)->asString();
    const QVariant stored = ds->FieldByName(kTemplate)->value();
    report::Document document;
    // A null or empty TEMPLATE loads as a blank report rather than as an error.
    if (stored.isValid() && !data::TextOf(stored).isEmpty()) {
        QString error;
        if (!report::ReadFr3(data::TextOf(stored).toUtf8(), document, &error)) {
            // A broken definition is left as it is: nothing of the row changes.
            const bool english = English();
            prompter().show(ui::MsgType::Error,
                            (english ? QStringLiteral("The report template \"%1\" cannot be read: %2")
                                     : QStringLiteral("Nie można odczytać szablonu raportu \"%1\": %2"))
                                .arg(opis, error));
            // report_ keeps the empty document that TemplateButtonPressed set.
            return false;
        }
    } else {
        document = report::NewReport();
    }
    report_ = std::move(document);
    // The report is named after the row's current description, whatever name was stored.
    SetReportName(report_, opis);
    bool editing = true;
    // A row already in Edit or Insert returns true at once. A browsed row is put into Edit inside
    // Guard, and editing turns true only once Edit returns, so SaveTemplate can write into the row
    // afterwards.
    if (ds->state() == State::Browse) {
        editing = false;
        Guard([&] {
            ds->Edit();
            editing = true;
        });
    }
    return editing;
}

void TFLe_DsReportTemplate::TemplateButtonPressed(int button) {
    // Cleared first, so a failed load leaves Report() empty instead of holding the previous row's
    // report.
    report_ = report::Document{};
    if (!LoadReport()) return;
    if (button == ButtonDesign) Design();
    if (button == ButtonPreview) ShowPreview();
}

bool TFLe_DsReportTemplate::SaveTemplate(const report::Document& document) {
    data::DataSet* ds = DataSource();
    // Returns false unless the row is being edited or inserted; the definition is written as FR3
    // text.
    if (!ds || (ds->state() != State::Edit && ds->state() != State::Insert)) return false;
    ds->FieldByName(kTemplate)->setValue(TemplateText(document));
    return true;
}

QList<TFLe_DsReportTemplate::DataSetFields> TFLe_DsReportTemplate::DesignDataSets() const {
    QList<DataSetFields> sets;
    // Secret fields are dropped, so the designer never offers them.
    const auto add = [&sets](const QString& name, const QStringList& all) {
        DataSetFields set{name, {}};
        for (const QString& field : all)
            if (!IsSecretReportField(field)) set.fields << field;
        sets << set;
    };
    // Configuration data sets come first, then the object tables, each as one entry with its
    // allowed fields.
    if (db::ConfigQueries* queries = dane_.Queries())
        for (const QString& name : queries->Names()) add(name, queries->Get(name).FieldNames());
    for (data::MemTable* table : dane_.ObjectTables()) add(table->Name(), table->FieldNames());
    return sets;
}

QStringList TFLe_DsReportTemplate::DesignVariables() {
    return TOrbAplMainUser::ReportValueNames();
}

void TFLe_DsReportTemplate::Design() {
    QList<report::DesignDataSet> sets;
    for (const DataSetFields& s : DesignDataSets()) sets << report::DesignDataSet{s.name, s.fields};
    report::Document document;
    // The designer works on a clone, so report_ stays unchanged while the designer is open; only
    // the result after execForm returns replaces it.
    document.root = report_.root ? report_.root->Clone() : nullptr;
    document.trailing = report_.trailing;
    report::ReportDesigner designer(prompter(), English(), std::move(document), sets, DesignVariables(), this);
    // Saving from inside the designer writes into the current row through SaveTemplate.
    designer.saveTemplate = [this](const report::Document& d) { return SaveTemplate(d); };
    prompter().execForm(designer);
    const report::Document& designed = designer.Document();
    report_.root = designed.root ? designed.root->Clone() : nullptr;
    report_.trailing = designed.trailing;
}

void TFLe_DsReportTemplate::ShowPreview() {
    if (!reports_) {
        prompter().show(ui::MsgType::Information, English() ? QStringLiteral("The report preview is not available.")
                                                            : QStringLiteral("Podgląd raportu jest niedostępny."));
        return;
    }
    // SourcesFor opens any closed configuration data set the report names; the sources live only
    // for this preview call.
    Guard([&] {
        ModuleSources sources = SourcesFor(dane_, report_);
        reports_->Preview(report_, sources.Sources(), this);
    });
}

}  // namespace vantora
