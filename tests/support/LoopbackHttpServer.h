#pragma once

// A small HTTP/1.1 server on the loopback interface for the tests of the
// program's HTTP clients. It serves from the thread that made it, so the
// test must run an event loop while a client waits for an answer.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantora::test {

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location;  // for a redirect
        bool silent = false;  // accepts the request and never answers
        bool held = false;    // answers when the test calls Release()
        qint64 streamed = 0;  // bytes of filler sent without a length, in chunks
    };
    struct Request {
        QByteArray path;
        QByteArray userAgent;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    // "http://127.0.0.1:PORT" + path.
    QString Url(const QString& path) const;
    void Serve(const QByteArray& path, Response response) {
        routes_.insert(path, std::move(response));
    }
    // Unknown paths answer 404.
    const QList<Request>& Requests() const { return requests_; }
    // Answers the held requests with their responses.
    void Release();

private:
    void Answer(QTcpSocket* socket, const QByteArray& head);
    void Send(QTcpSocket* socket, const Response& response);
    QList<QPair<QPointer<QTcpSocket>, Response>> held_;
    QTcpServer server_;
    QHash<QByteArray, Response> routes_;
    QList<Request> requests_;
};

}  // namespace vantora::test
