#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meetings/hidden/MeetingHideError.h"
#include "meetings/hidden/MeetingHiding.h"

namespace ruzovired {

// Test double of the hidden-meeting calls: records every call in order and answers what the test
// set (a hide gives a receipt of its own id unless told otherwise); once a failure is set, every
// call throws it. Thread-safe.
class RecordingMeetingHider final : public MeetingHiding {
  public:
    struct Call {
        enum class Operation { hide, restore, hiddenMeetings };

        Operation operation;
        // The external id of a hide, the meeting id of a restore, "" for the list.
        std::string id;

        bool operator==(const Call&) const = default;
    };

    MeetingHideReceipt hide(const std::string& externalId, std::stop_token stop = {}) const override;
    void restore(const std::string& meetingId, std::stop_token stop = {}) const override;
    std::vector<HiddenMeeting> hiddenMeetings(std::stop_token stop = {}) const override;

    void answerHideWith(MeetingHideReceipt receipt);
    void answerListWith(std::vector<HiddenMeeting> meetings);
    void failWith(std::optional<MeetingHideError> failure);
    std::vector<Call> calls() const;

  private:
    void record(Call::Operation operation, std::string id) const;

    mutable std::mutex mutex_;
    mutable std::vector<Call> calls_;
    std::optional<MeetingHideReceipt> receipt_;
    std::vector<HiddenMeeting> hidden_;
    std::optional<MeetingHideError> failure_;
};

}  // namespace ruzovired
