#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/LogEvent.h"
#include "halo/HaloSurface.h"
#include "meetings/RuzoviredMeeting.h"
#include "menubar/HaloMenuStatus.h"
#include "model/MenuBarState.h"
#include "model/SignInPhase.h"
#include "model/uploads/UploadRetry.h"
#include "notifications/rows/MeetingListState.h"
#include "settings/RecordingAutoStop.h"
#include "settings/SettingsPane.h"
#include "transcripts/RevocationSyncLoop.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {

class MeetingHiding;

// What the status menu reads of the central model, and the model's operations its rows end in that
// the Halo's own interface does not carry: the published state the menu's lines are made of, the
// next meeting's consent card and nudge, the surface the menu's actions put on the Halo, the
// upload retry, the hide client and the revocation notice. Main thread only; nothing throws.
class StatusMenuModel {
  public:
    using Instant = std::chrono::system_clock::time_point;

    virtual ~StatusMenuModel() = default;

    // Published state.
    virtual MenuBarState state() const = 0;
    virtual bool isPaired() const = 0;
    virtual bool sessionExpired() const = 0;
    virtual bool hasResidualCredentials() const = 0;
    virtual const std::optional<std::string>& lastError() const = 0;
    virtual void setLastError(std::optional<std::string> value) = 0;
    virtual bool notificationsGranted() const = 0;
    virtual const std::optional<RuzoviredMeeting>& pendingConsent() const = 0;
    virtual const PendingUploadSummary& pendingUploads() const = 0;
    virtual const MeetingListState& meetings() const = 0;
    virtual const std::optional<std::string>& promotedMeetingId() const = 0;
    virtual const std::optional<std::string>& startingMeetingId() const = 0;
    virtual const std::optional<std::string>& recordingMeetingId() const = 0;
    virtual const std::vector<RuzoviredMeeting>& lastPolledMeetings() const = 0;
    // Whether a recording session runs now.
    virtual bool sessionIsLive() const = 0;
    virtual bool killSwitchOn() const = 0;
    virtual const std::optional<RecordingAutoStop>& pendingAutoStop() const = 0;
    virtual const std::optional<Instant>& pendingAutoStopDeadline() const = 0;
    virtual HaloMenuStatus::SettingsPages settingsPages() const = 0;

    // The sign-in the user closed on the Halo while it still runs.
    virtual const SignInPhase& signInPhase() const = 0;
    virtual bool signInClosedByUser() const = 0;
    virtual const std::optional<std::string>& signInWorkspaceName() const = 0;

    // The server's clock: the local one plus the poll clock's skew.
    virtual double pollClockSkew() const = 0;
    virtual Instant pollClockNow() const = 0;

    // The next meeting, its consent card and its nudge.
    virtual std::optional<UpcomingMeetingRow> nextMeetingRow() const = 0;
    virtual std::optional<HaloConsent> consentOfferCard(const UpcomingMeetingRow& row) const = 0;
    virtual void stopPreRoll() = 0;
    // The nudge the Halo would show at that time; `includeDismissed` also when the user dismissed it.
    virtual std::optional<HaloNudge> nudgeCandidate(Instant now, const std::optional<UpcomingMeetingRow>& row,
                                                    bool includeDismissed) const = 0;
    virtual bool nudgeDismissed(const std::string& meetingExternalId) const = 0;
    virtual void forgetNudgeDismissal(const std::string& meetingExternalId) = 0;

    // The Halo's surface: shown with a reason for the log, or assigned as it is.
    virtual void showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) = 0;
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;

    // The model's own entry points the menu's rows end in.
    virtual void openSettingsPane(SettingsPane pane) = 0;
    virtual void requestSignOutFromMenu() = 0;
    virtual void reopenHaloSignInCard() = 0;
    virtual bool recordNowFromHaloShowingRefusal(Instant now) = 0;
    virtual bool reopenHaloConsentGate(const std::string& expecting) = 0;
    virtual void unskipMeeting(const std::string& meetingExternalId) = 0;
    virtual void showHaloStopCard() = 0;

    // Uploads, hiding and the revocation notice.
    virtual UploadRetry::EveryRun retryEveryFailedUpload(UploadRetry::EveryDone done) = 0;
    virtual void refreshRecordedMeetings() = 0;
    // Nothing while unpaired.
    virtual std::shared_ptr<const MeetingHiding> meetingHideClient() const = 0;
    virtual void requestImmediatePoll() = 0;
    // Nothing before the notices start.
    virtual std::function<void(const RevocationSyncLoop::Notice&)> placeRevocationNotice() const = 0;
};

}  // namespace ruzovired
