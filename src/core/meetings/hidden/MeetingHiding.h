#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "meetings/hidden/HiddenMeeting.h"
#include "meetings/hidden/MeetingHideReceipt.h"

namespace ruzovired {

// Hiding a meeting for the whole workspace, listing the hidden ones and restoring one. Each call
// blocks the calling worker until the server answered; failures are MeetingHideError, or a failure
// that is not the server access layer's own (CancellationError) unchanged.
class MeetingHiding {
  public:
    virtual ~MeetingHiding() = default;

    virtual MeetingHideReceipt hide(const std::string& externalId, std::stop_token stop) const = 0;
    virtual void restore(const std::string& meetingId, std::stop_token stop) const = 0;
    virtual std::vector<HiddenMeeting> hiddenMeetings(std::stop_token stop) const = 0;
};

}  // namespace ruzovired
