/*
 * Tests the shared string table: looking a name up per locale, reading raw translation rows,
 * following locale changes announced by the locale service, adding rows and translations at run
 * time, and bilingual texts that combine their own pair with table overrides and arguments. Every
 * test uses the one process-wide instance, so rows registered or loaded in one test stay visible
 * to later ones. A test that changes the service's locale sets it back to 1045 before it ends.
 */
#include "framework/LocaleService.h"
#include "framework/OrbStrings.h"

#include <gtest/gtest.h>

using vantora::ResourceStrings;

// An unknown name comes back as the name itself, as the last case expects, and the trailing blank
// in the English refresh text is kept.
TEST(ResourceStrings, TextsPerLocale) {
    auto& strings = ResourceStrings::instance();
    const struct {
        const char* name;
        int locale;
        QString text;
    } cases[] = {
        {"orbSEDSave", 1045, "Zapisz"},
        {"orbSEDSave", 1033, "Save"},
        {"orbSButtonEnd", 1045, "Koniec"},
        {"orbSButtonEnd", 1033, "Close"},
        {"orbSFor", 1045, " dla "},
        {"orbSFor", 1033, " for "},
        {"orbSLiRefreshView", 1033, "Restore factory view "},
        {"dxSBAR_DELETERECORD", 1045, "Skasować bieżący rekord ?"},
        {"NoSuchName", 1033, "NoSuchName"},
    };
    // The streamed name and locale tell which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(strings.Text(c.name, c.locale), c.text) << c.name << "/" << c.locale;
}

// The translation resource itself carries both languages of every framework row.
TEST(ResourceStrings, FrameworkRowsTranslatedInBothLanguages) {
    auto& strings = ResourceStrings::instance();
    const struct {
        const char* name;
        QString polish, english;
    } rows[] = {
        {"orbSEDSave", "Zapisz", "Save"},
        {"orbSEDCancel", "Porzuć", "Cancel"},
        {"orbSLIClose", "Zamknij", "Close"},
        {"orbSLISelect", "Wybierz", "Select"},
        {"orbSLIReport", "Drukuj", "Print"},
        {"orbSLIExport", "Eksport do pliku XLS", "Export to XLS file"},
        {"orbSLiExpand", "Rozwiń", "Expand"},
        {"orbSLiCollapse", "Zwiń", "Collapse"},
        {"orbSLiRefreshView", "Przywróć widok fabryczny", "Restore factory view "},
        {"orbSButtonCancel", "Porzuć", "Cancel"},
        {"orbSButtonClose", "Zamknij", "Close"},
        {"orbSButtonEnd", "Koniec", "Close"},
        {"orbSConfigurationCAD", "Skonfiguruj", "Configuration"},
        {"orbSFor", " dla ", " for "},
    };
    for (const auto& row : rows) {
        // Translation returns an optional, so value_or turns a missing row into "(none)", which
        // fails visibly instead of matching an empty expectation.
        EXPECT_EQ(strings.Translation(row.name, 1045).value_or("(none)"), row.polish) << row.name;
        EXPECT_EQ(strings.Translation(row.name, 1033).value_or("(none)"), row.english) << row.name;
    }
}

// The string table takes its locale from the locale service, whose one
// signal tells the listeners after the table already speaks the new language.
TEST(ResourceStrings, ListenersHearLocaleChanges) {
    auto& strings = ResourceStrings::instance();
    auto& service = vantora::LocaleService::instance();
    // Starting from 1045 makes the first switch to 1033 a real change that emits localeChanged.
    service.SetLocale(1045);
    QStringList heard;
    // The lambda is tied to this separate QObject, so deleting it disconnects the lambda and the
    // later switch back to 1033 is not heard.
    auto* listener = new QObject;
    QObject::connect(&service, &vantora::LocaleService::localeChanged, listener,
                     [&] { heard << strings.Text("orbSLIClose"); });
    service.SetLocale(1033);
    service.SetLocale(1033);  // no change, no call
    service.SetLocale(0);     // anything but English is Polish
    delete listener;
    service.SetLocale(1033);
    EXPECT_EQ(strings.Locale(), 1033);
    // Only the switch to 1033 and the switch to 0, which yields Polish, are recorded; the repeated
    // 1033 and the switch after deletion add nothing.
    EXPECT_EQ(heard, QStringList({"Close", "Zamknij"}));
    service.SetLocale(1045);
}

TEST(ResourceStrings, LaterTranslationsAndRegistrations) {
    auto& strings = ResourceStrings::instance();
    // The registered text is the default for locales the loaded section does not cover; the
    // escaped \r in the quoted value becomes a real carriage return and the blank inside the
    // quotes is kept.
    strings.Register("Vantora_TestRow", "Domyślny");
    strings.LoadTranslations("[1033]\nVantora_TestRow=\"Line one\\rLine two \"\n");
    EXPECT_EQ(strings.Text("Vantora_TestRow", 1045), "Domyślny");
    EXPECT_EQ(strings.Text("Vantora_TestRow", 1033), "Line one\rLine two ");
}

// A bilingual text: its own pair unless the translation resource names it;
// arguments fill whichever template the table gives.
TEST(BiText, PairTableOverrideAndArguments) {
    using vantora::BiText;
    auto& strings = ResourceStrings::instance();
    strings.LoadTranslations("[1033]\nVantora_TestPair=\"Drawing %1 is open\"\n");
    // named has a table row only for 1033, so Polish keeps its own text while English takes the
    // table's template; onlyTable's own "Store" loses to the table's "Save".
    const BiText named("Vantora_TestPair", "Rysunek %1 jest otwarty", "Drawing %1 open");
    const BiText plain("", "Zamknij okno", "Close the window");
    const BiText onlyTable("orbSEDSave", "Zapisz", "Store");
    const struct {
        QString text, expected;
    } cases[] = {
        {named.Text(1045), "Rysunek %1 jest otwarty"},
        {named.Text(1033), "Drawing %1 is open"},
        {named.arg("plan.dxf").Text(1033), "Drawing plan.dxf is open"},
        {named.arg("plan.dxf").Text(1045), "Rysunek plan.dxf jest otwarty"},
        {(plain + QString(".")).Text(1033), "Close the window."},
        {(plain + named.arg("a")).Text(1045), "Zamknij oknoRysunek a jest otwarty"},
        {onlyTable.Text(1033), "Save"},
        {onlyTable.Text(true), "Save"},
        {plain.Text(false), "Zamknij okno"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    // Text with no argument follows the locale service, which is set back to 1045 afterwards.
    vantora::LocaleService::instance().SetLocale(1033);
    EXPECT_EQ(plain.Text(), "Close the window");
    vantora::LocaleService::instance().SetLocale(1045);
    EXPECT_EQ(plain.Text(), "Zamknij okno");
}
