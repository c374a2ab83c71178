#include "Server.h"

#include "cadapi/BlockBatch.h"
#include "cadapi/BlockWire.h"
#include "platform/automation/Rot.h"
#include "platform/automation/Wire.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantora::automation {

struct AutomationServer::Request {
    QCborValue message;
    QString malformed;  // why the frame could not be read; answered as an error
};

struct AutomationServer::Client {
    QLocalSocket* socket = nullptr;
    QByteArray buffer;
    QHash<qint64, ObjectPtr> objects;
    qint64 nextId = 1;
    // Requests waiting for the user's input, oldest first; later requests of
    // the same client wait behind them.
    QList<Request> parked;
    // Snapshot shapes this client has been sent: class name and keys.
    QList<QPair<QString, QStringList>> shapes;
    bool dropped = false;  // closing after a message that cannot be followed
    // While the chunks of a streamed reply are written, what arrives is only kept and a
    // lost connection only noted: the client goes once the stream ends.
    bool streaming = false;
    bool gone = false;
    // The host closed down while the stream was sent: the stream frees it.
    bool orphaned = false;
};

namespace {

// How far the host may run ahead of a client reading a stream of chunks.
constexpr qint64 kStreamWindow = 4 << 20;
// The largest chunk the host makes, whatever the client asks for.
constexpr int kMaxChunk = 1 << 16;
// Replies a client leaves unread past this are not its to keep: it is dropped.
constexpr qint64 kMaxUnwritten = 2 * qint64(wire::kMaxFrameSize) + kStreamWindow;
// Input kept while a stream is sent: more than one request in full is a flood.
constexpr qint64 kMaxUnread = 4 + qint64(wire::kMaxFrameSize);

}  // namespace

AutomationServer::AutomationServer(ObjectPtr root, QObject* parent)
    : QObject(parent), root_(std::move(root)), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &AutomationServer::onConnection);
}

AutomationServer::~AutomationServer() {
    Close();
}

namespace {

// Holds a lock on a folder while it lives, so that hosts starting at the
// same time look at a socket one after the other.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// What is at the path of a socket that could not be bound: 0 when a host
// listens there, ECONNREFUSED for a socket nobody listens on any more, or
// another errno.
int ProbeSocket(const QString& socketPath) {
    const QByteArray native = QFile::encodeName(socketPath);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) return errno;
    if (!S_ISSOCK(st.st_mode)) return ENOTSOCK;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    // Non-blocking: a live host with a full backlog answers EAGAIN, not a wait.
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = result == 0 || errno == EAGAIN || errno == EINPROGRESS ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace

bool AutomationServer::Listen(const QString& socketPath, QString* error) {
    const QString progId = QFileInfo(socketPath).fileName();
    const QString folder = QFileInfo(socketPath).absolutePath();
    QDir().mkpath(folder);
    // No access options: with them Qt binds elsewhere and renames the socket
    // into place, replacing a live host's. The folder keeps others out.
    server_->setSocketOptions(QLocalServer::NoOptions);
    const FolderLock lock(folder);
    if (server_->listen(socketPath)) return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError) {
        if (error) *error = server_->errorString();
        return false;
    }
    // Only a socket nobody listens on any more may be replaced.
    const int probe = ProbeSocket(socketPath);
    if (probe == 0) {
        if (error)
            *error = QStringLiteral("the ProgID %1 is already served by a running host (%2)")
                         .arg(progId, socketPath);
        return false;
    }
    if (probe != ECONNREFUSED && probe != ENOENT) {
        if (error)
            *error = QStringLiteral("%1 is in the way: %2")
                         .arg(socketPath, QString::fromLocal8Bit(std::strerror(probe)));
        return false;
    }
    if (probe == ECONNREFUSED) ::unlink(QFile::encodeName(socketPath).constData());
    if (!server_->listen(socketPath)) {
        if (error) *error = server_->errorString();
        return false;
    }
    return true;
}

