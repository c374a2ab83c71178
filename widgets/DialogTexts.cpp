/*
 * Chooses Polish or English for the platform's own texts from the localizer's locale, and swaps
 * Qt's own translation to match. UiText reads the language on every call, so button captions
 * follow a language change at once.
 */
#include "DialogTexts.h"

#include "Localizer.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace vantora::widgets {

bool EnglishUi() { return Localizer::instance().Locale() == kLocaleEnglish; }

bool UseQtTranslations(bool english) {
    // This static holds the one translator installed here, so each call removes the previous one
    // before it installs another or none.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // English needs no translator, so after the removal the function returns at once.
    if (english) return true;
    auto translator = std::make_unique<QTranslator>();
    // On a failed load the new translator is dropped and none is installed; the previous one is
    // already gone.
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

QString ButtonText(ui::Button button) {
    switch (button) {
        case ui::BtnYes:
            return UiText("&Tak", "&Yes");
        case ui::BtnNo:
            return UiText("&Nie", "&No");
        case ui::BtnOk:
            return UiText("OK", "OK");
        case ui::BtnCancel:
            return UiText("Anuluj", "Cancel");
        case ui::BtnAbort:
            return UiText("&Przerwij", "&Abort");
        case ui::BtnRetry:
            return UiText("Ponó&w", "&Retry");
        case ui::BtnIgnore:
            return UiText("&Ignoruj", "&Ignore");
        case ui::BtnClose:
            return UiText("&Zamknij", "&Close");
        // BtnNone has no caption and ends in an empty string.
        case ui::BtnNone:
            break;
    }
    return {};
}

}  // namespace vantora::widgets
