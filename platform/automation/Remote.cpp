/*
 * Reaches a CAD host in another process over a local socket. RemoteSession numbers each request as
 * a ticket and reads replies in send order. It keeps replies that come before their ticket is
 * awaited and drops discarded ones. RemoteObject proxies a host object by id and a shared shape of
 * lower-case keys, answering getters from its snapshot and integer-indexed calls from prefetched
 * batches plus one read-ahead request. A streamed call feeds chunks to a sink until its ending
 * reply and blocks other requests meanwhile. The free functions find the ROT folder, check ProgIDs
 * and attach only to a host run by this user.
 */
#include "Remote.h"

#include "CallWait.h"
#include "Rot.h"
#include "Wire.h"

#include "platform/system/PrivateFolder.h"
#include "platform/system/Signals.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QtEndian>

#include <exception>

#include <sys/socket.h>
#include <unistd.h>

namespace vantora::automation {

namespace {

// True only for exactly one argument of type Int or LongLong; a double or string index does not
// count, so such calls never use the prefetch cache.
bool IntegerArgument(const QVariantList& args, qint64* n) {
    if (args.size() != 1) return false;
    const int type = args[0].metaType().id();
    if (type != QMetaType::Int && type != QMetaType::LongLong) return false;
    *n = args[0].toLongLong();
    return true;
}

}  // namespace

RemoteObject::RemoteObject(QSharedPointer<RemoteSession> session, qint64 id,
                           QSharedPointer<const RemoteShape> shape, QVariantList values)
    : session_(std::move(session)), id_(id), shape_(std::move(shape)), values_(std::move(values)) {}

RemoteObject::~RemoteObject() {
    dropAhead();
    // Id 0 is the root made by Root, and it is never released.
    if (id_ != 0) session_->Release(id_);
}

// Discard makes the session drop the read-ahead reply, whether it has already come or arrives
// later.
void RemoteObject::dropAhead() {
    if (aheadTicket_ != 0) session_->Discard(aheadTicket_);
    aheadTicket_ = 0;
    aheadIndex_ = -1;
}

// reply[2] holds [args, result] pairs from the host's Prefetch; a new batch replaces the old one
// and belongs to this member only. Example: pairs for Item(1) to Item(3) fill keys 1-3, last is 3,
// and Item(4) is sent at once without waiting, with its ticket kept in aheadTicket_.
void RemoteObject::takeMore(const QString& name, const QVariantList& reply) {
    const QVariantList more = reply.value(2).toList();
    if (more.isEmpty()) return;
    prefetched_.clear();
    prefetchedMember_ = name;
    qint64 last = -1;
    for (const QVariant& entry : more) {
        const QVariantList pair = entry.toList();
        qint64 k = 0;
        if (IntegerArgument(pair.value(0).toList(), &k)) {
            prefetched_.insert(k, pair.value(1));
            last = std::max(last, k);
        }
    }
    // Ask for the batch after this one now: the host prepares it while the
    // caller reads these.
    if (last >= 0 && aheadTicket_ == 0) {
        QCborMap m{{QLatin1String("op"), QLatin1String("call")},
                   {QLatin1String("id"), id_},
                   {QLatin1String("name"), name},
                   {QLatin1String("args"), QCborArray{last + 1}}};
        aheadTicket_ = session_->Send(m);
        aheadIndex_ = last + 1;
    }
}

// Returns the index of a snapshot value for key, or -1. With an empty prefix only plain keys match
// ("call:" keys are skipped); with a prefix, only keys bearing it match, compared after it. Keys
// are lower-case, so the caller's spelling matches without regard to case, and a miss is cached
// too.
qsizetype RemoteObject::find(const QString& key, QStringView prefix) const {
    // Many objects share a shape and callers spell members the same way
    // each time, so the case-insensitive search runs once per spelling.
    QHash<QString, qsizetype>& cache = prefix.isEmpty() ? shape_->getters : shape_->calls;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        qsizetype found = -1;
        const QStringList& keys = shape_->keys;
        for (qsizetype i = 0; i < keys.size() && found < 0; ++i) {
            QStringView k(keys[i]);
            if (!prefix.isEmpty()) {
                if (!k.startsWith(prefix)) continue;
                k = k.mid(prefix.size());
            } else if (k.startsWith(u"call:")) {
                continue;
            }
            if (k.compare(key, Qt::CaseInsensitive) == 0) found = i;
        }
        it = cache.insert(key, found);
    }
    const qsizetype i = *it;
    if (i < 0 || i >= values_.size()) return -1;
    // After a setxdata on this object the snapshot's xdata is out of date, so it is hidden and
    // getxdata goes to the host.
    if (xdataStale_ && shape_->keys[i].startsWith(QLatin1String("xdata"))) return -1;
    return i;
}

