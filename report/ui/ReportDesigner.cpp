#include "report/ui/ReportDesigner.h"

#include "report/design/ReportDesign.h"

namespace vantora::report {

ReportDesigner::ReportDesigner(ui::Prompter& prompter, bool english, report::Document document,
                               QList<report::DesignDataSet> dataSets, QStringList variables, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      english_(english),
      design_(std::make_unique<ReportDesign>(std::move(document))),
      dataSets_(std::move(dataSets)),
      variables_(std::move(variables)) {
    setWindowTitle(Tr("Projektant raportu", "Report designer"));
}

ReportDesigner::~ReportDesigner() = default;

const report::Document& ReportDesigner::Document() const { return design_->Doc(); }
bool ReportDesigner::Modified() const { return design_->Modified(); }

bool ReportDesigner::Save() {
    if (!saveTemplate || !saveTemplate(design_->Doc())) return false;
    design_->SetUnmodified();
    return true;
}

void ReportDesigner::Preview() {}
bool ReportDesigner::DropField(const QString&, const QString&, const QPointF&) { return false; }
void ReportDesigner::SetZoom(double) {}
double ReportDesigner::Zoom() const { return 100; }
QWidget* ReportDesigner::PropertyPanel() const { return nullptr; }
QAction* ReportDesigner::FindAction(const QString&) const { return nullptr; }
void ReportDesigner::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }
void ReportDesigner::reject() { QDialog::reject(); }
void ReportDesigner::BuildToolBar() {}
void ReportDesigner::BuildDataTree() {}
bool ReportDesigner::AskToClose() { return true; }

QString ReportDesigner::Tr(const char* polish, const char* english) const {
    return QString::fromUtf8(english_ ? english : polish);
}

}  // namespace vantora::report
