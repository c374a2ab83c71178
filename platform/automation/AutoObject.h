#pragma once

// Late-bound automation objects: members are called by name (without regard
// to case) with variant arguments and results, the way CAD programs expose
// their object model to other programs. Object references travel inside
// variants so a result can be another object.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <stdexcept>

namespace vantora::automation {

// A failed call; the message is the one the CAD program would give.
class AutomationError : public std::runtime_error {
public:
    explicit AutomationError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The program that served the object has gone: no call on any of its
// objects can succeed again, a new attach is needed.
class ConnectionLost : public AutomationError {
public:
    using AutomationError::AutomationError;
};

// The drawing's file was written while the program read it: not a failure
// of the program; the message names the file and is for the user as it is.
class FileChanged : public AutomationError {
public:
    using AutomationError::AutomationError;
};

// A wait for the host's reply ended on this side: the program was asked to
// end, or the host did not answer in time and the wait was given up. The
// connection is closed; the next attach starts afresh.
class CallAbandoned : public AutomationError {
public:
    using AutomationError::AutomationError;
};

// The call cannot finish before the user has answered (a pick on screen).
// A host that serves other programs keeps the request and tries it again
// later; an in-process caller sees it as an ordinary error.
class InputPending : public AutomationError {
public:
    InputPending();
};

class AutoObject;
using ObjectPtr = QSharedPointer<AutoObject>;
using Properties = QList<QPair<QString, QVariant>>;

class AutoObject {
public:
    virtual ~AutoObject() = default;

    // The object's type as the CAD program names it ("AcadDocument").
    virtual QString ClassName() const = 0;

    virtual QVariant Get(const QString& name) = 0;
    virtual void Put(const QString& name, const QVariant& value);
    // outArgs receives the values of by-reference arguments (getxdata).
    virtual QVariant Call(const QString& name, const QVariantList& args,
                          QVariantList* outArgs = nullptr) = 0;

    // Readable properties that stay valid until the object is written, as
    // (lower-case member, value) pairs; a remote reply carries them so that
    // getters need no round trip. "call:<member>" holds the result of a call
    // without arguments; "xdata" maps each application to the [codes, values]
    // of its extended data (without the 1001 group).
    virtual Properties Snapshot() { return {}; }

    // Results of further calls a remote client is likely to make next
    // (Item(i+1), Item(i+2), ...), as [args, result] pairs.
    virtual QList<QPair<QVariantList, QVariant>> Prefetch(const QString& name,
                                                          const QVariantList& args) {
        Q_UNUSED(name);
        Q_UNUSED(args);
        return {};
    }

    // Convenience for callers: Get when there are no arguments, else Call.
    QVariant Invoke(const QString& name, const QVariantList& args = {});
};

// An argument left out by the caller (an omitted optional argument).
struct Omitted {
    bool operator==(const Omitted&) const { return true; }
};

QVariant FromObject(const ObjectPtr& object);
ObjectPtr ToObject(const QVariant& value);  // null when the value holds no object
bool IsObject(const QVariant& value);
QVariant OmittedArgument();
bool IsOmitted(const QVariant& value);

// The object a variant refers to; raises "Object required" otherwise.
ObjectPtr RequireObject(const QVariant& value);

// Raised for a member an object does not have.
[[noreturn]] void UnknownMember(const QString& className, const QString& name);

// Members are matched without regard to case.
inline bool Is(const QString& name, const char* member) {
    // Objects test a member name against a row of ASCII literals for every
    // call, so this compares ASCII letters without regard to case by hand.
    const QChar* p = name.constData();
    qsizetype i = 0;
    for (; member[i] != '\0'; ++i) {
        if (i >= name.size()) return false;
        const char16_t c = p[i].unicode();
        const auto m = static_cast<unsigned char>(member[i]);
        if (c == m) continue;
        const char16_t lower = c | 0x20;
        if (c >= 0x80 || lower != (m | 0x20) || lower < u'a' || lower > u'z') return false;
    }
    return i == name.size();
}

}  // namespace vantora::automation

Q_DECLARE_METATYPE(vantora::automation::ObjectPtr)
Q_DECLARE_METATYPE(vantora::automation::Omitted)
