/*
 * Builds the main window's command table, ribbon tabs and groups, application-menu submenus and
 * extra texts, each as a function-local static that is built on first use and never changed. The
 * row helpers stack: Row fills a command and derives its caption key and handler name, FormRow
 * turns it into an "open the form" command, and Dictionary keeps its caption Polish. WithMenu and
 * Needing take a command by value and return the changed copy, so calls nest around Row. The
 * command list is built once, so pointers returned by FindMainCommand stay valid for the rest of
 * the program.
 */
#include "MainCommands.h"

#include <QHash>

namespace vantora::inventory {

namespace {

using Button = MainCommand::Button;

// A caption pair with no localizer key; both texts are decoded as UTF-8 because the Polish ones
// carry diacritics.
BiText Pair(const char* polish, const char* english) {
    return BiText(QString::fromUtf8(polish), QString::fromUtf8(english));
}

// Waits-for text shared by the dictionaries.
const BiText kNoDictionary = Pair("Brak okna tego słownika.", "No window for this dictionary yet.");

// Derives two names from the action: for "AcDane_Czytaj" the caption key is
// "Vantora_AcDane_Czytaj" and the handler is "AcDane_CzytajExecute". The action, shortcut, glyph
// and group are read as Latin-1, and every call here passes plain ASCII for them.
MainCommand Row(const char* action, const char* polish, const char* english, int level, const char* shortcut,
                const char* glyph, const char* group, Button button) {
    MainCommand c;
    c.action = QString::fromLatin1(action);
    const QByteArray key = "Vantora_" + QByteArray(action);
    c.caption = BiText(key.constData(), polish, english);
    c.level = level;
    c.shortcut = QString::fromLatin1(shortcut);
    c.glyph = QString::fromLatin1(glyph);
    c.group = QString::fromLatin1(group);
    c.button = button;
    c.handler = c.action + QStringLiteral("Execute");
    return c;
}

// A command whose only work is to open its form.
MainCommand FormRow(const char* action, const char* polish, const char* english, int level, const char* glyph,
                    const char* group, Button button, BiText waitsFor) {
    // A form command gets no shortcut, and its handler is cleared: an empty handler is what marks
    // a command that opens its form instead of calling a slot.
    MainCommand c = Row(action, polish, english, level, "", glyph, group, button);
    c.needs = NeededWindow::Form;
    c.waitsFor = std::move(waitsFor);
    c.handler.clear();
    return c;
}

// One of the dictionaries, whose captions stay Polish.
MainCommand Dictionary(const char* action, const char* caption, int level, const char* glyph, const char* group,
                       Button button, BiText waitsFor = kNoDictionary) {
    // The one caption goes in as both languages, and the keyed caption FormRow built is then
    // replaced by a pair without a key. Together with staysPolish, Caption() gives the Polish text
    // in both languages.
    MainCommand c = FormRow(action, caption, caption, level, glyph, group, button, std::move(waitsFor));
    c.caption = Pair(caption, caption);
    c.staysPolish = true;
    return c;
}

// Replaces any earlier menu slots rather than adding to them.
MainCommand WithMenu(MainCommand c, QList<MenuSlot> menu, bool footer = false) {
    c.menu = std::move(menu);
    c.menuFooter = footer;
    return c;
}

// Unlike FormRow, this keeps the handler Row derived, so the command still has its own slot while
// it waits for the named window.
MainCommand Needing(MainCommand c, NeededWindow needs, BiText waitsFor) {
    c.needs = needs;
    c.waitsFor = std::move(waitsFor);
    return c;
}

// The order of the appends is the table's order. The four names are ribbon group ids that
// MainRibbonBars declares. Slots such as {{10}} are positions in the menu itself: 10 to 13 form
// one block, 20 and 21 the next, and 30 a third, since a separator stands wherever the tens
// change.
QList<MainCommand> BuildCommands() {
    const char* dane = "dxBarManagerBarDane";
    const char* map = "dxBarManagerBarSlMap";
    const char* layers = "dxBarManagerBarSlLayers";
    const char* dictionaries = "dxBarManagerBarSlMain";
    QList<MainCommand> t;
    t << WithMenu(Row("AcDane_Czytaj", "Czytaj dane z rysunku", "Read data from the drawing", 1, "Ctrl+D", "Read",
                      dane, Button::LargeNoCaption),
                  {{10}});
    t << WithMenu(Needing(Row("AcDane_Edytuj", "Edytuj dane", "Edit data", 1, "Ctrl+E", "Edit", dane,
                              Button::LargeNoCaption),
                          NeededWindow::Editor,
                          Pair("Brak okna edycji obiektu tego rodzaju.", "No editor window for this kind of object yet.")),
                  {{11}});
    t << WithMenu(Row("AcDane_Pokaz", "Pokaż na rysunku", "Show on drawing", 1, "Ctrl+R", "Show", dane, Button::Small),
                  {{12}});
    t << WithMenu(Row("AcDane_Wczytaj", "Wczytaj na rysunek", "Load data for drawing", 1, "Ctrl+W", "Write", dane,
                      Button::Small),
                  {{13}});
    t << WithMenu(Needing(Row("AcDane_Teryt", "Dodaj informacje o gminach", "Add information about municipalities (PL)",
                              1, "Ctrl+G", "Communes", "dxBarManagerBarTERYT", Button::Large),
                          NeededWindow::Communes,
                          Pair("Brak okna listy gmin (TERYT).", "No commune (TERYT) list window yet.")),
                  {{30}});
    t << WithMenu(Row("AcDane_ExportXLS", "Eksport (XLS)", "Export (XLS)", 1, "", "ExportXls",
                      "dxBarManagerBarEksport", Button::Large),
                  {{21}});
    // Print has its own design caption, so DesignCaption() gives "Raport" instead of "Drukuj".
    MainCommand print = Row("AcDane_Drukuj", "Drukuj", "Print", 1, "Ctrl+P", "Print", "dxBarManagerBarEksport",
                            Button::Large);
    print.design = QStringLiteral("Raport");
    t << WithMenu(print, {{20}});
    t << Row("AcDane_PokazSzerokosc", "Najlepsza szerokość", "The best width", 1, "", "BestWidth",
             "dxBarManagerBarWidok", Button::Small);
    // The filter toggle is a plain bar button, not an action, and it gets no hint of its own. Its
    // handler is a click slot named after the button, which replaces the "...Execute" name that
    // Row derived.
    MainCommand filter = Row("dxBarButton_Filter", "Filtruj zakładki", "Filter tabs", 1, "", "Filter",
                             "dxBarManagerBarWidok", Button::Small);
    filter.isAction = false;
    filter.checkable = true;
    filter.handler = QStringLiteral("dxBarButton_FilterClick");
    t << filter;
    // The mapping and layer dictionaries need level 100 and share the default waiting text. The
    // three large dictionaries below need only level 1 and each has its own text.
    t << Dictionary("AcSlownik_DsWarMapKolor", "Mapowanie kolorów", 100, "Dictionary", map, Button::Small);
    t << Dictionary("AcSlownik_DsWarMapLineType", "Mapowanie typów linii", 100, "Dictionary", map, Button::Small);
    t << Dictionary("AcSlownik_DsWarElelemntyRysunku", "Elementy rysunku", 100, "Dictionary", layers, Button::Small);
    t << Dictionary("AcSlownik_DsWarElelemntySieci", "Elementy sieci", 100, "Dictionary", layers, Button::Small);
    t << Dictionary("AcSlownik_DsWarGrupa", "Grupa", 100, "Dictionary", layers, Button::Small);
    t << Dictionary("AcSlownik_DsWarPolozenie", "Położenie", 100, "Dictionary", layers, Button::Small);
    t << Dictionary("AcSlownik_DsWarStan", "Stan", 100, "Dictionary", layers, Button::Small);
    t << Dictionary("AcSlownik_DsWarTyp", "Typ", 100, "Dictionary", layers, Button::Small);
    t << Dictionary("AcSlownik_DbWar", "Warstwy", 1, "Layers", dictionaries, Button::Large,
                    Pair("Brak okna listy warstw.", "No layer list window yet."));
    t << Dictionary("AcSlownik_DbBlock", "Bloki opisowe", 1, "Blocks", dictionaries, Button::Large,
                    Pair("Brak okna bloków opisowych.", "No description block window yet."));
    t << Dictionary("AcSlownik_Eksport", "Eksport słowników", 1, "ExportXls", dictionaries, Button::Large,
                    Pair("Brak okna eksportu słowników.", "No dictionary export window yet."));
    // Database configuration takes position 10 in the System submenu and is marked as a menu
    // footer.
    t << WithMenu(FormRow("AcSystem_Konfiguracja", "Konfiguracja bazy", "Database configuration", 100, "Config",
                          "dxBarManagerBarAdminKonfig", Button::Large,
                          Pair("Brak okna konfiguracji bazy danych.", "No database configuration window yet.")),
                  {{10, QStringLiteral("dxBarSubItemSystem")}}, true);
    t << WithMenu(Needing(Row("AcUser_Dane", "Moje dane", "My data", 1, "", "User", "dxBarManagerBarAdminUser",
                              Button::Large),
                          NeededWindow::UserData,
                          Pair("Brak okna danych użytkownika.", "No user data window yet.")),
                  {{20, QStringLiteral("dxBarSubItemUsers")}});
    t << WithMenu(FormRow("AcUser_Users", "Użytkownicy", "Users", 100, "Users", "dxBarManagerBarAdminUser",
                          Button::Large, Pair("Brak okna listy użytkowników.", "No user list window yet.")),
                  {{10, QStringLiteral("dxBarSubItemUsers")}});
    // "Zmiana hasła" is reached from no ribbon or menu place and by no level.
    t << Row("AcUser_Haslo", "Zmiana hasła", "Change password", kNoUserLevel, "", "User", "", Button::None);
    t << FormRow("AcSystem_RaportyGen", "Raporty", "Reports", 100, "Reports", "dxBarManagerBarRaportyGenerator",
                 Button::Large, Pair("Brak okna szablonów raportów.", "No report template window yet."));
    t << Row("AcSystem_Etykiety", "Etykiety", "Labels", 100, "", "Labels", "dxBarManagerBarRaportyGenerator",
             Button::Large);
    t << Row("AcSystem_TipsList", "Lista podpowiedzi", "List suggestions", 1, "", "Hints",
             "dxBarManagerBarRaportyGenerator", Button::Large);
    // Exit needs level -1, which lets every user see it. It holds two menu places: position 11 in
    // the System submenu and 50 in the menu itself. It is also put in the quick-access bar.
    MainCommand exit = WithMenu(Row("AcSystem_Koniec", "Koniec", "Finish", -1, "", "Exit", "", Button::None),
                                {{11, QStringLiteral("dxBarSubItemSystem")}, {50}}, true);
    exit.quickAccess = true;
    t << exit;
    return t;
}

// A null Polish text leaves the caption empty; the two "Empty" groups use this to only part their
// neighbours. The caption key follows the same "Vantora_" + id rule as the commands.
MainBarItem Bar(const char* id, const char* parent, const char* polish, const char* english, int level = 0) {
    MainBarItem item;
    item.id = QString::fromLatin1(id);
    item.parent = QString::fromLatin1(parent);
    if (polish) {
        const QByteArray key = "Vantora_" + QByteArray(id);
        item.caption = BiText(key.constData(), polish, english);
    }
    item.level = level;
    return item;
}

MainBarItem Designed(MainBarItem item, const char* design) {
    item.design = QString::fromUtf8(design);
    return item;
}

}  // namespace

// Built once, on the first call; the initialisation of a function-local static is thread-safe in
// C++11 and later.
const QList<MainCommand>& MainCommands() {
    static const QList<MainCommand> commands = BuildCommands();
    return commands;
}

// A linear search that returns the first command with this action, or null when none has it.
const MainCommand* FindMainCommand(const QString& action) {
    for (const MainCommand& c : MainCommands())
        if (c.action == action) return &c;
    return nullptr;
}

// Tabs come first with an empty parent, then the groups, each naming its tab. The Mapping and
// Layers groups need level 100, the same level as the dictionaries they hold.
const QList<MainBarItem>& MainRibbonBars() {
    // Every tab needs a level of at least 0: a failed login sees none.
    static const QList<MainBarItem> bars{
        Bar("dxRibbonTabMain", "", "DANE", "DATA"),
        Bar("dxRibbonTabSlowniki", "", "SŁOWNIKI", "DICTIONARIES"),
        Bar("dxRibbonTabAdmin", "", "ADMINISTRACJA", "ADMIN", 100),
        Bar("dxBarManagerBarDane", "dxRibbonTabMain", "Dane rysunkowe", "Drawing data"),
        Bar("dxBarManagerBarEmpty1", "dxRibbonTabMain", nullptr, nullptr),
        Designed(Bar("dxBarManagerBarTERYT", "dxRibbonTabMain", "GUS-TERYT", "GUS-TERYT"), "Teryt"),
        Bar("dxBarManagerBarEksport", "dxRibbonTabMain", "Eksport", "Export"),
        Bar("dxBarManagerBarWidok", "dxRibbonTabMain", "Widok", "View"),
        Designed(Bar("dxBarManagerBarSlMap", "dxRibbonTabSlowniki", "Mapowanie", "Mapping", 100), "Mapowania"),
        Bar("dxBarManagerBarSlLayers", "dxRibbonTabSlowniki", "Warstwy", "Layers", 100),
        Bar("dxBarManagerBarEmpty2", "dxRibbonTabSlowniki", nullptr, nullptr),
        Bar("dxBarManagerBarSlMain", "dxRibbonTabSlowniki", "Słowniki", "Dictionaries"),
        Bar("dxBarManagerBarAdminKonfig", "dxRibbonTabAdmin", "Konfiguracja", "Config"),
        Bar("dxBarManagerBarAdminUser", "dxRibbonTabAdmin", "Użytkownik", "User"),
        Bar("dxBarManagerBarRaportyGenerator", "dxRibbonTabAdmin", "Generatory", "Generators"),
    };
    return bars;
}

// Positions 40 and 41 put the two submenus after the menu's 30s slots and before Exit's slot 50.
const QList<MainBarItem>& MainSubmenus() {
    static const QList<MainBarItem> submenus = [] {
        MainBarItem users = Bar("dxBarSubItemUsers", "", "Użytkownik", "User");
        users.position = 40;
        MainBarItem system = Bar("dxBarSubItemSystem", "", "System", "System");
        system.position = 41;
        return QList<MainBarItem>{users, system};
    }();
    return submenus;
}

// Each row's first column is both the hash key and the localizer key of its BiText. An unknown key
// returns a default-constructed BiText.
BiText MainText(const QString& key) {
    static const QHash<QString, BiText> texts = [] {
        const char* const rows[][3] = {
            {"Vantora_NoRecordShow", "Nie ma rekordów do pokazania.", "There are no records to show."},
            {"Vantora_NoRecordExport", "Nie ma rekordów do eksportu.", "There are no records to export."},
            {"Vantora_NoRecordsRaport", "Nie ma rekordów do raportowania.", "There are no records for reporting."},
            // The window's own additions.
            {"Vantora_Recent", "Rysunki", "Drawings"},
            {"Vantora_AppButton", "PLIK", "FILE"},
            {"Vantora_Help", "Pomoc", "Help"},
            {"Vantora_HelpMissing", "Pomoc niedostępna: ustawienie HTTPHelp nie podaje adresu.",
             "Help is not available: the HTTPHelp setting gives no address."},
        };
        QHash<QString, BiText> t;
        for (const auto& row : rows) t.insert(QString::fromLatin1(row[0]), BiText(row[0], row[1], row[2]));
        return t;
    }();
    return texts.value(key);
}

}  // namespace vantora::inventory
