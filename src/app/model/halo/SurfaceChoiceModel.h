#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "consent/ConsentDecision.h"
#include "halo/HaloSurface.h"
#include "halo/onboarding/HaloOnboarding.h"
#include "health/PreMeetingCheckResult.h"
#include "health/RecordingHealthState.h"
#include "library/LibraryRow.h"
#include "meetings/RuzoviredMeeting.h"
#include "notifications/rows/UpcomingMeetingRow.h"
#include "support/Uuid.h"

namespace ruzovired {

class ClassifyCard;

// What the Halo's surface choice reads from the rest of the model and what it asks of it: the
// surface itself, the candidates the other Halo flows offer (nudge, consent gate, sign-in card,
// onboarding step), the waiting classify card, the pre-meeting check, what decides the what's-new
// note, the stuck uploads and the stored consent answers. Called on the main thread only; nothing
// throws.
class SurfaceChoiceModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~SurfaceChoiceModel() = default;

    virtual std::optional<HaloSurface> haloSurface() const = 0;
    // Publishes the surface; every assignment comes back to the flow as a change of the surface.
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;

    // The nudge of the promoted meeting, dismissed ones left out; nothing without one due.
    virtual std::optional<HaloNudge> nudgeCandidate(
        Instant now, const std::optional<UpcomingMeetingRow>& promoted) const = 0;
    virtual bool nudgeAnswered(const std::string& meetingExternalId) const = 0;
    // The call whose offer gave way is never offered again.
    virtual void markCallAnswered(const Uuid& callId) = 0;
    // Ends the countdown of a consent card that goes.
    virtual void stopPreRoll() = 0;
    // Whether the meeting a card was chosen for from the menu is still listed and unrecorded.
    virtual bool chosenMeetingIsStillOnOffer(const std::string& meetingExternalId) const = 0;

    // The classify card of an unplanned recording; nothing while none waits.
    virtual std::shared_ptr<ClassifyCard> pendingClassification() const = 0;
    virtual void dropPendingClassification() = 0;

    // The consent gate's meeting, the one whose gate the user escaped, and the gate's card brought
    // up to date.
    virtual std::optional<RuzoviredMeeting> pendingConsent() const = 0;
    virtual std::optional<std::string> consentGateEscapedId() const = 0;
    virtual void syncConsentGate() = 0;
    // Whether the sign-in card is wanted now, and the card brought up to date.
    virtual bool signInCardWanted() const = 0;
    virtual void syncSignIn() = 0;
    // Advances the onboarding by at most one step; nothing while it is not under way.
    virtual std::optional<HaloOnboarding> advancedOnboarding() = 0;

    // The recording's health; nothing without a health monitor.
    virtual std::optional<RecordingHealthState> healthState() const = 0;
    virtual PreMeetingCheckResult armingCheck() const = 0;

    // What decides the what's-new note: the version this launch would show, the first run, the
    // pairing, the recordings made, a running recording and the listed meetings.
    virtual std::optional<std::string> updateNoteVersion() const = 0;
    virtual bool firstRunIsComplete() const = 0;
    virtual bool isPaired() const = 0;
    virtual bool hasRecordings() const = 0;
    virtual bool recordingRuns() const = 0;
    virtual std::vector<UpcomingMeetingRow> meetingRows() const = 0;

    // The recordings whose upload is stuck, oldest first.
    virtual std::vector<LibraryRow> stuckUploadRows() const = 0;
    virtual std::optional<ConsentDecision> storedDecision(const std::string& meetingExternalId) const = 0;
};

}  // namespace ruzovired
