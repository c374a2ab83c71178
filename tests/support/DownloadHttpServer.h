#pragma once

// A small HTTP server on loopback for the tests of downloads: a table of
// paths, each answered whole, cut short or without a length.

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantora::test {

// Answers GET requests from a table of paths: a status, a body and, for a
// broken transfer, a Content-Length larger than what is sent before closing.
class DownloadHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        qint64 announced = -1;  // -1: the body's size; -2: no length, the end of the connection ends the body
    };

    DownloadHttpServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

    QHash<QString, Answer> answers;
    QStringList paths;
    QList<QByteArray> userAgents;

private:
    void Serve(QTcpSocket* socket) {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        const QList<QByteArray> lines = request.split('\n');
        const QString path = QString::fromLatin1(lines.value(0).split(' ').value(1));
        paths.append(path);
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("user-agent:")) userAgents.append(line.mid(11).trimmed() + ' ');
        pending_.remove(socket);

        const Answer answer = answers.value(path, Answer{404, "not here", -1});
        const qint64 length = answer.announced >= 0 ? answer.announced : answer.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) +
                          (answer.status == 200 ? " OK" : " Not Found") +
                          "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" +
                          (answer.announced == -2 ? QByteArray() : "Content-Length: " + QByteArray::number(length) + "\r\n") +
                          "\r\n";
        socket->write(head);
        socket->write(answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

}  // namespace vantora::test
