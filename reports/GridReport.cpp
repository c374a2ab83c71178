/*
 * Turns a grid view into a printable report. GridReportSource serves the rows the view shows, in
 * their shown order, as a report data source, and BuildGridReport replaces a report document with
 * a generated layout bound to that source by name. The layout has a page header with the title, a
 * column header and a master-data band with one equal-width memo per visible column, a filter note
 * when the grid is filtered, and a footer with the author, a centre text and the print date.
 */
#include "reports/GridReport.h"

#include "platform/data/Field.h"
#include "report/ReportModel.h"
#include "reports/DesktopTime.h"
#include "widgets/GridModel.h"
#include "widgets/GridView.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace vantora {

using report::Node;

// Every model column becomes a field, visible or not, and field i maps to column i, so field
// numbers equal model column indexes.
GridReportSource::GridReportSource(widgets::GridView& view, QString name) : view_(view), name_(std::move(name)) {
    const auto& columns = view.Model()->Columns();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        fields_ << columns[c].field;
        columns_ << int(c);
    }
}

int GridReportSource::RowCount() const {
    return int(view_.SeenRows().size());
}

// row is a position among the rows the view shows and is turned into the source row through
// SeenRows; an unknown field or a row out of range gives an invalid QVariant.
QVariant GridReportSource::Value(int row, int field) const {
    const int column = columns_.value(field, -1);
    if (column < 0 || row < 0 || row >= RowCount()) return {};
    const int source = view_.SeenRows()[size_t(row)];
    // A lookup prints what the grid shows, not its key.
    if (view_.Model()->IsLookup(column)) return view_.SeenText(source, column);
    return view_.SeenValue(source, column);
}

// Gives the text the grid shows for the cell, or an empty text for an unknown field or a row out
// of range.
QString GridReportSource::DisplayText(int row, int field) const {
    const int column = columns_.value(field, -1);
    if (column < 0 || row < 0 || row >= RowCount()) return {};
    return view_.SeenText(view_.SeenRows()[size_t(row)], column);
}

namespace {

// The grid report's fixed measures, in report units unless said otherwise.
constexpr double MarginMm = 20;
constexpr double BottomMarginMm = 10;
constexpr double ColumnReserve = 100;  // subtracted from the usable width with the margins' mm values
constexpr int LandscapeFrom = 5;       // visible columns that turn the page

// Frame colour of every column caption and value memo.
const QColor Silver(0xC0, 0xC0, 0xC0);

report::FontSpec FontOfSize(double points) {
    report::FontSpec font;
    font.pointSize = points;
    return font;
}

// A band across the given width at a top position in report units; Stretched is set as given,
// which is true for every band here except the page footer.
Node* AddBand(Node& page, const QString& type, const QString& name, double top, double height, bool stretched,
              double width) {
    Node* band = page.AddChild(type);
    band->SetProp(QStringLiteral("Name"), name);
    report::SetGeometry(*band, QRectF(0, top, width, height));
    band->SetBool(QStringLiteral("Stretched"), stretched);
    return band;
}

// A text object; static texts are printed as they are, brackets included.
Node* AddText(Node& band, const QString& name, const QRectF& rect, const QString& text, double points,
              Qt::Alignment align, bool expressions = false) {
    Node* memo = band.AddChild(QStringLiteral("TfrxMemoView"));
    memo->SetProp(QStringLiteral("Name"), name);
    report::SetGeometry(*memo, rect);
    report::SetFont(*memo, FontOfSize(points));
    memo->SetBool(QStringLiteral("ParentFont"), false);
    report::SetAlignment(*memo, align);
    // Static texts turn expressions off, so a bracketed title or caption prints literally; value
    // memos pass true so their bracketed field reference is evaluated.
    if (!expressions) memo->SetBool(QStringLiteral("AllowExpressions"), false);
    report::SetMemoText(*memo, text);
    return memo;
}

void SetFrameLines(Node& memo, int sides) {
    report::FrameSpec frame;
    frame.sides = sides;
    frame.color = Silver;
    report::SetFrame(memo, frame);
}

QString PrintDate(const QDateTime& now) {
    const QLocale locale;
    QString text = locale.toString(now.date(), QLocale::ShortFormat);
    // The time is appended only when it is not exactly midnight, in the locale's long format
    // without the time zone.
    if (now.time() != QTime(0, 0)) text += QLatin1Char(' ') + locale.toString(now.time(), LongTimeFormat(locale));
    return text;
}

}  // namespace

