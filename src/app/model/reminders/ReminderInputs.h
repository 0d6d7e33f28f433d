#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "health/PreMeetingCheckResult.h"
#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

class Executor;

// What the pre-meeting reminders read from the rest of the model at each pass, and the one thing
// they ask of it: the meetings of the last poll, the pre-meeting check, the sign-in's expiry and
// renewal, whether the meeting is still the one to remind of, and the upload re-drive ahead of a
// meeting. Called on the main thread only; nothing throws.
class ReminderInputs {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~ReminderInputs() = default;

    // The meeting of the last poll with that id; nothing when it has none.
    virtual std::optional<RuzoviredMeeting> polledMeeting(const std::string& meetingExternalId) const = 0;
    virtual PreMeetingCheckResult preMeetingCheck(const std::optional<RuzoviredMeeting>& meeting) const = 0;
    // When the stored access token lapses; nothing when none is stored or it cannot be read.
    virtual std::optional<Instant> accessTokenExpiry() const = 0;
    // A forced renewal of the access token; blocks and throws what the refresher throws. Nothing
    // while no renewal can be made.
    virtual std::function<void()> accessTokenRenewal() const = 0;
    virtual bool clientTooOld() const = 0;
    // Whether the meeting is still promoted and not being recorded.
    virtual bool stillToRemind(const std::string& meetingExternalId) const = 0;
    virtual void redriveUploadsAhead() = 0;
    // Where the notices are placed and withdrawn, one after another in the order asked.
    virtual Executor& noticeQueue() = 0;
};

}  // namespace ruzovired
