#pragma once

#include <mutex>

namespace ruzovired {

// Whether announcing may go on; open at creation, closed once for good (a new capture pipeline makes
// a new gate). Thread-safe.
class NotesReadyGate {
  public:
    bool isOpen() const {
        const std::lock_guard guard(mutex_);
        return open_;
    }
    void close() {
        const std::lock_guard guard(mutex_);
        open_ = false;
    }

  private:
    mutable std::mutex mutex_;
    bool open_ = true;
};

}  // namespace ruzovired
