/*
 * Lets one running copy act as primary and lets later copies hand it messages over a per-user
 * local socket. tryBecomePrimary probes the socket name first: if a server answers it yields,
 * otherwise it removes any leftover socket and listens. sendToPrimary writes a length-prefixed
 * message and waits for a one-byte reply. onNewConnection sends that reply once it has buffered a
 * whole frame, then emits messageReceived.
 */
#include "platform/qt/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace plat {

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    // The user id keeps different users' copies apart: key "app" and uid 1000 give
    // "<dir>/app-1000.sock".
    name_ = dir + "/" + key + "-" + QString::number(::getuid()) + ".sock";
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::tryBecomePrimary()
{
    if (server_)
        return true;
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        // A server answered, so another copy is already primary.
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: any socket file left there is stale.
    QLocalServer::removeServer(name_);
    auto* server = new QLocalServer(this);
    // UserAccessOption limits access to the socket to the same user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name_)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

bool SingleInstance::sendToPrimary(const QByteArray& message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    // QDataStream writes the length as 4 big-endian bytes, and the reader decodes it the same way.
    out << quint32(message.size());
    frame.append(message);
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The first copy answers with one byte once it has the whole message.
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.read(1) == "1";
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            // Bytes from earlier readyRead signals are kept in a property of the socket, since a
            // frame can arrive in pieces.
            QByteArray buffered = socket->property("buffer").toByteArray() + socket->readAll();
            if (buffered.size() < 4) {
                socket->setProperty("buffer", buffered);
                return;
            }
            QDataStream in(buffered);
            quint32 size = 0;
            in >> size;
            // A hand-over is a file name: anything larger is not from a copy of ours.
            if (size > (1u << 20)) {
                socket->abort();
                return;
            }
            // Waits until the 4-byte header and all size bytes are buffered.
            if (quint32(buffered.size() - 4) < size) {
                socket->setProperty("buffer", buffered);
                return;
            }
            QByteArray message = buffered.mid(4, int(size));
            socket->setProperty("buffer", QByteArray());
            // Replies before emitting, which ends the sender's waitForReadyRead.
            socket->write("1");
            socket->flush();
            emit messageReceived(message);
        });
    }
}

} // namespace plat
