#pragma once

// What the objects of the in-process model share: the host's state, its
// documents and their selection sets, how members read their arguments, and
// the objects one family of members hands out for another. Private to the
// model.

#include "LocalModel.h"

#include "dxf/Drawing.h"

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace vantora::automation {

namespace local {
struct DocState;
}

struct HostState {
    cadapi::Family family = cadapi::Family::Unknown;
    bool testControl = false;
    QList<QSharedPointer<local::DocState>> documents;
    QSharedPointer<local::DocState> active;
    QList<QStringList> picks;  // queued answers for SelectOnScreen
    bool waitingForPick = false;
    QStringList prompts;
    QVariant zoomCenter;
    double zoomMagnification = 0;
    int regens = 0;
    int untitled = 0;
    HostObserver* observer = nullptr;
    QWeakPointer<HostState> self;
    // The filter of the SelectOnScreen that waits for the user.
    QList<int> pickCodes;
    QVariantList pickValues;
    bool pickFiltered = false;
    // TestDieAfterCalls: requests left before the host dies, counted from
    // the next selection fill on (0: off).
    int dieAfterCalls = 0;
    bool dieCounting = false;
    // The support search path of the CAD program's current profile.
    QString supportPath;
};

namespace local {

struct SelectionSetState;

struct DocState {
    std::unique_ptr<dxf::Drawing> drawing;
    // Grows with every change of an entity, so objects know when what they
    // read is out of date.
    quint64 revision = 0;
    QWeakPointer<HostState> host;  // for telling a window about changes
    QString untitledName;
    QList<QSharedPointer<SelectionSetState>> sets;
};

struct SelectionSetState {
    QString name;
    QList<int> items;
    QSet<int> members;
    bool deleted = false;
};

void NotifyEntityChanged(DocState& doc, int entity);

[[noreturn]] void Fail(const QString& message);

QVariantList ListOf(const QVariant& value);
int IntArg(const QVariantList& args, int i, const char* member);
QString TextArg(const QVariantList& args, int i, const char* member);
QVariant PointValue(const dxf::Point& p);
// A point as the families send it: 2 to 4 numbers (4 from BricsCAD's zero
// point, GstarCAD's 1-based arrays arrive as plain lists).
QVariantList PointArg(const QVariant& value, const char* member);

struct Filter {
    bool present = false;
    QList<int> codes;
    QVariantList values;
};

// The filter given as two parallel arrays; both missing means none.
Filter FilterArgs(const QVariantList& args, int first, const char* member);

// A refusal of the engine (a text it cannot write, a filter it does not
// know) reaches the caller as the CAD program's error, with its message; a
// file written under the drawing as that, not as a failure of the program.
template <typename F>
auto Engine(F f) -> decltype(f()) {
    try {
        return f();
    } catch (const dxf::FileChangedError& e) {
        throw FileChanged(QString::fromUtf8(e.what()));
    } catch (const dxf::DxfError& e) {
        Fail(QString::fromUtf8(e.what()));
    } catch (const std::invalid_argument& e) {
        Fail(QString::fromUtf8(e.what()));
    }
}

// The entities a filter takes in every layout, model and paper space, in
// file order: the engine alone keeps to model space unless group 67 is given.
QList<int> SelectInAllLayouts(const dxf::Drawing& d, const QList<int>& codes, const QVariantList& values);

// LocalEntities.cpp
ObjectPtr EntityAt(const QSharedPointer<DocState>& doc, int index);

// LocalSelection.cpp
ObjectPtr NewSelectionSets(const QSharedPointer<HostState>& host, const QSharedPointer<DocState>& doc);

// LocalDocuments.cpp
QString DocumentName(const DocState& doc);
ObjectPtr WrapDocument(const QSharedPointer<HostState>& host, const QSharedPointer<DocState>& doc);
QSharedPointer<DocState> OpenDoc(HostState& host, const QString& path,
                                 dxf::Drawing::OpenMode mode = dxf::Drawing::OpenMode::OwnCopy);
ObjectPtr NewDocuments(const QSharedPointer<HostState>& host);

}  // namespace local

}  // namespace vantora::automation
