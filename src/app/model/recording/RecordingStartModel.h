#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/RuzoviredIdentity.h"
#include "consent/ConsentDecision.h"
#include "halo/HaloSurface.h"
#include "health/HealthReason.h"
#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

class AdhocMeetingClient;
class AuthorizationClient;
class AuthorizationStore;
class CaptureSessionControl;
class RecordingStore;

// What a recording's start reads from the rest of the model and what it changes there: the meeting
// being started and the one recording, the sentence the menu shows, the server's clients and the
// stores of the current build, the pre-meeting check, the stops under way, the armed health and the
// Halo's surface for record-now's refusal. Called on the main thread only; nothing throws.
class RecordingStartModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~RecordingStartModel() = default;

    // The one meeting whose start is under way, published for the views.
    virtual std::optional<std::string> startingMeetingId() const = 0;
    virtual void setStartingMeetingId(std::optional<std::string> meetingId) = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;
    virtual bool killSwitchOn() const = 0;

    // The recording under way; nothing before the first build.
    virtual std::shared_ptr<CaptureSessionControl> recordingSession() const = 0;
    virtual std::optional<std::string> recordingMeetingId() const = 0;
    virtual void setRecordingMeetingId(std::string meetingId) = 0;
    // Whether a recording stop is still sealing the last recording, and work to run once none is.
    virtual bool stopUnderWay() const = 0;
    virtual void afterStops(std::function<void()> work) = 0;
    // Moves the store to the recordings folder when the folder moved since it was opened.
    virtual void rebuildFolderIfMoved() = 0;

    // The server's clients and the stores of the current build; nothing while unpaired.
    virtual std::shared_ptr<AuthorizationClient> authorizationClient() const = 0;
    virtual std::shared_ptr<AdhocMeetingClient> adhocClient() const = 0;
    virtual std::shared_ptr<AuthorizationStore> authorizations() const = 0;
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;

    // The pre-meeting check; `answered` runs on the main thread with whether it refused the start.
    virtual void refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                          std::function<void(bool refused)> answered) = 0;
    // Keeps the record answer where answers are stored; nothing while none are.
    virtual void keepRecordAnswer(const ConsentDecision& decision) = 0;
    // Tells the armed health that a start was refused for these reasons.
    virtual void noteStartRefused(const std::vector<HealthReason>& reasons) = 0;
    // The local clock plus the poll clock's skew.
    virtual Instant pollClockNow() const = 0;
    // The meeting of the last poll with that id; nothing when it has none.
    virtual std::optional<RuzoviredMeeting> polledMeeting(const std::string& meetingExternalId) const = 0;
    // An ad-hoc start in the way of a running recording leaves no consent pending.
    virtual void clearPendingConsent() = 0;
    // The classify card of an earlier ad-hoc recording goes once a new ad-hoc one records.
    virtual void dropClassifyCard() = 0;

    // Record-now's refusal on the Halo's call-consent card.
    virtual std::optional<HaloSurface> haloSurface() const = 0;
    virtual void setHaloSurface(HaloSurface surface) = 0;
    virtual std::optional<RuzoviredIdentity> signedInIdentity() const = 0;
};

}  // namespace ruzovired
