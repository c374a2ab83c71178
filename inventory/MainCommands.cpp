#include "MainCommands.h"

namespace vantora::inventory {

const QList<MainCommand>& MainCommands() {
    static const QList<MainCommand> commands{
        {QStringLiteral("AcDane_Czytaj"), BiText("AcDane_Czytaj", "Czytaj dane z rysunku", "Read data from the drawing"), 1, QStringLiteral("Ctrl+D")},
        {QStringLiteral("AcDane_Edytuj"), BiText("AcDane_Edytuj", "Edytuj dane", "Edit data"), 1, QStringLiteral("Ctrl+E")},
        {QStringLiteral("AcDane_Pokaz"), BiText("AcDane_Pokaz", "Pokaż na rysunku", "Show on drawing"), 1, QStringLiteral("Ctrl+R")},
        {QStringLiteral("AcDane_Wczytaj"), BiText("AcDane_Wczytaj", "Wczytaj na rysunek", "Load data for drawing"), 1, QStringLiteral("Ctrl+W")},
        {QStringLiteral("AcDane_Teryt"), BiText("AcDane_Teryt", "Dodaj informacje o gminach", "Add information about municipalities (PL)"), 1, QStringLiteral("Ctrl+G")},
        {QStringLiteral("AcDane_ExportXLS"), BiText("AcDane_ExportXLS", "Eksport (XLS)", "Export (XLS)"), 1, QStringLiteral("")},
        {QStringLiteral("AcDane_Drukuj"), BiText("AcDane_Drukuj", "Raport", "Print"), 1, QStringLiteral("Ctrl+P")},
        {QStringLiteral("AcDane_PokazSzerokosc"), BiText("AcDane_PokazSzerokosc", "Najlepsza szerokość", "The best width"), 1, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarMapKolor"), BiText("AcSlownik_DsWarMapKolor", "Mapowanie kolorów", "Mapowanie kolorów"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarMapLineType"), BiText("AcSlownik_DsWarMapLineType", "Mapowanie typów linii", "Mapowanie typów linii"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarElelemntyRysunku"), BiText("AcSlownik_DsWarElelemntyRysunku", "Elementy rysunku", "Elementy rysunku"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarElelemntySieci"), BiText("AcSlownik_DsWarElelemntySieci", "Elementy sieci", "Elementy sieci"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarGrupa"), BiText("AcSlownik_DsWarGrupa", "Grupa", "Grupa"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarPolozenie"), BiText("AcSlownik_DsWarPolozenie", "Położenie", "Położenie"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarStan"), BiText("AcSlownik_DsWarStan", "Stan", "Stan"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DsWarTyp"), BiText("AcSlownik_DsWarTyp", "Typ", "Typ"), 100, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DbWar"), BiText("AcSlownik_DbWar", "Warstwy", "Warstwy"), 1, QStringLiteral("")},
        {QStringLiteral("AcSlownik_DbBlock"), BiText("AcSlownik_DbBlock", "Bloki opisowe", "Bloki opisowe"), 1, QStringLiteral("")},
        {QStringLiteral("AcSlownik_Eksport"), BiText("AcSlownik_Eksport", "Eksport słowników", "Eksport słowników"), 1, QStringLiteral("")},
        {QStringLiteral("AcSystem_Konfiguracja"), BiText("AcSystem_Konfiguracja", "Konfiguracja bazy", "Database configuration"), 100, QStringLiteral("")},
        {QStringLiteral("AcUser_Dane"), BiText("AcUser_Dane", "Moje dane", "My data"), 1, QStringLiteral("")},
        {QStringLiteral("AcUser_Users"), BiText("AcUser_Users", "Użytkownicy", "Users"), 100, QStringLiteral("")},
        {QStringLiteral("AcSystem_RaportyGen"), BiText("AcSystem_RaportyGen", "Raporty", "Reports"), 100, QStringLiteral("")},
        {QStringLiteral("AcSystem_Etykiety"), BiText("AcSystem_Etykiety", "Etykiety", "Labels"), 100, QStringLiteral("")},
        {QStringLiteral("AcSystem_TipsList"), BiText("AcSystem_TipsList", "Lista podpowiedzi", "List suggestions"), 1, QStringLiteral("")},
        {QStringLiteral("AcSystem_Koniec"), BiText("AcSystem_Koniec", "Koniec", "Finish"), -1, QStringLiteral("")},
    };
    return commands;
}

}  // namespace vantora::inventory
