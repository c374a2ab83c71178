#pragma once

// The CAD object model in-process, directly on the DXF engine: the
// application, its documents, selection sets, block references and their
// attributes. No widget is involved, so a host with or without a window can
// serve it.

#include "platform/automation/AutoObject.h"
#include "cadapi/Family.h"

#include <QSet>
#include <QStringList>

#include <optional>

namespace vantora::dxf {
class Drawing;
}

namespace vantora::automation {

struct HostState;

// What a host window wants to hear of the model; every call comes from the
// thread that serves the model.
class HostObserver {
public:
    virtual ~HostObserver() = default;
    virtual void DocumentsChanged() {}  // opened, added, closed, activated
    virtual void PromptShown(const QString& text) { Q_UNUSED(text); }
    virtual void PickRequested() {}     // a SelectOnScreen waits for the user
    virtual void ZoomCentered(double x, double y, double magnification) {
        Q_UNUSED(x);
        Q_UNUSED(y);
        Q_UNUSED(magnification);
    }
    virtual void HighlightChanged(const dxf::Drawing* drawing, int entity, bool on) {
        Q_UNUSED(drawing);
        Q_UNUSED(entity);
        Q_UNUSED(on);
    }
    virtual void EntityChanged(const dxf::Drawing* drawing, int entity) {
        Q_UNUSED(drawing);
        Q_UNUSED(entity);
    }
};

class LocalApplication : public AutoObject {
public:
    // With testControl the object also answers the Test* members a headless
    // host offers to tests (queue picks, read the command line, ...).
    explicit LocalApplication(cadapi::Family family, bool testControl = false);
    ~LocalApplication() override;

    QString ClassName() const override;
    QVariant Get(const QString& name) override;
    void Put(const QString& name, const QVariant& value) override;
    QVariant Call(const QString& name, const QVariantList& args, QVariantList* outArgs) override;

    cadapi::Family family() const;

    // What the host itself does (command line files, the window's commands).
    // Becomes the active one. forReading: a drawing that is read and not
    // meant to be saved; it stops once its file is written (see
    // dxf::Drawing::OpenMode::ReadOnly), it can still be saved.
    ObjectPtr OpenDocument(const QString& path, bool forReading = false);
    ObjectPtr NewDocument();
    ObjectPtr ActiveDocument() const;  // null when there is none

    // Called by a server for every request it takes. A test host told
    // TestDieAfterCalls(n) dies, as if it crashed, on the n-th request after
    // the next selection set was filled: inside the caller's selection loop.
    void RequestArrived();

    // The user's next pick for SelectOnScreen: entity handles; empty = Esc.
    void QueuePick(const QStringList& handles);
    // False while a SelectOnScreen waits for the user.
    bool IsQuiescent() const;
    // The waiting SelectOnScreen's caller is gone: stop waiting.
    void CancelPick();
    QStringList PromptLog() const;

    // The support search path the profile gives (Preferences.Files.SupportPath).
    void SetSupportPath(const QString& path);
    QString SupportPath() const;

    // For a host window: the open drawings, in the order of Documents.
    void SetObserver(HostObserver* observer);
    int DocumentCount() const;
    dxf::Drawing* DocumentDrawing(int index) const;
    QString DocumentTitle(int index) const;
    int ActiveDocumentIndex() const;  // -1 when there is none
    void ActivateDocument(int index);
    void CloseDocument(int index);
    // The entities of the active drawing the waiting pick may take; nothing
    // when any entity may be taken.
    std::optional<QSet<int>> PickCandidates() const;

private:
    QSharedPointer<HostState> state_;
};

}  // namespace vantora::automation
