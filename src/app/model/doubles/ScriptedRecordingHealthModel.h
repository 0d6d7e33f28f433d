#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/health/RecordingHealthModel.h"

namespace ruzovired {

// The health hooks' view of the model as a test sets it: the published state, panel, meters and
// `lastError` it keeps, the notices, recording, finalized recordings, kill switch and expired
// sign-in it answers with; holds the work waiting for the recording stops until the test runs it,
// and notes every pill update and meter assignment in order ("pill", "meters", "no meters"). Test
// thread only.
class ScriptedRecordingHealthModel final : public RecordingHealthModel {
  public:
    MenuBarState state = MenuBarState::idle;
    PanelState panelState;
    std::optional<VUMeterReadings> meterReadings;
    std::optional<std::string> lastError;
    NotificationHooks hooks;
    std::optional<Uuid> itemId;
    std::set<Uuid> finalized;
    bool killSwitch = false;
    bool expired = false;
    std::vector<std::function<void()>> afterStops;
    std::vector<std::string> calls;

    void setState(MenuBarState value) override { state = value; }
    PanelState panel() const override { return panelState; }
    void setPanel(PanelState value) override { panelState = std::move(value); }
    std::optional<VUMeterReadings> meters() const override { return meterReadings; }
    void setMeters(std::optional<VUMeterReadings> value) override {
        calls.emplace_back(value ? "meters" : "no meters");
        meterReadings = std::move(value);
    }
    void updateRecordingSurface() override { calls.emplace_back("pill"); }
    const NotificationHooks& notices() const override { return hooks; }
    std::optional<Uuid> recordingItemId() const override { return itemId; }
    void afterCaptureStops(std::function<void()> work) override { afterStops.push_back(std::move(work)); }
    bool isFinalized(const Uuid& id) const override { return finalized.contains(id); }
    void setLastError(std::optional<std::string> sentence) override { lastError = std::move(sentence); }
    bool killSwitchOn() const override { return killSwitch; }
    bool sessionExpired() const override { return expired; }
};

}  // namespace ruzovired
