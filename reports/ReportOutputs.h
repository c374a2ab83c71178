#pragma once

// The application's reports: its export filters and report set-up, the
// grid report with its preview, and the grid's spreadsheet file, for the
// main window and every list window.

#include "forms/OrbListHooks.h"
#include "report/DataSource.h"
#include "report/ReportNode.h"
#include "reports/OrbAplMainFrSetVariable.h"
#include "reports/ReportExports.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace vantora {

class TOrbAplMain;

namespace ui {
class Prompter;
}
namespace widgets {
class GridView;
}

class ReportOutputs {
public:
    using Variables = std::function<QVariant(const QString& name)>;
    ReportOutputs(TOrbAplMain& apl, ui::Prompter& prompter, Variables variables);
    // Takes the list windows' print and export back.
    ~ReportOutputs();
    ReportOutputs(const ReportOutputs&) = delete;
    ReportOutputs& operator=(const ReportOutputs&) = delete;

    ReportExports& Exports() { return exports_; }
    TOrbAplMainFrSetVariable& Setup() { return setup_; }

    // The list windows print and export through this from now on.
    void Install();

    // The grid report of the view in the preview; nothing for a view without visible columns.
    void PreviewGrid(widgets::GridView& view, const QString& title, const QString& author, const QString& centre,
                     QWidget* parent);
    // A report definition over the sources in the preview; the data module answers its variables.
    void Preview(const report::Document& document, const std::vector<report::ReportDataSource*>& sources,
                 QWidget* parent);
    // Every row of the view to a spreadsheet file (".xls"; ".xlsx" by its extension). A
    // failure is told to the user; false then.
    bool ExportGrid(widgets::GridView& view, const QString& fileName, QWidget* parent);

private:
    bool English() const;

    TOrbAplMain& apl_;
    ui::Prompter& prompter_;
    Variables variables_;
    ReportExports exports_;
    TOrbAplMainFrSetVariable setup_;
};

}  // namespace vantora
