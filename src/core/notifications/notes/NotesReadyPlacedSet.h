#pragma once

#include <mutex>
#include <set>
#include <string>

namespace ruzovired {

// The meetings whose notes-ready notice this process has placed; shared by every copy of an
// announcer, nothing is ever removed. Thread-safe.
class NotesReadyPlacedSet {
  public:
    bool contains(const std::string& meetingId) const {
        const std::lock_guard guard(mutex_);
        return meetingIds_.contains(meetingId);
    }
    void insert(const std::string& meetingId) {
        const std::lock_guard guard(mutex_);
        meetingIds_.insert(meetingId);
    }

  private:
    mutable std::mutex mutex_;
    std::set<std::string> meetingIds_;
};

}  // namespace ruzovired
