/*
 * Builds the list window that TFOrbLe and TFOrbLi share. The constructor lays out the tool bar,
 * grid and bottom buttons. BuildToolBar makes one action per Item and wires each to a command.
 * SetDataSet replaces the grid view and subscribes to the data set's signals, which drive
 * UpdateActions and UpdateStateText. The first showEvent opens a closed data set, restores the
 * saved layout and applies the settings' rights. done asks about unsaved edits and saves the
 * layout before closing, and commands run inside Guard so a thrown failure becomes an error
 * message.
 */
#include "OrbList.h"

#include "DataFailure.h"

#include "forms/OrbFormGlyphs.h"
#include "forms/OrbListHooks.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "framework/OrbTaskDialog.h"
#include "framework/ui/InterfaceLanguage.h"
#include "widgets/DataGrid.h"
#include "widgets/Glyphs.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"
#include "forms/OrbOpenSaveDialogs.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantora {

using data::DataSet;
using widgets::GridView;
using widgets::Localizer;

// Function-local static: it is created on the first call and is the same object for every list
// window and for the report library that fills it in.
TOrbListReports& ListReports() {
    static TOrbListReports reports;
    return reports;
}

namespace {

// One caption source per Item: a ResourceStrings key when stringName is non-empty, otherwise the
// two fixed texts chosen by locale.
struct ToolItem {
    const char* stringName;  // a row of the string table, or empty for the navigator's own texts
    const char* polish;
    const char* english;
};

// Captions of the tool bar items, by Item.
constexpr ToolItem kItems[] = {
    {"", "Pierwszy", "First"},
    {"", "Poprzedni", "Prior"},
    {"", "Następny", "Next"},
    {"", "Ostatni", "Last"},
    {"", "Dodaj", "Insert"},
    {"", "Edycja", "Edit"},
    {"", "Usuń", "Delete"},
    {"", "Odśwież", "Refresh"},
    {"", "Zapisz", "Post"},
    {"", "Porzuć", "Cancel"},
    {"orbSLiExpand", "", ""},
    {"orbSLiCollapse", "", ""},
    {"orbSLiRefreshView", "", ""},
    {"orbSLIReport", "", ""},
    {"orbSLIExport", "", ""},
};
// ItemCaption indexes kItems directly by Item, so a new Item without its row here stops the build
// instead of reading past the array.
static_assert(std::size(kItems) == TFOrbList::ItemCount);

// Every locale other than English is treated as Polish, so kItems needs only its two text columns.
int UiLocale() {
    return Localizer::instance().Locale() == LocaleEnglish ? LocaleEnglish : LocalePolish;
}

}  // namespace

// For example, ItemExpand has a string name, so its caption comes from ResourceStrings in the
// given locale. NavFirst has none, so it gives "First" for LocaleEnglish and the Polish text for
// any other locale.
QString TFOrbList::ItemCaption(Item item, int locale) {
    const ToolItem& def = kItems[item];
    if (*def.stringName)
        return ResourceStrings::instance().Text(QString::fromLatin1(def.stringName), locale);
    return QString::fromUtf8(locale == LocaleEnglish ? def.english : def.polish);
}

QString TFOrbList::StateCaption(DataSet::State state, bool english) {
    switch (state) {
        case DataSet::State::Inactive:
            return english ? QStringLiteral("Data not available") : QStringLiteral("Dane niedostępne");
        case DataSet::State::Browse:
            return english ? QStringLiteral("Viewing records") : QStringLiteral("Przeglądanie rekordów");
        case DataSet::State::Edit:
            return english ? QStringLiteral("Edit record") : QStringLiteral("Edycja rekordu");
        case DataSet::State::Insert:
            return english ? QStringLiteral("New record") : QStringLiteral("Nowy rekord");
    }
    // Reached only for a State value outside the four cases above, which yields an empty caption.
    return {};
}

