// A main-window-like page: the main window's ribbon from its command table
// (three tabs of groups, quick access, the application menu with submenus,
// footer and recent drawings), screen tips, and the status bar with its
// panels and a progress bar.
#include "GalleryPage.h"

#include "inventory/ui/MainRibbon.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/CommandRegistry.h"
#include "widgets/Localizer.h"
#include "widgets/Ribbon.h"
#include "widgets/StatusBar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantora::gallery {

using namespace vantora::widgets;

namespace {

// The status bar's texts of the page in both languages.
QString PanelText(const char* id, bool english) {
    // Any id other than "Update" falls through to the database text, so "Db" needs no case of its
    // own.
    if (qstrcmp(id, "Update") == 0)
        return english ? QStringLiteral("A new version is available") : QStringLiteral("Dostępna nowa wersja");
    return english ? QStringLiteral("Local database") : QStringLiteral("Baza lokalna");
}

// Builds the ribbon over the main window's command registry, fills the application menu's recent
// list and one screen tip, adds a labelled centre and a status bar, then registers a locale
// callback that retranslates the ribbon and two panels.
class MainLikePage : public QWidget {
public:
    explicit MainLikePage(GalleryContext& context) {
        // The main window's own command table.
        Localizer& localizer = Localizer::instance();
        // Parented to the page, so Qt frees it along with the ribbon and status bar.
        commands_ = new CommandRegistry(this, this);
        // Commands must be registered before the ribbon is built and before the screen tip below
        // looks up AcDane_Czytaj by name.
        RegisterMainCommands(*commands_, {});
        ribbon_ = new Ribbon(commands_, this);
        BuildMainRibbon(*ribbon_);
        ApplicationMenu* menu = ribbon_->Menu();
        QStringList recent;
        const char* const places[] = {"Warszawa", "Kraków", "Łódź", "Gdańsk", "Poznań", "Wrocław", "Zielona Góra",
                                      "Świdnik"};
        // Sixteen paths from eight places: i % 8 picks the place, i / 8 adds 0 to the base number
        // for the first eight and 1 for the rest, and i % 4 + 1 gives the stage 1 to 4; for
        // example i = 9 gives places[1], the base number plus 1, and stage 2.
        for (int i = 0; i < 16; ++i)
            recent << QStringLiteral("/home/projektant/Rysunki/%1/sieć_%2_etap%3.dxf")
                          .arg(QString::fromUtf8(places[i % 8]))
                          .arg(2015 + i / 8)
                          .arg(i % 4 + 1);
        menu->SetRecentFiles(recent);

        // The tip is a title, a description and an empty third part.
        ribbon_->Tips()->SetTip(commands_->Action(QStringLiteral("AcDane_Czytaj")),
                                {context.english ? QStringLiteral("Read data from the drawing (Ctrl+D)")
                                                 : QStringLiteral("Czytaj dane z rysunku (Ctrl+D)"),
                                 context.english
                                     ? QStringLiteral("Reads every telecom block of the active drawing into the "
                                                      "object tables and shows them in the grid.")
                                     : QStringLiteral("Wczytuje wszystkie bloki telekomunikacyjne aktywnego "
                                                      "rysunku do tabel obiektów i pokazuje je w siatce."),
                                 {}});

        auto* centre = new QLabel(this);
        centre->setAlignment(Qt::AlignCenter);
        centre->setBackgroundRole(QPalette::Base);
        // A QLabel paints its background role only with auto-fill on, so the centre shows in the
        // Base colour.
        centre->setAutoFillBackground(true);
        centre->setText(context.english ? QStringLiteral("(the object grid)") : QStringLiteral("(siatka obiektów)"));

        status_ = new StatusBar(this);
        // AddPanel returns each panel's index; update and db are captured by the locale callback,
        // while the progress and keyboard panels come after the four text panels.
        const int update = status_->AddPanel(250, Qt::AlignCenter);
        const int db = status_->AddPanel(250);
        const int user = status_->AddPanel(200);
        const int cad = status_->AddPanel(200);
        status_->AddProgressPanel(200);
        status_->AddKeyboardPanel();
        status_->SetPanelText(user, QStringLiteral("Jan Kowalski"));
        status_->SetPanelText(cad, QStringLiteral("BricsCAD V14"));
        status_->ShowProgress(99, 40);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(ribbon_);
        // Stretch factor 1 gives the centre all spare height, so the ribbon and status bar keep
        // their own height.
        layout->addWidget(centre, 1);
        layout->addWidget(status_);

        // Panel indices are captured by value; the callback reads the current locale each time it
        // runs, and 1033 selects English, any other value Polish.
        localizer.Register(this, [this, update, db] {
            const int locale = Localizer::instance().Locale();
            RetranslateMainRibbon(*ribbon_, locale);
            status_->SetPanelText(update, PanelText("Update", locale == 1033));
            status_->SetPanelText(db, PanelText("Db", locale == 1033));
        });
        // Announce even when the locale is already the one asked for.
        localizer.SetLocale(context.english ? 1033 : 1045);
        localizer.Announce();
        commands_->ApplyRights(100);
        setWindowTitle(QStringLiteral("OrbVantora Vantora"));
        ribbon_->SetWindowCaption(QStringLiteral("OrbVantora Vantora"));
        ribbon_->SetDocumentName(QStringLiteral("sieć_2015_etap1"));
        // resize marks the page as sized, so main skips its 1200 by 800 default when the page is
        // shown alone.
        resize(1280, 720);
    }

private:
    // The three pointers are Qt children of the page and need no delete; ribbon_ and status_ are
    // also used by the locale callback.
    CommandRegistry* commands_;
    Ribbon* ribbon_;
    StatusBar* status_;
};

}  // namespace

VANTORA_GALLERY_PAGE("ribbon", [](GalleryContext& context) -> QWidget* { return new MainLikePage(context); });

}  // namespace vantora::gallery
