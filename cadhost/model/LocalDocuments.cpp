/*
 * Presents the host's open drawings to automation clients as a documents collection, one object
 * per document, and per-document utility, registered-application and selection-set objects. Each
 * object keeps shared pointers to the host state or the document state rather than copies of their
 * values, so reads such as Saved, Active or Count reflect the drawing at the moment they are
 * asked. OpenDoc creates a document, registers it, makes it active and tells the observer; the
 * collection's Add and Open both go through it. A call with no arguments falls back to Get, so
 * clients may invoke properties as methods, and reading an action name such as Save through Get
 * performs that action.
 */
#include "LocalState.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace vantora::automation::local {

namespace {

// Holds only the name it was created with, so it does not follow later changes to the drawing's
// list of registered applications.
class RegisteredApplicationObject : public AutoObject {
public:
    explicit RegisteredApplicationObject(QString name) : name_(std::move(name)) {}
    QString ClassName() const override { return QStringLiteral("AcadRegisteredApplication"); }
    QVariant Get(const QString& name) override {
        if (Is(name, "Name")) return name_;
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }
    // The snapshot carries the single property under a lower-case key.
    Properties Snapshot() override { return {{QStringLiteral("name"), name_}}; }

private:
    QString name_;
};

class RegisteredApplicationsObject : public AutoObject {
public:
    explicit RegisteredApplicationsObject(QSharedPointer<DocState> doc) : doc_(std::move(doc)) {}
    QString ClassName() const override { return QStringLiteral("AcadRegisteredApplications"); }
    QVariant Get(const QString& name) override {
        // Counted from the drawing's list on each read; nothing is cached in this object.
        if (Is(name, "Count")) return doc_->drawing->RegisteredApplications().size();
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        const QStringList apps = doc_->drawing->RegisteredApplications();
        if (Is(name, "item")) {
            const QVariant key = args.value(0);
            // A string key is matched by name ignoring case, so "acad" finds "ACAD"; any other key
            // type is taken as a zero-based index, which means a number sent as text is looked up
            // as a name.
            if (key.metaType().id() == QMetaType::QString) {
                for (const QString& a : apps)
                    if (a.compare(key.toString(), Qt::CaseInsensitive) == 0) return wrap(a);
                Fail(QStringLiteral("Key not found"));
            }
            const int i = IntArg(args, 0, "Item");
            // Negative or past-the-end indexes are refused before the list is indexed: with two
            // applications, Item(2) fails with "Invalid index".
            if (i < 0 || i >= apps.size()) Fail(QStringLiteral("Invalid index"));
            return wrap(apps[i]);
        }
        if (Is(name, "Add")) {
            const QString app = TextArg(args, 0, "Add");
            // An empty name is refused here, before the engine sees it.
            if (app.isEmpty()) Fail(QStringLiteral("Invalid argument Name in Add"));
            // An engine refusal leaves the list unchanged and reaches the client as an automation
            // error; the returned wrapper carries the name as the client spelled it.
            Engine([&] { doc_->drawing->AddRegisteredApplication(app); });
            return wrap(app);
        }
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    static QVariant wrap(const QString& app) {
        return FromObject(ObjectPtr(new RegisteredApplicationObject(app)));
    }
    QSharedPointer<DocState> doc_;
};

// Offers only Prompt: each text is appended to the host's prompt log and the observer, if any, is
// told.
class UtilityObject : public AutoObject {
public:
    explicit UtilityObject(QSharedPointer<HostState> host) : host_(std::move(host)) {}
    QString ClassName() const override { return QStringLiteral("AcadUtility"); }
    QVariant Get(const QString& name) override { UnknownMember(ClassName(), name); }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Prompt")) {
            // With no argument, value(0) yields an invalid variant whose text is empty, so an
            // empty entry is still logged.
            host_->prompts << args.value(0).toString();
            if (host_->observer) host_->observer->PromptShown(host_->prompts.last());
            return QVariant();
        }
        UnknownMember(ClassName(), name);
    }

private:
    QSharedPointer<HostState> host_;
};

