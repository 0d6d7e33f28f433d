/*
 * Counts each write by kind before passing it on, so a write that throws is counted too.
 */
#include "meetings/realtime/doubles/WriteCountingRealtimeSocket.h"

namespace ruzovired {

void WriteCountingRealtimeSocket::send(const std::string& text) {
    ++waitedWrites_;
    PassThroughRealtimeSocket::send(text);
}

void WriteCountingRealtimeSocket::sendWithoutWaiting(const std::string& text) {
    ++unwaitedWrites_;
    PassThroughRealtimeSocket::sendWithoutWaiting(text);
}

}  // namespace ruzovired
