/*
 * Stores log lines in memory under one mutex, so threads may write while a test reads. Both
 * readers return copies, which later writes do not change.
 */
#include "support/doubles/CapturingSystemLogSink.h"

namespace ruzovired {

void CapturingSystemLogSink::write(SystemLogLevel level, std::string_view category,
                                   std::string_view message) {
    std::lock_guard lock(mutex_);
    // The views are copied into strings because the caller's text may be gone after the call.
    entries_.push_back(Entry{level, std::string(category), std::string(message)});
}

std::vector<CapturingSystemLogSink::Entry> CapturingSystemLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> CapturingSystemLogSink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) {
        result.push_back(entry.message);
    }
    return result;
}

}  // namespace ruzovired
