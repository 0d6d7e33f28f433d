/*
 * Collects events in a vector under a mutex; events() returns a copy, so callers can read it while
 * others record.
 */
#include "RecordingEventLog.h"

namespace ruzovired {

void RecordingEventLog::record(const LogEvent& event) {
    std::lock_guard guard(mutex_);
    events_.push_back(event);
}

std::vector<LogEvent> RecordingEventLog::events() const {
    std::lock_guard guard(mutex_);
    return events_;
}

void RecordingEventLog::clear() {
    std::lock_guard guard(mutex_);
    events_.clear();
}

}  // namespace ruzovired