Properties RemoteObject::Snapshot() {
    Properties p;
    for (qsizetype i = 0; i < shape_->keys.size() && i < values_.size(); ++i)
        if (!xdataStale_ || !shape_->keys[i].startsWith(QLatin1String("xdata")))
            p.append({shape_->keys[i], values_[i]});
    return p;
}

// The plain property is tried first, then the result of an argument-less call of that name; a get
// request goes out only when neither is in the snapshot.
QVariant RemoteObject::Get(const QString& name) {
    qsizetype i = find(name);
    if (i < 0) i = find(name, u"call:");
    if (i >= 0) return values_[i];
    QCborMap m{{QLatin1String("op"), QLatin1String("get")},
               {QLatin1String("id"), id_},
               {QLatin1String("name"), name}};
    return session_->Request(m).value(0);
}

void RemoteObject::Put(const QString& name, const QVariant& value) {
    QCborMap m{{QLatin1String("op"), QLatin1String("put")},
               {QLatin1String("id"), id_},
               {QLatin1String("name"), name},
               {QLatin1String("value"), session_->EncodeValue(value)}};
    // A write may change what was fetched ahead, so both are dropped before the request.
    dropAhead();
    prefetched_.clear();
    session_->Request(m);
    const qsizetype i = find(name);
    if (i >= 0) values_[i] = value;
}

