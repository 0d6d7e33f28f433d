#pragma once

#include "model/stopping/RecordingStopModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the recording stop sees it: the session, the meeting and the store it holds,
// its `lastError`, the classify card, the owed requests, the consent answers, the rows and the
// election of the current build. Main thread only; the model owns it and outlives it.
class ModelRecordingStop final : public RecordingStopModel {
  public:
    explicit ModelRecordingStop(MenuBarModel& model) : model_(model) {}

    std::shared_ptr<CaptureSessionControl> recordingSession() const override;
    std::optional<std::string> recordingMeetingId() const override;
    void clearRecordingMeeting() override;
    std::shared_ptr<RecordingStore> recordingStore() const override;
    bool errorShown() const override;
    void setLastError(std::optional<std::string> sentence) override;
    std::optional<Instant> classifyRecordedAt(const std::optional<std::string>& meetingId,
                                              Instant stoppedAt) const override;
    void offerClassification(const std::string& meetingId, const std::optional<Uuid>& itemId,
                             std::optional<Instant> recordedAt, Instant stoppedAt) override;
    std::shared_ptr<AdhocMeetingClient> adhocClient() const override;
    std::shared_ptr<AdhocOwedDrain> adhocOwedDrain() const override;
    std::shared_ptr<AuthorizationClient> authorizationClient() const override;
    PairingIdentity pairingIdentity() const override;
    void oweAdhoc(const std::string& meetingId, AdhocOwedAction action) override;
    void retireAdhocMeeting(const std::string& meetingId, AdhocOwedAction action) override;
    void kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) override;
    void skipDiscardedMeeting(const std::string& meetingId, Instant decidedAt) override;
    void refreshRecordedMeetings() override;
    void reshapeRows() override;
    void elect(const Uuid& itemId) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
