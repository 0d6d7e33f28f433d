#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"
#include "halo/HaloSurface.h"
#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// What the meeting nudge reads of the central model and asks of it: whether the health is armed,
// the meetings of the last poll and the poll clock's skew, the signed-in user, the checklist's count,
// the Halo's surface, the pending consent and its gate, the next meeting's consent card and its
// recording, the pre-roll, and the browser. Called on the main thread only; nothing throws.
class MeetingNudgeModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~MeetingNudgeModel() = default;

    virtual bool healthArmed() const = 0;
    // Null when the last poll has no meeting with that id.
    virtual const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const = 0;
    // Added to this computer's clock to get the server's, in seconds.
    virtual double pollClockSkew() const = 0;
    virtual std::optional<RuzoviredIdentity> signedInIdentity() const = 0;
    virtual std::int64_t checklistOpenCount(const HaloNudge& nudge) const = 0;
    virtual const std::optional<HaloSurface>& haloSurface() const = 0;
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;
    virtual const std::optional<RuzoviredMeeting>& pendingConsent() const = 0;
    // Shows the pending consent's gate card again, whatever escaped it before.
    virtual void reopenConsentGate() = 0;
    // The consent card of the first meeting neither skipped nor recorded; nothing without one.
    virtual std::optional<HaloConsent> nextMeetingConsent() const = 0;
    // Commits that next meeting at once.
    virtual void recordNextMeeting() = 0;
    virtual void stopPreRoll() = 0;
    virtual void openURL(const std::string& url) = 0;
};

}  // namespace ruzovired
