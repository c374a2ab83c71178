#pragma once

// Serves an object model to other programs over a local socket: every
// connection gets its own table of the objects handed to it, the root
// (id 0) being the application.

#include "platform/automation/AutoObject.h"

#include <QObject>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace vantora::automation {

namespace wire {
class CborOut;
}

class AutomationServer : public QObject {
    Q_OBJECT
public:
    explicit AutomationServer(ObjectPtr root, QObject* parent = nullptr);
    ~AutomationServer() override;

    // Listens on a socket path; a stale socket left by a host that died is
    // replaced. False with the reason in *error when it cannot.
    bool Listen(const QString& socketPath, QString* error = nullptr);
    // Listens under the ProgID in the running-object table.
    bool Register(const QString& progId, QString* error = nullptr);
    QString SocketPath() const;
    void Close();

    // Called when a client goes away while its request waits for the user,
    // so the host can stop waiting (nobody will read the answer).
    void SetAbandonedInput(std::function<void()> handler) { abandoned_ = std::move(handler); }

    // Called for every request read from a client, before it is served.
    void SetRequestHook(std::function<void()> hook) { requestHook_ = std::move(hook); }

    // Tries the requests that wait for the user again, after the host took
    // the user's input (a pick).
    void RetryParked() { retryParked(); }

signals:
    // After every request that reached the model, for a window to refresh.
    void ModelTouched();

private:
    struct Client;
    struct Request;
    void onConnection();
    void onReadyRead(Client* client);
    void onDisconnected(Client* client);
    // False when the request has to wait for the user's input.
    bool process(Client* client, const Request& request);
    // Ends a connection whose stream cannot be followed any more.
    void drop(Client* client);
    // Writes a frame; a client that lets too much pile up unread is shed.
    void send(Client* client, const QByteArray& frame);
    // Closes a client's connection at once and releases its objects.
    void shed(Client* client);
    // Keeps what a streaming client sent; false (and the client shed) when
    // it sent more than a request can be.
    bool keepInput(Client* client);
    void retryParked();
    // Writes the chunks of a ReadBlocks as the set is walked; false when the
    // object cannot be read that way. *covered: the set's entities sent.
    bool streamBlocks(Client* client, AutoObject& target, const QVariantList& args, qint64* covered);
    // Sends one chunk of a streamed reply (its value written by `chunk`),
    // staying a few chunks ahead of the client at most. False when the
    // stream is to end: the client asked to stop or is gone.
    bool sendChunk(Client* client, const std::function<void(wire::CborOut&)>& chunk);
    // True (and the message taken) when the client's next message asks to
    // stop the stream being sent.
    bool stopAsked(Client* client);

    ObjectPtr root_;
    QLocalServer* server_ = nullptr;
    QList<Client*> clients_;
    bool retrying_ = false;
    std::function<void()> abandoned_;
    std::function<void()> requestHook_;
};

}  // namespace vantora::automation
