#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/HealthReason.h"
#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

class AdhocMeetingClient;
class CaptureSessionControl;
class CentralModelFlows;
class Executor;
class RecordingStartModel;

// A recording's start: one meeting at a time is reserved, refused with the sentence the menu shows
// (and a notice) when this copy is out of date, the kill switch is on, another meeting records, the
// computer is not paired or the pre-meeting check says no; otherwise the authorization is minted on
// a worker and the session started on the main thread. An ad-hoc meeting is first created on the
// server, and retired there again when its recording does not start. Lives on the main thread,
// owned through a shared pointer by the central model; work that comes back after the flow is gone
// changes nothing and only runs the caller's continuation. Never throws past the constructor.
class RecordingStart final : public std::enable_shared_from_this<RecordingStart> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // A continuation run on the main thread once a start has ended, however it ended.
    using Done = std::function<void()>;
    using PlaceRefusedNotice = std::function<void(const std::string& sentence)>;
    // The call behind an ad-hoc meeting, as the call flows saw it.
    struct CallPlatform {
        std::string meetingExternalId;
        ConferencingPlatform platform;
    };
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        std::shared_ptr<CentralModelFlows> flows;
        std::function<Instant()> now;
        // Whether the server said this copy is too old, besides what the flow latched itself.
        std::function<bool()> clientTooOld;
        PlaceRefusedNotice placeRefusedNotice;
    };

    // Throws std::invalid_argument when a dependency is missing. The model must outlive the flow.
    RecordingStart(Dependencies dependencies, RecordingStartModel& model);

    // Starts recording the meeting after minting its authorization; a start for another meeting
    // while one is under way does nothing but run `done`.
    void mintAndStart(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion, Instant decidedAt,
                      bool askIfUndecided, Done done = {});
    // Starts the session at once, after any stop under way has sealed the last recording.
    void startRecording(const RuzoviredMeeting& meeting);
    // Creates the ad-hoc meeting on the server, then starts it as `mintAndStart` does.
    void mintAdhocAndStart(const RuzoviredMeeting& meeting, Done done = {});
    // The sentence refusing `starting` while another meeting records; nothing when none is in the way.
    std::optional<std::string> busyRecordingRefusal(const RuzoviredMeeting& starting) const;
    // Shows the refusal in `lastError`, tells the armed health and places the refused notice.
    void announceRefusal(const std::string& sentence, const std::vector<HealthReason>& reasons);

    bool clientTooOld() const;
    void setClientTooOldLatched(bool latched) { clientTooOldLatched_ = latched; }
    // The platform of the call an ad-hoc meeting records; forgotten when that start fails.
    const std::optional<CallPlatform>& callPlatform() const { return callPlatform_; }
    void rememberCallPlatform(std::optional<CallPlatform> platform) { callPlatform_ = std::move(platform); }

    // Record-now from the status menu: false when the refusal is left for the menu to report.
    bool recordNowShowingRefusal(Instant now);

  private:
    // Whether the start was refused before the pre-meeting check; the refusal is shown.
    bool refusedBeforeCheck(const RuzoviredMeeting& meeting);
    void mintAfterCheck(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                        Instant decidedAt, bool askIfUndecided, Done finish);
    void minted(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion, Instant decidedAt);
    // Starts the session; the sentence refusing the start when it would not.
    std::optional<std::string> sessionRefusal(CaptureSessionControl& session,
                                              const RuzoviredMeeting& meeting) const;
    void bindAuthorization(const CaptureSessionControl& session, const std::string& meetingExternalId);
    void createAdhoc(const RuzoviredMeeting& meeting, Done finish);
    void adhocCreated(const RuzoviredMeeting& meeting, const std::shared_ptr<AdhocMeetingClient>& client,
                      const std::exception_ptr& failure, Done finish);
    void retireUnstartedAdhoc(const std::string& externalId, Done finish);
    void clearStartingMeetingIf(const std::string& meetingExternalId);

    Dependencies deps_;
    RecordingStartModel& model_;
    bool clientTooOldLatched_ = false;
    std::optional<CallPlatform> callPlatform_;
};

}  // namespace ruzovired
