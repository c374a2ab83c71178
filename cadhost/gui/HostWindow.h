#pragma once

#include "cadhost/model/LocalModel.h"
#include "cadhost/server/Server.h"
#include "cadhost/view/DrawingView.h"

#include <QMainWindow>

class QDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;

namespace vantora::cadhost {

// The CAD host's window: a tab per open drawing, the File commands with
// recent files, and a command line that shows the prompts of the programs
// attached and the host's own messages. Picks asked for by SelectOnScreen
// are made here.
class HostWindow : public QMainWindow, public automation::HostObserver {
    Q_OBJECT
public:
    HostWindow(automation::LocalApplication& application, automation::AutomationServer& server,
               const QString& progId);
    ~HostWindow() override;

    cadview::DrawingView* ActiveView() const;
    int ViewCount() const;
    QString CommandLineText() const;
    QStringList RecentFiles() const { return recent_; }

    void OpenFile(const QString& path);
    // Tools > Options: the support file search path of the profile, one
    // folder a row (not modal).
    QDialog* ShowOptions();
    // The File menu's Save (askName false) and Save As.
    void SaveDrawing(bool askName);

    // HostObserver
    void DocumentsChanged() override;
    void PromptShown(const QString& text) override;
    void PickRequested() override;
    void ZoomCentered(double x, double y, double magnification) override;
    void HighlightChanged(const dxf::Drawing* drawing, int entity, bool on) override;
    void EntityChanged(const dxf::Drawing* drawing, int entity) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Asks the user a yes/no question (a message box); a test answers here.
    virtual bool AskYesNo(const QString& question);

private:
    void BuildMenus();
    void SyncTabs();
    cadview::DrawingView* ViewOf(const dxf::Drawing* drawing) const;
    void Message(const QString& text);
    void NewDrawing();
    void OpenDrawing();
    void CloseDrawing();
    void TabChanged(int index);
    void PickFinished(const QList<int>& entities, bool cancelled);
    void RememberRecent(const QString& path);
    void FillRecentMenu();
    QString RecentFile() const;

    automation::LocalApplication& application_;
    automation::AutomationServer& server_;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* commandLine_ = nullptr;
    QLabel* coordinates_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QStringList recent_;
    bool syncing_ = false;
};

}  // namespace vantora::cadhost
