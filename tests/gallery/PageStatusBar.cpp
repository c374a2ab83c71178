// The status bar alone: fixed-width panels, a progress bar that runs, the
// keyboard panel, and a line that tells which panel was double-clicked.
#include "GalleryPage.h"

#include "widgets/StatusBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vantora::gallery {

using namespace vantora::widgets;

VANTORA_GALLERY_PAGE("statusbar", [](GalleryContext& context) -> QWidget* {
    const bool en = context.english;
    auto* page = new QWidget;
    auto* note = new QLabel(en ? QStringLiteral("Double-click a panel; Insert toggles INS/OVR.")
                               : QStringLiteral("Kliknij dwukrotnie panel; Insert przełącza INS/OVR."),
                            page);
    auto* edit = new QLineEdit(page);
    auto* bar = new StatusBar(page);
    // SetPanelText below addresses these four panels as 0 to 3, the order in which they are added.
    bar->AddPanel(250, Qt::AlignCenter);
    bar->AddPanel(250);
    bar->AddPanel(200);
    bar->AddPanel(200);
    bar->AddProgressPanel(200);
    bar->AddKeyboardPanel();
    bar->SetPanelText(0, en ? QStringLiteral("Version 1.0 is up to date") : QStringLiteral("Wersja 1.0 aktualna"));
    bar->SetPanelText(1, en ? QStringLiteral("Local database") : QStringLiteral("Baza lokalna"));
    bar->SetPanelText(2, QStringLiteral("Jan Kowalski"));
    bar->SetPanelText(3, QStringLiteral("ZwCAD 2015 Classic"));
    // With note as the receiver, the connection drops once the label is gone; the panel index
    // arrives as given by the signal.
    QObject::connect(bar, &StatusBar::panelDoubleClicked, note, [note, en](int index) {
        note->setText((en ? QStringLiteral("Double-clicked panel %1") : QStringLiteral("Dwuklik w panelu %1"))
                          .arg(index));
    });
    // Progress runs to the end and starts again, as a long read would.
    auto* timer = new QTimer(page);
    // The counter sits in a shared_ptr so it outlives this function and every copy of the lambda
    // shares one value.
    auto step = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, bar, [bar, step] {
        *step = (*step + 1) % 120;
        if (*step < 100) bar->ShowProgress(99, *step);
        else bar->HideProgress();
    });
    // The bar starts at 35; the first tick, 100 ms later, drops it to 1.
    bar->ShowProgress(99, 35);
    // The timer is a child of the page, so it stops and is freed with it.
    timer->start(100);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(note);
    layout->addWidget(edit);
    layout->addStretch();
    layout->addWidget(bar);
    // Marks the page as sized, so main keeps this size instead of its default.
    page->resize(1300, 240);
    return page;
});

}  // namespace vantora::gallery