QVariant RemoteObject::Call(const QString& name, const QVariantList& args, QVariantList* outArgs) {
    if (args.isEmpty()) {
        const qsizetype i = find(name, u"call:");
        if (i >= 0) return values_[i];
    }
    // getxdata(app) is answered locally when the snapshot has xdata: matching records get the 1001
    // group and the application name put back in front, and go out through outArgs as [codes,
    // values], each null when nothing matched. Example: {"APP": [[1000], ["x"]]} gives codes
    // [1001, 1000] and values ["APP", "x"].
    if (!args.isEmpty() && name.compare(QLatin1String("getxdata"), Qt::CaseInsensitive) == 0) {
        const qsizetype i = find(QStringLiteral("xdata"));
        const QString app = args[0].toString();
        if (i >= 0 && !app.isEmpty()) {
            // The snapshot has every application's record, each without its 1001 group.
            const QVariantMap records = values_[i].toMap();
            QVariantList codes, values;
            for (auto it = records.begin(); it != records.end(); ++it) {
                if (it.key().compare(app, Qt::CaseInsensitive) != 0) continue;
                const QVariantList pair = it->toList();
                codes << 1001;
                values << it.key();
                codes += pair.value(0).toList();
                values += pair.value(1).toList();
            }
            if (outArgs) {
                *outArgs = {codes.isEmpty() ? QVariant() : QVariant(codes),
                            values.isEmpty() ? QVariant() : QVariant(values)};
            }
            return QVariant();
        }
    }
    qint64 n = 0;
    // Read-ahead applies only to a single integer argument on the member last prefetched:
    // prefetched_ serves first, then the pending ahead reply if its index is the one asked for.
    const bool readAhead =
        IntegerArgument(args, &n) && name.compare(prefetchedMember_, Qt::CaseInsensitive) == 0;
    if (readAhead) {
        // Served once: the proxies of a long selection do not pile up here.
        const auto it = prefetched_.find(n);
        if (it != prefetched_.end()) {
            const QVariant result = std::move(*it);
            prefetched_.erase(it);
            return result;
        }
        // Example: after Item(1..3) the ahead ticket is for 4, so Item(4) awaits that ticket
        // instead of sending anew, and its reply may bring 5 to 7 and start the next read-ahead.
        if (aheadTicket_ != 0 && n == aheadIndex_) {
            const qint64 ticket = std::exchange(aheadTicket_, 0);
            aheadIndex_ = -1;
            const QVariantList reply = session_->Await(ticket);
            if (outArgs) *outArgs = reply.value(1).toList();
            takeMore(name, reply);
            return reply.value(0);
        }
    }
    // Anything but the next read may change what was fetched ahead.
    dropAhead();
    prefetched_.clear();
    prefetchedMember_.clear();

    QCborArray encodedArgs;
    for (const QVariant& a : args) encodedArgs.append(session_->EncodeValue(a));
    QCborMap m{{QLatin1String("op"), QLatin1String("call")},
               {QLatin1String("id"), id_},
               {QLatin1String("name"), name},
               {QLatin1String("args"), encodedArgs}};
    const QVariantList reply = session_->Request(m);

    // From here on, find and Snapshot hide this object's xdata.
    if (name.compare(QLatin1String("setxdata"), Qt::CaseInsensitive) == 0) xdataStale_ = true;
    if (outArgs) *outArgs = reply.value(1).toList();
    takeMore(name, reply);
    return reply.value(0);
}

// The read-ahead state is dropped first, so a pending ahead reply is read and thrown away by the
// stream's readUpTo instead of being kept.
bool RemoteObject::CallStreamed(const QString& name, const QVariantList& args, const ChunkSink& sink,
                                QVariant* result) {
    dropAhead();
    prefetched_.clear();
    prefetchedMember_.clear();
    return session_->Stream(id_, name, args, sink, result);
}

// ---------------------------------------------------------------------------

RemoteSession::RemoteSession(QString socketPath, QString label)
    : socketPath_(std::move(socketPath)), label_(std::move(label)) {}

RemoteSession::~RemoteSession() {
    delete socket_;
}

void RemoteSession::Connect() {
    socket_ = new QLocalSocket;
    socket_->connectToServer(socketPath_);
    if (!socket_->waitForConnected(5000))
        throw AutomationError(QStringLiteral("no running object for ProgID %1").arg(label_));
    // Whoever listens there gets the drawings' data and answers for the CAD
    // program: only a host of this user will do.
    const qint64 peer = PeerUserId(socket_->socketDescriptor());
    // PeerUserId gives -1 when the credentials cannot be read, which never equals the effective
    // uid, so an unknown peer is refused too.
    if (peer != qint64(::geteuid())) {
        socket_->abort();
        lost_ = true;
        throw AutomationError(
            QStringLiteral("refusing the CAD host at %1: it is run by another user (uid %2)")
                .arg(socketPath_)
                .arg(peer));
    }
}

// The root has id 0 and no snapshot values, so every member it is asked for goes to the host;
// Connect must come first.
ObjectPtr RemoteSession::Root() {
    auto shape = QSharedPointer<RemoteShape>::create();
    shape->className = QStringLiteral("AcadApplication");
    return ObjectPtr(new RemoteObject(sharedFromThis(), 0, shape, {}));
}

// Returned rather than thrown, so each caller writes `throw lostError()`; lost_ stays set, so
// every later Send fails the same way.
ConnectionLost RemoteSession::lostError() {
    lost_ = true;
    return ConnectionLost(
        QStringLiteral("the CAD host running as %1 is no longer running (connection lost)")
            .arg(label_));
}

