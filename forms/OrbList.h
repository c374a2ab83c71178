#pragma once

// What the two list windows share: the tool bar with the navigator, the
// grid with its one view GridDBTableViewMain, the bottom panel with
// "Wybierz" and "Zamknij", the state text, the grid layout kept in
// GridConfig.ini, printing, export and the close prompt. TFOrbLe edits in
// the grid; TFOrbLi hands editing to a separate editor.

#include "platform/data/DataSet.h"
#include "platform/ui/Prompter.h"
#include "widgets/GridModel.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <utility>

class QAction;
class QLabel;
class QPushButton;
class QToolBar;

namespace vantora {

class TOrbAplMain;
class TOrbReportSetup;

namespace widgets {
class DataGrid;
class GridView;
}  // namespace widgets

class TFOrbList : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Le, Li };
    // Tool bar items in their order; the first ten form the data navigator.
    enum Item {
        NavFirst,
        NavPrior,
        NavNext,
        NavLast,
        NavInsert,
        NavEdit,
        NavDelete,
        NavRefresh,
        NavPost,
        NavCancel,
        ItemExpand,
        ItemCollapse,
        ItemRestoreView,
        ItemPrint,
        ItemExport,
        ItemCount
    };

    using SelectHandler = std::function<void(TFOrbList& sender, const QVariant& key, bool& accept)>;

    ~TFOrbList() override;

    Kind kind() const { return kind_; }

    // Set by the opener (or changed by a subclass) before the window shows.
    TOrbAplMain* OrbMain = nullptr;
    TOrbReportSetup* ReportSetup = nullptr;
    QString KeyFieldName = QStringLiteral("ID");
    bool AllowEdit = true;
    SelectHandler OnSelect;

    // The subclass names its data set and the designed columns of the view.
    void SetDataSet(data::DataSet* dataSet, QList<widgets::GridColumn> columns);
    data::DataSet* DataSource() const { return dataSet_; }
    widgets::GridView* GridDBTableViewMain() const { return view_; }
    widgets::DataGrid* Grid() const { return grid_; }
    // True when the window opened its data set and closes it again.
    bool OpenedHere() const { return openedHere_; }

    QToolBar* ToolBar() const { return toolBar_; }
    QAction* Action(Item item) const { return actions_[size_t(item)]; }
    QLabel* StateText() const { return stateText_; }
    QPushButton* BtWybierz() const { return btWybierz_; }
    QPushButton* BClose() const { return bClose_; }

    // Commands, as the tool bar and the buttons run them.
    void Wybierz();
    void RestoreFactoryView();
    void Print();
    void Export();
    void Refresh();
    void Post();
    void Cancel();
    void Delete();

    // Re-reads every caption in the localizer's language.
    void Retranslate();
    // The state text of a data set state in a language.
    static QString StateCaption(data::DataSet::State state, bool english);
    // Polish and English captions of a tool bar item.
    static QString ItemCaption(Item item, int locale);

protected:
    TFOrbList(Kind kind, ui::Prompter& prompter, QWidget* parent);

    virtual void InsertCommand() = 0;
    virtual void EditCommand() = 0;
    // Per-kind settings of the view, right after it is made.
    virtual void SetUpView(widgets::GridView& view) = 0;
    // A subclass's designed grouping and sorting: applied when the view is
    // made and again after "Restore factory view", which knows only the
    // view's plain columns.
    virtual void DesignView(widgets::GridView& view) { Q_UNUSED(view); }

    void showEvent(QShowEvent* event) override;
    // Every way of closing passes here: the close prompt and the layout.
    void done(int result) override;

    ui::Prompter& prompter() const { return prompter_; }
    // Messages built in code follow the settings' language when there are
    // settings, the localizer's otherwise.
    bool English() const;
    // Runs a command; a failure is shown to the user.
    void Guard(const std::function<void()>& command);
    void ShowError(const QString& message);
    bool Editing() const;
    // Commits the text of an open cell editor into the record.
    void CommitCellEditor();
    void CloseCellEditor();

private:
    void BuildToolBar();
    void OnShown();
    void UpdateActions();
    void UpdateStateText();
    void UpdateSeparators();
    bool ConfirmDelete();
    QString LayoutFile() const;

    Kind kind_;
    ui::Prompter& prompter_;
    QPointer<data::DataSet> dataSet_;
    widgets::GridView* view_ = nullptr;
    widgets::DataGrid* grid_;
    QToolBar* toolBar_;
    std::array<QAction*, ItemCount> actions_{};
    QList<QAction*> separators_;  // before the groups that begin at Insert, Post, Expand, Restore, Print
    QAction* stateSeparator_ = nullptr;
    QLabel* stateText_;
    QPushButton* btWybierz_;
    QPushButton* bClose_;
    QList<QMetaObject::Connection> dataConnections_;
    bool openedHere_ = false;
    bool shown_ = false;
};

// The opening routine of a list window: makes it with the arguments, gives
// it the settings and the report set-up and runs it modally through the
// prompter; on the stack, so it is freed however the run ends.
template <typename List, typename... Args>
void RunListWindow(TOrbAplMain& settings, TOrbReportSetup* reportSetup, ui::Prompter& prompter, Args&&... args) {
    List list(std::forward<Args>(args)...);
    list.OrbMain = &settings;
    list.ReportSetup = reportSetup;
    prompter.execForm(list);
}

}  // namespace vantora
