#pragma once

#include "model/recording/RecordingStartModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as a recording's start sees it: the published start and recording, `lastError`,
// the session, clients and stores of the current build, the arming pass's check, the stops, the
// armed health, the consent answers and the Halo's surface. Main thread only; the model owns it and
// outlives it.
class ModelRecordingStart final : public RecordingStartModel {
  public:
    explicit ModelRecordingStart(MenuBarModel& model) : model_(model) {}

    std::optional<std::string> startingMeetingId() const override;
    void setStartingMeetingId(std::optional<std::string> meetingId) override;
    void setLastError(std::optional<std::string> sentence) override;
    bool killSwitchOn() const override;
    std::shared_ptr<CaptureSessionControl> recordingSession() const override;
    std::optional<std::string> recordingMeetingId() const override;
    void setRecordingMeetingId(std::string meetingId) override;
    bool stopUnderWay() const override;
    void afterStops(std::function<void()> work) override;
    void rebuildFolderIfMoved() override;
    std::shared_ptr<AuthorizationClient> authorizationClient() const override;
    std::shared_ptr<AdhocMeetingClient> adhocClient() const override;
    std::shared_ptr<AuthorizationStore> authorizations() const override;
    std::shared_ptr<RecordingStore> recordingStore() const override;
    void refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                  std::function<void(bool refused)> answered) override;
    void keepRecordAnswer(const ConsentDecision& decision) override;
    void noteStartRefused(const std::vector<HealthReason>& reasons) override;
    Instant pollClockNow() const override;
    std::optional<RuzoviredMeeting> polledMeeting(const std::string& meetingExternalId) const override;
    void clearPendingConsent() override;
    void dropClassifyCard() override;
    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(HaloSurface surface) override;
    std::optional<RuzoviredIdentity> signedInIdentity() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
