/*
 * Builds and runs the application's main window: a ribbon of registered commands, a stacked centre
 * that shows either a blank page or a data grid with one level per object kind, and a status bar.
 * FormCreate registers the commands before the ribbon and grid are built, because both look
 * actions up in the registry. The Windows callbacks supply the dialogs, and commands whose
 * callback is absent stay disabled with a tooltip naming what they wait for. The first show
 * applies rights and tips and makes the update check, and closing writes geometry, recent drawings
 * and grid layouts to ini files. Commands dispatch to handlers found by name on the meta-object
 * and are wrapped so that a thrown std::exception becomes an error message.
 */
#include "Main.h"

#include "cadlink/OrbCad2014.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplMainAktualizacja.h"
#include "framework/OrbTaskDialog.h"
#include "framework/OrbThread_SprawdzaniaWersji.h"
#include "framework/ui/InterfaceLanguage.h"
#include "framework/ui/OrbAplMainAktualizacjaPobierz.h"
#include "inventory/MDane.h"
#include "inventory/MainCommands.h"
#include "inventory/ObjectCatalogue.h"
#include "inventory/ui/MainRibbon.h"
#include "platform/automation/CallWait.h"
#include "platform/data/DataSetScope.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/ColorScheme.h"
#include "widgets/CommandRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"
#include "widgets/Ribbon.h"
#include "widgets/StatusBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {

using inventory::MainCommand;
using inventory::MainCommands;
using inventory::MainText;
using inventory::NeededWindow;

