/*
 * Stands in for a socket's heartbeat timer: beatEvery() stores the function and wakes waiters, and
 * beat() runs it on demand and acts on its result.
 */
#include "meetings/realtime/doubles/HeldBeatRealtimeSocket.h"

#include <utility>

namespace ruzovired {

void HeldBeatRealtimeSocket::beatEvery(std::chrono::duration<double> interval, Beat beat) {
    {
        std::lock_guard lock(mutex_);
        beat_ = std::move(beat);
        intervals_.push_back(interval.count());
    }
    handed_.notify_all();
}

bool HeldBeatRealtimeSocket::beat(std::chrono::milliseconds limit) {
    Beat beat;
    {
        std::unique_lock lock(mutex_);
        // The condition is checked before waiting, so a beat handed over earlier is found at once.
        if (!handed_.wait_for(lock, limit, [this] { return static_cast<bool>(beat_); })) {
            return false;
        }
        // Copied so that it runs without the lock and stays stored for further calls.
        beat = beat_;
    }
    if (auto text = beat()) {
        wrapped().sendWithoutWaiting(*text);
    } else {
        wrapped().close();
    }
    return true;
}

std::vector<double> HeldBeatRealtimeSocket::beatIntervals() const {
    std::lock_guard lock(mutex_);
    return intervals_;
}

}  // namespace ruzovired
