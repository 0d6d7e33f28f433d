/*
 * Stores the arguments of each `announce` call under a mutex and returns the count given at
 * construction, so a test can check what was handed over and when.
 */
#pragma once

#include <mutex>
#include <vector>

#include "notifications/NotesReadyAnnouncing.h"

namespace ruzovired {

// Test double: keeps every call to announce and answers a set count. Thread-safe.
class RecordingNotesReadyAnnouncer final : public NotesReadyAnnouncing {
  public:
    struct Call {
        std::vector<PollSnapshot::NotesReady> notes{};
        std::chrono::system_clock::time_point now{};
        // Lets a test compare notes and time in one step.
        bool operator==(const Call&) const = default;
    };

    explicit RecordingNotesReadyAnnouncer(int answer = 0) : answer_(answer) {}

    int announce(const std::vector<PollSnapshot::NotesReady>& notes,
                 std::chrono::system_clock::time_point now) override {
        const std::lock_guard guard(mutex_);
        calls_.push_back({notes, now});
        // The answer is fixed and does not depend on the notes passed in.
        return answer_;
    }

    // Returns a copy, so the caller can read it while further calls arrive.
    std::vector<Call> calls() const {
        const std::lock_guard guard(mutex_);
        return calls_;
    }

  private:
    mutable std::mutex mutex_;
    int answer_;
    std::vector<Call> calls_;
};

}  // namespace ruzovired
