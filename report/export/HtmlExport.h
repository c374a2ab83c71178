#pragma once

// HTML with a fixed layout: each page a box of the paper's size, every object
// placed absolutely with its own look; pictures as files in "<name>.files/"
// beside the HTML file.

#include "report/ExportFilter.h"

namespace vantora::report {

class PictureSet;

class HtmlExport : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("HTML"); }
    QString NameFilter() const override { return QStringLiteral("HTML (*.html *.htm)"); }
    QString DefaultExtension() const override { return QStringLiteral(".html"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    // The document as text, with the pictures' file names relative to the
    // HTML file; pictures collects what the page refers to.
    QString Document(const PreparedReport& report, const QString& picturesFolderName, PictureSet& pictures) const;

    bool fixedWidth = true;      // pages as wide as the paper; off: they stretch with the window
    bool background = false;     // white paper on a grey ground, as in a preview
    bool centered = false;       // pages centred in the window
    bool emptyLines = true;      // blank lines of texts kept
    bool printScript = false;    // the browser's print dialog opens with the page
    bool picturesAsPng = true;   // off: JPEG
};

}  // namespace vantora::report
