#pragma once

// The main window: the ribbon with the commands of the data module, one
// tabbed grid over the fourteen object tables, the status bar and the list
// of recently read drawings.

#include "framework/OrbStrings.h"
#include "framework/ui/UserDataChanged.h"
#include "platform/ui/Prompter.h"

#include <QEvent>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QStackedWidget;

namespace vantora {

class TDane;
class TOrbAplMain;
class TThread_SprawdzaniaWersji;

namespace data {
class DataSet;
}

namespace inventory {
struct MainCommand;
struct ObjectKind;
}  // namespace inventory

namespace widgets {
class CommandRegistry;
class DataGrid;
class GridView;
class Ribbon;
class StatusBar;
}  // namespace widgets

class TF_Main : public QWidget {
    Q_OBJECT

public:
    // The windows other parts provide; a command whose window is missing
    // stays disabled with a tool tip that says so.
    struct Windows {
        // The kind's record editor on the current row of its table.
        std::function<void(TF_Main&, const inventory::ObjectKind&)> editor;
        // The commune list of the picked objects.
        std::function<void(TF_Main&)> communes;
        // "Moje dane": the profile form (no logins) and the user editor on a user id.
        std::function<void(TF_Main&)> userProfile;
        std::function<void(TF_Main&, const QVariant& userId)> userEditor;
        // "Zmiana hasła": the new password's hash, empty on Cancel.
        std::function<QString(TF_Main&)> newPassword;
        // Lists shown by "Etykiety" and "Lista podpowiedzi" between their own steps.
        std::function<void(TF_Main&)> fieldLabels;
        std::function<void(TF_Main&)> hintList;
        // The spreadsheet export of the active view into a file.
        std::function<void(TF_Main&, widgets::GridView&, const QString& file)> exportXls;
        // The report of the active view, titled with its tab's caption.
        std::function<void(TF_Main&, widgets::GridView&, const QString& title)> report;
        // The logged-in user's data changed (message 1225): the report set-up reads it again.
        std::function<void(TF_Main&)> userDataChanged;
        // Forms by command id (dictionaries, layers, users, configuration ...).
        QHash<QString, std::function<void(TF_Main&)>> forms;
    };

    enum Panel { PanelUpdate, PanelDatabase, PanelUser, PanelCad, PanelProgress, PanelKeyboard };

    TF_Main(TDane& dane, ui::Prompter& prompter, Windows windows = {}, QWidget* parent = nullptr);
    ~TF_Main() override;

    static inline const QString FormName = QStringLiteral("F_Main");

    TDane& Dane() const { return dane_; }
    widgets::CommandRegistry* Commands() const { return commands_; }
    widgets::Ribbon* dxRibbon() const { return ribbon_; }
    widgets::StatusBar* dxRibbonStatusBar() const { return status_; }
    widgets::DataGrid* Grid() const { return grid_; }
    QAction* Action(const QString& id) const;
    bool GridShown() const;
    // The kind of the grid's active tab.
    const inventory::ObjectKind* ActiveKind() const;
    // Why a command cannot run yet (its window is missing); empty when it can.
    QString MissingFor(const QString& id) const;

    // The recent-drawings list, newest first.
    QStringList RecentDrawings() const { return recent_; }
    // The property store's file.
    QString PropertyStoreFile() const;
    // Opens a URL (the help button); the desktop's handler by default.
    std::function<bool(const QUrl&)> OpenUrl;

    // The update check started when the window was first shown (null before).
    TThread_SprawdzaniaWersji* UpdateCheck() const { return updateCheck_.get(); }

    // The folder and name proposed for the export of the active tab.
    QString ProposedExportFileName() const;

public slots:
    // Handlers, named after their actions: the command table names them.
    void AcDane_CzytajExecute();
    void AcDane_EdytujExecute();
    void AcDane_PokazExecute();
    void AcDane_WczytajExecute();
    void AcDane_TerytExecute();
    void AcDane_ExportXLSExecute();
    void AcDane_DrukujExecute();
    void AcDane_PokazSzerokoscExecute();
    void AcUser_DaneExecute();
    void AcUser_HasloExecute();
    void AcSystem_EtykietyExecute();
    void AcSystem_TipsListExecute();
    void AcSystem_KoniecExecute();
    void dxBarButton_FilterClick();
    void dxRibbonHelpButtonClick();
    void dxBarApplicationMenuExtraPaneItemClick(const QString& file);
    void dxRibbonStatusBarPanels0DblClick();
    void StatusPanelDblClick(int panel);

public:
    // The user's rights for the level: the registry shows and hides the
    // commands, the ribbon its tabs and groups by their levels.
    void ApplyRights(int level);
    // Screen tips from the hint table.
    void BuildScreenTips();
    // Captions in the localizer's language.
    void Retranslate();

signals:
    // After every import, successful or not.
    void drawingRead();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void BuildCommands();
    // The row's handler inside the guard every command runs in.
    std::function<void()> HandlerFor(const inventory::MainCommand& command);
    // Runs a handler; an error it raises ends in an error box, not in the event loop.
    void RunGuarded(const std::function<void()>& handler);
    void BuildStatusBar();
    void BuildGrid();
    void RestoreProperties();
    void SaveProperties() const;
    void ShowGrid(bool shown);
    void ShowDrawingName(const QString& name);
    void RememberDrawing(const QString& path);
    void RefreshUserPanel();
    // The update check's outcome in its panel; "Koniec" waits for its end.
    void StartUpdateCheck();
    // The help button works only with an address to open.
    void RefreshHelpButton();
    // A warning with OK in the current language.
    void Warn(const QString& key);
    bool ActiveViewHasRows() const;
    // The active view's data set on the row current in the view, or null
    // when the view shows no current row (the editor and "show" act on it).
    data::DataSet* OnActiveViewsCurrentRow() const;
    QString LocalText(const QString& key) const;

    TDane& dane_;
    TOrbAplMain& apl_;
    ui::Prompter& prompter_;
    Windows windows_;
    widgets::CommandRegistry* commands_;
    widgets::Ribbon* ribbon_;
    widgets::StatusBar* status_;
    widgets::DataGrid* grid_;
    QStackedWidget* centre_;
    QWidget* blank_;
    QList<widgets::GridView*> views_;
    QStringList recent_;
    bool shownOnce_ = false;
    bool closing_ = false;
    std::unique_ptr<TThread_SprawdzaniaWersji> updateCheck_;
};

}  // namespace vantora
