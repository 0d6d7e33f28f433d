#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/CaptureStopReason.h"
#include "capture/WriteStopReason.h"
#include "consent/AdhocOwedDrain.h"
#include "meetings/MeetingPoller.h"
#include "meetings/RuzoviredMeeting.h"
#include "settings/AutoStopReason.h"
#include "storage/RecordingsFolder.h"
#include "support/Uuid.h"

namespace ruzovired {

class MeetingPolling;

// The model's operations that the recording flows, the Halo, the notices and the first run supply:
// the model calls them on the main thread at the points its wiring, polling and sign-out reach
// them. Implementations run on the main thread and never block on the network.
class CentralModelFlows {
  public:
    virtual ~CentralModelFlows() = default;

    // Poll outcomes and meeting events.
    virtual void applyPollOutcome(const MeetingPoller::PollOutcome& outcome,
                                  const std::shared_ptr<MeetingPolling>& poller) = 0;
    virtual void skipMeeting(const RuzoviredMeeting& meeting) = 0;
    virtual void recordRequested(const RuzoviredMeeting& meeting, bool pressed) = 0;
    // A meeting the user agreed to record, ahead of its start: armed, started when it begins.
    virtual void armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                            std::chrono::system_clock::time_point decidedAt) = 0;
    // Starts the agreed recording now: with the authorization held, after the pre-meeting check
    // (asking when undecided only if pressed), otherwise minting one first.
    virtual void startAgreedRecording(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                      bool pressed) = 0;

    // Recording stops.
    virtual void stopRecording(CaptureStopReason reason) = 0;
    virtual void autoStopRecording(AutoStopReason reason) = 0;
    virtual void autoStopFullDiskRecording(WriteStopReason reason) = 0;
    virtual void finishPendingAutoStop() = 0;
    virtual void showHaloStopCard() = 0;

    // Owed requests, reminders, the library and the Halo.
    virtual void kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) = 0;
    virtual void resetPreMeetingReminders() = 0;
    virtual void refreshRecordedMeetings() = 0;
    virtual void syncHaloClassify() = 0;
    virtual void syncHaloSignIn() = 0;
    // Takes the consent, countdown and call-consent cards off the Halo and ends their pre-roll.
    virtual void clearConsentSurfaces() = 0;

    // Sign-in completion for an "orvik" callback URL.
    virtual void completePairing(const std::string& url) = 0;

    // Notifications: every meeting notification, then every notes-ready notification.
    virtual bool hasNotificationCoordinator() const = 0;
    virtual void withdrawAllMeetingNotifications() = 0;
    virtual void withdrawNotesReadyNotifications() = 0;

    // Start-up members of the delegate and the notices.
    virtual void startNotifications() = 0;
    virtual void startHaloCallDetection() = 0;
    virtual void startCallEndWatching() = 0;
    virtual void refreshNotificationAuthorization() = 0;
    virtual void refreshPermissionGrants() = 0;
    virtual void presentFirstRunIfNeeded() = 0;

    // Stuck uploads and recording the call in progress.
    // Re-drives one recording's upload; `done` runs on the main thread with a refusal sentence, or
    // nothing when the retry started.
    virtual void retryUpload(const Uuid& itemId, std::function<void(std::optional<std::string>)> done) = 0;
    // Opens the call-consent card for the call in progress and answers true; false with the reason
    // in `lastError`, or false and nothing changed while a recording starts or runs.
    virtual bool recordNowFromHalo(std::chrono::system_clock::time_point now) = 0;
    // Why an unplanned recording may not start; nothing when it may or when only a recording
    // already starting or running stands in the way.
    virtual std::optional<std::string> adhocRecordingRefusalSentence() const = 0;
};

}  // namespace ruzovired
