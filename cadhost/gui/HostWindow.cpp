/*
 * Shows the model's documents in a main window and passes the user's actions back to the model.
 * LocalApplication calls the window as its HostObserver, and the server's ModelTouched signal also
 * triggers SyncTabs, which rebuilds the tabs from the model's document list. Tab switches activate
 * the matching document, while New, Save and Close act on the model's active document. A pick
 * requested through the model starts on the active view; its result is queued back to the model,
 * after which parked server requests are retried. Recent files persist in a plain text file, one
 * path a line.
 */
#include "HostWindow.h"

#include "dxf/Drawing.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace vantora::cadhost {

namespace {
// The recent list is capped at this many paths, both when it is read at start and on each
// addition.
constexpr int kRecentFiles = 8;
}

HostWindow::HostWindow(automation::LocalApplication& application,
                       automation::AutomationServer& server, const QString& progId)
    : application_(application), server_(server) {
    setWindowTitle(QStringLiteral("cadhost — %1").arg(progId));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(central);
    tabs_->setDocumentMode(true);
    tabs_->setTabsClosable(true);
    commandLine_ = new QPlainTextEdit(central);
    commandLine_->setReadOnly(true);
    // Only the last 500 lines of prompts and messages are kept.
    commandLine_->setMaximumBlockCount(500);
    commandLine_->setFixedHeight(90);
    commandLine_->setFont(QFont(QStringLiteral("Monospace")));
    layout->addWidget(tabs_, 1);
    layout->addWidget(commandLine_);
    setCentralWidget(central);
    coordinates_ = new QLabel(this);
    statusBar()->addPermanentWidget(coordinates_);
    resize(1100, 750);

    connect(tabs_, &QTabWidget::currentChanged, this, &HostWindow::TabChanged);
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // Making the tab current first activates its document through TabChanged, because
        // CloseDrawing closes the active document.
        tabs_->setCurrentIndex(index);
        CloseDrawing();
    });
    // The window reads from what served requests changed.
    connect(&server_, &automation::AutomationServer::ModelTouched, this, [this] { SyncTabs(); });

    // The stored list is read once. A missing or unreadable file gives an empty list, and blank
    // lines are dropped.
    const QStringList stored = QString::fromUtf8([this] {
        QFile f(RecentFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()).split('\n', Qt::SkipEmptyParts);
    recent_ = stored.mid(0, kRecentFiles);
    BuildMenus();
    // The observer is set only after the tabs and menus exist, because callbacks from the model
    // use them. SyncTabs then shows documents opened before the window existed.
    application_.SetObserver(this);
    SyncTabs();
    Message(QStringLiteral("Serving %1").arg(progId));
}

HostWindow::~HostWindow() {
    // Cleared so the model no longer calls into a destroyed window.
    application_.SetObserver(nullptr);
}

void HostWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New"), QKeySequence::New, this, &HostWindow::NewDrawing);
    file->addAction(tr("&Open..."), QKeySequence::Open, this, &HostWindow::OpenDrawing);
    recentMenu_ = file->addMenu(tr("Open &Recent"));
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { SaveDrawing(false); });
    file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, [this] { SaveDrawing(true); });
    file->addAction(tr("&Close"), QKeySequence::Close, this, &HostWindow::CloseDrawing);
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(tr("Zoom &Extents"), QKeySequence(Qt::Key_Home), this, [this] {
        // Zooms the current tab's view to its extents; with no tabs nothing happens.
        if (auto* v = ActiveView()) v->ZoomExtents();
    });
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->addAction(tr("&Options..."), this, &HostWindow::ShowOptions);
    FillRecentMenu();
}

QDialog* HostWindow::ShowOptions() {
    // Parented to the window and deleted on close, so each call makes a fresh, non-modal dialog.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("OptionsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Options"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(tr("Support file search path (from the profile at start):"), dialog));
    auto* folders = new QListWidget(dialog);
    folders->setObjectName(QStringLiteral("SupportPath"));
    // The path is split at semicolons with empty parts dropped, so "a;b;" lists two folders. It
    // shows the model's current value, which a client may have changed through Preferences.Files
    // since start.
    folders->addItems(application_.SupportPath().split(QLatin1Char(';'), Qt::SkipEmptyParts));
    layout->addWidget(folders);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(520, 260);
    dialog->show();
    return dialog;
}

cadview::DrawingView* HostWindow::ActiveView() const {
    return qobject_cast<cadview::DrawingView*>(tabs_->currentWidget());
}

int HostWindow::ViewCount() const {
    return tabs_->count();
}

QString HostWindow::CommandLineText() const {
    return commandLine_->toPlainText();
}

cadview::DrawingView* HostWindow::ViewOf(const dxf::Drawing* drawing) const {
    for (int i = 0; i < tabs_->count(); ++i) {
        auto* view = qobject_cast<cadview::DrawingView*>(tabs_->widget(i));
        if (view && view->Drawing() == drawing) return view;
    }
    return nullptr;
}

