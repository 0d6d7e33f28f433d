#include "meetings/realtime/doubles/WriteCountingRealtimeSocket.h"

#include <utility>

namespace ruzovired {

WriteCountingRealtimeSocket::WriteCountingRealtimeSocket(std::shared_ptr<RealtimeSocket> socket)
    : socket_(std::move(socket)) {}

void WriteCountingRealtimeSocket::send(const std::string& text) {
    ++waitedWrites_;
    socket_->send(text);
}

void WriteCountingRealtimeSocket::sendWithoutWaiting(const std::string& text) {
    ++unwaitedWrites_;
    socket_->sendWithoutWaiting(text);
}

std::string WriteCountingRealtimeSocket::receive() {
    return socket_->receive();
}

void WriteCountingRealtimeSocket::close() {
    socket_->close();
}

}  // namespace ruzovired
