/*
 * Copies the target pointer under the lock, so a concurrent attach cannot destroy a log while an
 * event is being forwarded to it.
 */
#include "EventLogRelay.h"

#include <utility>

namespace ruzovired {

void EventLogRelay::attach(std::shared_ptr<RuzoviredEventLog> target) {
    std::lock_guard guard(lock_);
    target_ = std::move(target);
}

void EventLogRelay::record(const LogEvent& event) {
    std::shared_ptr<RuzoviredEventLog> target;
    {
        std::lock_guard guard(lock_);
        target = target_;
    }
    if (target) {
        target->record(event);
    }
}

}  // namespace ruzovired
