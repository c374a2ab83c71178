#pragma once

// Client side of a served object model: proxies that forward members to the
// host and answer from the snapshot the host sent with the object.

#include "AutoObject.h"
#include "Stream.h"

#include <QCborValue>
#include <QHash>
#include <QSet>
#include <QStringList>

class QLocalSocket;

namespace vantora::automation {

class RemoteSession;

// The class name and snapshot keys shared by the host's objects of one kind.
struct RemoteShape {
    QString className;
    QStringList keys;  // lower-case
    // Member names as callers spell them -> index of their key (-1: none),
    // for plain getters and for "call:" entries.
    mutable QHash<QString, qsizetype> getters, calls;
};

class RemoteObject : public AutoObject, public StreamingObject {
public:
    RemoteObject(QSharedPointer<RemoteSession> session, qint64 id,
                 QSharedPointer<const RemoteShape> shape, QVariantList values);
    ~RemoteObject() override;

    QString ClassName() const override { return shape_->className; }
    QVariant Get(const QString& name) override;
    void Put(const QString& name, const QVariant& value) override;
    QVariant Call(const QString& name, const QVariantList& args, QVariantList* outArgs) override;
    Properties Snapshot() override;

    // The chunks come as one stream over the session's connection.
    bool CallStreamed(const QString& name, const QVariantList& args, const ChunkSink& sink,
                      QVariant* result = nullptr) override;

    qint64 id() const { return id_; }

private:
    // Index of the snapshot value under the key, -1 when there is none.
    qsizetype find(const QString& key, QStringView prefix = {}) const;

    QSharedPointer<RemoteSession> session_;
    qint64 id_;
    QSharedPointer<const RemoteShape> shape_;
    QVariantList values_;
    bool xdataStale_ = false;
    // Results the host sent ahead for one member with an integer argument.
    QString prefetchedMember_;
    QHash<qint64, QVariant> prefetched_;
    // The next batch, asked for while the caller reads the current one.
    qint64 aheadTicket_ = 0;
    qint64 aheadIndex_ = -1;
    void dropAhead();
    void takeMore(const QString& name, const QVariantList& reply);
};

// One connection to a host, used from the thread that made it.
class RemoteSession : public QEnableSharedFromThis<RemoteSession> {
public:
    RemoteSession(QString socketPath, QString label);
    ~RemoteSession();

    // Connects; raises the "no running object" error when nobody answers.
    void Connect();
    ObjectPtr Root();

    // One request and its reply as [result, out arguments, read-ahead
    // pairs]; raises AutomationError for an error reply or a lost host.
    QVariantList Request(QCborMap message);
    // The same in two halves, so a request can be on its way while the
    // caller works; replies come back in the order of the requests.
    qint64 Send(QCborMap message);
    QVariantList Await(qint64 ticket);
    // The reply of a request nobody will wait for is read and dropped.
    void Discard(qint64 ticket);
    QCborValue EncodeValue(const QVariant& value);
    // A member of the object with this id whose reply is streamed: the
    // chunks go to sink as they arrive, while the host prepares the next
    // ones. No other request may be made on this connection before it
    // returns (sink included). See StreamingObject::CallStreamed.
    bool Stream(qint64 id, const QString& name, const QVariantList& args, const ChunkSink& sink,
                QVariant* result);
    void Release(qint64 id) { released_ << id; }

private:
    QString socketPath_;
    QString label_;
    QLocalSocket* socket_ = nullptr;
    QByteArray buffer_;
    QList<QSharedPointer<const RemoteShape>> shapes_;
    QList<qint64> released_;
    bool lost_ = false;
    bool streaming_ = false;  // a streamed reply is being read
    bool waiting_ = false;    // the idle work of a wait runs (ScopedCallWait)
    qint64 sent_ = 0, received_ = 0;
    // Replies that came before the one waited for, decoded in arrival order
    // (a reply may use a shape an earlier one defined): result or error.
    struct Early {
        QVariantList reply;
        QString error;
        bool failed = false;
    };
    QHash<qint64, Early> early_;
    QSet<qint64> discarded_;

    ConnectionLost lostError();
    AutomationError busyError() const;
    // Ends a connection whose stream cannot be followed any more.
    AutomationError abandon(const QString& why);
    void write(const QByteArray& frame);
    // Reads and keeps (or drops) the replies up to and including this ticket.
    void readUpTo(qint64 ticket);
    QByteArray readFrame();
    // Waits until the socket has bytes to read (or has written some); false
    // when the host is gone. Raises CallAbandoned on a termination request
    // or when the host stays silent past the thread's ReplyPatience.
    bool waitSocket(bool forWrite);
    CallAbandoned abandonCall(const QString& why);
    QVariantList decode(const QByteArray& frame);
};

}  // namespace vantora::automation