bool AutomationServer::Register(const QString& progId, QString* error) {
    QString why;
    if (!IsValidProgId(progId, &why)) {
        if (error) *error = QStringLiteral("%1 is not a ProgID: %2").arg(progId, why);
        return false;
    }
    if (!CheckRotDirectory(true, error)) return false;
    return Listen(RotSocketPath(progId), error);
}

QString AutomationServer::SocketPath() const {
    return server_->fullServerName();
}

void AutomationServer::Close() {
    for (Client* c : std::as_const(clients_)) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
        // A stream still on the stack holds the client; it frees it.
        if (c->streaming) {
            c->gone = c->orphaned = true;
            continue;
        }
        delete c;
    }
    clients_.clear();
    server_->close();
}

void AutomationServer::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The folder keeps other users out; should one reach the socket all
        // the same, it gets nothing.
        const qint64 peer = PeerUserId(socket->socketDescriptor());
        if (peer != qint64(::geteuid())) {
            qWarning("cadhost: closed a connection from another user (uid %lld)", peer);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt reads ahead of the slots, and not at all past this: what a
        // client sends while its own request runs cannot pile up unseen.
        socket->setReadBufferSize(kMaxUnread);
        auto* client = new Client;
        client->socket = socket;
        client->objects.insert(0, root_);
        clients_ << client;
        connect(socket, &QLocalSocket::readyRead, this, [this, client] { onReadyRead(client); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, client] { onDisconnected(client); });
        if (socket->bytesAvailable() > 0) onReadyRead(client);
    }
}

void AutomationServer::onDisconnected(Client* client) {
    if (client->streaming) {
        client->gone = true;
        return;
    }
    if (!clients_.removeOne(client)) return;
    const bool waited = !client->parked.isEmpty();
    client->socket->deleteLater();
    delete client;
    if (!waited || !abandoned_) return;
    for (const Client* c : std::as_const(clients_))
        if (!c->parked.isEmpty()) return;
    abandoned_();
}

void AutomationServer::onReadyRead(Client* client) {
    if (client->streaming) {
        keepInput(client);
        return;
    }
    if (client->dropped) {
        client->socket->readAll();
        return;
    }
    client->buffer += client->socket->readAll();
    for (;;) {
        QByteArray body;
        quint64 announced = 0;
        const wire::FrameState state = wire::TakeFrame(client->buffer, &body, &announced);
        if (state == wire::FrameState::Incomplete) break;
        if (state == wire::FrameState::TooLarge) {
            // Nothing after a length that is not read can be understood.
            const Request refused{
                {},
                QStringLiteral("Malformed request: %1 bytes announced, more than the %2 allowed")
                    .arg(announced)
                    .arg(wire::kMaxFrameSize)};
            process(client, refused);
            drop(client);
            return;
        }
        if (requestHook_) requestHook_();
        Request request;
        if (std::optional<QCborValue> message = wire::ParseMessage(body, &request.malformed))
            request.message = std::move(*message);
        else
            request.malformed = QStringLiteral("Malformed request: %1").arg(request.malformed);
        if (!client->parked.isEmpty() || !process(client, request)) client->parked << request;
        // The client may have gone while its request ran.
        if (!clients_.contains(client)) return;
    }
    retryParked();
}

bool AutomationServer::keepInput(Client* client) {
    if (client->gone) return false;
    client->buffer += client->socket->readAll();
    if (client->buffer.size() <= kMaxUnread) return true;
    qWarning("cadhost: dropped a client that sent %lld bytes while its stream was sent",
             qint64(client->buffer.size()));
    shed(client);
    return false;
}

void AutomationServer::send(Client* client, const QByteArray& frame) {
    if (client->gone || client->dropped) return;
    QLocalSocket* socket = client->socket;
    socket->write(frame);
    socket->flush();
    if (socket->bytesToWrite() <= kMaxUnwritten) return;
    qWarning("cadhost: dropped a client that left %lld bytes of replies unread", socket->bytesToWrite());
    shed(client);
}

