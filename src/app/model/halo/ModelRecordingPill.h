#pragma once

#include "model/halo/RecordingPillModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the recording pill sees it: the published panel, meters, preference,
// meetings and surface, the session and its meeting, the pending automatic stop and classify card,
// the surface choice's stored acknowledgements and the recording start's call platform. Main thread
// only; the model owns it and outlives it.
class ModelRecordingPill final : public RecordingPillModel {
  public:
    explicit ModelRecordingPill(MenuBarModel& model) : model_(model) {}

    PanelState panel() const override;
    std::optional<VUMeterReadings> meters() const override;
    bool showElapsed() const override;
    bool sessionRunning() const override;
    std::optional<std::string> recordingMeetingId() const override;
    std::vector<UpcomingMeetingRow> meetingRows() const override;
    bool autoStopPending() const override;
    std::shared_ptr<ClassifyCard> pendingClassification() const override;
    std::optional<Instant> acknowledgedAt(const std::string& meetingExternalId) const override;
    std::optional<ConferencingPlatform> callPlatform(const std::string& meetingExternalId) const override;
    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
