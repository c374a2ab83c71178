/*
 * Gives the caption of each message-box button through UiText, which is handed a Polish and an
 * English text, with & marking the access key. It also tells whether the default locale's language
 * is English.
 */
#include "DialogTexts.h"

#include <QLocale>

namespace vantora::widgets {

bool EnglishUi() { return QLocale().language() == QLocale::English; }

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
        case ui::BtnNone:
            break;
    }
    // BtnNone and combined values give an empty caption.
    return {};
}

}  // namespace vantora::widgets
