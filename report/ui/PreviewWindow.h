#pragma once

// The report preview: the prepared pages at any zoom, scrolled through one
// after another, with find, the outline, print and the export filters.

#include "platform/ui/Prompter.h"
#include "report/Prepared.h"

#include <QDialog>
#include <QList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vantora::report {

class ExportFilter;
class PreviewPages;

class ReportPreview : public QDialog {
    Q_OBJECT

public:
    enum class ZoomMode { Percent, PageWidth, WholePage };

    // Dialogs and messages go through prompter; english is the language of
    // the window's texts (the owner's MessagesEnglish).
    ReportPreview(ui::Prompter& prompter, bool english, QWidget* parent = nullptr);
    ~ReportPreview() override;

    void SetReport(PreparedReport report);
    const PreparedReport& Report() const { return report_; }
    // Filters offered in the export menu, in this order; the window does not
    // own them. The mail filter is offered as "E-mail" and exports without a
    // file name (it asks for its own settings).
    void SetExportFilters(const QList<ExportFilter*>& filters);
    void SetMailFilter(ExportFilter* filter);
    // False: printing is refused with a message.
    void SetCanPrint(bool canPrint) { canPrint_ = canPrint; }

    // Zoom. The scale is device pixels per report unit.
    void SetZoom(ZoomMode mode, double percent = 100);
    ZoomMode Zoom() const { return zoomMode_; }
    double ZoomPercent() const;
    double Scale() const;
    void ZoomIn();
    void ZoomOut();
    // The scale a zoom gives a page of pageSize units in a viewport of the
    // given pixels on a screen of dpi dots per inch.
    static double ScaleFor(ZoomMode mode, double percent, const QSizeF& pageSize, const QSize& viewport, double dpi);

    // Pages, counted from 0.
    int PageCount() const { return int(report_.pages.size()); }
    int CurrentPage() const { return currentPage_; }
    void GoToPage(int index, double top = 0);
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    QString PageCounterText() const;  // "Strona N z M"

    // Find: the next text object holding text after the current hit, going on
    // from the start of the report after the last page. False when no
    // object holds it.
    void ShowFind();
    bool FindNext(const QString& text);
    int HitPage() const { return hitPage_; }
    int HitObject() const { return hitObject_; }

    // Print: the dialog, then PrintTo. PrintTo prints the printer's page
    // range (all pages, the current one or from..to) and is false when the
    // printer could not be started.
    void Print();
    bool PrintTo(QPrinter& printer);

    // Export through one filter: the save dialog, then the filter's Export.
    void RunExport(ExportFilter& filter);
    void RunMail();

    QString StatusText() const;
    QToolBar* ToolBar() const { return toolBar_; }
    QMenu* ExportMenu() const { return exportMenu_; }
    QTreeWidget* OutlineTree() const { return outline_; }
    QWidget* NoticeBar() const { return noticeBar_; }
    QWidget* FindBar() const { return findBar_; }
    QLineEdit* FindEdit() const { return findEdit_; }
    QComboBox* ZoomBox() const { return zoomBox_; }
    QWidget* PagesView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Tr(const char* polish, const char* english) const;
    void BuildToolBar();
    void BuildOutline();
    void ApplyZoom();
    void ApplyZoomText(const QString& text);
    void UpdateZoomBox();
    void UpdatePageCounter();
    void PageScrolled();
    void OutlineClicked(QTreeWidgetItem* item);
    void SetStatus(const QString& text);
    void UpdateExportMenu();

    ui::Prompter& prompter_;
    const bool english_;
    PreparedReport report_;
    QList<ExportFilter*> filters_;
    ExportFilter* mail_ = nullptr;
    bool canPrint_ = true;

    ZoomMode zoomMode_ = ZoomMode::PageWidth;
    double zoomPercent_ = 100;
    int currentPage_ = 0;
    int hitPage_ = -1;
    int hitObject_ = -1;
    QString lastFind_;

    QToolBar* toolBar_ = nullptr;
    QLineEdit* pageBox_ = nullptr;
    QLabel* pageOf_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    QAction* outlineAction_ = nullptr;
    QWidget* noticeBar_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    PreviewPages* pages_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* pageStatus_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace vantora::report
