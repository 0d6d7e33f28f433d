#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "meetings/realtime/doubles/PassThroughRealtimeSocket.h"

namespace ruzovired {

// Test double: passes everything to the socket it wraps and counts the writes by whether their
// caller waits for them. A waited write wakes its caller once more when the write is done, so the
// counts are what the caller's thread pays in wake-ups for sending. The beats' writes are the
// socket's own and go uncounted. Thread-safe; shares the wrapped socket.
class WriteCountingRealtimeSocket final : public PassThroughRealtimeSocket {
  public:
    using PassThroughRealtimeSocket::PassThroughRealtimeSocket;

    void send(const std::string& text) override;
    void sendWithoutWaiting(const std::string& text) override;

    int waitedWrites() const { return waitedWrites_.load(); }
    int unwaitedWrites() const { return unwaitedWrites_.load(); }

  private:
    std::atomic<int> waitedWrites_{0};
    std::atomic<int> unwaitedWrites_{0};
};

}  // namespace ruzovired
