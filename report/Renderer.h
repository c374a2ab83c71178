#pragma once

// Lays a report definition's bands over its data sources into pages.

#include "report/DataSource.h"
#include "report/Prepared.h"
#include "report/ReportNode.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace vantora::report {

struct RenderContext {
    // The sources the bands and texts name; a name the template uses that is
    // not here gives no rows (said once in the notices).
    std::vector<ReportDataSource*> sources;
    // Report variables by name (the caller compares as it needs; the data
    // module upper-cases); an invalid answer falls back to the template's own value.
    std::function<QVariant(const QString& name)> variable;
    QDateTime now = QDateTime::currentDateTime();
    QLocale locale;  // [Date], [Time], numbers without a display format
    // Give up after this many pages (a template that never ends a page).
    int pageLimit = 100000;
};

// Prepares the pages: bands in their order over the data, page breaks,
// keep-together, repeated headers, [Page#] and [TotalPages#] (two passes when
// the latter is used), aggregates. Never throws for what a template holds:
// what it cannot do goes to the notices.
PreparedReport Render(const Document& document, const RenderContext& context);

}  // namespace vantora::report