// Binds one document state to the host state; the same document can have many wrapper objects, and
// all of them read and act on the shared state.
class DocumentObject : public AutoObject {
public:
    DocumentObject(QSharedPointer<HostState> host, QSharedPointer<DocState> doc)
        : host_(std::move(host)), doc_(std::move(doc)) {}

    QString ClassName() const override { return QStringLiteral("AcadDocument"); }

    QVariant Get(const QString& name) override {
        // An empty path marks a drawing never saved: Path and FullName then give empty strings,
        // while name falls back to the untitled name.
        const QString path = doc_->drawing->Path();
        if (Is(name, "name")) return DocumentName(*doc_);
        // Path is the containing folder with native separators and FullName the absolute file path
        // as QFileInfo gives it; for /tmp/a/b.dxf on Unix they are /tmp/a and /tmp/a/b.dxf.
        if (Is(name, "Path"))
            return path.isEmpty() ? QString()
                                  : QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        if (Is(name, "FullName"))
            return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
        if (Is(name, "Saved")) return !doc_->drawing->Modified();
        // Compares the shared document pointers, so two wrappers of the same document give the
        // same answer.
        if (Is(name, "Active")) return host_->active == doc_;
        // Each read makes a new wrapper; all of them share the host state, so nothing is lost
        // between reads.
        if (Is(name, "utility")) return FromObject(ObjectPtr(new UtilityObject(host_)));
        if (Is(name, "RegisteredApplications"))
            return FromObject(ObjectPtr(new RegisteredApplicationsObject(doc_)));
        if (Is(name, "SelectionSets"))
            return FromObject(NewSelectionSets(host_, doc_));
        // Reading one of these actions as a property performs it, as a call with no arguments
        // would.
        if (Is(name, "Activate") || Is(name, "Save") || Is(name, "Close"))
            return Call(name, {}, nullptr);
        UnknownMember(ClassName(), name);
    }

    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Activate")) {
            // A closed document is refused, so it cannot become active again after it has left the
            // host's list.
            alive();
            host_->active = doc_;
            if (host_->observer) host_->observer->DocumentsChanged();
            return QVariant();
        }
        if (Is(name, "Regen")) {
            // Only counted; nothing is redrawn.
            ++host_->regens;
            return QVariant();
        }
        if (Is(name, "HandleToObject")) {
            // A handle the drawing does not know yields no index and is refused; a found one is
            // wrapped by its entity index.
            const std::optional<int> index =
                doc_->drawing->FindHandle(TextArg(args, 0, "HandleToObject"));
            if (!index) Fail(QStringLiteral("Invalid handle"));
            return FromObject(EntityAt(doc_, *index));
        }
        // Engine errors from saving become automation errors carrying the engine's message;
        // exceptions of other types pass through unchanged.
        if (Is(name, "Save")) return guarded([&] { doc_->drawing->Save(); });
        if (Is(name, "SaveAs")) {
            const QString path = TextArg(args, 0, "SaveAs");
            return guarded([&] { doc_->drawing->SaveAs(path); });
        }
        if (Is(name, "Close")) {
            // Closing a document already closed removes nothing and still notifies the observer.
            host_->documents.removeAll(doc_);
            // When the active document closes, the first remaining one becomes active; on an empty
            // list value(0) gives a null pointer, so no document is active.
            if (host_->active == doc_) host_->active = host_->documents.value(0);
            if (host_->observer) host_->observer->DocumentsChanged();
            return QVariant();
        }
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    // A document counts as alive only while it is in the host's list.
    void alive() const {
        if (!host_->documents.contains(doc_)) Fail(QStringLiteral("Object was erased"));
    }
    // Like Engine but for actions without a result: on success the client receives an empty
    // variant.
    template <typename F>
    static QVariant guarded(F f) {
        try {
            f();
        } catch (const dxf::DxfError& e) {
            Fail(QString::fromUtf8(e.what()));
        }
        return QVariant();
    }

    QSharedPointer<HostState> host_;
    QSharedPointer<DocState> doc_;
};

