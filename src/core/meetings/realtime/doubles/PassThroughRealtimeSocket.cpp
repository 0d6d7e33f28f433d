/*
 * Forwards each call unchanged to one shared socket, so blocking, exceptions and thread rules are
 * those of that socket. The pointer must not be null, since no call checks it.
 */
#include "meetings/realtime/doubles/PassThroughRealtimeSocket.h"

#include <utility>

namespace ruzovired {

PassThroughRealtimeSocket::PassThroughRealtimeSocket(std::shared_ptr<RealtimeSocket> socket)
    : socket_(std::move(socket)) {}

void PassThroughRealtimeSocket::send(const std::string& text) {
    socket_->send(text);
}

void PassThroughRealtimeSocket::sendWithoutWaiting(const std::string& text) {
    socket_->sendWithoutWaiting(text);
}

void PassThroughRealtimeSocket::beatEvery(std::chrono::duration<double> interval, Beat beat) {
    socket_->beatEvery(interval, std::move(beat));
}

std::string PassThroughRealtimeSocket::receive() {
    return socket_->receive();
}

void PassThroughRealtimeSocket::close() {
    socket_->close();
}

}  // namespace ruzovired