namespace {

// While it lives, a call to the CAD program that waits lets the windows
// repaint and take the link's progress notices, but no input: the command
// still runs.
automation::ScopedCallWait RepaintWhileCadWorks() {
    // The wait runs this lambda while a CAD call is pending. Excluding user input keeps a click or
    // key from starting a second command inside the first while paint and posted events still get
    // through.
    return automation::ScopedCallWait([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

// The property store is read and written only as a regular file (or made
// anew): a fifo or a device in its place would stop the window.
bool StoreUsable(const QString& file) {
    struct stat st;
    // A stat failing with ENOENT means the file is not there yet and can be made, so it counts as
    // usable; any other failure makes it unusable.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return errno == ENOENT;
    // Only a regular file passes; a directory, fifo, socket or device returns false.
    return S_ISREG(st.st_mode);
}

// The first argument is the Polish text and the second the English one; Text(apl_.IsEnglish())
// picks between them at the call sites below.
BiText Pair(const char* polish, const char* english) {
    return BiText(QString::fromUtf8(polish), QString::fromUtf8(english));
}

}  // namespace

// Holds references to the data, its application object and the prompter, so all of them must
// outlive the window; windows_ carries the optional dialog callbacks.
TF_Main::TF_Main(TDane& dane, ui::Prompter& prompter, Windows windows, QWidget* parent)
    : QWidget(parent), dane_(dane), apl_(dane.OrbAplMain()), prompter_(prompter), windows_(std::move(windows)) {
    setObjectName(FormName);
    // A replaceable hook: the help button and the update download both open addresses through it.
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    FormCreate();
}

TF_Main::~TF_Main() {
    // A request under way is aborted; nothing of the check outlives the window.
    if (updateCheck_) {
        // Stop followed by wait joins the thread before the unique_ptr deletes it, since
        // destroying a QThread that is still running aborts the program.
        updateCheck_->Stop();
        updateCheck_->wait();
        updateCheck_.reset();
    }
    widgets::Localizer::instance().Unregister(this);
    // The CAD link is cleared only if it still points at this window, so a main window registered
    // later is left alone.
    if (dane_.OrbCad20141().MainWindow == this) dane_.OrbCad20141().MainWindow = nullptr;
}

// Looks the key up in the main text table and picks the variant for the current interface locale.
QString TF_Main::LocalText(const QString& key) const {
    return MainText(key).Text(widgets::Localizer::instance().Locale());
}

// --- creation ----------------------------------------------------------------------

void TF_Main::FormCreate() {
    FollowInterfaceLanguage();
    widgets::ApplyColorScheme(widgets::ColorScheme::Black);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    // The registry must exist and be filled before the ribbon, because the ribbon is built from
    // its actions and BuildGrid reads the checked state of dxBarButton_Filter.
    commands_ = new widgets::CommandRegistry(this, this);
    BuildCommands();
    ribbon_ = new widgets::Ribbon(commands_, this);
    BuildMainRibbon(*ribbon_);
    // Recent-file clicks go through RunGuarded, so an exception while opening or reading a drawing
    // becomes an error box instead of leaving the slot.
    connect(ribbon_->Menu(), &widgets::ApplicationMenu::recentFileClicked, this,
            [this](const QString& file) { RunGuarded([this, file] { dxBarApplicationMenuExtraPaneItemClick(file); }); });
    ribbon_->SetHelpButtonVisible(true);
    connect(ribbon_, &widgets::Ribbon::helpClicked, this, [this] { RunGuarded([this] { dxRibbonHelpButtonClick(); }); });
    BuildStatusBar();
    // The stack holds the blank page and the grid; ShowGrid switches between the two.
    centre_ = new QStackedWidget(this);
    blank_ = new QWidget(centre_);
    blank_->setBackgroundRole(QPalette::Base);
    blank_->setAutoFillBackground(true);
    centre_->addWidget(blank_);
    BuildGrid();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon_);
    layout->addWidget(centre_, 1);
    layout->addWidget(status_);

    // The captions follow the interface language from now on.
    widgets::Localizer::instance().Register(this, [this] { Retranslate(); });
    // Registers this window with the CAD link; the destructor undoes it.
    dane_.OrbCad20141().MainWindow = this;
    // Runs after the ribbon exists because it fills the menu's recent list; Retranslate afterwards
    // sets every caption for the current locale.
    RestoreProperties();
    ribbon_->Tips()->SetStandardFooter(apl_.AplProducer());
    Retranslate();
    ribbon_->SetWindowCaption(apl_.AplProducer() + QLatin1Char(' ') + apl_.AplName());
    // The blank page stays on show until a drawing has been read.
    ShowGrid(false);
}

void TF_Main::BuildCommands() {
    // HandlerFor gives each command its handler; an empty function means the command has nothing
    // to run.
    RegisterMainCommands(*commands_, [this](const MainCommand& c) { return HandlerFor(c); });
    // Commands whose windows are not there yet cannot run.
    for (const MainCommand& c : MainCommands()) {
        // An empty result means the needed window is there; otherwise the text names what the
        // command waits for and becomes the disabled action's tooltip.
        const QString missing = MissingFor(c.action);
        QAction* action = commands_->Action(c.action);
        action->setEnabled(missing.isEmpty());
        if (!missing.isEmpty()) action->setToolTip(missing);
    }
}

// A handler comes from one of two places: a named method invoked through the meta-object, or, for
// Form commands, a callback looked up in windows_.forms by the action id each time it fires.
// indexOfMethod only finds slots and Q_INVOKABLE methods.
std::function<void()> TF_Main::HandlerFor(const MainCommand& c) {
    std::function<void()> handler;
    if (!c.handler.isEmpty()) {
        // Example: handler "AcDane_CzytajExecute" becomes the signature "AcDane_CzytajExecute()"
        // before lookup.
        const QByteArray signature = QMetaObject::normalizedSignature((c.handler + QStringLiteral("()")).toLatin1());
        const int index = metaObject()->indexOfMethod(signature.constData());
        // A name with no matching method stops here in debug builds; in release the command simply
        // gets no handler.
        Q_ASSERT_X(index >= 0, "TF_Main", "a command names a handler the window does not have");
        if (index >= 0)
            handler = [this, method = metaObject()->method(index)] { method.invoke(this, Qt::DirectConnection); };
    } else if (c.needs == NeededWindow::Form) {
        handler = [this, id = c.action] {
            // A form missing at trigger time does nothing.
            if (const auto form = windows_.forms.value(id)) form(*this);
        };
    }
    if (!handler) return {};
    // Every handler returned here runs inside RunGuarded.
    return [this, handler] { RunGuarded(handler); };
}

// Only std::exception and its subclasses are caught and shown; other thrown types propagate.
void TF_Main::RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

QString TF_Main::MissingFor(const QString& id) const {
    const MainCommand* c = inventory::FindMainCommand(id);
    // An unknown id returns empty, so it counts as available.
    if (!c) return {};
    bool have = true;
    switch (c->needs) {
        case NeededWindow::None:
            break;
        case NeededWindow::Editor:
            have = bool(windows_.editor);
            break;
        case NeededWindow::Communes:
            have = bool(windows_.communes);
            break;
        case NeededWindow::UserData:
            // With DbNoAuth set the user's data is the profile window; otherwise it is the user
            // editor.
            have = apl_.GetBool(QStringLiteral("DbNoAuth")) ? bool(windows_.userProfile) : bool(windows_.userEditor);
            break;
        case NeededWindow::Form:
            have = windows_.forms.contains(id);
            break;
    }
    // The text's language follows apl_.IsEnglish(), not the interface locale.
    return have ? QString() : c->waitsFor.Text(apl_.IsEnglish());
}

void TF_Main::BuildStatusBar() {
    status_ = new widgets::StatusBar(this);
    // Panels are reached elsewhere by index through the Panel… constants, so adding or reordering
    // panels here shifts what those constants address.
    status_->AddPanel(250, Qt::AlignCenter);  // update check
    status_->AddPanel(250);                   // database
    status_->AddPanel(200);                   // user
    status_->AddPanel(200);                   // CAD program
    status_->AddProgressPanel(200);
    status_->AddKeyboardPanel();
    connect(status_, &widgets::StatusBar::panelDoubleClicked, this, [this](int panel) { StatusPanelDblClick(panel); });
}

void TF_Main::BuildGrid() {
    // Levels are added in ObjectKinds() order; ActiveKind and Retranslate rely on level i being
    // kinds[i].
    grid_ = new widgets::DataGrid(centre_);
    for (const inventory::ObjectKind& kind : inventory::ObjectKinds()) {
        const inventory::KindGrid& design = kind.gridView;
        auto* view = new widgets::GridView(kind.ViewName(), dane_.ObjectTable(kind.code), design.columns);
        view->setObjectName(kind.ViewName());
        view->SetFilterImmediate(design.filterImmediate);
        view->SetFooterVisible(design.footerVisible);
        view->SetHeaderAutoHeight(design.headerAutoHeight);
        // The views are read-only; changes go through the AcDane_Edytuj action.
        view->SetEditable(false);
        view->SetAllowInsert(false);
        view->SetAllowDelete(false);
        view->SetAutoWidth(true);
        view->SetCellAutoHeight(true);
        // Double-click and Enter trigger the edit action only when it is enabled and visible, so
        // rights and missing windows gate this path as well.
        const auto edit = [this](int) {
            QAction* action = Action(QStringLiteral("AcDane_Edytuj"));
            if (action->isEnabled() && action->isVisible()) action->trigger();
        };
        connect(view, &widgets::GridView::rowDoubleClicked, this, edit);
        connect(view, &widgets::GridView::enterPressed, this, edit);
        grid_->AddLevel(kind.Caption(apl_.IsEnglish()), view);
        views_ << view;
    }
    // The hiding of empty levels starts from the filter button's state; dxBarButton_FilterClick
    // keeps the two in step.
    grid_->SetHideEmptyLevels(Action(QStringLiteral("dxBarButton_Filter"))->isChecked());
    centre_->addWidget(grid_);
    const QString ini = apl_.GetGridConfigFile();
    // Layouts are restored only when a grid config file is set; FormClose writes them back to the
    // same file under FormName.
    if (!ini.isEmpty())
        for (widgets::GridView* view : std::as_const(views_)) view->RestoreLayout(ini, FormName);
}

QAction* TF_Main::Action(const QString& id) const {
    return commands_->Action(id);
}

// --- property store ----------------------------------------------------------------

QString TF_Main::PropertyStoreFile() const {
    const QString folder = apl_.GetStorageFolder();
    // An empty folder means no store: restoring keeps defaults and saving does nothing. The folder
    // is joined without a separator, so it must already end with one.
    return folder.isEmpty() ? QString() : folder + FormName + QStringLiteral(".ini");
}

void TF_Main::RestoreProperties() {
    const QString file = PropertyStoreFile();
    // Maximised unless the store says wsNormal.
    Qt::WindowStates state = Qt::WindowMaximized;
    if (!file.isEmpty() && QFileInfo::exists(file) && StoreUsable(file)) {
        QSettings store(file, QSettings::IniFormat);
        store.beginGroup(FormName);
        // At most 16 recent paths are read, the same limit RememberDrawing keeps.
        recent_ = store.value(QStringLiteral("Recent")).toStringList().mid(0, 16);
        const int monitor = store.value(QStringLiteral("Monitor"), 0).toInt();
        const QList<QScreen*> screens = QGuiApplication::screens();
        QRect geometry(store.value(QStringLiteral("Left"), 0).toInt(), store.value(QStringLiteral("Top"), 0).toInt(),
                       store.value(QStringLiteral("Width"), 0).toInt(),
                       store.value(QStringLiteral("Height"), 0).toInt());
        // A zero or negative width or height means no usable geometry, and the size is left as it
        // is.
        if (geometry.width() > 0 && geometry.height() > 0) {
            // A monitor that is gone: the window comes back on the first one.
            if (monitor < 0 || monitor >= screens.size() ||
                !screens[monitor]->availableGeometry().intersects(geometry))
                if (!screens.isEmpty()) geometry.moveTopLeft(screens[0]->availableGeometry().topLeft());
            setGeometry(geometry);
        }
        const QString saved = store.value(QStringLiteral("WindowState")).toString();
        // Any other value, including a missing one, keeps the window maximised.
        if (saved == QLatin1String("wsNormal")) state = Qt::WindowNoState;
        store.endGroup();
    }
    // Without a window manager a maximised window keeps its own size: give
    // it the screen's until the store says otherwise.
    if (state == Qt::WindowMaximized && !QFileInfo::exists(file))
        if (const QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->availableGeometry());
    setWindowState(state);
    ribbon_->Menu()->SetRecentFiles(recent_);
}

void TF_Main::SaveProperties() const {
    const QString file = PropertyStoreFile();
    // Nothing is saved without a folder, or when the path holds something other than a regular
    // file.
    if (file.isEmpty() || !StoreUsable(file)) return;
    // It holds the paths of the user's drawings: the user's alone, like the
    // user's hives. QSettings replaces the file keeping its mode, so the file
    // is made (or narrowed) to 0600 before it is written.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // O_NOFOLLOW makes the open fail on a symbolic link, and the mode is then left alone; the
    // descriptor is closed at once because only the mode matters.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup(FormName);
    store.setValue(QStringLiteral("Recent"), recent_);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // indexOf gives -1 when the window's screen is not in the list, and the max turns that into 0.
    store.setValue(QStringLiteral("Monitor"), std::max<qsizetype>(0, screens.indexOf(screen())));
    // While maximised, normalGeometry holds the size the window returns to, so that is what is
    // saved; an invalid one falls back to the current geometry.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    store.setValue(QStringLiteral("Left"), normal.left());
    store.setValue(QStringLiteral("Top"), normal.top());
    store.setValue(QStringLiteral("Width"), normal.width());
    store.setValue(QStringLiteral("Height"), normal.height());
    // Any state without the maximised flag is saved as wsNormal.
    store.setValue(QStringLiteral("WindowState"),
                   (windowState() & Qt::WindowMaximized) ? QStringLiteral("wsMaximized") : QStringLiteral("wsNormal"));
    store.endGroup();
    // sync writes the file now rather than when the QSettings goes out of scope.
    store.sync();
}

// --- show and close ----------------------------------------------------------------

void TF_Main::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow runs on the first show only; showing the window again after hiding it skips it.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TF_Main::FormShow() {
    // A failed startup closes the window before rights, tips or the update check are applied.
    if (dane_.StartUpFailed()) {
        close();
        return;
    }
    ApplyRights(dane_.User().EffectiveLevel());
    RefreshUserPanel();
    BuildScreenTips();
    RefreshHelpButton();
    StartUpdateCheck();
    status_->SetPanelText(PanelDatabase, apl_.GetDbLevelText());
    status_->SetPanelText(PanelCad, dane_.OrbCad20141().CadName());
}

void TF_Main::StartUpdateCheck() {
    // The check object is made once; only the destructor releases it.
    if (updateCheck_) return;
    updateCheck_ = std::make_unique<TThread_SprawdzaniaWersji>(apl_);
    QAction* exit = Action(QStringLiteral("AcSystem_Koniec"));
    // While a check runs, the exit action is disabled and the update panel turns red; both
    // connections use this window as context.
    connect(updateCheck_.get(), &TThread_SprawdzaniaWersji::checkStarted, this, [this, exit](const QString& text) {
        exit->setEnabled(false);
        status_->SetPanelLook(PanelUpdate, Qt::red);
        status_->SetPanelText(PanelUpdate, text);
        status_->repaint();
    });
    connect(updateCheck_.get(), &TThread_SprawdzaniaWersji::checkFinished, this,
            [this, exit](const QString& text, bool update) {
                exit->setEnabled(true);
                status_->SetPanelLook(PanelUpdate, {}, update, update);
                status_->SetPanelText(PanelUpdate, text);
                status_->repaint();
                // The record may have brought the help address.
                RefreshHelpButton();
            });
}

void TF_Main::RefreshHelpButton() {
    QToolButton* help = ribbon_->HelpButton();
    // The button is enabled only when HTTPHelp is non-empty, and the tooltip tells which case
    // applies.
    const bool known = !apl_.GetStr(QStringLiteral("HTTPHelp")).isEmpty();
    help->setEnabled(known);
    help->setToolTip(LocalText(known ? QStringLiteral("Vantora_Help") : QStringLiteral("Vantora_HelpMissing")));
}

void TF_Main::closeEvent(QCloseEvent* event) {
    // The event is always accepted, so a close is never refused here.
    FormClose();
    event->accept();
}

void TF_Main::FormClose() {
    // closing_ keeps a second close from saving twice.
    if (closing_) return;
    closing_ = true;
    SaveProperties();
    const QString ini = apl_.GetGridConfigFile();
    // Grid layouts are saved only after a successful startup; the window properties are saved
    // either way.
    if (!ini.isEmpty() && !dane_.StartUpFailed())
        for (widgets::GridView* view : std::as_const(views_)) view->SaveLayout(ini, FormName);
}

// --- rights, texts, tips -----------------------------------------------------------

void TF_Main::ApplyRights(int level) {
    commands_->ApplyRights(level);
}

void TF_Main::Retranslate() {
    const int locale = widgets::Localizer::instance().Locale();
    // Here English follows the interface locale.
    const bool english = locale == LocaleEnglish;
    RetranslateMainRibbon(*ribbon_, locale);
    const QList<inventory::ObjectKind>& kinds = inventory::ObjectKinds();
    // The loop stops at the shorter of the two counts, so no level index goes out of range.
    for (int i = 0; i < kinds.size() && i < grid_->LevelCount(); ++i)
        grid_->SetLevelCaption(i, kinds[i].Caption(english));
    // Labels follow the language too.
    if (!dane_.StartUpFailed() && dane_.Queries()) {
        try {
            dane_.ApplyDataLabels();
        } catch (const std::exception&) {
            // Without the label table the fields keep their names.
        }
    }
    // Only commands still waiting for a window get their tooltip replaced, in the new language.
    for (const MainCommand& c : MainCommands()) {
        const QString missing = MissingFor(c.action);
        if (!missing.isEmpty()) Action(c.action)->setToolTip(missing);
    }
    // Before the first show, the database panel and the screen tips are left to FormShow.
    if (shownOnce_) {
        status_->SetPanelText(PanelDatabase, apl_.GetDbLevelText());
        BuildScreenTips();
    }
    RefreshHelpButton();
}

void TF_Main::BuildScreenTips() {
    widgets::ScreenTips* tips = ribbon_->Tips();
    // Tips are rebuilt from nothing on each call.
    tips->Clear();
    tips->SetStandardFooter(apl_.AplProducer());
    std::unique_ptr<data::OpenedHere> open;
    if (dane_.Queries()) {
        try {
            open = std::make_unique<data::OpenedHere>(dane_.Queries()->Get(QStringLiteral("Q_DsHints")));
        } catch (const std::exception&) {
            // Without Q_DsHints every tip falls back to the caption alone.
            open.reset();
        }
    }
    for (const QString& id : commands_->Ids()) {
        QAction* action = Action(id);
        const QString caption = widgets::PlainCaption(action->text());
        // By default the caption serves as both header and description.
        widgets::ScreenTip tip{caption, caption, {}};
        QString text, hint;
        // A found hint replaces both header and description and also becomes the action's status
        // tip.
        if (open && dane_.Hints().HintFor(inventory::kMainFormName, id, text, hint)) {
            tip.header = hint;
            tip.description = text;
            action->setStatusTip(hint);
        }
        const QString missing = MissingFor(id);
        // The missing-window text is appended after a blank line.
        if (!missing.isEmpty()) tip.description += QStringLiteral("\n\n") + missing;
        tips->SetTip(action, tip);
    }
}

void TF_Main::RefreshUserPanel() {
    status_->SetPanelText(PanelUser, dane_.User().UserName());
}

// --- messages ----------------------------------------------------------------------

bool TF_Main::event(QEvent* e) {
    if (e->type() == TOrbCadProgressEvent::EventType()) {
        const auto* p = static_cast<TOrbCadProgressEvent*>(e);
        // Last and Current feed the status bar's progress panel.
        status_->ShowProgress(p->Last, p->Current);
        // Not marked handled: others may watch the progress too.
        return QWidget::event(e);
    }
    if (e->type() == TUserDataChangedEvent::EventType()) {
        RefreshUserPanel();
        // The optional callback runs guarded; the event is then accepted and consumed.
        if (windows_.userDataChanged) RunGuarded([this] { windows_.userDataChanged(*this); });
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// --- grid ----------------------------------------------------------------------------

bool TF_Main::GridShown() const {
    return centre_->currentWidget() == grid_;
}

void TF_Main::ShowGrid(bool shown) {
    // The cast gives both arms of the conditional the same pointer type.
    centre_->setCurrentWidget(shown ? static_cast<QWidget*>(grid_) : blank_);
}

const inventory::ObjectKind* TF_Main::ActiveKind() const {
    const int level = grid_->ActiveLevel();
    const QList<inventory::ObjectKind>& kinds = inventory::ObjectKinds();
    // Null when no level is active (-1) or the index lies past the kinds list.
    return level >= 0 && level < kinds.size() ? &kinds[level] : nullptr;
}

bool TF_Main::ActiveViewHasRows() const {
    const widgets::GridView* view = grid_->ActiveView();
    // True only with the grid on show, an active view and a non-empty SeenRows.
    return GridShown() && view && !view->SeenRows().empty();
}

// Returns the active view's data set moved to the view's current row, or null when the grid is
// hidden, there is no view, the set is inactive or no row is current.
data::DataSet* TF_Main::OnActiveViewsCurrentRow() const {
    widgets::GridView* view = GridShown() ? grid_->ActiveView() : nullptr;
    data::DataSet* set = view ? view->dataSet() : nullptr;
    const int row = view ? view->CurrentRow() : -1;
    if (!set || !set->Active() || row < 0) return nullptr;
    // The data set may still stand on a row the filter hides.
    if (set->CurrentRow() != row) set->MoveTo(row);
    return set;
}

void TF_Main::Warn(const QString& key) {
    prompter_.show(ui::MsgType::Warning, LocalText(key), ui::BtnOk);
}

void TF_Main::ShowDrawingName(const QString& name) {
    ribbon_->SetDocumentName(name);
}

void TF_Main::RememberDrawing(const QString& path) {
    // Ignored when the path is empty, not an existing file, or already listed; a listed path is
    // not moved to the front.
    if (path.isEmpty() || !QFileInfo(path).isFile() || recent_.contains(path)) return;
    while (recent_.size() > 15) recent_.removeLast();
    recent_.prepend(path);
    ribbon_->Menu()->SetRecentFiles(recent_);
}

// --- commands ------------------------------------------------------------------------

void TF_Main::AcDane_CzytajExecute() {
    // Keeps the active level only if the grid was on show and that tab visible; otherwise -1.
    const int activeBefore =
        GridShown() && grid_->LevelTabVisible(grid_->ActiveLevel()) ? grid_->ActiveLevel() : -1;
    // A selection over a big drawing keeps the CAD program busy before the
    // first entity comes: the window repaints while the call waits.
    const automation::ScopedCallWait wait = RepaintWhileCadWorks();
    ShowGrid(false);
    status_->ShowProgress(0, 0);
    // The window repaints while the link lets events through.
    status_->repaint();
    bool read = false;
    // The guard runs on every exit, including the early return and an exception from ReadDrawing.
    // It takes read by reference, so it sees the value set below.
    const auto finish = qScopeGuard([this, activeBefore, &read] {
        status_->HideProgress();
        QCoreApplication::processEvents();
        // A read that failed leaves nothing of the drawing before on show.
        ShowGrid(read);
        // The tab shown before stays when it still has rows; else the first that has.
        int level = activeBefore;
        for (int i = 0; level < 0 || !grid_->LevelTabVisible(level); ++i) {
            if (i >= grid_->LevelCount()) break;
            level = i;
        }
        if (level >= 0 && grid_->LevelTabVisible(level)) grid_->SetActiveLevel(level);
        // Filling left every table on its last row.
        for (widgets::GridView* view : std::as_const(views_)) view->ShowFromTop();
        // The tab row was laid out while it had no tab to show.
        for (QTabBar* bar : grid_->findChildren<QTabBar*>()) bar->updateGeometry();
        // The arrows and Enter work on the rows at once.
        if (widgets::GridView* view = grid_->ActiveView()) view->Table()->setFocus();
        // Emitted whether or not the read succeeded.
        emit drawingRead();
    });
    // Cleared first so that a failed read shows no name.
    ShowDrawingName(QString());
    read = dane_.ReadDrawing();
    if (!read) return;
    // The ribbon shows the base name without extension; the full path goes to the recent list.
    ShowDrawingName(QFileInfo(dane_.OrbCad20141().DwgName()).completeBaseName());
    RememberDrawing(dane_.DrawingFilePath());
}

void TF_Main::AcDane_EdytujExecute() {
    const inventory::ObjectKind* kind = ActiveKind();
    // Editing needs both an active kind and a current row.
    if (!kind || !OnActiveViewsCurrentRow()) {
        // The same text in every language.
        prompter_.show(ui::MsgType::Warning, QStringLiteral("Nie ma rekordów do edycji."), ui::BtnOk);
        return;
    }
    if (windows_.editor) windows_.editor(*this, *kind);
}

void TF_Main::AcDane_PokazExecute() {
    data::DataSet* set = OnActiveViewsCurrentRow();
    if (!set) {
        Warn(QStringLiteral("Vantora_NoRecordShow"));
        return;
    }
    // The CAD program is pointed at the entity whose HANDLE the current row holds.
    dane_.OrbCad20141().LocateByHandle(set->FieldByName(QStringLiteral("HANDLE"))->asString());
}

void TF_Main::AcDane_WczytajExecute() {
    const automation::ScopedCallWait wait = RepaintWhileCadWorks();
    ShowGrid(false);
    status_->ShowProgress(0, 0);
    QCoreApplication::processEvents();
    // The grid is shown again after storing, even when StoreToDrawing throws.
    const auto finish = qScopeGuard([this] {
        status_->HideProgress();
        QCoreApplication::processEvents();
        ShowGrid(true);
    });
    dane_.StoreToDrawing();
}

void TF_Main::AcDane_TerytExecute() {
    // Without a communes callback nothing happens.
    if (!windows_.communes) return;
    // The picks wait for the user in the CAD program: the windows repaint meanwhile.
    const automation::ScopedCallWait wait = RepaintWhileCadWorks();
    // The list's assignments report their progress on the window's bar.
    status_->ShowProgress(0, 0);
    const auto finish = qScopeGuard([this] { status_->HideProgress(); });
    windows_.communes(*this);
}

// Example: caption "Building Lines", user folder "/home/u/docs" and document "plan" give
// "/home/u/docs/plan_Building_Lines.xls".
QString TF_Main::ProposedExportFileName() const {
    const widgets::DataGrid* grid = grid_;
    QString caption = grid->LevelCaption(grid->ActiveLevel());
    caption.replace(QLatin1Char(' '), QLatin1Char('_'));
    QString folder = apl_.GetUserFolder(true, true);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + ribbon_->DocumentName() + QLatin1Char('_') + caption + QStringLiteral(".xls");
}

void TF_Main::AcDane_ExportXLSExecute() {
    if (!ActiveViewHasRows()) {
        Warn(QStringLiteral("Vantora_NoRecordExport"));
        return;
    }
    // The proposal supplies both the starting folder and the file name.
    const QFileInfo proposed(ProposedExportFileName());
    ui::FileRequest request;
    request.save = true;
    request.filter = QStringLiteral("Pliki xls (*.xls);;Wszystkie pliki (*)");
    request.defaultExt = QStringLiteral("xls");
    request.folder = proposed.path();
    request.fileName = proposed.filePath();
    const std::optional<QString> file = prompter_.fileName(request);
    // A cancelled or empty choice ends without a message.
    if (!file || file->isEmpty()) return;
    if (windows_.exportXls) {
        windows_.exportXls(*this, *grid_->ActiveView(), *file);
    } else {
        prompter_.show(ui::MsgType::Information,
                       Pair("Zapis do pliku XLS nie jest jeszcze dostępny.",
                              "Writing XLS files is not available yet.")
                           .Text(apl_.IsEnglish()));
    }
}

void TF_Main::AcDane_DrukujExecute() {
    if (!ActiveViewHasRows()) {
        Warn(QStringLiteral("Vantora_NoRecordsRaport"));
        return;
    }
    if (windows_.report) {
        windows_.report(*this, *grid_->ActiveView(), grid_->LevelCaption(grid_->ActiveLevel()));
    } else {
        prompter_.show(ui::MsgType::Information,
                       Pair("Raporty nie są jeszcze dostępne.", "Reports are not available yet.")
                           .Text(apl_.IsEnglish()));
    }
}

void TF_Main::AcDane_PokazSzerokoscExecute() {
    if (widgets::GridView* view = grid_->ActiveView()) view->BestFitAll();
}

void TF_Main::dxBarButton_FilterClick() {
    grid_->SetHideEmptyLevels(Action(QStringLiteral("dxBarButton_Filter"))->isChecked());
}

void TF_Main::AcUser_DaneExecute() {
    // Makes the same choice as MissingFor's UserData case; the user panel is refreshed after
    // either dialog.
    if (apl_.GetBool(QStringLiteral("DbNoAuth"))) {
        if (windows_.userProfile) windows_.userProfile(*this);
    } else if (windows_.userEditor) {
        windows_.userEditor(*this, dane_.User().UserID());
    }
    RefreshUserPanel();
}

void TF_Main::AcUser_HasloExecute() {
    if (!windows_.newPassword) return;
    // An empty hash means the dialog gave no new password.
    const QString hash = windows_.newPassword(*this);
    if (hash.isEmpty()) return;
    const bool english = apl_.IsEnglish();
    if (!dane_.StoreUserPassword(hash)) {
        prompter_.show(ui::MsgType::Warning,
                       english ? QStringLiteral("The password has not been changed.")
                               : QStringLiteral("Hasło nie zostało zmienione."),
                       ui::BtnOk);
        return;
    }
    TOrbTaskDialog done;
    done.Caption = english ? QStringLiteral("Change password") : QStringLiteral("Zmiana hasła");
    done.Text = english ? QStringLiteral("The password has been changed") : QStringLiteral("Hasło zostało poprawnie zmienione");
    done.ExpandedText = english ? QStringLiteral("The new password will apply the next time the program starts")
                                : QStringLiteral("Nowe hasło bedzie obowiązywało przy następnym uruchomieniu program");
    done.CommonButtons = ui::BtnOk;
    done.DefaultButton = ui::BtnOk;
    done.MainIcon = ui::MsgType::Information;
    done.Run(prompter_);
}

void TF_Main::AcSystem_EtykietyExecute() {
    // Order: fields are synced, the user may edit labels, then the labels are applied.
    dane_.SyncFieldLabels();
    if (windows_.fieldLabels) windows_.fieldLabels(*this);
    dane_.ApplyDataLabels();
}

void TF_Main::AcSystem_TipsListExecute() {
    // The hints of the actions that have a place in the ribbon.
    QList<inventory::CommandHint> hints;
    for (const MainCommand& c : MainCommands()) {
        QAction* action = Action(c.action);
        // Only commands flagged isAction that have at least one ribbon button are listed.
        if (!c.isAction || ribbon_->ButtonsFor(action).isEmpty()) continue;
        hints.append({c.action, widgets::PlainCaption(action->text()), action->statusTip()});
    }
    dane_.Hints().RegisterCommandHints(inventory::kMainFormName, hints);
    for (const inventory::CommandHint& h : std::as_const(hints))
        if (h.found) Action(h.component)->setStatusTip(h.hint);
    if (windows_.hintList) windows_.hintList(*this);
    BuildScreenTips();
}

void TF_Main::AcSystem_KoniecExecute() {
    close();
}

void TF_Main::dxRibbonHelpButtonClick() {
    const QString url = apl_.GetStr(QStringLiteral("HTTPHelp"));
    // fromUserInput lets an address without a scheme still open.
    if (!url.isEmpty() && OpenUrl) OpenUrl(QUrl::fromUserInput(url));
}

void TF_Main::dxBarApplicationMenuExtraPaneItemClick(const QString& file) {
    bool opened = false;
    {
        // The wait ends with this block, before AcDane_CzytajExecute makes its own.
        const automation::ScopedCallWait wait = RepaintWhileCadWorks();
        opened = dane_.OrbCad20141().OpenDrawing(file, false);
    }
    if (opened) AcDane_CzytajExecute();
}

void TF_Main::dxRibbonStatusBarPanels0DblClick() {
    // The download keeps the window live: a second double-click meanwhile
    // would fetch the same file again into the same place.
    static bool running = false;
    if (running) return;
    running = true;
    const auto done = qScopeGuard([] { running = false; });
    TOrbMainAktualizacje download;
    download.orbAplMain = &apl_;
    download.OpenUrl = OpenUrl;
    TF_AplMainAktualizacjaPobierz::UseFor(download, this);
    // A download that reports success closes the window.
    if (download.Execute(prompter_)) close();
}

void TF_Main::StatusPanelDblClick(int panel) {
    switch (panel) {
        case PanelUpdate:
            dxRibbonStatusBarPanels0DblClick();
            break;
        case PanelDatabase:
            // Triggered only when enabled and visible, so rights apply; the CAD, progress and
            // keyboard panels do nothing.
            if (QAction* a = Action(QStringLiteral("AcSystem_Konfiguracja")); a->isEnabled() && a->isVisible())
                a->trigger();
            break;
        case PanelUser:
            if (QAction* a = Action(QStringLiteral("AcUser_Dane")); a->isEnabled() && a->isVisible()) a->trigger();
            break;
        default:
            break;
    }
}

}  // namespace vantora
