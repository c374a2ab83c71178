#pragma once

// HTML 5: pages as positioned boxes in one file (or a file per page), looks
// as classes of one style sheet shared by equal styles, pictures embedded as
// data: addresses, an anchor per page ("page1", "page2"...).

#include "report/ExportFilter.h"

namespace vantora::report {

class Html5Export : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("HTML 5"); }
    QString NameFilter() const override { return QStringLiteral("HTML 5 (*.html *.htm)"); }
    QString DefaultExtension() const override { return QStringLiteral(".html"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    QString pageTitle;            // the document's <title>; empty: the export title
    bool singlePage = true;       // every page in one file; off: page 1 at the path, page n at "<name>.<n>.html"
    bool formatted = false;       // the HTML indented, one element a line
    bool embedPictures = true;    // pictures as data: addresses; off: files in "<name>.files/"
    bool unifiedPictures = true;  // equal pictures stored once
    bool navigation = false;      // links to the pages above each page
    bool exportAnchors = true;    // an id per page ("page1")
    bool embeddedCss = true;      // the style sheet in <style>; off: "<name>.css" beside the HTML
    bool picturesAsPng = true;    // off: JPEG
};

}  // namespace vantora::report
