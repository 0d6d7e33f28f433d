#pragma once

#include <functional>
#include <optional>
#include <string>

#include "health/ChannelReading.h"
#include "health/PanelState.h"
#include "model/MenuBarState.h"
#include "model/notices/NotificationHooks.h"
#include "support/Uuid.h"

namespace ruzovired {

// What the recording's health hooks read from and publish on the central model: the menu state, the
// panel and its meters, the recording pill, the notices installed, the recording under way and its
// stop, and the reasons the model mirrors from outside the health monitor. Called on the main
// thread only; nothing throws.
class RecordingHealthModel {
  public:
    virtual ~RecordingHealthModel() = default;

    virtual void setState(MenuBarState state) = 0;
    virtual PanelState panel() const = 0;
    virtual void setPanel(PanelState panel) = 0;
    virtual std::optional<VUMeterReadings> meters() const = 0;
    virtual void setMeters(std::optional<VUMeterReadings> meters) = 0;
    // The recording pill follows the panel.
    virtual void updateRecordingSurface() = 0;
    // Empty before the notices start.
    virtual const NotificationHooks& notices() const = 0;
    // The recording the running session writes; nothing while none does.
    virtual std::optional<Uuid> recordingItemId() const = 0;
    // Runs `work` on the main thread once no recording stop is under way: at once when none is.
    virtual void afterCaptureStops(std::function<void()> work) = 0;
    virtual bool isFinalized(const Uuid& itemId) const = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;
    virtual bool killSwitchOn() const = 0;
    virtual bool sessionExpired() const = 0;
};

}  // namespace ruzovired
