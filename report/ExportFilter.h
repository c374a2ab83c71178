#pragma once

// One way a prepared report leaves the program (PDF, spreadsheet, image...).
// Each filter has a name, the file type it writes, its own settings as
// members, and an error text for the last failure. The report set-up fills
// the common settings; the preview offers every filter in its export menu.

#include "report/Prepared.h"

#include <QString>

namespace vantora::report {

class ExportFilter {
public:
    virtual ~ExportFilter() = default;
    virtual QString Name() const = 0;              // "PDF", "XLSX", ... (menu text)
    virtual QString NameFilter() const = 0;        // "PDF (*.pdf)"
    virtual QString DefaultExtension() const = 0;  // ".pdf"
    // Writes the report to path; false with ErrorString() on failure, and
    // nothing half-written left at path.
    virtual bool Export(const PreparedReport& report, const QString& path) = 0;
    QString ErrorString() const { return error_; }

    // Settings every filter has.
    QString fileName;       // proposed file name (no folder)
    QString defaultPath;    // folder the save dialog starts in
    QString exportTitle;    // the report's title
    bool exportNotPrintable = false;  // also write objects marked not printable
    bool showProgress = true;
    bool overwritePrompt = false;
    bool useFileCache = true;
    bool dataOnly = false;

protected:
    bool Fail(const QString& message) {
        error_ = message;
        return false;
    }
    void ClearError() { error_.clear(); }

private:
    QString error_;
};

// Writes bytes to path through a temporary file beside it, replacing path only
// when everything was written. False with *error (English) on failure.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace vantora::report
