/*
 * Accepts later launches on the local socket and turns each well-formed message into one call of
 * the received callback. A connection passes accept, which checks the peer's user, then serve,
 * where a reader shared by the lambdas gathers bytes across reads and its status decides what
 * still happens. The work is driven by the event loop, so a slow sender does not block the thread.
 */
#include "launch/InstanceServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <optional>

#include "launch/InstanceProtocol.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

std::optional<uid_t> instancePeerUid(qintptr descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        return std::nullopt;
    }
    return peer.uid;
}

}  // namespace

InstanceServer::InstanceServer(Received received, QObject* parent)
    : QObject(parent), received_(std::move(received)), server_(std::make_unique<QLocalServer>()) {
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const std::filesystem::path& socket) {
    const QString name = QString::fromStdString(socket.string());
    // A socket file left by a crashed instance would make listen fail. The caller must hold the
    // instance lock, or this would take away a running instance's socket.
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        SystemLog("instance")
            .error(
                "instance: the instance socket could not listen; later launches cannot "
                "hand over their URLs");
        return false;
    }
    return true;
}

void InstanceServer::accept() {
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        // nextPendingConnection returns a child of the QLocalServer; the new parent ties the
        // socket's life to this object instead.
        connection->setParent(this);
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        const auto uid = instancePeerUid(connection->socketDescriptor());
        if (!uid || *uid != getuid()) {
            SystemLog("instance")
                .warning("instance: closed a connection from uid " +
                         (uid ? std::to_string(*uid) : std::string("unknown")));
            connection->abort();
            connection->deleteLater();
            continue;
        }
        serve(connection);
    }
}

void InstanceServer::serve(QLocalSocket* connection) {
    auto reader = std::make_shared<InstanceProtocol::Reader>();
    const auto readAvailable = [this, connection, reader] {
        if (reader->status() != InstanceProtocol::Reader::Status::incomplete) {
            return;
        }
        const auto status = reader->feed(connection->readAll().toStdString());
        if (status == InstanceProtocol::Reader::Status::refused) {
            SystemLog("instance").warning("instance: refused a malformed hand-over");
            connection->abort();
            connection->deleteLater();
        } else if (status == InstanceProtocol::Reader::Status::complete) {
            connection->write(InstanceProtocol::answer.data(),
                              static_cast<qint64>(InstanceProtocol::answer.size()));
            // Closing waits until the buffered answer is written, so the other launch can still
            // read it.
            connection->disconnectFromServer();
            SystemLog("instance")
                .notice("instance: another launch handed over " + std::to_string(reader->urls().size()) +
                        " URL(s)");
            received_(reader->urls());
        }
    };
    connect(connection, &QLocalSocket::readyRead, this, readAvailable);
    // The connection is the timer's context, so nothing fires once the connection is deleted; a
    // sender that stalls in mid-message is cut off at the limit.
    QTimer::singleShot(messageLimitMs, connection, [connection, reader] {
        if (reader->status() == InstanceProtocol::Reader::Status::incomplete) {
            connection->abort();
            connection->deleteLater();
        }
    });
    // Bytes that came before readyRead was connected may not raise it again, so they are read
    // here.
    if (connection->bytesAvailable() > 0) {
        readAvailable();
    }
}

}  // namespace ruzovired
