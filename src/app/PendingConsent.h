#pragma once

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// A consent question waiting for the user's answer: the whole meeting as the feed delivered it when
// recording was asked for. Readers match it to a card or a menu row by `meeting().externalId` alone;
// equality compares every field of the meeting, so a later copy with a new title is another value.
class PendingConsent {
  public:
    explicit PendingConsent(RuzoviredMeeting meeting) : meeting_(std::move(meeting)) {}

    const RuzoviredMeeting& meeting() const { return meeting_; }

    bool operator==(const PendingConsent&) const = default;

  private:
    RuzoviredMeeting meeting_;
};

}  // namespace ruzovired
