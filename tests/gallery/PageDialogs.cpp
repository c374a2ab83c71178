// Every kind of dialog the prompter shows, one button each, and the task
// dialog on its own (for screenshots of its real form).
#include "GalleryPage.h"

#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "framework/OrbTaskDialog.h"
#include "framework/ui/InterfaceLanguage.h"
#include "framework/ui/OrbToolsAbout.h"
#include "widgets/DialogTexts.h"
#include "widgets/GuiPrompter.h"
#include "widgets/TaskDialog.h"
#include "forms/OrbOpenSaveDialogs.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace vantora::gallery {

namespace {

// Every dialog takes its language from the locale service.
void UseLanguage(bool english) {
    // The locale service is set before any dialog is built, because every dialog reads its
    // language from there.
    FollowInterfaceLanguage();
    LocaleService::instance().SetLocale(english ? LocaleEnglish : LocalePolish);
    widgets::UseQtTranslations(english);
}

// The expanded text holds a link, so linksEnabled is set.
ui::Message SampleTask(bool english) {
    ui::Message m;
    m.type = ui::MsgType::Confirmation;
    m.caption = QStringLiteral("Vantora");
    m.title = english ? QStringLiteral("User data change - password change")
                      : QStringLiteral("Zmiana danych użytkownika - zmiana hasła");
    m.text = english ? QStringLiteral("A new password was entered. Save it to the database?")
                     : QStringLiteral("Wpisane zostało nowe hasło. Zapisać je do bazy ?");
    m.expandedText =
        english ? QStringLiteral("If you save the new password, it will be required the next time you log in. "
                                 "See <a href=\"https://example.org/pomoc\">help</a>.")
                : QStringLiteral("Jeżeli zapiszesz nowe hasło w bazie, będzie ono wymagane do kolejnego Twojego "
                                 "logowania do programu. Zobacz <a href=\"https://example.org/pomoc\">pomoc</a>.");
    m.linksEnabled = true;
    m.buttons = ui::BtnYes | ui::BtnNo;
    m.defaultButton = ui::BtnYes;
    return m;
}

// A page of buttons, one for each kind of dialog. Each button writes its answer into the label
// under the grid. The prompter is parented to the page and shared by the button lambdas.
QWidget* DialogsPage(GalleryContext& context) {
    UseLanguage(context.english);
    const bool en = context.english;
    auto* page = new QWidget;
    auto prompter = std::make_shared<widgets::GuiPrompter>(page);
    auto settings = std::make_shared<TOrbAplMain>();
    settings->SetValue(QStringLiteral("Locale"), en ? LocaleEnglish : LocalePolish);
    settings->SetValue(QStringLiteral("HTTPMain"), QStringLiteral("www.example.pl"));
    settings->SetValue(QStringLiteral("HTTPMainEmail"), QStringLiteral("biuro@example.pl"));
    settings->SetValue(QStringLiteral("HTTPMainPhone"), QStringLiteral("+48 12 345 67 89"));
    settings->SetValue(QStringLiteral("HTTPMainAdress"), QStringLiteral("ul. Długa 1, 30-001 Kraków"));
    auto* result = new QLabel(page);
    result->setObjectName(QStringLiteral("result"));
    auto* grid = new QGridLayout;
    int at = 0;
    // Buttons go three to a row: at = 4 lands at row 1, column 1, so the nine buttons fill a 3 by
    // 3 grid.
    const auto add = [&](const QString& caption, std::function<QString()> open) {
        auto* button = new QPushButton(caption, page);
        // The page is the connection's context, so the connection ends with the page.
        QObject::connect(button, &QPushButton::clicked, page, [result, open] { result->setText(open()); });
        grid->addWidget(button, at / 3, at % 3);
        ++at;
    };
    // Returns a closure that shows the box and names the button pressed, so each button's label
    // text is that name.
    const auto box = [prompter](ui::MsgType type, QString text, ui::Buttons buttons) {
        return [=] { return ui::buttonName(prompter->show(type, text, buttons)); };
    };
    add(en ? QStringLiteral("Warning") : QStringLiteral("Ostrzeżenie"),
        box(ui::MsgType::Warning, en ? QStringLiteral("The drawing has no UTT- layers.")
                                     : QStringLiteral("Rysunek nie zawiera warstw UTT-."),
            ui::BtnOk));
    add(en ? QStringLiteral("Error") : QStringLiteral("Błąd"),
        box(ui::MsgType::Error, en ? QStringLiteral("Cannot connect to the database.")
                                   : QStringLiteral("Nie można połączyć się z bazą danych."),
            ui::BtnAbort | ui::BtnRetry | ui::BtnIgnore));
    add(en ? QStringLiteral("Information") : QStringLiteral("Informacja"),
        box(ui::MsgType::Information, en ? QStringLiteral("Reading finished.") : QStringLiteral("Odczyt zakończony."),
            ui::BtnOk));
    add(en ? QStringLiteral("Question") : QStringLiteral("Pytanie"),
        box(ui::MsgType::Confirmation,
            en ? QStringLiteral("The command will restore \"factory\" settings table viewing.\r\nContinue?")
               : QStringLiteral("Polecenie przywróci \"fabryczne\" ustawienia wyświetlanej tabeli.\r\nKontynuować ?"),
            ui::BtnYes | ui::BtnNo | ui::BtnCancel));
    add(en ? QStringLiteral("Task dialog") : QStringLiteral("Okno zadania"), [prompter, en] {
        // The previous classic flag is restored afterwards, so the other buttons keep their own
        // mode.
        const bool was = prompter->classic();
        prompter->setClassic(false);
        const QString answer = ui::buttonName(prompter->message(SampleTask(en)));
        prompter->setClassic(was);
        return answer;
    });
    add(en ? QStringLiteral("Task dialog, classic") : QStringLiteral("Okno zadania, klasyczne"), [prompter, en] {
        // Shows the same message through the classic task dialog. The fields are copied from
        // SampleTask, with the old-style type and buttons set for the classic path.
        TOrbTaskDialog d;
        const ui::Message m = SampleTask(en);
        d.Title = m.title;
        d.Text = m.text;
        d.ExpandedText = m.expandedText;
        d.CommonButtons = m.buttons;
        d.OldDlgType = ui::MsgType::Confirmation;
        d.OldDlgButtons = ui::BtnYes | ui::BtnNo;
        const bool was = prompter->classic();
        prompter->setClassic(true);
        d.Run(*prompter);
        prompter->setClassic(was);
        return ui::buttonName(d.ModalResult());
    });
    add(en ? QStringLiteral("Save file") : QStringLiteral("Zapis pliku"), [prompter, en] {
        return AskSaveFileName(*prompter, en ? QStringLiteral("XLS File") : QStringLiteral("Plik xls"),
                               QStringLiteral("xls"), QDir::homePath(),
                               en ? QStringLiteral("Export to file data table")
                                  : QStringLiteral("Plik eksportu tabeli danych"));
    });
    add(en ? QStringLiteral("Open file") : QStringLiteral("Otwarcie pliku"), [prompter, en] {
        ui::FileRequest r;
        r.filter = en ? QStringLiteral("Report template (*.fr3)") : QStringLiteral("Szablon raportu (*.fr3)");
        r.folder = QDir::homePath();
        // A cancelled request gives an empty optional, and value_or shows it as an empty answer.
        return prompter->fileName(r).value_or(QString());
    });
    add(en ? QStringLiteral("About") : QStringLiteral("O programie"), [prompter, settings] {
        TOrbToolsAbout about;
        about.OrbMain = settings.get();
        about.ShowAbout(*prompter);
        // The about box has no answer to show, so the label is cleared.
        return QString();
    });
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(result);
    layout->addStretch();
    page->resize(640, 180);
    return page;
}

}  // namespace

VANTORA_GALLERY_PAGE("dialogs", DialogsPage);

namespace {

QWidget* TaskDialogPage(GalleryContext& context) {
    UseLanguage(context.english);
    auto* dialog = new widgets::TaskDialog;
    dialog->setMessage(SampleTask(context.english));
    // Details are expanded before adjustSize, so the size includes the expanded text.
    dialog->setDetailsExpanded(true);
    dialog->adjustSize();
    return dialog;
}

}  // namespace

VANTORA_GALLERY_PAGE("taskdialog", TaskDialogPage);

}  // namespace vantora::gallery
