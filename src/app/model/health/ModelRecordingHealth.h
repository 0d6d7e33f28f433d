#pragma once

#include "model/health/RecordingHealthModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the recording's health reaches it: its published menu state, panel and
// meters, the pill, the notices, the recording under way and the reasons it mirrors. Main thread
// only; the model owns it and outlives it.
class ModelRecordingHealth final : public RecordingHealthModel {
  public:
    explicit ModelRecordingHealth(MenuBarModel& model) : model_(model) {}

    void setState(MenuBarState state) override;
    PanelState panel() const override;
    void setPanel(PanelState panel) override;
    std::optional<VUMeterReadings> meters() const override;
    void setMeters(std::optional<VUMeterReadings> meters) override;
    void updateRecordingSurface() override;
    const NotificationHooks& notices() const override;
    std::optional<Uuid> recordingItemId() const override;
    void afterCaptureStops(std::function<void()> work) override;
    bool isFinalized(const Uuid& itemId) const override;
    void setLastError(std::optional<std::string> sentence) override;
    bool killSwitchOn() const override;
    bool sessionExpired() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