// The tabs mirror the model's documents: new drawings get a view, closed
// ones lose theirs, the active one is shown.
void HostWindow::SyncTabs() {
    // Removing, inserting or selecting tabs below emits currentChanged, which TabChanged ignores
    // while this flag is set. So the sync neither activates documents nor re-enters itself.
    if (syncing_) return;
    syncing_ = true;
    QList<const dxf::Drawing*> open;
    for (int i = 0; i < application_.DocumentCount(); ++i) open << application_.DocumentDrawing(i);
    // Walks backwards so removing a tab does not shift the indexes still to be visited. Views are
    // deleted through the event loop rather than at once.
    for (int i = tabs_->count() - 1; i >= 0; --i) {
        auto* view = qobject_cast<cadview::DrawingView*>(tabs_->widget(i));
        if (view && !open.contains(view->Drawing())) {
            tabs_->removeTab(i);
            view->deleteLater();
        }
    }
    // New views are inserted at the document's own index, so tab order follows document order as
    // long as the existing tabs already do.
    for (int i = 0; i < application_.DocumentCount(); ++i) {
        const dxf::Drawing* drawing = application_.DocumentDrawing(i);
        cadview::DrawingView* view = ViewOf(drawing);
        if (!view) {
            view = new cadview::DrawingView(tabs_);
            view->SetDrawing(drawing);
            connect(view, &cadview::DrawingView::pickFinished, this, &HostWindow::PickFinished);
            // Shows the cursor's drawing coordinates with three decimals, for example "12.500,
            // 3.000".
            connect(view, &cadview::DrawingView::cursorMoved, this, [this](QPointF p) {
                coordinates_->setText(QStringLiteral("%1, %2").arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3));
            });
            tabs_->insertTab(i, view, application_.DocumentTitle(i));
        }
        // Titles are refreshed for every document, with "*" appended while the drawing is
        // modified.
        tabs_->setTabText(tabs_->indexOf(view),
                          application_.DocumentTitle(i) + (drawing->Modified() ? QStringLiteral("*") : QString()));
    }
    const int active = application_.ActiveDocumentIndex();
    // With no active document (index -1), the current tab is left as it is.
    if (active >= 0) tabs_->setCurrentWidget(ViewOf(application_.DocumentDrawing(active)));
    syncing_ = false;
}

void HostWindow::Message(const QString& text) {
    commandLine_->appendPlainText(text);
}

void HostWindow::DocumentsChanged() {
    SyncTabs();
}

void HostWindow::PromptShown(const QString& text) {
    Message(text);
}

void HostWindow::PickRequested() {
    // Synced first so that a document opened or activated by the request already has its view.
    SyncTabs();
    cadview::DrawingView* view = ActiveView();
    if (!view) return;
    const std::optional<QSet<int>> candidates = application_.PickCandidates();
    // Without candidates every entity may be picked; otherwise only those in the set. The set is
    // computed once, when the pick begins.
    view->BeginPick([candidates](int entity) { return !candidates || candidates->contains(entity); });
    Message(tr("Select objects (Enter to finish, Esc to cancel):"));
    // Brings the window forward so the user sees the pick request.
    raise();
    activateWindow();
}

void HostWindow::PickFinished(const QList<int>& entities, bool cancelled) {
    // The view that finished is the signal's sender. A cancelled pick, or one whose view has no
    // drawing, queues an empty handle list.
    auto* view = qobject_cast<cadview::DrawingView*>(sender());
    QStringList handles;
    if (view && view->Drawing() && !cancelled)
        for (int entity : entities) handles << view->Drawing()->EntityHandle(entity);
    Message(cancelled ? tr("*Cancel*") : tr("%n object(s) selected", nullptr, int(handles.size())));
    // A result is queued even when cancelled. The server then retries the requests it parked while
    // the pick was pending.
    application_.QueuePick(handles);
    server_.RetryParked();
}

void HostWindow::ZoomCentered(double x, double y, double magnification) {
    if (auto* view = ActiveView()) view->ZoomCenter(QPointF(x, y), magnification);
}

void HostWindow::HighlightChanged(const dxf::Drawing* drawing, int entity, bool on) {
    if (auto* view = ViewOf(drawing)) view->SetHighlighted(entity, on);
}

void HostWindow::EntityChanged(const dxf::Drawing* drawing, int entity) {
    if (auto* view = ViewOf(drawing)) view->RebuildEntity(entity);
}

void HostWindow::TabChanged(int index) {
    // Ignored while syncing, when the model already decides the active document, and for index -1,
    // which is reported when the last tab goes.
    if (syncing_ || index < 0) return;
    auto* view = qobject_cast<cadview::DrawingView*>(tabs_->widget(index));
    // Activates the document shown by the new tab; ActivateDocument does nothing when it is
    // already active.
    for (int i = 0; view && i < application_.DocumentCount(); ++i)
        if (application_.DocumentDrawing(i) == view->Drawing()) application_.ActivateDocument(i);
}

