#pragma once

// PDF through Qt's PDF writer: every page painted by the page painter as
// vector text and drawing with the fonts embedded, each page with its own size
// and orientation; the document information, the outline (as bookmarks) and
// the viewer preferences added after Qt has written the file.

#include "report/ExportFilter.h"

#include <QByteArray>

namespace vantora::report {

class PdfExport : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("PDF"); }
    QString NameFilter() const override { return QStringLiteral("PDF (*.pdf)"); }
    QString DefaultExtension() const override { return QStringLiteral(".pdf"); }
    bool Export(const PreparedReport& report, const QString& path) override;
    // The same document in memory (for mail).
    bool ExportToBytes(const PreparedReport& report, QByteArray* bytes);

    // Document information.
    QString title;  // empty: the export title
    QString subject;
    QString author;
    QString creator;
    QString producer;
    bool outline = false;  // the report's outline as bookmarks, shown when the file opens

    bool background = false;  // white paper painted under each page
    bool htmlTags = true;     // the simple tags of texts honoured; off: shown as written
    bool pdfA = false;        // PDF/A-1b

    // Viewer preferences: written when they differ from a viewer's defaults.
    bool showToolbar = true;
    bool showMenubar = true;
    bool showWindowUI = true;
    bool fitWindow = false;
    bool centerWindow = false;
    bool printScaling = false;  // off: printed at actual size ("/PrintScaling /None")

    // Kept for the report set-up; Qt's writer takes no setting for them: it
    // chooses the pictures' compression itself, writes no transparency groups
    // of its own and cannot encrypt, so the file allows everything.
    int quality = 95;
    bool printOptimized = false;
    bool transparency = false;
    bool allowPrint = true;
    bool allowModify = true;
    bool allowCopy = true;
    bool allowAnnotate = true;

    // Device resolution the pages are painted at (dots per inch).
    static constexpr int Resolution = 1200;
};

}  // namespace vantora::report
