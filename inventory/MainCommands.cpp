#include "MainCommands.h"

namespace vantora::inventory {

const QList<MainCommand>& MainCommands() {
    const auto pl = [](const char* text) { return QString::fromUtf8(text); };
    static const QList<MainCommand> commands{
        {"AcDane_Czytaj", "Czytaj dane z rysunku", "Read data from the drawing", 1, "Ctrl+D"},
        {"AcDane_Edytuj", "Edytuj dane", "Edit data", 1, "Ctrl+E"},
        {"AcDane_Pokaz", pl("Pokaż na rysunku"), "Show on drawing", 1, "Ctrl+R"},
        {"AcDane_Wczytaj", "Wczytaj na rysunek", "Load data for drawing", 1, "Ctrl+W"},
        {"AcDane_Teryt", "Dodaj informacje o gminach", "Add information about municipalities (PL)", 1, "Ctrl+G"},
        {"AcDane_ExportXLS", "Eksport (XLS)", "Export (XLS)", 1, ""},
        {"AcDane_Drukuj", "Raport", "Print", 1, "Ctrl+P"},
        {"AcDane_PokazSzerokosc", pl("Najlepsza szerokość"), "The best width", 1, ""},
        {"AcSlownik_DsWarMapKolor", pl("Mapowanie kolorów"), pl("Mapowanie kolorów"), 100, ""},
        {"AcSlownik_DsWarMapLineType", pl("Mapowanie typów linii"), pl("Mapowanie typów linii"), 100, ""},
        {"AcSlownik_DsWarElelemntyRysunku", "Elementy rysunku", "Elementy rysunku", 100, ""},
        {"AcSlownik_DsWarElelemntySieci", "Elementy sieci", "Elementy sieci", 100, ""},
        {"AcSlownik_DsWarGrupa", "Grupa", "Grupa", 100, ""},
        {"AcSlownik_DsWarPolozenie", pl("Położenie"), pl("Położenie"), 100, ""},
        {"AcSlownik_DsWarStan", "Stan", "Stan", 100, ""},
        {"AcSlownik_DsWarTyp", "Typ", "Typ", 100, ""},
        {"AcSlownik_DbWar", "Warstwy", "Warstwy", 1, ""},
        {"AcSlownik_DbBlock", "Bloki opisowe", "Bloki opisowe", 1, ""},
        {"AcSlownik_Eksport", pl("Eksport słowników"), pl("Eksport słowników"), 1, ""},
        {"AcSystem_Konfiguracja", "Konfiguracja bazy", "Database configuration", 100, ""},
        {"AcUser_Dane", "Moje dane", "My data", 1, ""},
        {"AcUser_Users", pl("Użytkownicy"), "Users", 100, ""},
        {"AcSystem_RaportyGen", "Raporty", "Reports", 100, ""},
        {"AcSystem_Etykiety", "Etykiety", "Labels", 100, ""},
        {"AcSystem_TipsList", "Lista podpowiedzi", "List suggestions", 1, ""},
        {"AcSystem_Koniec", "Koniec", "Finish", -1, ""},
    };
    return commands;
}

}  // namespace vantora::inventory