// Exposes the host's document list; each Item makes a fresh document wrapper around the stored
// state.
class DocumentsObject : public AutoObject {
public:
    explicit DocumentsObject(QSharedPointer<HostState> host) : host_(std::move(host)) {}
    QString ClassName() const override { return QStringLiteral("AcadDocuments"); }
    QVariant Get(const QString& name) override {
        if (Is(name, "Count")) return host_->documents.size();
        // Reading Add as a property creates a new empty drawing.
        if (Is(name, "Add")) return Call(name, {}, nullptr);
        UnknownMember(ClassName(), name);
    }
    QVariant Call(const QString& name, const QVariantList& args, QVariantList*) override {
        if (Is(name, "Item")) {
            const int i = IntArg(args, 0, "Item");
            // Zero-based: with one open document only Item(0) succeeds.
            if (i < 0 || i >= host_->documents.size()) Fail(QStringLiteral("Invalid index"));
            return FromObject(WrapDocument(host_, host_->documents[i]));
        }
        if (Is(name, "Add")) {
            // A template name would be a .dwt; the host only starts empty drawings.
            const QString templ =
                args.isEmpty() || IsOmitted(args[0]) ? QString() : args[0].toString();
            if (!templ.isEmpty()) return FromObject(WrapDocument(host_, OpenDoc(*host_, templ)));
            return FromObject(WrapDocument(host_, OpenDoc(*host_, QString())));
        }
        if (Is(name, "Open"))
            return FromObject(WrapDocument(host_, OpenDoc(*host_, TextArg(args, 0, "Open"))));
        if (args.isEmpty()) return Get(name);
        UnknownMember(ClassName(), name);
    }

private:
    QSharedPointer<HostState> host_;
};

}  // namespace

// An untitled drawing keeps the name OpenDoc gave it; a saved one shows just its file name, so
// /tmp/a/b.dxf reads as b.dxf.
QString DocumentName(const DocState& doc) {
    const QString path = doc.drawing->Path();
    return path.isEmpty() ? doc.untitledName : QFileInfo(path).fileName();
}

ObjectPtr WrapDocument(const QSharedPointer<HostState>& host, const QSharedPointer<DocState>& doc) {
    // A null document state gives a null object, so a missing active document reaches the client
    // as an empty object.
    return doc ? ObjectPtr(new DocumentObject(host, doc)) : ObjectPtr();
}

QSharedPointer<DocState> OpenDoc(HostState& host, const QString& path, dxf::Drawing::OpenMode mode) {
    auto doc = QSharedPointer<DocState>::create();
    // The Fail for a missing file throws an automation error, which the DxfError handler below
    // does not catch, so it reaches the caller as it is; only engine load errors are converted
    // here.
    try {
        if (path.isEmpty()) {
            doc->drawing = dxf::Drawing::CreateNew();
            // The counter is raised before use and never lowered, so the first untitled drawing is
            // Drawing1.dxf and a later one Drawing2.dxf even if the first was closed.
            doc->untitledName = QStringLiteral("Drawing%1.dxf").arg(++host.untitled);
        } else {
            if (!QFileInfo::exists(path)) Fail(QStringLiteral("File not found: %1").arg(path));
            doc->drawing = dxf::Drawing::Open(path, mode);
        }
    } catch (const dxf::DxfError& e) {
        Fail(QString::fromUtf8(e.what()));
    }
    // A weak link back to the host, so documents do not keep the host state alive; entity objects
    // use it to reach the observer.
    doc->host = host.self;
    // Only a drawing that loaded gets here; on any failure above, the host's list and active
    // document stay as they were.
    host.documents << doc;
    // A newly opened or created document becomes the active one.
    host.active = doc;
    if (host.observer) host.observer->DocumentsChanged();
    return doc;
}

ObjectPtr NewDocuments(const QSharedPointer<HostState>& host) {
    return ObjectPtr(new DocumentsObject(host));
}

}  // namespace vantora::automation::local