TFOrbList::TFOrbList(Kind kind, ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), kind_(kind), prompter_(prompter) {
    // The dialog's objectName is also the key passed to RestoreLayout and SaveLayout, so the two
    // kinds keep separate grid layouts in the same file.
    setObjectName(kind == Kind::Le ? QStringLiteral("FOrbLe") : QStringLiteral("FOrbLi"));
    setWindowTitle(QStringLiteral("Lista"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("BarManagerBar"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    root->addWidget(toolBar_);

    grid_ = new widgets::DataGrid(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetTabsVisible(false);
    root->addWidget(grid_, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch(1);
    btWybierz_ = new QPushButton(bottom);
    btWybierz_->setObjectName(QStringLiteral("BtWybierz"));
    // Enter in the dialog presses Wybierz. With autoDefault off on both buttons, giving focus to
    // Close does not move Enter onto it.
    btWybierz_->setDefault(true);
    btWybierz_->setAutoDefault(false);
    bClose_ = new QPushButton(bottom);
    bClose_->setObjectName(QStringLiteral("BClose"));
    bClose_->setAutoDefault(false);
    for (QPushButton* b : {btWybierz_, bClose_}) b->setMinimumWidth(96);
    buttons->addWidget(btWybierz_);
    buttons->addWidget(bClose_);
    root->addWidget(bottom);
    connect(btWybierz_, &QPushButton::clicked, this, &TFOrbList::Wybierz);
    // Close goes through reject and therefore through done, where the unsaved-edit prompt and the
    // layout save happen.
    connect(bClose_, &QPushButton::clicked, this, &QDialog::reject);

    // The order matters: BuildToolBar creates the actions and stateText_ that Retranslate,
    // UpdateActions and UpdateStateText use unchecked.
    BuildToolBar();
    FollowInterfaceLanguage();
    Retranslate();
    UpdateActions();
    UpdateStateText();
    // After this, every language change re-runs Retranslate. The destructor unregisters this
    // window before the widget goes away.
    Localizer::instance().Register(this, [this] { Retranslate(); });
    resize(760, 520);
}

TFOrbList::~TFOrbList() {
    Localizer::instance().Unregister(this);
    // The data set connections are dropped first, so state signals raised by the Cancel and Close
    // below no longer reach this window's update slots.
    for (const auto& c : dataConnections_) disconnect(c);
    // dataSet_ is a QPointer, so a data set already destroyed elsewhere reads as null here and is
    // left alone.
    if (!dataSet_) return;
    try {
        if (Editing()) dataSet_->Cancel();
        // Only a data set that OnShown opened is closed. One the opener had opened before the
        // first show stays open.
        if (openedHere_) dataSet_->Close();
    } catch (const std::exception&) {
        // Nothing to tell a window that is going away.
    }
}

// Each layout row adds one action and stores it at actions_[item]. The five rows flagged
// separatorBefore give separators_ five entries, in the group order that UpdateSeparators relies
// on.
void TFOrbList::BuildToolBar() {
    const struct {
        Item item;
        FormGlyph glyph;
        bool separatorBefore;
    } layout[] = {
        {NavFirst, FormGlyph::First, false},
        {NavPrior, FormGlyph::Prior, false},
        {NavNext, FormGlyph::Next, false},
        {NavLast, FormGlyph::Last, false},
        {NavInsert, FormGlyph::Insert, true},
        {NavEdit, FormGlyph::Edit, false},
        {NavDelete, FormGlyph::Delete, false},
        {NavRefresh, FormGlyph::Refresh, false},
        {NavPost, FormGlyph::Post, true},
        {NavCancel, FormGlyph::Cancel, false},
        {ItemExpand, FormGlyph::Expand, true},
        {ItemCollapse, FormGlyph::Collapse, false},
        {ItemRestoreView, FormGlyph::RestoreView, true},
        {ItemPrint, FormGlyph::First, true},
        {ItemExport, FormGlyph::First, false},
    };
    // Object names indexed by Item, so their order must follow the enum.
    static const char* const names[] = {"NavFirst", "NavPrior",  "NavNext",     "NavLast",       "NavInsert",
                                        "NavEdit",  "NavDelete", "NavRefresh",  "NavPost",       "NavCancel",
                                        "AcExpand", "AcCollapse", "AcRefreshView", "AcReport", "AcExport"};
    for (const auto& entry : layout) {
        if (entry.separatorBefore) separators_ << toolBar_->addSeparator();
        // Print and Export take their pictures from the widgets glyph set, so the glyph column of
        // their layout rows is not used.
        QIcon icon = entry.item == ItemPrint    ? widgets::GlyphIcon(widgets::Glyph::Print)
                     : entry.item == ItemExport ? widgets::GlyphIcon(widgets::Glyph::ExportXls)
                                                : FormGlyphIcon(entry.glyph);
        auto* action = toolBar_->addAction(icon, QString());
        action->setObjectName(QString::fromLatin1(names[entry.item]));
        // WindowShortcut makes a key work anywhere in this dialog, including while the grid has
        // focus.
        action->setShortcutContext(Qt::WindowShortcut);
        actions_[size_t(entry.item)] = action;
    }
    // Print and Export show their captions beside the picture.
    for (Item item : {ItemRestoreView, ItemPrint, ItemExport})
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(Action(item))))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // This separator is not in separators_, so UpdateSeparators never hides it. The expanding
    // spacer pushes stateText_ to the right end of the bar.
    stateSeparator_ = toolBar_->addSeparator();
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    stateText_ = new QLabel(toolBar_);
    stateText_->setObjectName(QStringLiteral("StateText"));
    stateText_->setContentsMargins(8, 0, 8, 0);
    toolBar_->addWidget(stateText_);

    // Le lists get the extra navigation, edit, post and expand/collapse keys. Insert, F5, Ctrl+P
    // and Ctrl+E apply to both kinds.
    const bool le = kind_ == Kind::Le;
    const auto key = [](QKeyCombination k) { return QKeySequence(k); };
    if (le) {
        Action(NavFirst)->setShortcut(key(Qt::CTRL | Qt::Key_F));
        Action(NavLast)->setShortcut(key(Qt::CTRL | Qt::Key_L));
        Action(NavEdit)->setShortcut(QKeySequence(Qt::Key_F2));
        Action(NavDelete)->setShortcut(key(Qt::CTRL | Qt::Key_Delete));
        Action(NavPost)->setShortcut(key(Qt::CTRL | Qt::Key_S));
        Action(ItemExpand)->setShortcut(key(Qt::CTRL | Qt::Key_R));
        Action(ItemCollapse)->setShortcut(key(Qt::CTRL | Qt::Key_Z));
    }
    Action(NavInsert)->setShortcut(QKeySequence(Qt::Key_Insert));
    Action(NavRefresh)->setShortcut(QKeySequence(Qt::Key_F5));
    Action(ItemPrint)->setShortcut(key(Qt::CTRL | Qt::Key_P));
    Action(ItemExport)->setShortcut(key(Qt::CTRL | Qt::Key_E));

    // Navigation and expand/collapse do nothing until SetDataSet has made a view. Insert and Edit
    // go to the subclass through the virtual commands.
    connect(Action(NavFirst), &QAction::triggered, this, [this] { if (view_) view_->GoFirst(); });
    connect(Action(NavPrior), &QAction::triggered, this, [this] { if (view_) view_->GoPrior(); });
    connect(Action(NavNext), &QAction::triggered, this, [this] { if (view_) view_->GoNext(); });
    connect(Action(NavLast), &QAction::triggered, this, [this] { if (view_) view_->GoLast(); });
    connect(Action(NavInsert), &QAction::triggered, this, [this] { InsertCommand(); });
    connect(Action(NavEdit), &QAction::triggered, this, [this] { EditCommand(); });
    connect(Action(NavDelete), &QAction::triggered, this, &TFOrbList::Delete);
    connect(Action(NavRefresh), &QAction::triggered, this, &TFOrbList::Refresh);
    connect(Action(NavPost), &QAction::triggered, this, &TFOrbList::Post);
    connect(Action(NavCancel), &QAction::triggered, this, &TFOrbList::Cancel);
    connect(Action(ItemExpand), &QAction::triggered, this, [this] { if (view_) view_->ExpandAll(); });
    connect(Action(ItemCollapse), &QAction::triggered, this, [this] { if (view_) view_->CollapseAll(); });
    connect(Action(ItemRestoreView), &QAction::triggered, this, &TFOrbList::RestoreFactoryView);
    connect(Action(ItemPrint), &QAction::triggered, this, &TFOrbList::Print);
    connect(Action(ItemExport), &QAction::triggered, this, &TFOrbList::Export);
}

// Runs at construction, on each localizer change and again at first show once settings exist. It
// ends by refreshing the state text in the same locale.
void TFOrbList::Retranslate() {
    const int locale = UiLocale();
    for (int i = 0; i < ItemCount; ++i) {
        const Item item = Item(i);
        Action(item)->setText(ItemCaption(item, locale));
        // The tool tips are the Polish captions, Export's a longer one.
        Action(item)->setToolTip(item == ItemExport ? QStringLiteral("Eksport do pliku XLS (MS Excel)")
                                                    : ItemCaption(item, LocalePolish));
    }
    btWybierz_->setText(ResourceStrings::instance().Text(QStringLiteral("orbSLISelect"), locale));
    bClose_->setText(ResourceStrings::instance().Text(QStringLiteral("orbSLIClose"), locale));
    UpdateStateText();
}

void TFOrbList::SetDataSet(DataSet* dataSet, QList<widgets::GridColumn> columns) {
    // Old connections go before the old view is deleted. A null data set returns early, leaving
    // the window with no view and no data connections.
    for (const auto& c : dataConnections_) disconnect(c);
    dataConnections_.clear();
    if (view_) {
        grid_->hide();
        delete view_;  // the grid's only level goes with it
        view_ = nullptr;
    }
    dataSet_ = dataSet;
    if (!dataSet) return;
    view_ = new GridView(QStringLiteral("GridDBTableViewMain"), dataSet, std::move(columns));
    view_->setObjectName(QStringLiteral("GridDBTableViewMain"));
    view_->SetFilterRowVisible(true);
    view_->SetFilterImmediate(true);
    view_->SetGroupByBoxVisible(false);
    view_->SetAutoWidth(true);
    view_->SetCellAutoHeight(true);
    view_->SetRowIndicatorVisible(true);
    // SetUpView applies the kind's settings over the defaults above. DesignView then adds the
    // subclass's grouping and sorting before the view joins the grid.
    SetUpView(*view_);
    DesignView(*view_);
    grid_->AddLevel(QStringLiteral("GL_Main"), view_);
    grid_->show();

    // Deleting through the view asks the user via ConfirmDelete. An edit or delete the view
    // refuses reaches the user as an error through editRefused.
    view_->confirmDelete = [this] { return ConfirmDelete(); };
    connect(view_, &GridView::editRefused, this, &TFOrbList::ShowError);
    // Any change of current row, row count or model layout re-evaluates which actions are enabled.
    // Only a state change also redraws the state text.
    const auto update = [this] { UpdateActions(); };
    dataConnections_ << connect(dataSet, &DataSet::stateChanged, this, [this] {
        UpdateActions();
        UpdateStateText();
    });
    dataConnections_ << connect(dataSet, &DataSet::currentRowChanged, this, update);
    dataConnections_ << connect(dataSet, &DataSet::rowsInserted, this, update);
    dataConnections_ << connect(dataSet, &DataSet::rowsRemoved, this, update);
    dataConnections_ << connect(dataSet, &DataSet::rowsReset, this, update);
    // These two model connections are not kept in dataConnections_, so the disconnect loops above
    // do not remove them.
    connect(view_->Model(), &QAbstractItemModel::modelReset, this, update);
    connect(view_->Model(), &QAbstractItemModel::layoutChanged, this, update);
    UpdateActions();
    UpdateStateText();
}

bool TFOrbList::English() const {
    return MessagesEnglish(OrbMain);
}

bool TFOrbList::Editing() const {
    // True only in the Edit and Insert states. A null data set counts as not editing.
    return dataSet_ && (dataSet_->state() == DataSet::State::Edit || dataSet_->state() == DataSet::State::Insert);
}

void TFOrbList::ShowError(const QString& message) {
    prompter_.show(ui::MsgType::Error, message);
}

void TFOrbList::Guard(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        // DataFailureText builds the message in the language English() picks. Exceptions not
        // derived from std::exception are not caught here.
        ShowError(DataFailureText(e, English()));
    }
}

namespace {

// The open cell editor of a view: the focused widget inside its rows, or
// the editor child of the rows' area when focus is elsewhere.
QWidget* CellEditor(GridView* view) {
    // With no edit open in the table there is no editor. When focus is inside the viewport, the
    // loop climbs from the focused widget to the viewport's direct child, because an editor may
    // hold inner widgets that take the focus.
    if (!view || !view->Table()->Editing()) return nullptr;
    QWidget* viewport = view->Table()->viewport();
    QWidget* focus = QApplication::focusWidget();
    if (focus && viewport->isAncestorOf(focus)) {
        while (focus->parentWidget() != viewport) focus = focus->parentWidget();
        return focus;
    }
    // Otherwise the first visible direct child of the viewport is taken as the editor.
    for (QWidget* child : viewport->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) return child;
    return nullptr;
}

}  // namespace

void TFOrbList::CommitCellEditor() {
    QWidget* editor = CellEditor(view_);
    if (!editor) return;
    // commitData and closeEditor are slots of the item view, so they are called by name through
    // the meta-object system. The commit writes the text to the model first, and NoHint then
    // closes the editor without moving to another cell.
    QMetaObject::invokeMethod(view_->Table(), "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(view_->Table(), "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TFOrbList::CloseCellEditor() {
    QWidget* editor = CellEditor(view_);
    if (!editor) return;
    // RevertModelCache drops the editor's text, so Cancel, Delete and a "No" at closing do not
    // first store a half-typed value.
    QMetaObject::invokeMethod(view_->Table(), "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
}

// ---- state

void TFOrbList::UpdateActions() {
    // Worked example: with SeenRows {3, 7, 9} and current row 7, all four moves are enabled. At
    // row 3 only Next and Last are, and at row 9 only First and Prior. With no view or no rows
    // shown, all four are off.
    const bool active = dataSet_ && dataSet_->Active();
    const bool editing = Editing();
    const bool empty = !active || dataSet_->IsEmpty();
    bool atFirst = true, atLast = true;
    if (active && view_) {
        const std::vector<int>& rows = view_->SeenRows();
        const int current = dataSet_->CurrentRow();
        if (dataSet_->state() == DataSet::State::Insert) {
            // The new record is the last row shown.
            atFirst = rows.empty();
            atLast = true;
        } else if (!rows.empty()) {
            atFirst = current == rows.front();
            atLast = current == rows.back();
        }
    }
    Action(NavFirst)->setEnabled(active && !atFirst);
    Action(NavPrior)->setEnabled(active && !atFirst);
    Action(NavNext)->setEnabled(active && !atLast);
    Action(NavLast)->setEnabled(active && !atLast);
    Action(NavInsert)->setEnabled(active);
    // Edit needs a current record and no edit in progress. Delete stays available while editing,
    // even when the set is empty, as when its first record is being inserted.
    Action(NavEdit)->setEnabled(active && !editing && !empty);
    Action(NavDelete)->setEnabled(active && (!empty || editing));
    Action(NavRefresh)->setEnabled(active);
    Action(NavPost)->setEnabled(editing);
    Action(NavCancel)->setEnabled(editing);
    Action(ItemExpand)->setEnabled(view_ != nullptr);
    Action(ItemCollapse)->setEnabled(view_ != nullptr);
    Action(ItemRestoreView)->setEnabled(view_ != nullptr);
    // Print needs the report set-up as well as the printGrid hook, while Export needs only
    // exportGrid. Both need settings and a view.
    Action(ItemPrint)->setEnabled(view_ && OrbMain && ReportSetup && ListReports().printGrid);
    Action(ItemExport)->setEnabled(view_ && OrbMain && ListReports().exportGrid);
}

void TFOrbList::UpdateStateText() {
    // This follows the localizer's language, as Retranslate does, not the settings' language that
    // English() uses for messages.
    const bool english = UiLocale() == LocaleEnglish;
    stateText_->setText(StateCaption(dataSet_ ? dataSet_->state() : DataSet::State::Inactive, english));
    // Shown at once, even in the middle of a long command.
    if (stateText_->isVisible()) stateText_->repaint();
}

void TFOrbList::UpdateSeparators() {
    // A rule shows only when something of its group does.
    const QList<QList<Item>> groups = {{NavInsert, NavEdit, NavDelete, NavRefresh},
                                       {NavPost, NavCancel},
                                       {ItemExpand, ItemCollapse},
                                       {ItemRestoreView},
                                       {ItemPrint, ItemExport}};
    // groups[g] pairs with separators_[g], the separator made before that group's first item, so
    // both lists must keep the same order and length.
    for (qsizetype g = 0; g < groups.size(); ++g) {
        bool any = false;
        for (Item item : groups[g]) any = any || Action(item)->isVisible();
        separators_[g]->setVisible(any);
    }
}

// ---- lifecycle

void TFOrbList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // shown_ limits OnShown to the first show; showing again after a hide runs only the base
    // handler.
    if (shown_) return;
    shown_ = true;
    OnShown();
}

// OnShown reads what the opener set after construction (OrbMain, AllowEdit, OnSelect), so changing
// AllowEdit or OnSelect after the first show does not change what is visible.
void TFOrbList::OnShown() {
    if (OrbMain) Retranslate();
    if (dataSet_ && !dataSet_->Active()) {
        // This is set before the open is tried, so it stays true even when Open throws and Guard
        // reports the failure.
        openedHere_ = true;
        Guard([this] { dataSet_->Open(); });
    }
    if (OrbMain) {
        const QString file = LayoutFile();
        if (view_ && !file.isEmpty()) view_->RestoreLayout(file, objectName());
        // Export is always offered in Li lists, and in Le lists only with UserCanExport. Print
        // keeps any earlier hiding and is also hidden without UserCanPrint.
        Action(ItemExport)->setVisible(kind_ == Kind::Li || OrbMain->GetBool(QStringLiteral("UserCanExport")));
        Action(ItemPrint)->setVisible(Action(ItemPrint)->isVisible() &&
                                      OrbMain->GetBool(QStringLiteral("UserCanPrint")));
    }
    // With AllowEdit false the edit items are hidden, not just disabled. UpdateSeparators then
    // also hides the separator of the Post and Cancel group.
    for (Item item : {NavInsert, NavEdit, NavDelete, NavPost, NavCancel}) Action(item)->setVisible(AllowEdit);
    // Wybierz shows only when an OnSelect handler is set.
    btWybierz_->setVisible(bool(OnSelect));
    UpdateSeparators();
    UpdateActions();
    UpdateStateText();
    if (view_) view_->Table()->setFocus();
}

void TFOrbList::done(int result) {
    if (OrbMain) {
        // Without settings, neither the prompt nor the layout save happens. Yes commits the open
        // cell editor and posts; any other answer reverts the editor and cancels.
        if (Editing()) {
            const bool english = OrbMain->IsEnglish();
            TOrbTaskDialog dialog;
            dialog.Title = english ? QStringLiteral("The data is not saved") : QStringLiteral("Dane nie zostały zapisane");
            dialog.Text = english ? QStringLiteral("Edited data are not saved. Save them?")
                                  : QStringLiteral("Edytowane dane nie są zapisane. Zapisać je ?");
            dialog.MainIcon = ui::MsgType::Confirmation;
            dialog.CommonButtons = ui::BtnYes | ui::BtnNo;
            dialog.DefaultButton = ui::BtnYes;
            dialog.Flags = 0;
            dialog.OldDlgType = ui::MsgType::Confirmation;
            dialog.OldDlgButtons = ui::BtnYes | ui::BtnNo;
            dialog.Run(prompter_);
            try {
                if (dialog.ModalResult() == ui::BtnYes) {
                    CommitCellEditor();
                    dataSet_->Post();
                } else {
                    CloseCellEditor();
                    dataSet_->Cancel();
                }
            } catch (const std::exception& e) {
                // A record the data set refused stays in editing and the window open.
                ShowError(QString::fromStdString(e.what()));
                return;
            }
        }
        const QString file = LayoutFile();
        if (view_ && !file.isEmpty()) view_->SaveLayout(file, objectName());  // failures are not told
    }
    QDialog::done(result);
}

// Empty when there are no settings, which makes both the layout restore and the layout save skip.
QString TFOrbList::LayoutFile() const {
    return OrbMain ? OrbMain->GetGridConfigFile() : QString();
}

// ---- commands

void TFOrbList::Wybierz() {
    // Both buttons are disabled while OnSelect runs. Guard catches failures, so they are always
    // re-enabled, and only a handler that sets accepted closes the window with accept.
    btWybierz_->setEnabled(false);
    bClose_->setEnabled(false);
    bool accepted = false;
    Guard([&] {
        // A missing handler, key name, data set, open data set or key field leaves accepted false
        // and the window open, without a message.
        if (!OnSelect || KeyFieldName.isEmpty() || !dataSet_ || !dataSet_->Active()) return;
        data::Field* key = dataSet_->FindField(KeyFieldName);
        if (!key) return;
        OnSelect(*this, key->value(), accepted);
    });
    btWybierz_->setEnabled(true);
    bClose_->setEnabled(true);
    if (accepted) accept();
}

bool TFOrbList::ConfirmDelete() {
    ui::Message m;
    m.type = ui::MsgType::Confirmation;
    m.caption = QString();  // the application title
    m.text = ResourceStrings::instance().Text(QStringLiteral("dxSBAR_DELETERECORD"), UiLocale());
    m.buttons = ui::BtnYes | ui::BtnNo;
    m.defaultButton = ui::BtnYes;
    // Any answer other than Yes refuses the delete.
    return prompter_.message(m) == ui::BtnYes;
}

void TFOrbList::Delete() {
    if (!view_ || !dataSet_ || !dataSet_->Active()) return;
    CloseCellEditor();
    view_->DeleteCurrent();  // asks through ConfirmDelete; refusals come back as editRefused
}

void TFOrbList::Refresh() {
    if (!dataSet_ || !dataSet_->Active()) return;
    // The open editor's text is committed first, so it reaches the record before the data set
    // refreshes.
    CommitCellEditor();
    Guard([this] { dataSet_->Refresh(); });
}

void TFOrbList::Post() {
    if (!Editing()) return;
    // Post commits the editor's text before posting; Cancel below instead reverts it before
    // cancelling.
    CommitCellEditor();
    Guard([this] { dataSet_->Post(); });
}

void TFOrbList::Cancel() {
    if (!Editing()) return;
    CloseCellEditor();
    Guard([this] { dataSet_->Cancel(); });
}

void TFOrbList::RestoreFactoryView() {
    if (!view_) return;
    const bool english = English();
    ui::Message m;
    m.type = ui::MsgType::Confirmation;
    m.caption = english ? QStringLiteral("Restore settings") : QStringLiteral("Przywróć ustawienia");
    m.text = english ? QStringLiteral("The command will restore \"factory\" settings table viewing.\r\nContinue?")
                     : QStringLiteral("Polecenie przywróci \"fabryczne\" ustawienia wyświetlanej tabeli.\r\nKontynuować ?");
    m.buttons = ui::BtnYes | ui::BtnNo;
    m.defaultButton = ui::BtnYes;
    // Nothing is reset unless the user answers Yes. DesignView then re-applies the subclass's
    // grouping and sorting on the restored view.
    if (prompter_.message(m) != ui::BtnYes) return;
    view_->RestoreFactoryLayout();
    DesignView(*view_);
}

void TFOrbList::Print() {
    // The window title becomes the report title, the request title and the export base name. For
    // example, application name "A" and title "Lista" give the base "A_Lista".
    const auto& print = ListReports().printGrid;
    if (!view_ || !ReportSetup || !OrbMain || !print) return;
    Guard([&] {
        const QString caption = windowTitle();
        ReportSetup->SetReportTitle(caption, QString());
        ReportSetup->SetExportFileNames(OrbMain->AplName() + QStringLiteral("_") + caption, false);
        GridReportRequest request;
        request.view = view_;
        request.title = caption;
        request.author = OrbMain->GetStr(QStringLiteral("UserNameCO"));
        request.centre = OrbMain->AplName();
        // Only Li lists ask the report to prepare its pages before the preview shows.
        request.prepareFirst = kind_ == Kind::Li;
        print(request);
    });
}

void TFOrbList::Export() {
    const auto& exportGrid = ListReports().exportGrid;
    if (!view_ || !OrbMain || !exportGrid) return;
    const bool english = English();
    const QString name =
        AskSaveFileName(prompter_, english ? QStringLiteral("XLS File") : QStringLiteral("Plik xls"),
                        QStringLiteral("xls"), OrbMain->GetUserFolder(true, true),
                        english ? QStringLiteral("Export to file data table")
                                : QStringLiteral("Plik eksportu tabeli danych"));
    // A cancelled file dialog gives an empty name and ends the export before the hook is called.
    if (name.isEmpty()) return;
    Guard([&] { exportGrid(*view_, name); });
}

}  // namespace vantora
