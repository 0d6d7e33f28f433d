#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "auth/PairingIdentity.h"
#include "consent/AdhocOwedAction.h"
#include "consent/AdhocOwedDrain.h"
#include "support/Uuid.h"

namespace ruzovired {

class AdhocMeetingClient;
class AuthorizationClient;
class CaptureSessionControl;
class RecordingStore;

// What a recording stop reads from the rest of the model and what it asks of it once the recording
// is sealed: the session and the meeting it records, the store, the sentence the menu shows, the
// classify card of an ad-hoc recording, the owed requests to the server, the rows and the election.
// Called on the main thread only; nothing throws.
class RecordingStopModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~RecordingStopModel() = default;

    // The recording under way; nothing before the first build.
    virtual std::shared_ptr<CaptureSessionControl> recordingSession() const = 0;
    virtual std::optional<std::string> recordingMeetingId() const = 0;
    virtual void clearRecordingMeeting() = 0;
    // Nothing before the first build.
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;

    // Whether a sentence stands in `lastError`.
    virtual bool errorShown() const = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;

    // When the classify card of a stopping ad-hoc recording says it was recorded from.
    virtual std::optional<Instant> classifyRecordedAt(const std::optional<std::string>& meetingId,
                                                      Instant stoppedAt) const = 0;
    virtual void offerClassification(const std::string& meetingId, const std::optional<Uuid>& itemId,
                                     std::optional<Instant> recordedAt, Instant stoppedAt) = 0;

    // The server's clients of the current build and the identity they send under; nothing while
    // unpaired.
    virtual std::shared_ptr<AdhocMeetingClient> adhocClient() const = 0;
    virtual std::shared_ptr<AdhocOwedDrain> adhocOwedDrain() const = 0;
    virtual std::shared_ptr<AuthorizationClient> authorizationClient() const = 0;
    virtual PairingIdentity pairingIdentity() const = 0;
    virtual void oweAdhoc(const std::string& meetingId, AdhocOwedAction action) = 0;
    virtual void retireAdhocMeeting(const std::string& meetingId, AdhocOwedAction action) = 0;
    virtual void kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) = 0;

    // The discarded meeting is answered as skipped, its notifications settled, and arming runs again.
    virtual void skipDiscardedMeeting(const std::string& meetingId, Instant decidedAt) = 0;
    // The recorded meetings read again from the store, and the menu's rows shaped again.
    virtual void refreshRecordedMeetings() = 0;
    virtual void reshapeRows() = 0;
    // Hands a sealed recording to the election, when the build has one.
    virtual void elect(const Uuid& itemId) = 0;
};

}  // namespace ruzovired
