#pragma once

// The report designer: the page with its bands and objects at any zoom, a tool
// bar, a property panel for the selection and a tree of the data module's data
// sets and variables. Every change goes through the design model
// (report/design/ReportDesign.h) and can be undone.

#include "platform/ui/Prompter.h"
#include "report/ReportNode.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QFormLayout;
class QKeyEvent;
class QScrollArea;
class QToolBar;
class QTreeWidget;

namespace vantora::report {

class ReportDesign;
class DesignCanvas;
class DesignProperties;

// A data set of the data module with the fields a template may name.
struct DesignDataSet {
    QString name;
    QStringList fields;
};

class ReportDesigner : public QDialog {
    Q_OBJECT

public:
    ReportDesigner(ui::Prompter& prompter, bool english, report::Document document,
                   QList<report::DesignDataSet> dataSets, QStringList variables, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Set by the owner: writes the template where it belongs; false keeps the
    // designer open with its changes.
    std::function<bool(const report::Document&)> saveTemplate;

    const report::Document& Document() const;
    ReportDesign& Design() const { return *design_; }
    bool Modified() const;

    // Save through saveTemplate; true when saved.
    bool Save();
    // Render the template without data and show it in the preview.
    void Preview();
    // A field of a data set dropped on the canvas at pos (canvas pixels): a memo bound to it.
    bool DropField(const QString& dataSet, const QString& field, const QPointF& canvasPos);
    // Zoom in percent of the page's real size.
    void SetZoom(double percent);
    double Zoom() const;

    DesignCanvas* Canvas() const { return canvas_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QTreeWidget* DataTree() const { return dataTree_; }
    QWidget* PropertyPanel() const;
    QAction* FindAction(const QString& objectName) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QString Tr(const char* polish, const char* english) const;
    void BuildToolBar();
    void BuildDataTree();
    // The question on closing with changes; true when the window may close.
    bool AskToClose();

    ui::Prompter& prompter_;
    const bool english_;
    std::unique_ptr<ReportDesign> design_;
    QList<DesignDataSet> dataSets_;
    QStringList variables_;
    QToolBar* toolBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    DesignCanvas* canvas_ = nullptr;
    DesignProperties* properties_ = nullptr;
    QTreeWidget* dataTree_ = nullptr;
    bool closing_ = false;
};

}  // namespace vantora::report
