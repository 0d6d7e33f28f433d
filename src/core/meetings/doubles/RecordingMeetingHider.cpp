/*
 * Keeps the calls and the prepared answers under one mutex, so a test may set answers while other
 * threads call. Each hiding call takes the lock, goes through `record`, and only then reads its
 * answer, so a set failure wins over a prepared receipt or list.
 */
#include "meetings/doubles/RecordingMeetingHider.h"

namespace ruzovired {

// The caller must already hold `mutex_`; locking it again here would be undefined, as `std::mutex`
// is not recursive.
void RecordingMeetingHider::record(Call::Operation operation, std::string id) const {
    calls_.push_back({operation, std::move(id)});
    if (failure_) {
        // Throws a copy, so the failure stays set until `failWith` gets `std::nullopt`.
        throw *failure_;
    }
}

MeetingHideReceipt RecordingMeetingHider::hide(const std::string& externalId, std::stop_token) const {
    std::lock_guard lock(mutex_);
    record(Call::Operation::hide, externalId);
    return receipt_.value_or(MeetingHideReceipt{externalId, std::nullopt});
}

void RecordingMeetingHider::restore(const std::string& meetingId, std::stop_token) const {
    std::lock_guard lock(mutex_);
    record(Call::Operation::restore, meetingId);
}

std::vector<HiddenMeeting> RecordingMeetingHider::hiddenMeetings(std::stop_token) const {
    std::lock_guard lock(mutex_);
    record(Call::Operation::hiddenMeetings, "");
    return hidden_;
}

void RecordingMeetingHider::answerHideWith(MeetingHideReceipt receipt) {
    std::lock_guard lock(mutex_);
    receipt_ = std::move(receipt);
}

void RecordingMeetingHider::answerListWith(std::vector<HiddenMeeting> meetings) {
    std::lock_guard lock(mutex_);
    hidden_ = std::move(meetings);
}

void RecordingMeetingHider::failWith(std::optional<MeetingHideError> failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
}

std::vector<RecordingMeetingHider::Call> RecordingMeetingHider::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace ruzovired
