#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "auth/RuzoviredIdentity.h"
#include "consent/ConsentDecision.h"
#include "diagnostics/LogEvent.h"
#include "halo/HaloSurface.h"
#include "meetings/RuzoviredMeeting.h"
#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

// What the consent gate and the pre-roll read and change of the central model: the Halo's surface,
// the meeting waiting for consent, the meetings on offer, the answers already given, and the ways a
// confirmed meeting starts recording. Called on the main thread only; nothing throws.
class ConsentGateModel {
  public:
    using Instant = std::chrono::system_clock::time_point;

    virtual ~ConsentGateModel() = default;

    virtual const std::optional<HaloSurface>& surface() const = 0;
    virtual void setSurface(std::optional<HaloSurface> surface) = 0;
    // Through the surface choice, which may hold the surface back.
    virtual void showSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) = 0;
    virtual const std::optional<RuzoviredMeeting>& pendingConsent() const = 0;
    virtual void clearPendingConsent() = 0;
    virtual bool killSwitchOn() const = 0;
    virtual const std::optional<std::string>& startingMeetingId() const = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;

    // The meeting list as shown, and the meetings recorded from it.
    virtual std::vector<UpcomingMeetingRow> upcomingRows() const = 0;
    virtual const std::set<std::string>& recordedMeetingIds() const = 0;
    virtual std::optional<UpcomingMeetingRow> nextMeetingRow() const = 0;
    // Null when the last poll has none with that id.
    virtual const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const = 0;
    virtual std::optional<ConsentDecision> consentDecision(const std::string& meetingExternalId) const = 0;
    virtual std::optional<RuzoviredIdentity> signedInIdentity() const = 0;
    virtual Instant pollClockNow() const = 0;
    // The corner card the nudge shows for the meeting, else one made for it.
    virtual std::optional<HaloNudge> cornerCard(const std::string& meetingExternalId) const = 0;
    virtual HaloNudge cornerCardFor(const RuzoviredMeeting& meeting, const std::string& title,
                                    Instant now) const = 0;

    virtual void answerNudge() = 0;
    virtual void skipMeeting(const RuzoviredMeeting& meeting) = 0;
    virtual void skipNextMeeting() = 0;
    virtual void skipConsent() = 0;
    virtual void unskipMeeting(const std::string& meetingExternalId) = 0;
    // Records the confirmed meeting, its answer stored with the decision time.
    virtual void commitConfirmed(const RuzoviredMeeting& meeting, Instant decidedAt) = 0;
    // Authorizes a meeting of the calendar, asking the server to decide when nobody has, then starts.
    virtual void mintAndStart(const RuzoviredMeeting& meeting, Instant decidedAt) = 0;
    // Creates the ad-hoc meeting on the server first.
    virtual void mintAdhocAndStart(const RuzoviredMeeting& meeting) = 0;
};

}  // namespace ruzovired
