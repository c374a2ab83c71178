#include "Main.h"

#include "cadlink/OrbCad2014.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"
#include "inventory/MainCommands.h"
#include "inventory/ObjectCatalogue.h"
#include "platform/automation/CallWait.h"
#include "platform/data/DataSetScope.h"
#include "platform/data/MemTable.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/ColorScheme.h"
#include "widgets/CommandRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/Glyphs.h"
#include "widgets/GridView.h"
#include "widgets/Localizer.h"
#include "widgets/Ribbon.h"
#include "widgets/StatusBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace vantora {

using widgets::Glyph;

namespace {

// The window's localization table.
const QHash<QString, BiText>& MainTexts() {
    static const QHash<QString, BiText> texts = [] {
        const char* const rows[][3] = {
            {"Vantora_AcDane_Czytaj", "Czytaj dane z rysunku", "Read data from the drawing"},
            {"Vantora_AcDane_Edytuj", "Edytuj dane", "Edit data"},
            {"Vantora_AcDane_Pokaz", "Pokaż na rysunku", "Show on drawing"},
            {"Vantora_AcDane_Wczytaj", "Wczytaj na rysunek", "Load data for drawing"},
            {"Vantora_AcDane_Teryt", "Dodaj informacje o gminach", "Add information about municipalities (PL)"},
            {"Vantora_AcDane_ExportXLS", "Eksport (XLS)", "Export (XLS)"},
            {"Vantora_AcDane_Drukuj", "Drukuj", "Print"},
            {"Vantora_AcDane_PokazSzerokosc", "Najlepsza szerokość", "The best width"},
            {"Vantora_dxBarButton_Filter", "Filtruj zakładki", "Filter tabs"},
            {"Vantora_AcSystem_Konfiguracja", "Konfiguracja bazy", "Database configuration"},
            {"Vantora_AcSystem_RaportyGen", "Raporty", "Reports"},
            {"Vantora_AcSystem_Etykiety", "Etykiety", "Labels"},
            {"Vantora_AcSystem_TipsList", "Lista podpowiedzi", "List suggestions"},
            {"Vantora_AcSystem_Koniec", "Koniec", "Finish"},
            {"Vantora_AcUser_Dane", "Moje dane", "My data"},
            {"Vantora_AcUser_Users", "Użytkownicy", "Users"},
            {"Vantora_dxBarSubItemSystem", "System", "System"},
            {"Vantora_dxBarSubItemUsers", "Użytkownik", "User"},
            {"Vantora_dxRibbonTabMain", "DANE", "DATA"},
            {"Vantora_dxRibbonTabSlowniki", "SŁOWNIKI", "DICTIONARIES"},
            {"Vantora_dxRibbonTabAdmin", "ADMINISTRACJA", "ADMIN"},
            {"Vantora_dxBarManagerBarDane", "Dane rysunkowe", "Drawing data"},
            {"Vantora_dxBarManagerBarTERYT", "GUS-TERYT", "GUS-TERYT"},
            {"Vantora_dxBarManagerBarEksport", "Eksport", "Export"},
            {"Vantora_dxBarManagerBarWidok", "Widok", "View"},
            {"Vantora_dxBarManagerBarSlMap", "Mapowanie", "Mapping"},
            {"Vantora_dxBarManagerBarSlLayers", "Warstwy", "Layers"},
            {"Vantora_dxBarManagerBarSlMain", "Słowniki", "Dictionaries"},
            {"Vantora_dxBarManagerBarAdminKonfig", "Konfiguracja", "Config"},
            {"Vantora_dxBarManagerBarAdminUser", "Użytkownik", "User"},
            {"Vantora_dxBarManagerBarRaportyGenerator", "Generatory", "Generators"},
            {"Vantora_NoRecordShow", "Nie ma rekordów do pokazania.", "There are no records to show."},
            {"Vantora_NoRecordExport", "Nie ma rekordów do eksportu.", "There are no records to export."},
            {"Vantora_NoRecordsRaport", "Nie ma rekordów do raportowania.", "There are no records for reporting."},
            // The window's own additions.
            {"Vantora_Recent", "Rysunki", "Drawings"},
            {"Vantora_AppButton", "PLIK", "FILE"},
        };
        QHash<QString, BiText> t;
        for (const auto& row : rows) t.insert(QString::fromLatin1(row[0]), BiText(row[0], row[1], row[2]));
        for (const inventory::ObjectKind& kind : inventory::ObjectKinds()) t.insert(kind.CaptionKey(), kind.caption);
        return t;
    }();
    return texts;
}

BiText Pair(const char* polish, const char* english) {
    return BiText(QString::fromUtf8(polish), QString::fromUtf8(english));
}

// Actions whose captions stay Polish in every language.
bool StaysPolish(const QString& id) {
    return id.startsWith(QLatin1String("AcSlownik_"));
}

Glyph GlyphOf(const QString& id) {
    static const QHash<QString, Glyph> glyphs{
        {QStringLiteral("AcDane_Czytaj"), Glyph::Read},
        {QStringLiteral("AcDane_Edytuj"), Glyph::Edit},
        {QStringLiteral("AcDane_Pokaz"), Glyph::Show},
        {QStringLiteral("AcDane_Wczytaj"), Glyph::Write},
        {QStringLiteral("AcDane_Teryt"), Glyph::Communes},
        {QStringLiteral("AcDane_ExportXLS"), Glyph::ExportXls},
        {QStringLiteral("AcDane_Drukuj"), Glyph::Print},
        {QStringLiteral("AcDane_PokazSzerokosc"), Glyph::BestWidth},
        {QStringLiteral("dxBarButton_Filter"), Glyph::Filter},
        {QStringLiteral("AcSlownik_DbWar"), Glyph::Layers},
        {QStringLiteral("AcSlownik_DbBlock"), Glyph::Blocks},
        {QStringLiteral("AcSlownik_Eksport"), Glyph::ExportXls},
        {QStringLiteral("AcSystem_Konfiguracja"), Glyph::Config},
        {QStringLiteral("AcUser_Dane"), Glyph::User},
        {QStringLiteral("AcUser_Users"), Glyph::Users},
        {QStringLiteral("AcSystem_RaportyGen"), Glyph::Reports},
        {QStringLiteral("AcSystem_Etykiety"), Glyph::Labels},
        {QStringLiteral("AcSystem_TipsList"), Glyph::Hints},
        {QStringLiteral("AcSystem_Koniec"), Glyph::Exit},
    };
    return glyphs.value(id, Glyph::Dictionary);
}

// While it lives, a call to the CAD program that waits lets the windows
// repaint and take the link's progress notices, but no input: the command
// still runs.
automation::ScopedCallWait RepaintWhileCadWorks() {
    return automation::ScopedCallWait([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

// What each command still waits for, in both languages, when its window is missing.
BiText WaitsFor(const QString& id) {
    if (id == QLatin1String("AcDane_Edytuj"))
        return Pair("Brak okna edycji obiektu tego rodzaju.", "No editor window for this kind of object yet.");
    if (id == QLatin1String("AcDane_Teryt"))
        return Pair("Brak okna listy gmin (TERYT).", "No commune (TERYT) list window yet.");
    if (id == QLatin1String("AcUser_Dane"))
        return Pair("Brak okna danych użytkownika.", "No user data window yet.");
    if (id == QLatin1String("AcUser_Users"))
        return Pair("Brak okna listy użytkowników.", "No user list window yet.");
    if (id == QLatin1String("AcSystem_Konfiguracja"))
        return Pair("Brak okna konfiguracji bazy danych.", "No database configuration window yet.");
    if (id == QLatin1String("AcSystem_RaportyGen"))
        return Pair("Brak okna szablonów raportów.", "No report template window yet.");
    if (id == QLatin1String("AcSlownik_Eksport"))
        return Pair("Brak okna eksportu słowników.", "No dictionary export window yet.");
    if (id == QLatin1String("AcSlownik_DbWar"))
        return Pair("Brak okna listy warstw.", "No layer list window yet.");
    if (id == QLatin1String("AcSlownik_DbBlock"))
        return Pair("Brak okna bloków opisowych.", "No description block window yet.");
    if (id.startsWith(QLatin1String("AcSlownik_")))
        return Pair("Brak okna tego słownika.", "No window for this dictionary yet.");
    return {};
}

}  // namespace

BiText MainText(const QString& key) {
    return MainTexts().value(key);
}

TF_Main::TF_Main(TDane& dane, ui::Prompter& prompter, Windows windows, QWidget* parent)
    : QWidget(parent), dane_(dane), apl_(dane.OrbAplMain()), prompter_(prompter), windows_(std::move(windows)) {
    setObjectName(FormName);
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    FormCreate();
}

TF_Main::~TF_Main() {
    widgets::Localizer::instance().Unregister(this);
    if (localeConnection_) ResourceStrings::instance().RemoveListener(localeConnection_);
    if (dane_.OrbCad20141().MainWindow == this) dane_.OrbCad20141().MainWindow = nullptr;
}

QString TF_Main::LocalText(const QString& key) const {
    const auto it = MainTexts().constFind(key);
    return it == MainTexts().constEnd() ? key : it->Text(widgets::Localizer::instance().Locale());
}

// --- creation ----------------------------------------------------------------------

void TF_Main::FormCreate() {
    widgets::ApplyColorScheme(widgets::ColorScheme::Black);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    commands_ = new widgets::CommandRegistry(this, this);
    BuildCommands();
    ribbon_ = new widgets::Ribbon(commands_, this);
    BuildRibbon();
    BuildStatusBar();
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

    // Language changes: the settings store puts the locale into the string
    // table, whose listeners tell the localizer, which tells the windows.
    widgets::Localizer& localizer = widgets::Localizer::instance();
    localizer.SetLookup([](const QString& id, int locale) {
        const auto it = MainTexts().constFind(id);
        return it != MainTexts().constEnd() ? it->Text(locale) : ResourceStrings::instance().Text(id, locale);
    });
    localizer.Register(this, [this] { Retranslate(); });
    localeConnection_ = ResourceStrings::instance().AddListener(
        [] { widgets::Localizer::instance().SetLocale(ResourceStrings::instance().Locale()); });

    dane_.OrbCad20141().MainWindow = this;
    RestoreProperties();
    ribbon_->Tips()->SetStandardFooter(apl_.AplProducer());
    localizer.SetLocale(LocaleService::Normalize(apl_.GetInt(QStringLiteral("Locale"))));
    localizer.Announce();
    ribbon_->SetWindowCaption(apl_.AplProducer() + QLatin1Char(' ') + apl_.AplName());
    ShowGrid(false);
}

void TF_Main::BuildCommands() {
    const QHash<QString, std::function<void()>> handlers{
        {QStringLiteral("AcDane_Czytaj"), [this] { AcDane_CzytajExecute(); }},
        {QStringLiteral("AcDane_Edytuj"), [this] { AcDane_EdytujExecute(); }},
        {QStringLiteral("AcDane_Pokaz"), [this] { AcDane_PokazExecute(); }},
        {QStringLiteral("AcDane_Wczytaj"), [this] { AcDane_WczytajExecute(); }},
        {QStringLiteral("AcDane_Teryt"), [this] { AcDane_TerytExecute(); }},
        {QStringLiteral("AcDane_ExportXLS"), [this] { AcDane_ExportXLSExecute(); }},
        {QStringLiteral("AcDane_Drukuj"), [this] { AcDane_DrukujExecute(); }},
        {QStringLiteral("AcDane_PokazSzerokosc"), [this] { AcDane_PokazSzerokoscExecute(); }},
        {QStringLiteral("AcUser_Dane"), [this] { AcUser_DaneExecute(); }},
        {QStringLiteral("AcSystem_Etykiety"), [this] { AcSystem_EtykietyExecute(); }},
        {QStringLiteral("AcSystem_TipsList"), [this] { AcSystem_TipsListExecute(); }},
        {QStringLiteral("AcSystem_Koniec"), [this] { AcSystem_KoniecExecute(); }},
    };
    for (const inventory::MainCommand& c : inventory::MainCommands()) {
        widgets::CommandDef def;
        def.id = c.action;
        def.caption = c.caption.Polish();
        if (!StaysPolish(c.action)) def.textId = QStringLiteral("Vantora_") + c.action;
        def.icon = widgets::GlyphIcon(GlyphOf(c.action));
        def.shortcut = QKeySequence(c.shortcut);
        // Every command carries a level; the exit is always there.
        def.level = c.level == 0 ? 1 : c.level;
        if (c.action == QLatin1String("AcSystem_Koniec")) def.level = widgets::kLevelAlways;
        std::function<void()> handler = handlers.value(c.action);
        if (!handler) {
            const QString id = c.action;
            handler = [this, id] {
                if (const auto form = windows_.forms.value(id)) form(*this);
            };
        }
        // An error no command caught ends in a message, not in the event loop.
        def.handler = [this, handler] {
            try {
                handler();
            } catch (const std::exception& e) {
                prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
            }
        };
        commands_->Register(def);
    }
    commands_->Register({.id = QStringLiteral("dxBarButton_Filter"),
                         .caption = QStringLiteral("Filtruj zakładki"),
                         .textId = QStringLiteral("Vantora_dxBarButton_Filter"),
                         .icon = widgets::GlyphIcon(Glyph::Filter),
                         .level = 1,
                         .checkable = true,
                         .checked = true,
                         .handler = [this] { dxBarButton_FilterClick(); }});
    // Commands whose windows are not there yet cannot run.
    for (const QString& id : commands_->Ids()) {
        const QString missing = MissingFor(id);
        QAction* action = commands_->Action(id);
        action->setEnabled(missing.isEmpty());
        if (!missing.isEmpty()) action->setToolTip(missing);
    }
}

QString TF_Main::MissingFor(const QString& id) const {
    bool have = true;
    if (id == QLatin1String("AcDane_Edytuj")) {
        have = bool(windows_.editor);
    } else if (id == QLatin1String("AcDane_Teryt")) {
        have = bool(windows_.communes);
    } else if (id == QLatin1String("AcUser_Dane")) {
        have = apl_.GetBool(QStringLiteral("DbNoAuth")) ? bool(windows_.userProfile) : bool(windows_.userEditor);
    } else if (id.startsWith(QLatin1String("AcSlownik_")) || id == QLatin1String("AcUser_Users") ||
               id == QLatin1String("AcSystem_Konfiguracja") || id == QLatin1String("AcSystem_RaportyGen")) {
        have = windows_.forms.contains(id);
    }
    return have ? QString() : WaitsFor(id).Text(apl_.IsEnglish());
}

void TF_Main::BuildRibbon() {
    using widgets::RibbonGroup;
    using widgets::RibbonTab;
    widgets::Ribbon* r = ribbon_;
    RibbonTab* main = r->AddTab(QStringLiteral("dxRibbonTabMain"), QStringLiteral("DANE"));
    RibbonGroup* g = main->AddGroup(QStringLiteral("dxBarManagerBarDane"), QStringLiteral("Dane rysunkowe"));
    g->AddLarge(QStringLiteral("AcDane_Czytaj"), false);
    g->AddLarge(QStringLiteral("AcDane_Edytuj"), false);
    g->AddSmall(QStringLiteral("AcDane_Pokaz"));
    g->AddSmall(QStringLiteral("AcDane_Wczytaj"));
    main->AddEmptyGroup(QStringLiteral("dxBarManagerBarEmpty1"));
    main->AddGroup(QStringLiteral("dxBarManagerBarTERYT"), QStringLiteral("Teryt"))
        ->AddLarge(QStringLiteral("AcDane_Teryt"));
    g = main->AddGroup(QStringLiteral("dxBarManagerBarEksport"), QStringLiteral("Eksport"));
    g->AddLarge(QStringLiteral("AcDane_ExportXLS"));
    g->AddLarge(QStringLiteral("AcDane_Drukuj"));
    g = main->AddGroup(QStringLiteral("dxBarManagerBarWidok"), QStringLiteral("Widok"));
    g->AddSmall(QStringLiteral("AcDane_PokazSzerokosc"));
    g->AddSmall(QStringLiteral("dxBarButton_Filter"));

    RibbonTab* dict = r->AddTab(QStringLiteral("dxRibbonTabSlowniki"), QStringLiteral("SŁOWNIKI"));
    g = dict->AddGroup(QStringLiteral("dxBarManagerBarSlMap"), QStringLiteral("Mapowania"));
    g->AddSmall(QStringLiteral("AcSlownik_DsWarMapKolor"));
    g->AddSmall(QStringLiteral("AcSlownik_DsWarMapLineType"));
    g = dict->AddGroup(QStringLiteral("dxBarManagerBarSlLayers"), QStringLiteral("Warstwy"));
    for (const char* id : {"AcSlownik_DsWarElelemntyRysunku", "AcSlownik_DsWarElelemntySieci", "AcSlownik_DsWarGrupa",
                           "AcSlownik_DsWarPolozenie", "AcSlownik_DsWarStan", "AcSlownik_DsWarTyp"})
        g->AddSmall(QString::fromLatin1(id));
    dict->AddEmptyGroup(QStringLiteral("dxBarManagerBarEmpty2"));
    g = dict->AddGroup(QStringLiteral("dxBarManagerBarSlMain"), QStringLiteral("Słowniki"));
    g->AddLarge(QStringLiteral("AcSlownik_DbWar"));
    g->AddLarge(QStringLiteral("AcSlownik_DbBlock"));
    g->AddLarge(QStringLiteral("AcSlownik_Eksport"));

    RibbonTab* admin = r->AddTab(QStringLiteral("dxRibbonTabAdmin"), QStringLiteral("ADMINISTRACJA"));
    admin->AddGroup(QStringLiteral("dxBarManagerBarAdminKonfig"), QStringLiteral("Konfiguracja"))
        ->AddLarge(QStringLiteral("AcSystem_Konfiguracja"));
    g = admin->AddGroup(QStringLiteral("dxBarManagerBarAdminUser"), QStringLiteral("Użytkownik"));
    g->AddLarge(QStringLiteral("AcUser_Dane"));
    g->AddLarge(QStringLiteral("AcUser_Users"));
    g = admin->AddGroup(QStringLiteral("dxBarManagerBarRaportyGenerator"), QStringLiteral("Generatory"));
    g->AddLarge(QStringLiteral("AcSystem_RaportyGen"));
    g->AddLarge(QStringLiteral("AcSystem_Etykiety"));
    g->AddLarge(QStringLiteral("AcSystem_TipsList"));

    r->AddQuickAccess(QStringLiteral("AcSystem_Koniec"));
    widgets::ApplicationMenu* menu = r->Menu();
    for (const char* id : {"AcDane_Czytaj", "AcDane_Edytuj", "AcDane_Pokaz", "AcDane_Wczytaj"})
        menu->AddAction(QString::fromLatin1(id));
    menu->AddSeparator();
    menu->AddAction(QStringLiteral("AcDane_Drukuj"));
    menu->AddAction(QStringLiteral("AcDane_ExportXLS"));
    menu->AddSeparator();
    menu->AddAction(QStringLiteral("AcDane_Teryt"));
    menu->AddSeparator();
    QMenu* users = menu->AddSubmenu(QStringLiteral("dxBarSubItemUsers"), QStringLiteral("Użytkownik"));
    users->addAction(Action(QStringLiteral("AcUser_Users")));
    users->addSeparator();
    users->addAction(Action(QStringLiteral("AcUser_Dane")));
    QMenu* system = menu->AddSubmenu(QStringLiteral("dxBarSubItemSystem"), QStringLiteral("System"));
    system->addAction(Action(QStringLiteral("AcSystem_Konfiguracja")));
    system->addAction(Action(QStringLiteral("AcSystem_Koniec")));
    menu->AddSeparator();
    menu->AddAction(QStringLiteral("AcSystem_Koniec"));
    menu->AddFooterAction(QStringLiteral("AcSystem_Konfiguracja"));
    menu->AddFooterAction(QStringLiteral("AcSystem_Koniec"));
    menu->SetMaxRecent(widgets::ApplicationMenu::kDefaultMaxRecent);
    connect(menu, &widgets::ApplicationMenu::recentFileClicked, this,
            [this](const QString& file) { dxBarApplicationMenuExtraPaneItemClick(file); });

    r->SetHelpButtonVisible(true);
    connect(r, &widgets::Ribbon::helpClicked, this, [this] { dxRibbonHelpButtonClick(); });
}

void TF_Main::BuildStatusBar() {
    status_ = new widgets::StatusBar(this);
    status_->AddPanel(250, Qt::AlignCenter);  // update check
    status_->AddPanel(250);                   // database
    status_->AddPanel(200);                   // user
    status_->AddPanel(200);                   // CAD program
    status_->AddProgressPanel(200);
    status_->AddKeyboardPanel();
    connect(status_, &widgets::StatusBar::panelDoubleClicked, this, [this](int panel) { StatusPanelDblClick(panel); });
}

void TF_Main::BuildGrid() {
    grid_ = new widgets::DataGrid(centre_);
    for (const inventory::ObjectKind& kind : inventory::ObjectKinds()) {
        const inventory::KindGrid& design = kind.gridView;
        auto* view = new widgets::GridView(kind.ViewName(), dane_.ObjectTable(kind.code), design.columns);
        view->setObjectName(kind.ViewName());
        view->SetFilterImmediate(design.filterImmediate);
        view->SetFooterVisible(design.footerVisible);
        view->SetHeaderAutoHeight(design.headerAutoHeight);
        view->SetEditable(false);
        view->SetAllowInsert(false);
        view->SetAllowDelete(false);
        view->SetAutoWidth(true);
        view->SetCellAutoHeight(true);
        const auto edit = [this](int) {
            QAction* action = Action(QStringLiteral("AcDane_Edytuj"));
            if (action->isEnabled() && action->isVisible()) action->trigger();
        };
        connect(view, &widgets::GridView::rowDoubleClicked, this, edit);
        connect(view, &widgets::GridView::enterPressed, this, edit);
        grid_->AddLevel(kind.Caption(apl_.IsEnglish()), view);
        views_ << view;
    }
    grid_->SetHideEmptyLevels(Action(QStringLiteral("dxBarButton_Filter"))->isChecked());
    centre_->addWidget(grid_);
    const QString ini = apl_.GetGridConfigFile();
    if (!ini.isEmpty())
        for (widgets::GridView* view : std::as_const(views_)) view->RestoreLayout(ini, FormName);
}

QAction* TF_Main::Action(const QString& id) const {
    return commands_->Action(id);
}

// --- property store ----------------------------------------------------------------

QString TF_Main::PropertyStoreFile() const {
    const QString folder = apl_.GetStorageFolder();
    return folder.isEmpty() ? QString() : folder + FormName + QStringLiteral(".ini");
}

void TF_Main::RestoreProperties() {
    const QString file = PropertyStoreFile();
    Qt::WindowStates state = Qt::WindowMaximized;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QSettings store(file, QSettings::IniFormat);
        store.beginGroup(FormName);
        recent_ = store.value(QStringLiteral("Recent")).toStringList().mid(0, 16);
        const int monitor = store.value(QStringLiteral("Monitor"), 0).toInt();
        const QList<QScreen*> screens = QGuiApplication::screens();
        QRect geometry(store.value(QStringLiteral("Left"), 0).toInt(), store.value(QStringLiteral("Top"), 0).toInt(),
                       store.value(QStringLiteral("Width"), 0).toInt(),
                       store.value(QStringLiteral("Height"), 0).toInt());
        if (geometry.width() > 0 && geometry.height() > 0) {
            // A monitor that is gone: the window comes back on the first one.
            if (monitor < 0 || monitor >= screens.size() ||
                !screens[monitor]->availableGeometry().intersects(geometry))
                if (!screens.isEmpty()) geometry.moveTopLeft(screens[0]->availableGeometry().topLeft());
            setGeometry(geometry);
        }
        const QString saved = store.value(QStringLiteral("WindowState")).toString();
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
    if (file.isEmpty()) return;
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup(FormName);
    store.setValue(QStringLiteral("Recent"), recent_);
    const QList<QScreen*> screens = QGuiApplication::screens();
    store.setValue(QStringLiteral("Monitor"), std::max<qsizetype>(0, screens.indexOf(screen())));
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    store.setValue(QStringLiteral("Left"), normal.left());
    store.setValue(QStringLiteral("Top"), normal.top());
    store.setValue(QStringLiteral("Width"), normal.width());
    store.setValue(QStringLiteral("Height"), normal.height());
    store.setValue(QStringLiteral("WindowState"),
                   (windowState() & Qt::WindowMaximized) ? QStringLiteral("wsMaximized") : QStringLiteral("wsNormal"));
    store.endGroup();
    store.sync();
}

int TF_Main::EffectiveUserLevel() const {
    // Without logins the local user administers the database alone, unless
    // the profile names a level.
    if (dane_.User().UserNoAuth() && !apl_.GetValue(QStringLiteral("UserLevel")).isValid()) return 100;
    return dane_.User().UserLevel();
}

// --- show and close ----------------------------------------------------------------

void TF_Main::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TF_Main::FormShow() {
    if (dane_.StartUpFailed()) {
        close();
        return;
    }
    ApplyRights(EffectiveUserLevel());
    RefreshUserPanel();
    BuildScreenTips();
    status_->SetPanelText(PanelDatabase, apl_.GetDbLevelText());
    status_->SetPanelText(PanelCad, dane_.OrbCad20141().CadName());
}

void TF_Main::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TF_Main::FormClose() {
    if (closing_) return;
    closing_ = true;
    SaveProperties();
    const QString ini = apl_.GetGridConfigFile();
    if (!ini.isEmpty() && !dane_.StartUpFailed())
        for (widgets::GridView* view : std::as_const(views_)) view->SaveLayout(ini, FormName);
}

// --- rights, texts, tips -----------------------------------------------------------

void TF_Main::ApplyRights(int level) {
    ribbon_->BeginUpdate();
    const bool admin = level >= 100;
    commands_->ApplyRights(level);
    for (const char* id : {"AcUser_Users", "AcSystem_RaportyGen", "AcSystem_Konfiguracja"})
        Action(QString::fromLatin1(id))->setVisible(admin);
    ribbon_->Group(QStringLiteral("dxBarManagerBarSlLayers"))->SetForcedHidden(!admin);
    ribbon_->Group(QStringLiteral("dxBarManagerBarSlMap"))->SetForcedHidden(!admin);
    // A failed login sees no tab at all.
    for (widgets::RibbonTab* tab : ribbon_->Tabs()) tab->SetForcedHidden(level < 0);
    ribbon_->EndUpdate();
    ribbon_->Tab(QStringLiteral("dxRibbonTabAdmin"))->SetForcedHidden(!admin);
}

void TF_Main::Retranslate() {
    widgets::Localizer& l = widgets::Localizer::instance();
    const int locale = l.Locale();
    const bool english = locale == LocaleEnglish;
    commands_->Retranslate([&l](const QString& id) { return l.Text(id); });
    for (widgets::RibbonTab* tab : ribbon_->Tabs()) {
        tab->SetCaption(LocalText(QStringLiteral("Vantora_") + tab->Id()));
        for (widgets::RibbonGroup* group : tab->Groups())
            if (!group->Buttons().isEmpty()) group->SetCaption(LocalText(QStringLiteral("Vantora_") + group->Id()));
    }
    widgets::ApplicationMenu* menu = ribbon_->Menu();
    for (const char* id : {"dxBarSubItemUsers", "dxBarSubItemSystem"})
        menu->SetSubmenuCaption(QString::fromLatin1(id), LocalText(QStringLiteral("Vantora_") + QLatin1String(id)));
    menu->SetRecentTitle(LocalText(QStringLiteral("Vantora_Recent")));
    ribbon_->SetApplicationButtonText(LocalText(QStringLiteral("Vantora_AppButton")));
    const QList<inventory::ObjectKind>& kinds = inventory::ObjectKinds();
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
    for (const QString& id : commands_->Ids()) {
        const QString missing = MissingFor(id);
        if (!missing.isEmpty()) Action(id)->setToolTip(missing);
    }
    if (shownOnce_) {
        status_->SetPanelText(PanelDatabase, apl_.GetDbLevelText());
        BuildScreenTips();
    }
}

void TF_Main::BuildScreenTips() {
    widgets::ScreenTips* tips = ribbon_->Tips();
    tips->Clear();
    tips->SetStandardFooter(apl_.AplProducer());
    std::unique_ptr<data::OpenedHere> open;
    if (dane_.Queries()) {
        try {
            open = std::make_unique<data::OpenedHere>(dane_.Queries()->Get(QStringLiteral("Q_DsHints")));
        } catch (const std::exception&) {
            open.reset();
        }
    }
    for (const QString& id : commands_->Ids()) {
        QAction* action = Action(id);
        const QString caption = widgets::PlainCaption(action->text());
        widgets::ScreenTip tip{caption, caption, {}};
        QString text, hint;
        if (open && dane_.HintFor(inventory::kMainFormName, id, text, hint)) {
            tip.header = hint;
            tip.description = text;
            action->setStatusTip(hint);
        }
        const QString missing = MissingFor(id);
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
        status_->ShowProgress(p->Last, p->Current);
        // Not marked handled: others may watch the progress too.
        return QWidget::event(e);
    }
    if (e->type() == TUserDataChangedEvent::EventType()) {
        RefreshUserPanel();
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
    centre_->setCurrentWidget(shown ? static_cast<QWidget*>(grid_) : blank_);
}

const inventory::ObjectKind* TF_Main::ActiveKind() const {
    const int level = grid_->ActiveLevel();
    const QList<inventory::ObjectKind>& kinds = inventory::ObjectKinds();
    return level >= 0 && level < kinds.size() ? &kinds[level] : nullptr;
}

bool TF_Main::ActiveViewHasRows() const {
    const widgets::GridView* view = grid_->ActiveView();
    return GridShown() && view && !view->SeenRows().empty();
}

void TF_Main::SuspendViews() {
    // The tables change row by row during a drawing exchange; the views hear
    // of it once, at the end.
    for (widgets::GridView* view : std::as_const(views_))
        if (data::DataSet* set = view->dataSet(); set && !set->signalsBlocked()) {
            emit set->rowsAboutToBeReset();
            set->blockSignals(true);
            suspended_ << set;
        }
}

void TF_Main::ResumeViews() {
    for (QObject* object : std::as_const(suspended_)) {
        auto* set = static_cast<data::DataSet*>(object);
        set->blockSignals(false);
        emit set->rowsReset();
    }
    suspended_.clear();
}

void TF_Main::Warn(const QString& key) {
    prompter_.show(ui::MsgType::Warning, LocalText(key), ui::BtnOk);
}

void TF_Main::ShowDrawingName(const QString& name) {
    ribbon_->SetDocumentName(name);
}

void TF_Main::RememberDrawing(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile() || recent_.contains(path)) return;
    while (recent_.size() > 15) recent_.removeLast();
    recent_.prepend(path);
    ribbon_->Menu()->SetRecentFiles(recent_);
}

// --- commands ------------------------------------------------------------------------

void TF_Main::AcDane_CzytajExecute() {
    const int activeBefore =
        GridShown() && grid_->LevelTabVisible(grid_->ActiveLevel()) ? grid_->ActiveLevel() : -1;
    // A selection over a big drawing keeps the CAD program busy before the
    // first entity comes: the window repaints while the call waits.
    const automation::ScopedCallWait wait = RepaintWhileCadWorks();
    SuspendViews();
    ShowGrid(false);
    status_->ShowProgress(0, 0);
    // The window repaints while the link lets events through.
    status_->repaint();
    const auto finish = qScopeGuard([this, activeBefore] {
        status_->HideProgress();
        QCoreApplication::processEvents();
        ShowGrid(true);
        ResumeViews();
        // The tab shown before stays when it still has rows; else the first that has.
        int level = activeBefore;
        for (int i = 0; level < 0 || !grid_->LevelTabVisible(level); ++i) {
            if (i >= grid_->LevelCount()) break;
            level = i;
        }
        if (level >= 0 && grid_->LevelTabVisible(level)) grid_->SetActiveLevel(level);
        // The tab row was laid out while it had no tab to show.
        for (QTabBar* bar : grid_->findChildren<QTabBar*>()) bar->updateGeometry();
        // The arrows and Enter work on the rows at once.
        if (widgets::GridView* view = grid_->ActiveView()) view->Table()->setFocus();
        emit drawingRead();
    });
    try {
        dane_.EmptyObjectTables();
        dane_.LoadDrawing();
        ShowDrawingName(QFileInfo(dane_.OrbCad20141().DwgName()).completeBaseName());
        RememberDrawing(dane_.DrawingFilePath());
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

void TF_Main::AcDane_EdytujExecute() {
    const inventory::ObjectKind* kind = ActiveKind();
    if (!GridShown() || !kind || !ActiveViewHasRows()) {
        // The same text in every language.
        prompter_.show(ui::MsgType::Warning, QStringLiteral("Nie ma rekordów do edycji."), ui::BtnOk);
        return;
    }
    if (windows_.editor) windows_.editor(*this, *kind);
}

void TF_Main::AcDane_PokazExecute() {
    if (!ActiveViewHasRows()) {
        Warn(QStringLiteral("Vantora_NoRecordShow"));
        return;
    }
    data::DataSet* set = grid_->ActiveView()->dataSet();
    if (!set || set->CurrentRow() < 0) {
        Warn(QStringLiteral("Vantora_NoRecordShow"));
        return;
    }
    const QString handle = set->FieldByName(QStringLiteral("HANDLE"))->asString();
    try {
        dane_.OrbCad20141().LocateByHandle(handle);
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

void TF_Main::AcDane_WczytajExecute() {
    const automation::ScopedCallWait wait = RepaintWhileCadWorks();
    ShowGrid(false);
    status_->ShowProgress(0, 0);
    QCoreApplication::processEvents();
    const auto finish = qScopeGuard([this] {
        status_->HideProgress();
        QCoreApplication::processEvents();
        ShowGrid(true);
    });
    try {
        dane_.StoreToDrawing();
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

void TF_Main::AcDane_TerytExecute() {
    if (!windows_.communes) return;
    // The picks wait for the user in the CAD program: the windows repaint meanwhile.
    const automation::ScopedCallWait wait = RepaintWhileCadWorks();
    // The list's assignments report their progress on the window's bar.
    status_->ShowProgress(0, 0);
    const auto finish = qScopeGuard([this] { status_->HideProgress(); });
    try {
        windows_.communes(*this);
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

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
    const QFileInfo proposed(ProposedExportFileName());
    ui::FileRequest request;
    request.save = true;
    request.filter = QStringLiteral("Pliki xls (*.xls);;Wszystkie pliki (*)");
    request.defaultExt = QStringLiteral("xls");
    request.folder = proposed.path();
    request.fileName = proposed.filePath();
    const std::optional<QString> file = prompter_.fileName(request);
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
        windows_.report(*this, *grid_->ActiveView());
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
    if (apl_.GetBool(QStringLiteral("DbNoAuth"))) {
        if (windows_.userProfile) windows_.userProfile(*this);
    } else if (windows_.userEditor) {
        windows_.userEditor(*this, dane_.User().UserID());
    }
    RefreshUserPanel();
}

void TF_Main::AcSystem_EtykietyExecute() {
    try {
        dane_.SyncFieldLabels();
        if (windows_.fieldLabels) windows_.fieldLabels(*this);
        dane_.ApplyDataLabels();
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
}

void TF_Main::AcSystem_TipsListExecute() {
    try {
        data::OpenedHere open(dane_.Queries()->Get(QStringLiteral("Q_DsHints")));
        for (const QString& id : commands_->Ids()) {
            if (ribbon_->ButtonsFor(Action(id)).isEmpty()) continue;
            QAction* action = Action(id);
            const QString caption = widgets::PlainCaption(action->text());
            QString hint = action->statusTip().isEmpty() ? caption : action->statusTip();
            QString tip = hint, command = hint;
            if (dane_.RegisterHint(inventory::kMainFormName, id, tip, hint, command)) action->setStatusTip(hint);
        }
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
        return;
    }
    if (windows_.hintList) windows_.hintList(*this);
    BuildScreenTips();
}

void TF_Main::AcSystem_KoniecExecute() {
    close();
}

void TF_Main::dxRibbonHelpButtonClick() {
    const QString url = apl_.GetStr(QStringLiteral("HTTPHelp"));
    if (!url.isEmpty() && OpenUrl) OpenUrl(QUrl::fromUserInput(url));
}

void TF_Main::dxBarApplicationMenuExtraPaneItemClick(const QString& file) {
    bool opened = false;
    try {
        const automation::ScopedCallWait wait = RepaintWhileCadWorks();
        opened = dane_.OrbCad20141().OpenDrawing(file, false);
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Error, QString::fromUtf8(e.what()));
    }
    if (opened) AcDane_CzytajExecute();
}

void TF_Main::dxRibbonStatusBarPanels0DblClick() {
    // The update download belongs to the update check, which is not built in.
}

void TF_Main::StatusPanelDblClick(int panel) {
    switch (panel) {
        case PanelUpdate:
            dxRibbonStatusBarPanels0DblClick();
            break;
        case PanelDatabase:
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