void BuildGridReport(widgets::GridView& view, report::Document& report, const report::ReportDataSource& source,
                     const QString& title, const QString& author, const QString& centre) {
    const QList<int> visible = view.SeenColumns();
    const int n = int(visible.size());
    // Without visible columns the report document is left as it was.
    if (n == 0) return;
    widgets::GridModel& model = *view.Model();

    // The document is replaced by a fresh report, so anything it held before is lost.
    report = report::NewReport();
    Node& root = *report.root;
    // The title names the report (its outline entry, the exports' documents).
    root.SetProp(QStringLiteral("ReportOptions.Name"), title);
    Node* datasets = nullptr;
    for (const auto& child : root.Children())
        if (child->Type() == QLatin1String("Datasets")) datasets = child.get();
    // The Datasets node is reused if the fresh report has one, or else inserted as the root's
    // first child; one item in it names the source.
    if (!datasets) datasets = root.InsertChild(0, std::make_unique<Node>(QStringLiteral("Datasets")));
    Node* item = datasets->AddChild(QStringLiteral("item"));
    item->SetProp(QStringLiteral("DataSet"), source.Name());
    item->SetProp(QStringLiteral("DataSetName"), source.Name());

    Node* page = nullptr;
    // The last report page among the root's children is used, or one is added; its children are
    // cleared so that only the bands built here remain.
    for (const auto& child : root.Children())
        if (report::KindOf(*child) == report::ObjectKind::ReportPage) page = child.get();
    if (!page) page = root.AddChild(QStringLiteral("TfrxReportPage"));
    page->ClearChildren();
    page->SetProp(QStringLiteral("Name"), QStringLiteral("Page1"));

    report::PageSetup setup;
    setup.paperSize = 9;
    // Five or more visible columns turn the page: 4 columns print on 210 × 297 mm portrait and 5
    // on 297 × 210 mm landscape.
    setup.landscape = n >= LandscapeFrom;
    setup.paperWidth = setup.landscape ? 297 : 210;
    setup.paperHeight = setup.landscape ? 210 : 297;
    setup.leftMargin = setup.rightMargin = setup.topMargin = MarginMm;
    setup.bottomMargin = BottomMarginMm;
    setup.endlessWidth = false;
    report::SetPageSetup(*page, setup);

    // The margins' millimetre values and ColumnReserve are subtracted from the page width in
    // units: on landscape, usable is round(297 × UnitsPerMm) − 140, while the bands span the full
    // 257 mm between the margins.
    const double pageWidth = std::round(setup.paperWidth * report::UnitsPerMm);
    const double usable = pageWidth - setup.leftMargin - setup.rightMargin - ColumnReserve;
    const double bandWidth = (setup.paperWidth - setup.leftMargin - setup.rightMargin) * report::UnitsPerMm;

    Node* header = AddBand(*page, QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 0, 50, true,
                           bandWidth);
    Node* titleText = AddText(*header, QStringLiteral("MemoTitle"), QRectF(0, 0, bandWidth, 15), title, 14,
                              Qt::AlignLeft | Qt::AlignTop);
    titleText->SetNumber(QStringLiteral("GapY"), 5);
    report::SetStretch(*titleText, report::StretchMode::MaxHeight);

    // Every visible column gets the same width, usable / n, whatever its width in the grid: with
    // usable 1,000 and 5 columns, each is 200.
    const double w = usable / n;
    Node* columnHeader = AddBand(*page, QStringLiteral("TfrxColumnHeader"), QStringLiteral("ColumnHeader1"), 30,
                                 25, true, bandWidth);
    Node* data = AddBand(*page, QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 60, 25, true,
                         bandWidth);
    data->SetProp(QStringLiteral("DataSet"), source.Name());
    data->SetProp(QStringLiteral("DataSetName"), source.Name());
    // position is the place among visible columns and numbers the memos MemoHeader1, MemoValue1
    // and so on; column is the model index that gives the caption, field and format.
    for (int position = 0; position < n; ++position) {
        const int column = visible[position];
        const QString field = model.Columns()[column].field;
        const QRectF place(w * position, 0, w, 20);

        Node* caption = AddText(*columnHeader, QStringLiteral("MemoHeader%1").arg(position + 1), place,
                                model.Caption(column), 8, Qt::AlignCenter);
        SetFrameLines(*caption, report::FrameAll);
        // The system's tool-tip background.
        report::SetFill(*caption, report::ColorOf(QStringLiteral("-16777192")));
        report::SetStretch(*caption, report::StretchMode::MaxHeight);

        // Only the horizontal part of the field's alignment is kept; every value is centred
        // vertically.
        const Qt::Alignment horizontal = data::EffectiveAlignment(model.FieldDefOf(column)) & Qt::AlignHorizontal_Mask;
        // The memo's text names the field through the source, so a source "Grid" and field
        // "Amount" give [Grid."Amount"]; the memo is also bound through DataSet and DataField.
        Node* value = AddText(*data, QStringLiteral("MemoValue%1").arg(position + 1), place,
                              QStringLiteral("[%1.\"%2\"]").arg(source.Name(), field), 10,
                              horizontal | Qt::AlignVCenter, true);
        value->SetProp(QStringLiteral("DataSet"), source.Name());
        value->SetProp(QStringLiteral("DataSetName"), source.Name());
        value->SetProp(QStringLiteral("DataField"), field);
        SetFrameLines(*value, report::FrameAll);
        value->SetNumber(QStringLiteral("GapX"), 5);
        report::SetStretch(*value, report::StretchMode::MaxHeight);
        report::DisplayFormat format;
        // Currency columns get a two-decimal numeric format and non-lookup booleans a boolean
        // format. A boolean lookup prints the text the source gives for it, and every other column
        // keeps the Text kind, for which no display format is set.
        if (model.Columns()[column].currency) {
            format.kind = report::DisplayFormat::Kind::Numeric;
            format.format = QStringLiteral("%2.2f");
        } else if (model.IsBoolean(column) && !model.IsLookup(column)) {
            format.kind = report::DisplayFormat::Kind::Boolean;
            format.format = QStringLiteral("Nie,Tak");
        }
        if (format.kind != report::DisplayFormat::Kind::Text) report::SetDisplayFormat(*value, format);
    }

    // The summary band with the filter's description is added only when the grid is filtered.
    if (model.Filtered()) {
        Node* summary = AddBand(*page, QStringLiteral("TfrxReportSummary"), QStringLiteral("ReportSummary1"), 100,
                                35, true, bandWidth);
        Node* filter = AddText(*summary, QStringLiteral("MemoFilter"), QRectF(0, 22, bandWidth, 10),
                               QStringLiteral("Zastosowano filtr: ") + view.FilterDescription(), 8,
                               Qt::AlignLeft | Qt::AlignVCenter);
        filter->SetNumber(QStringLiteral("GapY"), 5);
        report::SetStretch(*filter, report::StretchMode::MaxHeight);
    }

    Node* footer = AddBand(*page, QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 150, 20, false,
                           bandWidth);
    // The footer splits usable into three equal cells for the author, the centre text and the
    // print date, each framed by a top line only.
    const double u = usable / 3;
    const struct {
        const char* name;
        QString text;
        Qt::Alignment align;
    } footerTexts[] = {
        {"MemoAuthor", QStringLiteral("Autor wydruku: ") + author, Qt::AlignLeft},
        {"MemoCentre", centre, Qt::AlignHCenter},
        {"MemoDate", QStringLiteral("Data wydruku: ") + PrintDate(QDateTime::currentDateTime()), Qt::AlignRight},
    };
    for (int i = 0; i < 3; ++i) {
        Node* text = AddText(*footer, QString::fromLatin1(footerTexts[i].name), QRectF(u * i, 0, u, 20),
                             footerTexts[i].text, 8, footerTexts[i].align | Qt::AlignBottom);
        report::FrameSpec line;
        line.sides = report::FrameTop;
        report::SetFrame(*text, line);
    }
}

}  // namespace vantora
