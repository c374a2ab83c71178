/*
 * Implements the local automation object model. LocalApplication answers Get, Put and Call by
 * member name and hands out child objects for state, library, preferences and files, all sharing
 * one HostState with the documents. The same state serves the host side too: the document list,
 * activation, closing, observer callbacks and the pick queue used by the window. Members a
 * family's traits lack are answered as unknown, and Test* members exist only while test control is
 * on.
 */
#include "LocalState.h"

#include <signal.h>
#include <unistd.h>

namespace vantora::automation {

using cadapi::Family;
using namespace local;

namespace {

// Captures quiescence when created, so a later pick does not change an object already handed out.
class StateObject : public AutoObject {
public:
    explicit StateObject(bool quiescent) : quiescent_(quiescent) {}
    QString ClassName() const override { return QStringLiteral("AcadState"); }
    QVariant Get(const QString& name) override {
        if (Is(name, "IsQuiescent")) return quiescent_;
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        // Called with no arguments, a member falls back to the property, as in the other objects
        // here; any argument makes the member unknown.
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }
    Properties Snapshot() override { return {{QStringLiteral("isquiescent"), quiescent_}}; }

private:
    bool quiescent_;
};

class LibraryObject : public AutoObject {
public:
    QString ClassName() const override { return QStringLiteral("ZcadLibrary"); }
    QVariant Get(const QString& name) override { UnknownMember(ClassName(), name); }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        // Builds a three-element coordinate list. Missing arguments become 0, so CreatePoint(1, 2)
        // gives [1, 2, 0]. Extras beyond three are ignored, and a non-numeric argument fails,
        // naming its 1-based position.
        if (Is(name, "CreatePoint")) {
            QVariantList p;
            for (int i = 0; i < 3; ++i) {
                bool ok = true;
                p << (i < args.size() ? args[i].toDouble(&ok) : 0.0);
                if (!ok) Fail(QStringLiteral("Invalid argument %1 in CreatePoint").arg(i + 1));
            }
            return p;
        }
        UnknownMember(ClassName(), name);
    }
};

// Preferences.Files: the folders the CAD program searches.
class FilesObject : public AutoObject {
public:
    explicit FilesObject(QSharedPointer<HostState> state) : state_(std::move(state)) {}
    QString ClassName() const override { return QStringLiteral("AcadPreferencesFiles"); }
    QVariant Get(const QString& name) override {
        // Reads and writes go to the shared state, so a value written here is what the window's
        // Options dialog lists afterwards.
        if (Is(name, "SupportPath")) return state_->supportPath;
        UnknownMember(ClassName(), name);
    }
    void Put(const QString& name, const QVariant& value) override {
        if (Is(name, "SupportPath")) {
            state_->supportPath = value.toString();
            return;
        }
        // Other names go to the base class's Put.
        AutoObject::Put(name, value);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    QSharedPointer<HostState> state_;
};

class PreferencesObject : public AutoObject {
public:
    explicit PreferencesObject(QSharedPointer<HostState> state) : state_(std::move(state)) {}
    QString ClassName() const override { return QStringLiteral("AcadPreferences"); }
    QVariant Get(const QString& name) override {
        // A new Files object on each read; they all share the state, so they agree.
        if (Is(name, "Files")) return FromObject(ObjectPtr(new FilesObject(state_)));
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    QSharedPointer<HostState> state_;
};

}  // namespace

// ---------------------------------------------------------------------------

LocalApplication::LocalApplication(Family family, bool testControl)
    : state_(QSharedPointer<HostState>::create()) {
    state_->family = family;
    state_->testControl = testControl;
    state_->self = state_;
}

LocalApplication::~LocalApplication() = default;

QString LocalApplication::ClassName() const {
    return QStringLiteral("AcadApplication");
}

Family LocalApplication::family() const {
    return state_->family;
}

QVariant LocalApplication::Get(const QString& name) {
    if (Is(name, "ActiveDocument")) return FromObject(ActiveDocument());
    if (Is(name, "Documents")) return FromObject(NewDocuments(state_));
    if (Is(name, "Name")) return cadapi::FamilyName(state_->family);
    // Always reported hidden.
    if (Is(name, "Visible")) return false;
    // Read as a property, GetAcadState goes through Call, so the trait check applies either way.
    if (Is(name, "GetAcadState")) return Call(name, {}, nullptr);
    if (Is(name, "Preferences")) return FromObject(ObjectPtr(new PreferencesObject(state_)));
    if (Is(name, "Library")) {
        // Families whose traits lack the point library answer Library like any unknown name.
        if (!cadapi::Traits(state_->family).pointLibrary) UnknownMember(ClassName(), name);
        return FromObject(ObjectPtr(new LibraryObject));
    }
    // These members are reachable only while test control is on; otherwise they too are unknown.
    if (state_->testControl) {
        if (Is(name, "TestPromptLog")) return state_->prompts;
        if (Is(name, "TestIsQuiescent")) return IsQuiescent();
        if (Is(name, "TestZoom"))
            return QVariantList{state_->zoomCenter, state_->zoomMagnification};
        if (Is(name, "TestRegenCount")) return state_->regens;
    }
    UnknownMember(ClassName(), name);
}

void LocalApplication::Put(const QString& name, const QVariant& value) {
    // Headless: there is no window to show.
    if (Is(name, "Visible") || Is(name, "WindowState")) return;
    AutoObject::Put(name, value);
}

QVariant LocalApplication::Call(const QString& name, const QVariantList& args, QVariantList*) {
    if (Is(name, "GetAcadState")) {
        if (!cadapi::Traits(state_->family).acadState) UnknownMember(ClassName(), name);
        return FromObject(ObjectPtr(new StateObject(IsQuiescent())));
    }
    if (Is(name, "ZoomCenter")) {
        // Needs an active document. The center is stored before the magnification is checked, and
        // the observer hears of the zoom only after both succeed.
        if (!state_->active) Fail(QStringLiteral("No active document"));
        state_->zoomCenter = PointArg(args.value(0), "ZoomCenter");
        bool ok = false;
        state_->zoomMagnification = args.value(1).toDouble(&ok);
        if (!ok) Fail(QStringLiteral("Invalid argument 2 in ZoomCenter"));
        if (state_->observer) {
            // The observer receives the first two coordinates; missing ones read as 0.
            const QVariantList p = state_->zoomCenter.toList();
            state_->observer->ZoomCentered(p.value(0).toDouble(), p.value(1).toDouble(),
                                           state_->zoomMagnification);
        }
        return QVariant();
    }
    if (state_->testControl && Is(name, "TestQueuePick")) {
        QueuePick(args.isEmpty() ? QStringList() : args[0].toStringList());
        return QVariant();
    }
    if (state_->testControl && Is(name, "TestDieAfterCalls")) {
        state_->dieAfterCalls = IntArg(args, 0, "TestDieAfterCalls");
        // Arming also clears dieCounting, so RequestArrived ignores requests until counting is
        // switched on again.
        state_->dieCounting = false;
        return QVariant();
    }
    if (args.isEmpty()) return Get(name);
    UnknownMember(ClassName(), name);
}

ObjectPtr LocalApplication::OpenDocument(const QString& path, bool forReading) {
    // forReading opens in ReadOnly mode, otherwise in OwnCopy mode.
    return WrapDocument(state_, OpenDoc(*state_, path,
                                        forReading ? dxf::Drawing::OpenMode::ReadOnly
                                                   : dxf::Drawing::OpenMode::OwnCopy));
}

ObjectPtr LocalApplication::NewDocument() {
    // An empty path creates an untitled document.
    return WrapDocument(state_, OpenDoc(*state_, QString()));
}

ObjectPtr LocalApplication::ActiveDocument() const {
    return WrapDocument(state_, state_->active);
}

void LocalApplication::RequestArrived() {
    // Counts down only while test control is on, counting is enabled and a positive count is
    // armed. With a count of 2, the first request leaves 1 and the second kills the process.
    if (!state_->testControl || !state_->dieCounting || state_->dieAfterCalls <= 0) return;
    if (--state_->dieAfterCalls > 0) return;
    // As a crash would: no reply, no clean-up, the socket left behind.
    ::kill(::getpid(), SIGKILL);
}

void LocalApplication::QueuePick(const QStringList& handles) {
    // Appends one pick result, as a list of handles, to the shared queue.
    state_->picks << handles;
}

bool LocalApplication::IsQuiescent() const {
    return !state_->waitingForPick;
}

void LocalApplication::CancelPick() {
    // Clearing the wait makes IsQuiescent true again.
    state_->waitingForPick = false;
}

void LocalApplication::SetSupportPath(const QString& path) {
    state_->supportPath = path;
}

QString LocalApplication::SupportPath() const {
    return state_->supportPath;
}

QStringList LocalApplication::PromptLog() const {
    return state_->prompts;
}

void LocalApplication::SetObserver(HostObserver* observer) {
    state_->observer = observer;
}

int LocalApplication::DocumentCount() const {
    return int(state_->documents.size());
}

dxf::Drawing* LocalApplication::DocumentDrawing(int index) const {
    // QList::value gives a null document for an out-of-range index, so index -1 from
    // ActiveDocumentIndex yields nullptr.
    return state_->documents.value(index) ? state_->documents[index]->drawing.get() : nullptr;
}

QString LocalApplication::DocumentTitle(int index) const {
    return state_->documents.value(index) ? DocumentName(*state_->documents[index]) : QString();
}

int LocalApplication::ActiveDocumentIndex() const {
    // -1 when no document is active.
    return int(state_->documents.indexOf(state_->active));
}

void LocalApplication::ActivateDocument(int index) {
    // Out-of-range indexes and the already active document are ignored, so the observer hears only
    // of real changes.
    if (index < 0 || index >= state_->documents.size() || state_->active == state_->documents[index])
        return;
    state_->active = state_->documents[index];
    if (state_->observer) state_->observer->DocumentsChanged();
}

void LocalApplication::CloseDocument(int index) {
    if (index < 0 || index >= state_->documents.size()) return;
    const auto doc = state_->documents.takeAt(index);
    // When the active document closes, the first remaining one becomes active, or none when the
    // list is empty.
    if (state_->active == doc) state_->active = state_->documents.value(0);
    if (state_->observer) state_->observer->DocumentsChanged();
}

std::optional<QSet<int>> LocalApplication::PickCandidates() const {
    // nullopt when no filter is set or nothing is active, which the window treats as every entity
    // pickable.
    if (!state_->pickFiltered || !state_->active) return std::nullopt;
    QList<int> found;
    try {
        // Matches the filter codes and values across all layouts of the active drawing; an error
        // from the engine leaves the set empty.
        found = SelectInAllLayouts(*state_->active->drawing, state_->pickCodes, state_->pickValues);
    } catch (const AutomationError&) {
        // A filter the engine refuses lets nothing be picked.
    }
    return QSet<int>(found.begin(), found.end());
}

}  // namespace vantora::automation
