#pragma once

// What the list windows need of the report library: the report set-up that
// names the report and its export files, and the two grid outputs (the
// report preview and the spreadsheet file). The report library implements
// them; until it sets them, Print and Export stay disabled.

#include <QString>

#include <functional>

namespace vantora {

namespace widgets {
class GridView;
}

// The part of the report set-up that a print from a list uses.
class TOrbReportSetup {
public:
    virtual ~TOrbReportSetup() = default;
    virtual void SetReportTitle(const QString& title, const QString& subject) = 0;
    virtual void SetExportFileNames(const QString& base, bool addDateTime) = 0;
};

struct GridReportRequest {
    widgets::GridView* view = nullptr;
    QString title;
    QString author;
    QString centre;
    // Prepare the pages before the preview shows (the lists with an editor).
    bool prepareFirst = false;
};

struct TOrbListReports {
    // Builds the grid report and shows its preview.
    std::function<void(const GridReportRequest& request)> printGrid;
    // Writes the grid, every row with every group expanded, to a spreadsheet file.
    std::function<void(widgets::GridView& view, const QString& fileName)> exportGrid;
};

// The application's grid outputs, set once by the report library.
TOrbListReports& ListReports();

}  // namespace vantora
