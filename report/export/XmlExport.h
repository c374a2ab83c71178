#pragma once

// The Excel 2003 XML spreadsheet ("XML Spreadsheet 2003"): the report's texts
// as cells of one worksheet placed by their positions, numbers, dates and
// booleans with their own cell types, the look as cell styles.

#include "report/ExportFilter.h"

namespace vantora::report {

class XmlExport : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("XML"); }
    QString NameFilter() const override { return QStringLiteral("XML Spreadsheet 2003 (*.xml)"); }
    QString DefaultExtension() const override { return QStringLiteral(".xml"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    // The workbook's text.
    QString Workbook(const PreparedReport& report) const;

    QString creator;  // the document's author (the application)
};

}  // namespace vantora::report
