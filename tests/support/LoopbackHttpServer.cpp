/*
 * Serves fixed HTTP responses on loopback. The constructor gathers each connection's request head,
 * Answer records it and picks a route, and Send writes the response whole or streams filler. Held
 * responses wait in held_ until Release, and each connection is closed after its one answer.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace vantora::test {

LoopbackHttpServer::LoopbackHttpServer() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Parenting to the server deletes any socket still open when the server goes, and the
            // head buffer with it through the destroyed signal.
            socket->setParent(this);
            auto* head = new QByteArray;
            connect(socket, &QObject::destroyed, this, [head] { delete head; });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
                if (head->endsWith("\r\n\r\n")) return;  // one request per connection
                *head += socket->readAll();
                if (head->contains("\r\n\r\n")) {
                    // Cuts off anything after the blank line, such as a body, so Answer sees only
                    // the head.
                    head->truncate(head->indexOf("\r\n\r\n") + 4);
                    Answer(socket, *head);
                }
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QString LoopbackHttpServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + path;
}

void LoopbackHttpServer::Answer(QTcpSocket* socket, const QByteArray& head) {
    Request request;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.path = first.value(1);
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("user-agent:"))
            request.userAgent = line.mid(11).chopped(1).mid(1);
    requests_ << request;

    const auto it = routes_.constFind(request.path);
    const Response response = it == routes_.cend() ? Response{404, "not found"} : *it;
    if (response.silent) return;
    if (response.held) {
        held_.append({socket, response});
        return;
    }
    Send(socket, response);
}

void LoopbackHttpServer::Release() {
    // Empties held_ before sending, so a second Release sends nothing again; a null QPointer means
    // that socket was already destroyed.
    const auto held = std::exchange(held_, {});
    for (const auto& [socket, response] : held)
        if (socket) Send(socket, response);
}

void LoopbackHttpServer::Send(QTcpSocket* socket, const Response& response) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nConnection: close\r\n";
    if (!response.location.isEmpty()) out += "Location: " + response.location + "\r\n";
    if (response.streamed > 0) {
        // No length: the body ends when the connection does.
        socket->write(out + "Content-Type: text/plain\r\n\r\n");
        auto* left = new qint64(response.streamed);
        connect(socket, &QObject::destroyed, this, [left] { delete left; });
        const auto more = [this, socket, left] {
            if (*left <= 0 || socket->state() != QAbstractSocket::ConnectedState) return;
            // Pauses while more than 256 KiB is still unsent; the next bytesWritten calls this
            // again.
            if (socket->bytesToWrite() > 256 * 1024) return;
            // With streamed 100000, this sends 65536 bytes, then 34464, then closes the
            // connection.
            const qint64 n = qMin<qint64>(*left, 64 * 1024);
            socket->write(QByteArray(n, 'x'));
            *left -= n;
            if (*left <= 0) socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, this, more);
        more();
        return;
    }
    out +=
        "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
    socket->write(out);
    socket->disconnectFromHost();
}

}  // namespace vantora::test
