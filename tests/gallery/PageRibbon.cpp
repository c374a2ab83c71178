// A main-window-like page: the ribbon with three tabs of groups, quick
// access, the application menu with submenus, footer and recent drawings,
// screen tips, and the status bar with its panels and a progress bar.
#include "GalleryPage.h"

#include "widgets/ApplicationMenu.h"
#include "widgets/CommandRegistry.h"
#include "widgets/Glyphs.h"
#include "widgets/Localizer.h"
#include "widgets/Ribbon.h"
#include "widgets/StatusBar.h"

#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPair>
#include <QVBoxLayout>

namespace vantora::gallery {

using namespace vantora::widgets;

namespace {

// Texts of the page in both languages, as the string table would give them.
const QHash<QString, QPair<QString, QString>>& Texts() {
    static const QHash<QString, QPair<QString, QString>> texts = [] {
        QHash<QString, QPair<QString, QString>> t;
        const char* const rows[][3] = {
            {"AcDane_Czytaj", "Czytaj dane z rysunku", "Read data from the drawing"},
            {"AcDane_Edytuj", "Edytuj dane", "Edit data"},
            {"AcDane_Pokaz", "Pokaż na rysunku", "Show on drawing"},
            {"AcDane_Wczytaj", "Wczytaj na rysunek", "Load data for drawing"},
            {"AcDane_Teryt", "Dodaj informacje o gminach", "Add information about municipalities (PL)"},
            {"AcDane_ExportXLS", "Eksport (XLS)", "Export (XLS)"},
            {"AcDane_Drukuj", "Drukuj", "Print"},
            {"AcDane_PokazSzerokosc", "Najlepsza szerokość", "The best width"},
            {"Filter", "Filtruj zakładki", "Filter tabs"},
            {"AcSystem_Konfiguracja", "Konfiguracja bazy", "Database configuration"},
            {"AcSystem_RaportyGen", "Raporty", "Reports"},
            {"AcSystem_Etykiety", "Etykiety", "Labels"},
            {"AcSystem_TipsList", "Lista podpowiedzi", "List suggestions"},
            {"AcSystem_Koniec", "Koniec", "Finish"},
            {"AcUser_Dane", "Moje dane", "My data"},
            {"AcUser_Users", "Użytkownicy", "Users"},
            {"SubSystem", "System", "System"},
            {"SubUsers", "Użytkownik", "User"},
            {"TabMain", "DANE", "DATA"},
            {"TabSlowniki", "SŁOWNIKI", "DICTIONARIES"},
            {"TabAdmin", "ADMINISTRACJA", "ADMIN"},
            {"BarDane", "Dane rysunkowe", "Drawing data"},
            {"BarTERYT", "GUS-TERYT", "GUS-TERYT"},
            {"BarEksport", "Eksport", "Export"},
            {"BarWidok", "Widok", "View"},
            {"BarSlMap", "Mapowanie", "Mapping"},
            {"BarSlLayers", "Warstwy", "Layers"},
            {"BarSlMain", "Słowniki", "Dictionaries"},
            {"BarAdminKonfig", "Konfiguracja", "Config"},
            {"BarAdminUser", "Użytkownik", "User"},
            {"BarRaporty", "Generatory", "Generators"},
            {"Recent", "Rysunki", "Drawings"},
            {"AppButton", "PLIK", "FILE"},
            {"Update", "Dostępna nowa wersja", "A new version is available"},
            {"Db", "Baza lokalna", "Local database"},
        };
        for (const auto& row : rows)
            t.insert(QString::fromUtf8(row[0]), {QString::fromUtf8(row[1]), QString::fromUtf8(row[2])});
        return t;
    }();
    return texts;
}

class MainLikePage : public QWidget {
public:
    explicit MainLikePage(GalleryContext& context) {
        Localizer& localizer = Localizer::instance();
        localizer.SetLookup([](const QString& id, int locale) {
            const auto it = Texts().constFind(id);
            if (it == Texts().constEnd()) return QString();
            return locale == 1033 ? it->second : it->first;
        });
        commands_ = new CommandRegistry(this, this);
        const struct {
            const char* id;
            const char* textId;  // empty: the caption stays Polish
            const char* caption;
            Glyph glyph;
            int level;
            QKeySequence key;
        } defs[] = {
            {"AcDane_Czytaj", "AcDane_Czytaj", "", Glyph::Read, 1, QKeySequence(Qt::CTRL | Qt::Key_D)},
            {"AcDane_Edytuj", "AcDane_Edytuj", "", Glyph::Edit, 1, QKeySequence(Qt::CTRL | Qt::Key_E)},
            {"AcDane_Pokaz", "AcDane_Pokaz", "", Glyph::Show, 1, QKeySequence(Qt::CTRL | Qt::Key_R)},
            {"AcDane_Wczytaj", "AcDane_Wczytaj", "", Glyph::Write, 1, QKeySequence(Qt::CTRL | Qt::Key_W)},
            {"AcDane_Teryt", "AcDane_Teryt", "", Glyph::Communes, 1, QKeySequence(Qt::CTRL | Qt::Key_G)},
            {"AcDane_ExportXLS", "AcDane_ExportXLS", "", Glyph::ExportXls, 1, {}},
            {"AcDane_Drukuj", "AcDane_Drukuj", "", Glyph::Print, 1, QKeySequence(Qt::CTRL | Qt::Key_P)},
            {"AcDane_PokazSzerokosc", "AcDane_PokazSzerokosc", "", Glyph::BestWidth, 1, {}},
            {"dxBarButton_Filter", "Filter", "", Glyph::Filter, 1, {}},
            {"AcSlownik_DsWarMapKolor", "", "Mapowanie kolorów", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DsWarMapLineType", "", "Mapowanie typów linii", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DsWarElelemntyRysunku", "", "Elementy rysunku", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DsWarElelemntySieci", "", "Elementy sieci", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DsWarGrupa", "", "Grupa", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DsWarPolozenie", "", "Położenie", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DsWarStan", "", "Stan", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DsWarTyp", "", "Typ", Glyph::Dictionary, 100, {}},
            {"AcSlownik_DbWar", "", "Warstwy", Glyph::Layers, 1, {}},
            {"AcSlownik_DbBlock", "", "Bloki opisowe", Glyph::Blocks, 1, {}},
            {"AcSlownik_Eksport", "", "Eksport słowników", Glyph::ExportXls, 1, {}},
            {"AcSystem_Konfiguracja", "AcSystem_Konfiguracja", "", Glyph::Config, 100, {}},
            {"AcUser_Dane", "AcUser_Dane", "", Glyph::User, 1, {}},
            {"AcUser_Users", "AcUser_Users", "", Glyph::Users, 100, {}},
            {"AcSystem_RaportyGen", "AcSystem_RaportyGen", "", Glyph::Reports, 100, {}},
            {"AcSystem_Etykiety", "AcSystem_Etykiety", "", Glyph::Labels, 100, {}},
            {"AcSystem_TipsList", "AcSystem_TipsList", "", Glyph::Hints, 1, {}},
            {"AcSystem_Koniec", "AcSystem_Koniec", "", Glyph::Exit, kLevelAlways, {}},
        };
        for (const auto& s : defs) {
            const QString textId = QString::fromUtf8(s.textId);
            commands_->Register({.id = QString::fromUtf8(s.id),
                                 .caption = textId.isEmpty() ? QString::fromUtf8(s.caption) : textId,
                                 .textId = textId,
                                 .icon = GlyphIcon(s.glyph),
                                 .shortcut = s.key,
                                 .level = s.level,
                                 .checkable = qstrcmp(s.id, "dxBarButton_Filter") == 0,
                                 .checked = true});
        }

        ribbon_ = new Ribbon(commands_, this);
        ribbon_->Tips()->SetStandardFooter(QStringLiteral("OrbVantora"));
        RibbonTab* main = ribbon_->AddTab(QStringLiteral("TabMain"), {});
        RibbonGroup* g = main->AddGroup(QStringLiteral("BarDane"), {});
        g->AddLarge(QStringLiteral("AcDane_Czytaj"), false);
        g->AddLarge(QStringLiteral("AcDane_Edytuj"), false);
        g->AddSmall(QStringLiteral("AcDane_Pokaz"));
        g->AddSmall(QStringLiteral("AcDane_Wczytaj"));
        main->AddEmptyGroup();
        main->AddGroup(QStringLiteral("BarTERYT"), {})->AddLarge(QStringLiteral("AcDane_Teryt"));
        g = main->AddGroup(QStringLiteral("BarEksport"), {});
        g->AddLarge(QStringLiteral("AcDane_ExportXLS"));
        g->AddLarge(QStringLiteral("AcDane_Drukuj"));
        g = main->AddGroup(QStringLiteral("BarWidok"), {});
        g->AddSmall(QStringLiteral("AcDane_PokazSzerokosc"));
        g->AddSmall(QStringLiteral("dxBarButton_Filter"));

        RibbonTab* dict = ribbon_->AddTab(QStringLiteral("TabSlowniki"), {});
        g = dict->AddGroup(QStringLiteral("BarSlMap"), {});
        g->AddSmall(QStringLiteral("AcSlownik_DsWarMapKolor"));
        g->AddSmall(QStringLiteral("AcSlownik_DsWarMapLineType"));
        g->SetMinimumLevel(100);
        g = dict->AddGroup(QStringLiteral("BarSlLayers"), {});
        for (const char* id : {"AcSlownik_DsWarElelemntyRysunku", "AcSlownik_DsWarElelemntySieci",
                               "AcSlownik_DsWarGrupa", "AcSlownik_DsWarPolozenie", "AcSlownik_DsWarStan",
                               "AcSlownik_DsWarTyp"})
            g->AddSmall(QString::fromLatin1(id));
        g->SetMinimumLevel(100);
        dict->AddEmptyGroup();
        g = dict->AddGroup(QStringLiteral("BarSlMain"), {});
        g->AddLarge(QStringLiteral("AcSlownik_DbWar"));
        g->AddLarge(QStringLiteral("AcSlownik_DbBlock"));
        g->AddLarge(QStringLiteral("AcSlownik_Eksport"));

        RibbonTab* admin = ribbon_->AddTab(QStringLiteral("TabAdmin"), {});
        admin->AddGroup(QStringLiteral("BarAdminKonfig"), {})->AddLarge(QStringLiteral("AcSystem_Konfiguracja"));
        g = admin->AddGroup(QStringLiteral("BarAdminUser"), {});
        g->AddLarge(QStringLiteral("AcUser_Dane"));
        g->AddLarge(QStringLiteral("AcUser_Users"));
        g = admin->AddGroup(QStringLiteral("BarRaporty"), {});
        g->AddLarge(QStringLiteral("AcSystem_RaportyGen"));
        g->AddLarge(QStringLiteral("AcSystem_Etykiety"));
        g->AddLarge(QStringLiteral("AcSystem_TipsList"));
        admin->SetMinimumLevel(100);

        ribbon_->AddQuickAccess(QStringLiteral("AcSystem_Koniec"));
        ApplicationMenu* menu = ribbon_->Menu();
        for (const char* id : {"AcDane_Czytaj", "AcDane_Edytuj", "AcDane_Pokaz", "AcDane_Wczytaj"})
            menu->AddAction(QString::fromLatin1(id));
        menu->AddSeparator();
        menu->AddAction(QStringLiteral("AcDane_Drukuj"));
        menu->AddAction(QStringLiteral("AcDane_ExportXLS"));
        menu->AddSeparator();
        menu->AddAction(QStringLiteral("AcDane_Teryt"));
        menu->AddSeparator();
        QMenu* users = menu->AddSubmenu(QStringLiteral("SubUsers"), {});
        users->addAction(commands_->Action(QStringLiteral("AcUser_Users")));
        users->addSeparator();
        users->addAction(commands_->Action(QStringLiteral("AcUser_Dane")));
        QMenu* system = menu->AddSubmenu(QStringLiteral("SubSystem"), {});
        system->addAction(commands_->Action(QStringLiteral("AcSystem_Konfiguracja")));
        system->addAction(commands_->Action(QStringLiteral("AcSystem_Koniec")));
        menu->AddSeparator();
        menu->AddAction(QStringLiteral("AcSystem_Koniec"));
        menu->AddFooterAction(QStringLiteral("AcSystem_Konfiguracja"));
        menu->AddFooterAction(QStringLiteral("AcSystem_Koniec"));
        QStringList recent;
        const char* const places[] = {"Warszawa", "Kraków", "Łódź", "Gdańsk", "Poznań", "Wrocław", "Zielona Góra",
                                      "Świdnik"};
        for (int i = 0; i < 16; ++i)
            recent << QStringLiteral("/home/projektant/Rysunki/%1/sieć_%2_etap%3.dxf")
                          .arg(QString::fromUtf8(places[i % 8]))
                          .arg(2015 + i / 8)
                          .arg(i % 4 + 1);
        menu->SetRecentFiles(recent);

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
        centre->setAutoFillBackground(true);
        centre->setText(context.english ? QStringLiteral("(the object grid)") : QStringLiteral("(siatka obiektów)"));

        status_ = new StatusBar(this);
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
        layout->addWidget(centre, 1);
        layout->addWidget(status_);

        localizer.Register(this, [this, update, db] {
            Localizer& l = Localizer::instance();
            commands_->Retranslate([&l](const QString& id) { return l.Text(id); });
            for (RibbonTab* tab : ribbon_->Tabs()) {
                tab->SetCaption(l.Text(tab->Id()));
                for (RibbonGroup* group : tab->Groups())
                    if (!group->Buttons().isEmpty()) group->SetCaption(l.Text(group->Id()));
            }
            ribbon_->Menu()->SetSubmenuCaption(QStringLiteral("SubUsers"), l.Text(QStringLiteral("SubUsers")));
            ribbon_->Menu()->SetSubmenuCaption(QStringLiteral("SubSystem"), l.Text(QStringLiteral("SubSystem")));
            ribbon_->Menu()->SetRecentTitle(l.Text(QStringLiteral("Recent")));
            ribbon_->SetApplicationButtonText(l.Text(QStringLiteral("AppButton")));
            status_->SetPanelText(update, l.Text(QStringLiteral("Update")));
            status_->SetPanelText(db, l.Text(QStringLiteral("Db")));
        });
        // Announce even when the locale is already the one asked for.
        localizer.SetLocale(context.english ? 1033 : 1045);
        localizer.Announce();
        commands_->ApplyRights(100);
        setWindowTitle(QStringLiteral("OrbVantora Vantora"));
        ribbon_->SetWindowCaption(QStringLiteral("OrbVantora Vantora"));
        ribbon_->SetDocumentName(QStringLiteral("sieć_2015_etap1"));
        resize(1280, 720);
    }

private:
    CommandRegistry* commands_;
    Ribbon* ribbon_;
    StatusBar* status_;
};

}  // namespace

VANTORA_GALLERY_PAGE("ribbon", [](GalleryContext& context) -> QWidget* { return new MainLikePage(context); });

}  // namespace vantora::gallery
