#pragma once

#include <optional>
#include <string>

#include "halo/cards/HaloViewValues.h"
#include "halo/cards/recording/HaloMarkerHealth.h"
#include "health/ChannelReading.h"
#include "health/HealthReason.h"
#include "health/SilentChannelAlert.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

class HaloLevelValues;

// What the recording pill shows, and everything it decides from that: the warning state, the
// marker's look, the status line, which parts show and how opaque, the Pause button and the spoken
// label. `readings` drive the warning and the words even while `levels` drive the bars. A plain
// value; `levels` is borrowed from the model and may be null.
struct HaloPill {
    using Marker = HaloViewValues::PillMarker;
    // The status dot of a calendar meeting's pill (and of the stop card).
    enum class DotLook { recording, warning, paused };

    std::string title;
    Marker marker = Marker::dot;
    std::optional<ConferencingPlatform> platform;
    std::optional<int> elapsedSeconds;
    std::optional<VUMeterReadings> readings;
    HaloLevelValues* levels = nullptr;
    std::optional<SilentChannelAlert::Channel> silentChannel;
    std::optional<HealthReason> degradedReason;
    bool isPaused = false;
    bool isHovered = false;
    bool isHoverContentVisible = false;
    bool isPauseEnabled = false;

    bool operator==(const HaloPill&) const = default;

    // A silent channel, a degrading reason or an unavailable reading (a silent one does not count).
    bool isWarning() const;
    DotLook dotLook() const;
    HaloMarkerHealth markerHealth() const;
    std::string statusLine() const;
    std::string spokenLabel() const;
    // The separator and status line show (in warning, or while hovered).
    bool showsGroup() const;
    // Their opacity: 1 in warning, else the hover content's.
    double groupOpacity() const;
    bool showsPauseButton() const { return isHovered; }
    double pauseButtonOpacity() const { return isHoverContentVisible ? 1 : 0; }
    std::string pauseHelp() const;

    // "Recording your <app> call"; nothing without a platform.
    static std::optional<std::string> callTitle(std::optional<ConferencingPlatform> platform);
    // The status dot's look from the health inputs alone (the stop card draws it never paused).
    static DotLook dotLook(const std::optional<SilentChannelAlert::Channel>& silentChannel,
                           const std::optional<HealthReason>& degradedReason,
                           const std::optional<VUMeterReadings>& readings, bool isPaused);
    static bool isWarning(const std::optional<SilentChannelAlert::Channel>& silentChannel,
                          const std::optional<HealthReason>& degradedReason,
                          const std::optional<VUMeterReadings>& readings);
};

}  // namespace ruzovired
