#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "meetings/realtime/doubles/PassThroughRealtimeSocket.h"

namespace ruzovired {

// Test double: passes everything to the socket it wraps except the beats, which it holds until the
// test runs one with `beat()`, on the test's thread: its text goes out through the wrapped socket's
// sendWithoutWaiting(), and no text closes it, as a socket's own timer would. Thread-safe; shares
// the wrapped socket.
class HeldBeatRealtimeSocket final : public PassThroughRealtimeSocket {
  public:
    using PassThroughRealtimeSocket::PassThroughRealtimeSocket;

    void beatEvery(std::chrono::duration<double> interval, Beat beat) override;

    // Waits (for at most `limit`) until a beat is handed over, then runs it once; false when none
    // came.
    bool beat(std::chrono::milliseconds limit);
    // The intervals asked for, in seconds, one per beatEvery().
    std::vector<double> beatIntervals() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable handed_;
    Beat beat_;
    std::vector<double> intervals_;
};

}  // namespace ruzovired
