// The update check's panel on three status bars, each against a loopback
// server that holds the version record back for three seconds: an offered
// update, the current version, and no pointer address. "Koniec" stays
// disabled while a check runs.
#include "GalleryPage.h"

#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbThread_SprawdzaniaWersji.h"
#include "support/LoopbackHttpServer.h"
#include "widgets/StatusBar.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vantora::gallery {

using namespace vantora::widgets;

namespace {

// Builds three rows, each with its own TOrbAplMain, a button, a status bar and a version check.
// One loopback server, owned by the page, answers every row and holds its records back until
// released.
QWidget* UpdateCheckPage(GalleryContext& context) {
    const bool en = context.english;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* server = new test::LoopbackHttpServer;
    server->setParent(page);
    // The rows offer this number plus one, the number itself, and no version at all.
    const qint64 own = TThread_SprawdzaniaWersji::RunningProgram().number;
    const struct {
        const char* label;
        QByteArray version;  // empty: no pointer address
    } rows[] = {
        {"newer", QByteArray::number(own + 1)}, {"same", QByteArray::number(own)}, {"none", {}}};
    for (const auto& row : rows) {
        const QByteArray name = row.label;
        // Each row owns its apl; it is deleted when that row's check object is destroyed with the
        // page.
        auto* apl = new TOrbAplMain;
        if (en) apl->SetLocale(LocaleEnglish);
        // The "none" row gets no routes and no HTTPConfig value, so its check runs with no pointer
        // address.
        if (!row.version.isEmpty()) {
            // "/name" answers 200 with the URL of "/name.json" as its body, so "/newer" points at
            // "/newer.json".
            server->Serve("/" + name,
                          {200, server
                                    ->Url(QStringLiteral("/") + QString::fromLatin1(name) +
                                          QStringLiteral(".json"))
                                    .toUtf8()});
            test::LoopbackHttpServer::Response record;
            // held keeps this response waiting until the server's Release, so the check stays in
            // progress until then.
            record.body = "[{\"HTTPSETPVER\":\"" + row.version + "\",\"WERSJA\":\"20.12.01.01\"}]";
            record.held = true;
            server->Serve("/" + name + ".json", record);
            apl->SetValue(QStringLiteral("HTTPConfig"),
                          server->Url(QStringLiteral("/") + QString::fromLatin1(name)));
        }
        auto* koniec =
            new QPushButton(en ? QStringLiteral("Finish") : QStringLiteral("Koniec"), page);
        auto* bar = new StatusBar(page);
        bar->AddPanel(250, Qt::AlignCenter);
        bar->AddPanel(250);
        bar->AddKeyboardPanel();
        bar->SetPanelText(1,
                          en ? QStringLiteral("Local database") : QStringLiteral("Baza lokalna"));
        auto* check = new TThread_SprawdzaniaWersji(*apl, page);
        QObject::connect(check, &QObject::destroyed, [apl] { delete apl; });
        // With bar as the receiver, these connections drop once the bar is gone; a starting check
        // disables the button and paints panel 0 red.
        QObject::connect(check, &TThread_SprawdzaniaWersji::checkStarted, bar,
                         [bar, koniec](const QString& text) {
                             koniec->setEnabled(false);
                             bar->SetPanelLook(0, Qt::red);
                             bar->SetPanelText(0, text);
                         });
        QObject::connect(check, &TThread_SprawdzaniaWersji::checkFinished, bar,
                         [bar, koniec](const QString& text, bool update) {
                             koniec->setEnabled(true);
                             // The button is enabled again and the update flag is passed on to
                             // panel 0's look.
                             bar->SetPanelLook(0, {}, update, update);
                             bar->SetPanelText(0, text);
                         });
        layout->addWidget(koniec, 0, Qt::AlignLeft);
        layout->addWidget(bar);
    }
    // After 3000 ms every held record is answered at once; with server as the context, the call is
    // dropped if the page is closed first.
    QTimer::singleShot(3000, server, [server] { server->Release(); });
    layout->addStretch();
    page->resize(900, 260);
    return page;
}

}  // namespace

VANTORA_GALLERY_PAGE("updatecheck", UpdateCheckPage);

}  // namespace vantora::gallery
