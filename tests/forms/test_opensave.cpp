/*
 * Tests AskSaveFileName against a scripted prompter: each case sets a locale, queues one file
 * answer, then checks the returned path and the single file request that was recorded. The
 * expected title and filter depend on both the dialog kind and the locale.
 */
#include "framework/LocaleService.h"
#include "framework/OrbStrings.h"
#include "forms/OrbOpenSaveDialogs.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// Scoped locale switch: saved is read from ResourceStrings before the constructor body calls
// SetLocale, so the destructor puts back the earlier locale, even when an ASSERT ends the test
// early.
struct Locale {
    int saved = ResourceStrings::instance().Locale();
    explicit Locale(int locale) { LocaleService::instance().SetLocale(locale); }
    ~Locale() { LocaleService::instance().SetLocale(saved); }
};

}  // namespace

TEST(AskSaveFileName, RequestsForBothDialogKinds) {
    // Modern dialogs are expected to get an empty title and legacy ones the caption passed in. The
    // filter's last entry follows the locale.
    const struct {
        bool modern;
        int locale;
        QString title, filter;
    } cases[] = {
        {true, LocalePolish, "", "Plik xls (*.xls);;Wszystkie pliki (*.*)"},
        {false, LocalePolish, "Plik eksportu tabeli danych", "Plik xls (*.xls);;Wszytkie pliki (*.*)"},
        {true, LocaleEnglish, "", "Plik xls (*.xls);;All files (*.*)"},
        {false, LocaleEnglish, "Plik eksportu tabeli danych", "Plik xls (*.xls);;All files (*.*)"},
    };
    for (const auto& c : cases) {
        Locale locale(c.locale);
        // Each case gets a fresh prompter, so fileRequests holds only this call's request.
        ui::ScriptedPrompter prompter;
        prompter.modern = c.modern;
        prompter.answerFile(QString("/home/u/Dokumenty/warstwy.xls"));
        EXPECT_EQ(AskSaveFileName(prompter, "Plik xls", "xls", "/home/u/Dokumenty", "Plik eksportu tabeli danych"),
                  "/home/u/Dokumenty/warstwy.xls");
        ASSERT_EQ(prompter.fileRequests.size(), 1);
        const ui::FileRequest& r = prompter.fileRequests[0];
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.title, c.title) << c.modern;
        EXPECT_EQ(r.filter, c.filter) << c.modern;
        EXPECT_EQ(r.defaultExt, "xls");
        EXPECT_EQ(r.folder, "/home/u/Dokumenty");
        EXPECT_TRUE(r.fileName.isEmpty());
    }
}

TEST(AskSaveFileName, CancelGivesAnEmptyName) {
    ui::ScriptedPrompter prompter;
    // A null answer stands for a cancelled dialog. The request is still recorded once.
    prompter.answerFile(std::nullopt);
    EXPECT_EQ(AskSaveFileName(prompter, "XLS File", "xls", "/tmp", "Export to file data table"), QString());
    EXPECT_EQ(prompter.fileRequests.size(), 1);
}