void HostWindow::OpenFile(const QString& path) {
    try {
        application_.OpenDocument(path);
        // Only a successful open is remembered, by its absolute path. A failure is shown in both
        // the command line and a message box.
        RememberRecent(QFileInfo(path).absoluteFilePath());
    } catch (const std::exception& e) {
        Message(QString::fromUtf8(e.what()));
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

void HostWindow::NewDrawing() {
    application_.NewDocument();
}

void HostWindow::OpenDrawing() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open drawing"), QString(),
                                                      tr("Drawings (*.dxf);;All files (*)"));
    if (!path.isEmpty()) OpenFile(path);
}

void HostWindow::SaveDrawing(bool askName) {
    // Acts on the active document; with none, DocumentDrawing returns null and nothing happens.
    const int index = application_.ActiveDocumentIndex();
    dxf::Drawing* drawing = application_.DocumentDrawing(index);
    if (!drawing) return;
    // Over its own file changed by someone else since it was read, the
    // drawing is saved only when the user says so.
    const auto mode = [&](const QString& target) {
        // The target counts as the drawing's own file when it names the same file as its path. For
        // another file, or for its own file unchanged on disk, RefuseIfChanged is chosen. Only a
        // confirmed overwrite of its own changed file uses Overwrite, and a declined one gives
        // nullopt.
        const bool ownFile = !drawing->Path().isEmpty() && QFileInfo(target) == QFileInfo(drawing->Path());
        if (!ownFile || !drawing->ChangedOnDisk()) return std::optional(dxf::SaveMode::RefuseIfChanged);
        const QString name = QFileInfo(drawing->Path()).fileName();
        if (!AskYesNo(tr("%1 changed on disk since it was opened. Overwrite it?").arg(name)))
            return std::optional<dxf::SaveMode>();
        return std::optional(dxf::SaveMode::Overwrite);
    };
    try {
        // An untitled drawing always goes through the file dialog, proposed under its document
        // title. Cancelling the dialog leaves it unsaved without a message.
        if (askName || drawing->Path().isEmpty()) {
            const QString path = QFileDialog::getSaveFileName(
                this, tr("Save drawing"), drawing->Path().isEmpty() ? application_.DocumentTitle(index) : drawing->Path(),
                tr("Drawings (*.dxf)"));
            if (path.isEmpty()) return;
            const std::optional<dxf::SaveMode> how = mode(path);
            if (!how) {
                Message(tr("Not saved: %1").arg(drawing->Path()));
                return;
            }
            drawing->SaveAs(path, *how);
            // Only Save As records the path in the recent list.
            RememberRecent(path);
        } else {
            const std::optional<dxf::SaveMode> how = mode(drawing->Path());
            if (!how) {
                Message(tr("Not saved: %1").arg(drawing->Path()));
                return;
            }
            drawing->Save(*how);
        }
        Message(tr("Saved %1").arg(drawing->Path()));
    } catch (const std::exception& e) {
        Message(QString::fromUtf8(e.what()));
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
    }
    // Reached after a save or an error, but not after a cancel or a refusal, to refresh titles and
    // the modified marker.
    SyncTabs();
}

bool HostWindow::AskYesNo(const QString& question) {
    return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
}

void HostWindow::CloseDrawing() {
    const int index = application_.ActiveDocumentIndex();
    const dxf::Drawing* drawing = application_.DocumentDrawing(index);
    if (!drawing) return;
    // Asks only for a modified drawing, and anything but Yes keeps it open. Closing through the
    // model triggers DocumentsChanged, which removes the tab.
    if (drawing->Modified() &&
        QMessageBox::question(this, windowTitle(),
                              tr("Close %1 without saving the changes?").arg(application_.DocumentTitle(index))) !=
            QMessageBox::Yes)
        return;
    application_.CloseDocument(index);
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // One question covers all changed drawings: the first modified one triggers it, and Yes
    // accepts the close without asking about the rest.
    for (int i = 0; i < application_.DocumentCount(); ++i) {
        if (application_.DocumentDrawing(i)->Modified()) {
            if (QMessageBox::question(this, windowTitle(), tr("Quit without saving the changed drawings?")) !=
                QMessageBox::Yes) {
                event->ignore();
                return;
            }
            break;
        }
    }
    event->accept();
}

QString HostWindow::RecentFile() const {
    // Follows XDG_CONFIG_HOME, falling back to ~/.config when it is unset or empty.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vantora/cadhost-recent");
}

void HostWindow::RememberRecent(const QString& path) {
    // Moves an existing entry to the front instead of duplicating it, then trims the list to
    // kRecentFiles.
    recent_.removeAll(path);
    recent_.prepend(path);
    recent_ = recent_.mid(0, kRecentFiles);
    QDir().mkpath(QFileInfo(RecentFile()).absolutePath());
    QFile f(RecentFile());
    // The whole list is rewritten, one path a line. If the file cannot be opened, the change lives
    // only in memory.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(recent_.join('\n').toUtf8() + '\n');
    FillRecentMenu();
}

void HostWindow::FillRecentMenu() {
    recentMenu_->clear();
    for (const QString& path : recent_)
        recentMenu_->addAction(path, this, [this, path] { OpenFile(path); });
    // Disabled while the list is empty.
    recentMenu_->setEnabled(!recent_.isEmpty());
}

}  // namespace vantora::cadhost