void AutomationServer::shed(Client* client) {
    client->dropped = true;
    client->buffer.clear();
    // Nothing more is written to a peer that does not read: it goes at once.
    if (client->streaming) {
        // The stream on the stack ends at its next chunk and frees the client.
        client->gone = true;
        client->socket->abort();
        return;
    }
    client->socket->abort();  // may already free it, through disconnected
    if (clients_.contains(client)) onDisconnected(client);
}

void AutomationServer::drop(Client* client) {
    client->dropped = true;
    client->buffer.clear();
    client->socket->disconnectFromServer();
    // A socket with nothing left to write is gone at once; else it goes
    // after the error reply was written.
    if (clients_.contains(client) && client->socket->state() == QLocalSocket::UnconnectedState)
        onDisconnected(client);
}

void AutomationServer::retryParked() {
    if (retrying_) return;
    retrying_ = true;
    // One answered request may release others (a queued pick for a waiting
    // SelectOnScreen), so go round until nothing moves.
    for (bool moved = true; moved;) {
        moved = false;
        const QList<Client*> clients = clients_;
        for (Client* c : clients) {
            while (clients_.contains(c) && !c->dropped && !c->parked.isEmpty()) {
                const Request request = c->parked.first();
                if (!process(c, request)) break;
                moved = true;
                // A client shed while answered is gone with its queue.
                if (clients_.contains(c)) c->parked.removeFirst();
            }
        }
    }
    retrying_ = false;
}

