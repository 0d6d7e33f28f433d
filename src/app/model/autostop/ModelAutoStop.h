#pragma once

#include "model/autostop/AutoStopModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the automatic stops see it: its session, meeting and store, the published
// stop waiting for its undo, the end of its recording stops, `lastError`, the Halo's
// surface and the stop notices. Main thread only; the model owns it and outlives it.
class ModelAutoStop final : public AutoStopModel {
  public:
    explicit ModelAutoStop(MenuBarModel& model) : model_(model) {}

    std::shared_ptr<CaptureSessionControl> recordingSession() const override;
    std::optional<std::string> recordingMeetingId() const override;
    std::optional<std::string> joinProvider(const std::string& meetingId) const override;
    std::shared_ptr<RecordingStore> recordingStore() const override;
    bool stopsAtMeetingEnd() const override;
    std::optional<RecordingAutoStop> pendingAutoStop() const override;
    void setPendingAutoStop(std::optional<RecordingAutoStop> stop) override;
    std::optional<Instant> pendingAutoStopDeadline() const override;
    void afterCaptureStops(std::function<void()> work) override;
    bool isFinalized(const Uuid& itemId) const override;
    bool errorShown() const override;
    void setLastError(std::optional<std::string> sentence) override;
    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;
    void updateHaloRecordingSurface() override;
    std::shared_ptr<ClassifyCard> pendingClassification() const override;
    std::function<void(const std::string& folderName)> storageUnavailableStopNotice() const override;
    std::function<void(WriteStopReason reason, bool kept)> writeFailureStopNotice() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
