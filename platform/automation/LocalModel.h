#pragma once

// The CAD object model in-process, directly on the DXF engine: the
// application, its documents, selection sets, block references and their
// attributes. No widget is involved, so a host with or without a window can
// serve it.

#include "AutoObject.h"
#include "Family.h"

#include <QStringList>

namespace vantora::automation {

struct HostState;

class LocalApplication : public AutoObject {
public:
    // With testControl the object also answers the Test* members a headless
    // host offers to tests (queue picks, read the command line, ...).
    explicit LocalApplication(Family family, bool testControl = false);
    ~LocalApplication() override;

    QString ClassName() const override;
    QVariant Get(const QString& name) override;
    void Put(const QString& name, const QVariant& value) override;
    QVariant Call(const QString& name, const QVariantList& args, QVariantList* outArgs) override;

    Family family() const;

    // What the host itself does (command line files, the window's commands).
    ObjectPtr OpenDocument(const QString& path);  // becomes the active one
    ObjectPtr NewDocument();
    ObjectPtr ActiveDocument() const;  // null when there is none

    // The user's next pick for SelectOnScreen: entity handles; empty = Esc.
    void QueuePick(const QStringList& handles);
    // False while a SelectOnScreen waits for the user.
    bool IsQuiescent() const;
    // The waiting SelectOnScreen's caller is gone: stop waiting.
    void CancelPick();
    QStringList PromptLog() const;

private:
    QSharedPointer<HostState> state_;
};

}  // namespace vantora::automation
