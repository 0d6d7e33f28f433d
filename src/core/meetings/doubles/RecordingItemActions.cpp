/*
 * Turns each item call into one line of text, such as "done 7" for the id "7", and passes it to
 * `record`; the snooze time and the meeting id are dropped, so `calls` cannot show them.
 */
#include "meetings/doubles/RecordingItemActions.h"

#include <stdexcept>

namespace ruzovired {

void RecordingItemActions::done(const Whisper::Ref& ref, const std::optional<std::string>&,
                                std::stop_token) const {
    record("done " + ref.id);
}

void RecordingItemActions::snooze(const Whisper::Ref& ref, std::chrono::system_clock::time_point,
                                  const std::optional<std::string>&, std::stop_token) const {
    record("snooze " + ref.id);
}

void RecordingItemActions::refuse(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
}

std::vector<std::string> RecordingItemActions::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// One lock covers both the append and the refusal check.
void RecordingItemActions::record(std::string call) const {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    if (refusing_)
        throw std::runtime_error("refused");
}

}  // namespace ruzovired