bool AutomationServer::process(Client* client, const Request& request) {
    const QCborMap message = request.message.toMap();
    for (const QCborValue& id : message.value(QLatin1String("free")).toArray())
        if (id.isInteger() && id.toInteger() != 0) client->objects.remove(id.toInteger());
    const QCborValue opValue = message.value(QLatin1String("op"));
    const QString op = opValue.toString();
    // Releases alone get no reply, nor a request to stop a stream that has
    // already ended; everything else does, an error at least.
    if (request.malformed.isEmpty() && (op == QLatin1String("free") || op == QLatin1String("stop")))
        return true;

    wire::ObjectWriter writeObject;
    writeObject = [&](wire::CborOut& w, const ObjectPtr& object) {
        const qint64 id = client->nextId++;
        client->objects.insert(id, object);
        const Properties snapshot = object->Snapshot();
        const QString className = object->ClassName();
        qsizetype shape = -1;
        for (qsizetype i = 0; i < client->shapes.size() && shape < 0; ++i) {
            const auto& [knownClass, keys] = client->shapes[i];
            if (knownClass != className || keys.size() != snapshot.size()) continue;
            bool same = true;
            for (qsizetype k = 0; k < keys.size() && same; ++k) same = keys[k] == snapshot[k].first;
            if (same) shape = i;
        }
        const bool fresh = shape < 0;
        if (fresh) {
            QStringList keys;
            for (const auto& entry : snapshot) keys << entry.first;
            shape = client->shapes.size();
            client->shapes.append({className, keys});
        }
        w.tag(fresh ? wire::kShapedObjectTag : wire::kObjectTag);
        w.array(quint64(2 + (fresh ? 2 : 0) + snapshot.size()));
        w.integer(id);
        w.integer(shape);
        if (fresh) {
            w.text(className);
            w.array(snapshot.size());
            for (const auto& entry : snapshot) w.text(entry.first);
        }
        for (const auto& entry : snapshot) wire::Write(w, entry.second, writeObject);
    };
    const wire::ObjectDecoder decoder = [client](const QCborArray& ref) -> QVariant {
        // Only an integer is an id: Qt converts a double out of range without a check.
        const ObjectPtr object = ref.at(0).isInteger() ? client->objects.value(ref.at(0).toInteger()) : ObjectPtr();
        if (!object) throw AutomationError(QStringLiteral("Object was released"));
        return FromObject(object);
    };

    // Reply: ["r", result, out arguments, [[args, result], ...] read ahead]
    // or ["e", message]; it goes after the 4 bytes that will hold its length.
    const qsizetype shapesBefore = client->shapes.size();
    bool streamed = false;
    QByteArray frame(4, Qt::Uninitialized);
    frame.reserve(1 << 16);
    wire::CborOut w(frame);
    try {
        if (!request.malformed.isEmpty()) throw AutomationError(request.malformed);
        const QCborValue id = message.value(QLatin1String("id"));
        const QCborValue nameValue = message.value(QLatin1String("name"));
        const QCborValue argsValue = message.value(QLatin1String("args"));
        if (!request.message.isMap() || !opValue.isString() || !id.isInteger() || !nameValue.isString() ||
            !(argsValue.isUndefined() || argsValue.isArray()))
            throw AutomationError(QStringLiteral("Malformed request: an op, id and name are needed"));
        if (op != QLatin1String("get") && op != QLatin1String("put") && op != QLatin1String("call"))
            throw AutomationError(QStringLiteral("Unknown request %1").arg(op));
        const ObjectPtr target = client->objects.value(id.toInteger());
        if (!target) throw AutomationError(QStringLiteral("Object was released"));
        const QString name = nameValue.toString();
        QVariantList args;
        for (const QCborValue& a : argsValue.toArray()) args << wire::Decode(a, decoder);
        if (op == QLatin1String("call") && Is(name, cadapi::kReadBlocks)) {
            // The chunks go out as they are made; this reply ends them.
            streamed = true;
            qint64 covered = 0;
            if (!streamBlocks(client, *target, args, &covered)) UnknownMember(target->ClassName(), name);
            w.array(2);
            w.text(QStringLiteral("r"));
            w.integer(covered);
        } else if (op == QLatin1String("get")) {
            const QVariant result = target->Get(name);
            w.array(2);
            w.text(QStringLiteral("r"));
            wire::Write(w, result, writeObject);
        } else if (op == QLatin1String("put")) {
            target->Put(name, wire::Decode(message.value(QLatin1String("value")), decoder));
            w.array(2);
            w.text(QStringLiteral("r"));
            w.null();
        } else if (op == QLatin1String("call")) {
            QVariantList out;
            const QVariant result = target->Call(name, args, &out);
            const auto more = target->Prefetch(name, args);
            w.array(4);
            w.text(QStringLiteral("r"));
            wire::Write(w, result, writeObject);
            wire::Write(w, out, writeObject);
            w.array(more.size());
            for (const auto& [moreArgs, moreResult] : more) {
                w.array(2);
                wire::Write(w, moreArgs, writeObject);
                wire::Write(w, moreResult, writeObject);
            }
        }
        if (quint64(frame.size() - 4) > wire::kMaxFrameSize)
            throw AutomationError(QStringLiteral("The reply of %1 bytes is longer than the %2 bytes allowed")
                                      .arg(frame.size() - 4)
                                      .arg(wire::kMaxFrameSize));
    } catch (const InputPending&) {
        client->shapes.resize(shapesBefore);
        return false;
    } catch (const std::exception& e) {
        // Nothing of a failed reply may stay, shapes written so far included.
        client->shapes.resize(shapesBefore);
        frame.resize(4);
        w.array(2);
        w.text(QStringLiteral("e"));
        w.text(QString::fromUtf8(e.what()));
    }
    wire::SealFrame(frame);
    if (streamed && client->orphaned) {
        delete client;
        return true;
    }
    send(client, frame);
    if (!clients_.contains(client)) return true;
    if (streamed) {
        // A client lost during a stream goes now; what it sent meanwhile is
        // read when this request is done, whoever served it.
        QMetaObject::invokeMethod(
            this,
            [this, client] {
                if (!clients_.contains(client)) return;
                if (client->gone)
                    onDisconnected(client);
                else
                    onReadyRead(client);
            },
            Qt::QueuedConnection);
    }
    emit ModelTouched();
    return true;
}

