#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "consent/ConsentDecision.h"
#include "health/HealthReason.h"
#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// What the armed starts read of the central model and ask of it: the meetings of the last poll and
// their stored answers, the recordings already made, the meeting recording or starting, the server's
// clock, what refuses a start, and the start itself. Called on the main thread only; nothing throws.
class ArmedStartModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~ArmedStartModel() = default;

    virtual const std::vector<RuzoviredMeeting>& polledMeetings() const = 0;
    virtual std::optional<ConsentDecision> decision(const std::string& meetingExternalId) = 0;
    // Reads the recorded meetings again from the store.
    virtual void refreshRecordedMeetings() = 0;
    virtual bool wasRecorded(const std::string& meetingExternalId) const = 0;
    virtual std::optional<std::string> recordingMeetingId() const = 0;
    virtual std::optional<std::string> startingMeetingId() const = 0;
    // This computer's clock plus the skew the last poll measured.
    virtual Instant pollClockNow() const = 0;
    virtual bool killSwitchOn() const = 0;
    virtual bool clientTooOld() const = 0;
    // The sentence in `lastError`, the refusal notice and the health's problem.
    virtual void refuseStart(const std::string& sentence, const std::vector<HealthReason>& reasons) = 0;
    // Mints the recording's authorization and starts it; the meetings' rows are shaped again once
    // the start is done.
    virtual void startArmedRecording(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                     Instant decidedAt) = 0;
};

}  // namespace ruzovired