QVariantList RemoteSession::Request(QCborMap message) {
    return Await(Send(std::move(message)));
}

// Tickets count from 1 in send order, and Await matches the k-th reply read to ticket k.
qint64 RemoteSession::Send(QCborMap message) {
    if (streaming_)
        throw AutomationError(
            QStringLiteral("the CAD host running as %1 is still sending a streamed reply; no other request can be "
                           "made before it has been read")
                .arg(label_));
    // A reply is half read while the window repaints: a request now would
    // take the bytes meant for the caller that waits.
    if (waiting_) throw busyError();
    if (lost_ || socket_->state() != QLocalSocket::ConnectedState) throw lostError();
    // Ids queued for release go out with the next request under "free" instead of in a message of
    // their own.
    if (!released_.isEmpty()) {
        QCborArray ids;
        for (qint64 id : std::as_const(released_)) ids.append(id);
        released_.clear();
        message.insert(QLatin1String("free"), ids);
    }
    write(wire::Frame(message));
    return ++sent_;
}

// Blocks until the whole frame has left the socket; a socket that stops taking bytes counts as
// lost.
void RemoteSession::write(const QByteArray& frame) {
    socket_->write(frame);
    while (socket_->bytesToWrite() > 0)
        if (!waitSocket(true)) throw lostError();
}

// A stream frame that cannot be parsed leaves the rest of the socket unframeable, so the socket is
// closed and the buffer emptied.
AutomationError RemoteSession::abandon(const QString& why) {
    lost_ = true;
    socket_->abort();
    buffer_.clear();
    return AutomationError(QStringLiteral("Malformed reply from %1: %2; the connection is closed").arg(label_, why));
}

// Reads from the socket into buffer_ until TakeFrame yields a frame; bytes past that frame stay in
// buffer_ for the next call.
QByteArray RemoteSession::readFrame() {
    for (;;) {
        QByteArray frame;
        quint64 announced = 0;
        switch (wire::TakeFrame(buffer_, &frame, &announced)) {
            case wire::FrameState::Complete:
                return frame;
            case wire::FrameState::TooLarge:
                // The stream cannot be followed past a length not read.
                lost_ = true;
                socket_->abort();
                buffer_.clear();
                throw AutomationError(
                    QStringLiteral("the CAD host running as %1 sent a reply of %2 bytes, more than the %3 "
                                   "allowed; the connection is closed")
                        .arg(label_)
                        .arg(announced)
                        .arg(wire::kMaxFrameSize));
            case wire::FrameState::Incomplete:
                break;
        }
        // Bytes may already wait in the socket (waiting for a write reads too);
        // only an empty socket is waited on. The limit is generous: the host
        // may be waiting for the user (SelectOnScreen).
        if (socket_->bytesAvailable() == 0 && !waitSocket(false)) throw lostError();
        buffer_ += socket_->readAll();
    }
}

CallAbandoned RemoteSession::abandonCall(const QString& why) {
    // The reply may still come: nothing after it could be told apart.
    lost_ = true;
    socket_->abort();
    buffer_.clear();
    return CallAbandoned(QStringLiteral("the call to the CAD host running as %1 was given up: %2; the connection is "
                                        "closed")
                             .arg(label_, why));
}

