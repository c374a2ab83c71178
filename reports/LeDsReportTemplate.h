#pragma once

// The report templates of DS_REPORTTEMPLATE, edited in the grid. The
// template cell has two buttons: the designer (0) and the preview (1), both
// over the window's own report, loaded afresh from the row at each press.

#include "forms/OrbLe.h"
#include "report/ReportNode.h"

#include <QStringList>

class QAction;

namespace vantora {

class ReportOutputs;
class TDane;

class TFLe_DsReportTemplate : public TFOrbLe {
    Q_OBJECT

public:
    enum TemplateButton { ButtonDesign = 0, ButtonPreview = 1 };

    // reports: the application's report preview; without it the preview
    // button only says that there is none.
    TFLe_DsReportTemplate(TDane& dane, ReportOutputs* reports, ui::Prompter& prompter, QWidget* parent = nullptr);
    ~TFLe_DsReportTemplate() override;

    // A button of the template cell pressed on the current row.
    void TemplateButtonPressed(int button);
    // "Kopiuj": a new row with the current row's description and template.
    void Copy();
    QAction* CopyAction() const { return copy_; }

    // The report the last button press loaded (and the designer changed).
    const report::Document& Report() const { return report_; }
    // Plain save of the designer: the definition into the row's TEMPLATE
    // while the row is edited or new; false (not handled) otherwise.
    bool SaveTemplate(const report::Document& document);

    // The designer's data tree: the configuration data sets and the object
    // tables with their fields, and the report variables.
    struct DataSetFields {
        QString name;
        QStringList fields;
    };
    QList<DataSetFields> DesignDataSets() const;
    static QStringList DesignVariables();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Steps 1 to 4 of a button press; false when the template cannot be read.
    bool LoadReport();
    void Design();
    void ShowPreview();
    void Retitle();

    TDane& dane_;
    ReportOutputs* reports_;
    report::Document report_;
    QAction* copy_ = nullptr;
    // The data set's own handlers, put back when the window goes.
    std::function<void(data::DataSet&)> ownNewRecord_;
    std::function<void(data::DataSet&)> ownBeforePost_;
    QString freshTemplate_;  // what a new row's TEMPLATE starts as
};

}  // namespace vantora