bool AutomationServer::streamBlocks(Client* client, AutoObject& target, const QVariantList& args,
                                    qint64* covered) {
    cadapi::BlockBatchRequest request = cadapi::BlockRequestOf(args);
    // Smaller chunks than asked for are allowed; larger ones are not.
    request.chunkSize = std::min(request.chunkSize, kMaxChunk);

    struct Streaming {
        Client* client;
        explicit Streaming(Client* c) : client(c) { client->streaming = true; }
        ~Streaming() { client->streaming = false; }
    } streaming(client);
    const auto sink = [&](const cadapi::BlockBatch& chunk) -> bool {
        *covered = chunk.layerFailedAt >= 0 ? chunk.layerFailedAt : chunk.first + chunk.count;
        return sendChunk(client, [&](wire::CborOut& w) { cadapi::WriteBlockChunk(w, chunk); });
    };
    // Only a set that reads itself in chunks answers; anything else is not a set.
    auto* reader = dynamic_cast<cadapi::BlockReader*>(&target);
    return reader && reader->ReadBlocks(request, sink);
}

bool AutomationServer::sendChunk(Client* client, const std::function<void(wire::CborOut&)>& chunk) {
    QByteArray frame(4, Qt::Uninitialized);
    wire::CborOut w(frame);
    wire::StartChunk(w);
    chunk(w);
    if (quint64(frame.size() - 4) > wire::kMaxFrameSize)
        throw AutomationError(QStringLiteral("A chunk of %1 bytes is longer than the %2 bytes allowed")
                                  .arg(frame.size() - 4)
                                  .arg(wire::kMaxFrameSize));
    wire::SealFrame(frame);
    send(client, frame);
    // The client decodes one chunk while the next is made, but the host
    // stays only a few chunks ahead of it. Other clients are served while it
    // catches up: a client that stops reading stalls only its own stream.
    QLocalSocket* socket = client->socket;
    const auto behind = [&] {
        return !client->gone && socket->state() == QLocalSocket::ConnectedState &&
               socket->bytesToWrite() > kStreamWindow;
    };
    while (behind()) {
        QEventLoop loop;
        bool moved = false;
        const auto wake = [&] {
            moved = true;
            loop.quit();
        };
        const QMetaObject::Connection written = connect(socket, &QLocalSocket::bytesWritten, &loop, wake);
        const QMetaObject::Connection state = connect(socket, &QLocalSocket::stateChanged, &loop, wake);
        const QMetaObject::Connection read = connect(socket, &QLocalSocket::readyRead, &loop, wake);
        // Qt tells no readyRead while the request that started the stream
        // runs: what the client sends meanwhile is looked at now and then.
        QTimer look;
        connect(&look, &QTimer::timeout, &loop, wake);
        look.start(100);
        loop.exec();
        disconnect(written);
        disconnect(state);
        disconnect(read);
        // The loop was ended from outside (the host is closing): stop here.
        if (!moved) return false;
        if (!keepInput(client)) return false;
    }
    if (client->gone || socket->state() != QLocalSocket::ConnectedState) return false;
    return !stopAsked(client);
}

bool AutomationServer::stopAsked(Client* client) {
    QLocalSocket* socket = client->socket;
    if (socket->bytesAvailable() == 0) socket->waitForReadyRead(0);
    if (!keepInput(client)) return false;
    if (client->buffer.size() < 4) return false;
    const quint32 size = qFromBigEndian<quint32>(client->buffer.constData());
    // A stop request is a few bytes; anything longer is the next request.
    if (size > 64 || quint64(client->buffer.size()) < 4 + quint64(size)) return false;
    const std::optional<QCborValue> message = wire::ParseMessage(client->buffer.mid(4, size), nullptr);
    if (!message || message->toMap().value(QLatin1String("op")).toString() != QLatin1String("stop")) return false;
    client->buffer.remove(0, 4 + qsizetype(size));
    return true;
}

}  // namespace vantora::automation