// True when the socket is ready, false when it disconnected or the session was lost meanwhile;
// throws CallAbandoned on a termination request, or when patience runs out and overdue does not
// agree to go on. Each slice is the ScopedCallWait interval, or 100 ms without one.
bool RemoteSession::waitSocket(bool forWrite) {
    const auto ready = [&] { return forWrite ? socket_->bytesToWrite() == 0 : socket_->bytesAvailable() > 0; };
    const auto endRequested = [&] {
        if (const int signal = sys::TerminationRequested())
            throw abandonCall(QStringLiteral("the program is asked to end (signal %1)").arg(signal));
    };
    const ReplyPatience& patience = CurrentReplyPatience();
    // waited measures the whole wait for overdue; silent restarts each time overdue agrees, so
    // each extension lasts the full limit again. Example: with 120 s and overdue agreeing once, it
    // is asked at about 120 s and again at about 240 s.
    QElapsedTimer waited, silent;
    waited.start();
    silent.start();
    for (;;) {
        endRequested();
        // Short slices: a termination request is seen within one.
        const int interval = ScopedCallWait::Interval();
        const int slice = interval < 0 ? 100 : interval;
        if (forWrite ? socket_->waitForBytesWritten(slice) : socket_->waitForReadyRead(slice)) return true;
        if (ready()) return true;
        if (socket_->state() != QLocalSocket::ConnectedState) return false;
        if (interval >= 0) {
            // Still waiting: the caller's window may repaint meanwhile.
            waiting_ = true;
            const auto done = qScopeGuard([this] { waiting_ = false; });
            ScopedCallWait::RunIdle();
            if (lost_) return false;
            if (ready()) return true;
        }
        endRequested();
        // With zero or fewer seconds the loop ends only on readiness, disconnection or a
        // termination request.
        if (patience.seconds <= 0 || silent.elapsed() < qint64(patience.seconds) * 1000) continue;
        const int seconds = int(waited.elapsed() / 1000);
        bool keepWaiting = false;
        if (patience.overdue) {
            waiting_ = true;
            const auto done = qScopeGuard([this] { waiting_ = false; });
            keepWaiting = patience.overdue(seconds);
        }
        endRequested();
        if (lost_) return false;
        if (ready()) return true;
        if (!keepWaiting) throw abandonCall(QStringLiteral("no answer for %1 s").arg(seconds));
        silent.restart();
    }
}

// If the reply already waits in early_, it is removed now; if ticket <= received_, it was taken
// already; otherwise it is remembered, and readUpTo drops it when it arrives.
void RemoteSession::Discard(qint64 ticket) {
    if (early_.remove(ticket) || ticket <= received_) return;
    discarded_.insert(ticket);
}

// Replies are stored under their numbers unless discarded; a decode failure is stored as its
// message and raised only when that ticket is awaited.
void RemoteSession::readUpTo(qint64 ticket) {
    while (received_ < ticket) {
        const QByteArray frame = readFrame();
        const qint64 number = ++received_;
        Early early;
        try {
            early.reply = decode(frame);
        } catch (const AutomationError& e) {
            early.failed = true;
            early.error = e.message();
        }
        // A dropped reply is still decoded so that its objects get released.
        if (!discarded_.remove(number)) early_.insert(number, early);
    }
}

AutomationError RemoteSession::busyError() const {
    return AutomationError(
        QStringLiteral("the CAD host running as %1 is still answering a request; no other request can be made "
                       "before its reply")
            .arg(label_));
}

QVariantList RemoteSession::Await(qint64 ticket) {
    // Reading another reply now would take the bytes of the one being waited for.
    if (waiting_) throw busyError();
    // Earlier replies are read and kept; the wanted one, if still unread, is decoded straight from
    // the socket. Example: with tickets 5 and 6 sent, Await(6) keeps reply 5 in early_ and returns
    // reply 6.
    readUpTo(ticket - 1);
    if (received_ < ticket) {
        const QByteArray frame = readFrame();
        ++received_;
        return decode(frame);
    }
    const Early early = early_.take(ticket);
    if (early.failed) throw AutomationError(early.error);
    return early.reply;
}

