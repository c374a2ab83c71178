/*
 * Connects the list windows to report output. Install hands the shared list hooks two callbacks,
 * one that previews a grid's report and one that writes the grid to a spreadsheet file; the
 * destructor clears them again. A preview renders a report document with the caller's data sources
 * and the variables callback, then shows it in a modal preview window that offers the file exports
 * and the mail export. Grid export picks the XLSX or XLS writer by file extension and tells the
 * user when writing fails.
 */
#include "reports/ReportOutputs.h"

#include "framework/OrbAplMain.h"
#include "framework/ui/InterfaceLanguage.h"
#include "platform/ui/Prompter.h"
#include "report/Renderer.h"
#include "report/ui/MailDialog.h"
#include "report/ui/PreviewWindow.h"
#include "reports/GridExport.h"
#include "reports/GridReport.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QFileInfo>

namespace vantora {

ReportOutputs::ReportOutputs(TOrbAplMain& apl, ui::Prompter& prompter, Variables variables)
    : apl_(apl), prompter_(prompter), variables_(std::move(variables)), setup_(apl, exports_) {}

// The installed callbacks capture this, so they are cleared here. Otherwise a list window printing
// or exporting later would call into a destroyed object.
ReportOutputs::~ReportOutputs() {
    TOrbListReports& lists = ListReports();
    lists.printGrid = nullptr;
    lists.exportGrid = nullptr;
}

bool ReportOutputs::English() const {
    return MessagesEnglish(&apl_);
}

void ReportOutputs::Install() {
    TOrbListReports& lists = ListReports();
    // A request that carries no view is dropped without a message.
    lists.printGrid = [this](const GridReportRequest& request) {
        if (request.view)
            PreviewGrid(*request.view, request.title, request.author, request.centre, request.view->window());
    };
    lists.exportGrid = [this](widgets::GridView& view, const QString& fileName) {
        ExportGrid(view, fileName, view.window());
    };
}

void ReportOutputs::PreviewGrid(widgets::GridView& view, const QString& title, const QString& author,
                                const QString& centre, QWidget* parent) {
    GridReportSource source(view);
    report::Document document;
    BuildGridReport(view, document, source, title, author, centre);
    // An empty root means no report was built, and no preview opens then.
    if (!document.root) return;
    Preview(document, {&source}, parent);
}

void ReportOutputs::Preview(const report::Document& document, const std::vector<report::ReportDataSource*>& sources,
                            QWidget* parent) {
    report::RenderContext context;
    context.sources = sources;
    context.variable = variables_;
    // The wait cursor covers only the rendering. It is restored before the modal preview runs, so
    // the user gets a normal cursor in the window.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    report::PreparedReport prepared = report::Render(document, context);
    QApplication::restoreOverrideCursor();

    const bool english = English();
    report::ReportPreview preview(prompter_, english, parent);
    preview.SetReport(std::move(prepared));
    preview.SetExportFilters(exports_.Files());
    report::UseMailDialog(exports_.mail, &preview, english);
    preview.SetMailFilter(&exports_.mail);
    // Printing is offered only when the application's UserCanPrint value is true.
    preview.SetCanPrint(apl_.GetBool(QStringLiteral("UserCanPrint")));
    prompter_.execForm(preview);
}

bool ReportOutputs::ExportGrid(widgets::GridView& view, const QString& fileName, QWidget* parent) {
    Q_UNUSED(parent);
    QString error;
    // Only an "xlsx" suffix, in any letter case, picks the XLSX writer. "a.XLSX" goes to XLSX,
    // while "a.xls", "a" and "a.xlsx.bak" all go to the XLS writer.
    const bool xlsx = QFileInfo(fileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = xlsx ? ExportGridToXlsx(view, fileName, &error) : ExportGridToXls(view, fileName, &error);
    QApplication::restoreOverrideCursor();
    if (written) return true;
    const bool english = English();
    // The message names only the file, not its folder, followed by the writer's error text, in
    // English or Polish by the interface language.
    prompter_.show(ui::MsgType::Error,
                   (english ? QStringLiteral("The file %1 has not been written.\n%2")
                            : QStringLiteral("Plik %1 nie został zapisany.\n%2"))
                       .arg(QFileInfo(fileName).fileName(), error),
                   ui::BtnOk);
    return false;
}

}  // namespace vantora
