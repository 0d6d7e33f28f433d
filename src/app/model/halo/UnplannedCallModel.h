#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"
#include "diagnostics/LogEvent.h"
#include "halo/HaloSurface.h"
#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

// What the unplanned-call flow reads from the rest of the model and what it asks of it: the Halo's
// surface, `lastError`, whether an ad-hoc recording may start (a start or recording under way, the
// kill switch, a client too old, a pairing), the signed-in user, the promoted meeting and the
// answers to its nudge, the next meeting's consent card, the server's clock, the call behind an
// ad-hoc meeting and the start of that meeting. Called on the main thread only; nothing throws.
class UnplannedCallModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~UnplannedCallModel() = default;

    virtual std::optional<HaloSurface> haloSurface() const = 0;
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;
    virtual void showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) = 0;
    // The classify card that waits, back on the panel.
    virtual void syncHaloClassify() = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;

    // A recording starts or runs.
    virtual bool recordingStartsOrRuns() const = 0;
    virtual bool killSwitchOn() const = 0;
    virtual bool clientTooOld() const = 0;
    // Whether a client to mint ad-hoc meetings with is built: the computer is paired.
    virtual bool mayMintAdhoc() const = 0;
    virtual std::optional<RuzoviredIdentity> signedInIdentity() const = 0;

    virtual std::optional<std::string> promotedMeetingId() const = 0;
    virtual bool nudgeAnswered(const std::string& meetingExternalId) const = 0;
    virtual void markNudgeAnswered(const std::string& meetingExternalId) = 0;
    // The meeting's call was seen: its nudge shows it as joined.
    virtual void noteMeetingJoined(const std::string& meetingExternalId) = 0;
    // The consent card of the first meeting neither skipped nor recorded; nothing without one.
    virtual std::optional<HaloConsent> nextMeetingConsent() const = 0;

    // The local clock plus the poll clock's skew.
    virtual Instant serverNow() const = 0;
    // The call behind the ad-hoc meeting, for its pill and its start; nothing forgets it.
    virtual void rememberCallPlatform(const std::string& meetingExternalId,
                                      std::optional<ConferencingPlatform> platform) = 0;
    // Mints the ad-hoc meeting on the server and starts recording it.
    virtual void startAdhocRecording(const RuzoviredMeeting& meeting) = 0;
};

}  // namespace ruzovired
