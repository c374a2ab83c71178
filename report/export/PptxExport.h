#pragma once

// The presentation (PPTX) export: a slide per page, the slide as large as the
// page, every object where the page has it: texts as text boxes, lines as
// connectors, shapes as preset shapes, pictures as pictures.

#include "report/ExportFilter.h"

namespace vantora::report {

class PptxExport : public ExportFilter {
public:
    QString Name() const override { return QStringLiteral("PPTX"); }
    QString NameFilter() const override { return QStringLiteral("PPTX (*.pptx)"); }
    QString DefaultExtension() const override { return QStringLiteral(".pptx"); }
    bool Export(const PreparedReport& report, const QString& path) override;

    bool picturesAsPng = true;  // false: pictures without transparency as JPEG
    QString creator;            // the document's creator; empty: the program's name
};

}  // namespace vantora::report