// Reads frames until one is not a chunk, handing each chunk to the sink while it returns true.
// Returns false only when the host answered Unknown name for this member before any chunk; the
// ending reply's value goes to result.
bool RemoteSession::Stream(qint64 id, const QString& name, const QVariantList& args, const ChunkSink& sink,
                           QVariant* result) {
    QCborArray encodedArgs;
    for (const QVariant& a : args) encodedArgs.append(EncodeValue(a));
    const QCborMap message{{QLatin1String("op"), QLatin1String("call")},
                           {QLatin1String("id"), id},
                           {QLatin1String("name"), name},
                           {QLatin1String("args"), encodedArgs}};
    const qint64 ticket = Send(message);
    readUpTo(ticket - 1);

    struct Streaming {
        bool& flag;
        explicit Streaming(bool& f) : flag(f) { flag = true; }
        ~Streaming() { flag = false; }
    } streaming(streaming_);
    bool delivered = false, stopped = false;
    std::exception_ptr failure;
    QByteArray frame;
    for (;;) {
        frame = readFrame();
        QByteArrayView chunk;
        bool more = false;
        try {
            if (!wire::ChunkOfFrame(frame, &chunk)) break;
            if (stopped) continue;
            delivered = true;
            more = sink(chunk);
        } catch (const wire::MalformedMessage& e) {
            // What follows cannot be told apart from the replies to later requests.
            throw abandon(e.message());
        } catch (...) {
            // A sink's exception is kept, not thrown: the stream must still be read to its end to
            // stay in step, and since more stays false the host is told to stop.
            failure = std::current_exception();
        }
        if (!more) {
            // The host stops at its next chunk; what it sent before is read and dropped.
            write(wire::Frame(QCborMap{{QLatin1String("op"), QLatin1String("stop")}}));
            stopped = true;
        }
    }
    ++received_;
    if (failure) {
        try {
            // The ending reply is still decoded so that the proxies it holds are made and
            // released; its own error gives way to the sink's.
            decode(frame);
        } catch (const AutomationError&) {
        }
        std::rethrow_exception(failure);
    }
    QVariantList reply;
    try {
        reply = decode(frame);
    } catch (const AutomationError& e) {
        // An older host, or an object without the member.
        const QString text = e.message();
        if (!delivered && text.startsWith(QLatin1String("Unknown name: ")) &&
            text.endsWith(QLatin1Char('.') + name, Qt::CaseInsensitive))
            return false;
        throw;
    }
    if (result) *result = reply.value(0);
    return true;
}

// Builds a RemoteObject for each object in the reply; shape definitions in the frame add to or
// replace entries of shapes_ by index, with keys lower-cased for find.
QVariantList RemoteSession::decode(const QByteArray& frame) {
    const auto self = sharedFromThis();
    const wire::ShapeDefiner define = [this](qint64 index, const QString& className,
                                             const QStringList& keys) {
        auto shape = QSharedPointer<RemoteShape>::create();
        shape->className = className;
        for (const QString& key : keys) shape->keys << key.toLower();
        // A new shape takes the next index; a replaced one stays alive in proxies made before,
        // through their shared pointer.
        if (index == shapes_.size())
            shapes_.append(shape);
        else
            shapes_[index] = shape;
    };
    wire::ObjectReader readObject;
    readObject = [&](wire::CborIn& in, quint64 tag, quint64 items) -> QVariant {
        wire::ObjectParts parts = wire::ReadObjectParts(in, tag, items, shapes_.size(), define, readObject);
        return FromObject(ObjectPtr(
            new RemoteObject(self, parts.id, shapes_.at(parts.shape), std::move(parts.values))));
    };
    try {
        return wire::ReadReply(frame, readObject);
    } catch (const wire::MalformedMessage& e) {
        throw AutomationError(QStringLiteral("Malformed reply from %1: %2").arg(label_, e.message()));
    }
}

// Only RemoteObject proxies can be encoded, as [id]; any other object is refused with an error.
QCborValue RemoteSession::EncodeValue(const QVariant& value) {
    return wire::Encode(value, [this](const ObjectPtr& object) -> QCborValue {
        auto* remote = dynamic_cast<RemoteObject*>(object.data());
        if (!remote)
            throw AutomationError(
                QStringLiteral("Only objects of the host can be passed to %1").arg(label_));
        return QCborArray{remote->id()};
    });
}

// ---------------------------------------------------------------------------

QString RotDirectory() {
    // Chosen in order: VANTORA_ROT_DIR as given, then vantora-rot under XDG_RUNTIME_DIR, then a
    // folder under /tmp named with the uid.
    const QString overridden = qEnvironmentVariable("VANTORA_ROT_DIR");
    if (!overridden.isEmpty()) return overridden;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return runtime + QStringLiteral("/vantora-rot");
    return QStringLiteral("/tmp/vantora-rot-%1").arg(getuid());
}

bool CheckRotDirectory(bool create, QString* error) {
    const QString dir = RotDirectory();
    if (create) return sys::EnsurePrivateFolder(dir, error);
    const QString problem = sys::PrivateFolderProblem(dir);
    if (problem.isEmpty()) return true;
    if (error) *error = QStringLiteral("refusing to use the folder %1: %2").arg(dir, problem);
    return false;
}

QString RotSocketPath(const QString& progId) {
    return RotDirectory() + QLatin1Char('/') + progId;
}

// A missing folder means no hosts and stays quiet; a folder that exists but fails the check is
// warned about. Names are sorted, and System lets socket files be listed.
QStringList RegisteredProgIds() {
    QString error;
    if (!CheckRotDirectory(false, &error)) {
        if (QFileInfo::exists(RotDirectory()) || QFileInfo(RotDirectory()).isSymLink())
            qWarning("%s", qPrintable(error));
        return {};
    }
    QStringList ids = QDir(RotDirectory())
                          .entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    ids.removeIf([](const QString& id) { return !IsValidProgId(id); });
    return ids;
}

// 1 to 39 ASCII letters, digits, '.' and '+', starting with a letter, with no empty dot-separated
// part: "ZWCAD+.Application" passes, while "A..B" and "A." fail. The name is used as a file name
// in the ROT folder, so it cannot hold a slash.
bool IsValidProgId(const QString& progId, QString* why) {
    const auto fail = [&](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (progId.isEmpty()) return fail(QStringLiteral("it is empty"));
    if (progId.size() > 39) return fail(QStringLiteral("it is longer than 39 characters"));
    for (const QChar c : progId) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'.' || u == u'+';
        if (!ok) return fail(QStringLiteral("it holds the character U+%1").arg(int(u), 4, 16, QLatin1Char('0')));
    }
    const char16_t first = progId.front().unicode();
    if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
        return fail(QStringLiteral("it does not start with a letter"));
    if (progId.endsWith(QLatin1Char('.')) || progId.contains(QLatin1String("..")))
        return fail(QStringLiteral("it has an empty part"));
    return true;
}

qint64 PeerUserId(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return -1;
    return qint64(credentials.uid);
}

// Checks run in order: a valid ProgID, an existing ROT folder (when it is missing, the error is
// "no running object"), the folder check, then the socket in AttachSocket.
ObjectPtr Attach(const QString& progId) {
    QString why;
    if (!IsValidProgId(progId, &why))
        throw AutomationError(QStringLiteral("%1 is not a ProgID: %2").arg(progId, why));
    if (!QFileInfo::exists(RotDirectory()) && !QFileInfo(RotDirectory()).isSymLink())
        throw AutomationError(QStringLiteral("no running object for ProgID %1").arg(progId));
    if (!CheckRotDirectory(false, &why)) throw AutomationError(why);
    return AttachSocket(RotSocketPath(progId), progId);
}

ObjectPtr AttachSocket(const QString& socketPath, const QString& label) {
    if (!QFileInfo::exists(socketPath))
        throw AutomationError(QStringLiteral("no running object for ProgID %1").arg(label));
    auto session = QSharedPointer<RemoteSession>::create(socketPath, label);
    session->Connect();
    return session->Root();
}

}  // namespace vantora::automation
