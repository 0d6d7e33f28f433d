/*
 * Derives the recording pill's looks and words from its plain fields, without changing them. The
 * warning test feeds the dot, the marker and the visibility of the status group, while the status
 * line and spoken label pick their words by their own order of precedence. The static overloads
 * take the health inputs directly and hold the rules; the member versions pass the fields on.
 */
#include "halo/cards/recording/HaloPill.h"

#include "halo/live/HaloLevelBars.h"
#include "health/ElapsedFormatter.h"

namespace ruzovired {

bool HaloPill::isWarning(const std::optional<SilentChannelAlert::Channel>& silentChannel,
                         const std::optional<HealthReason>& degradedReason,
                         const std::optional<VUMeterReadings>& readings) {
    const auto unavailable = [](const ChannelReading& reading) {
        return reading.kind() == ChannelReading::Kind::unavailable;
    };
    // One unavailable channel is enough; absent readings are no warning by themselves.
    return silentChannel || degradedReason ||
           (readings && (unavailable(readings->me) || unavailable(readings->them)));
}

bool HaloPill::isWarning() const {
    return isWarning(silentChannel, degradedReason, readings);
}

HaloPill::DotLook HaloPill::dotLook(const std::optional<SilentChannelAlert::Channel>& silentChannel,
                                    const std::optional<HealthReason>& degradedReason,
                                    const std::optional<VUMeterReadings>& readings, bool isPaused) {
    // Paused outranks a warning for the dot, as it does in `markerHealth`, though `isWarning`
    // stays true and the group still shows.
    if (isPaused) {
        return DotLook::paused;
    }
    return isWarning(silentChannel, degradedReason, readings) ? DotLook::warning : DotLook::recording;
}

HaloPill::DotLook HaloPill::dotLook() const {
    return dotLook(silentChannel, degradedReason, readings, isPaused);
}

HaloMarkerHealth HaloPill::markerHealth() const {
    using Ink = HaloMarkerHealth::Ink;
    const Ink ink = isPaused ? Ink::paused : (isWarning() ? Ink::warn : Ink::ok);
    // The pulse follows from the ink, so a paused or warning marker stands still.
    return {ink, ink == Ink::ok};
}

std::string HaloPill::statusLine() const {
    // The most specific problem wins. A warning caused just by an unavailable reading has no
    // sentence here, so the platform's name or the title shows.
    if (silentChannel) {
        return SilentChannelAlert::haloLine(*silentChannel, platform);
    }
    if (degradedReason) {
        return std::string(pillSentence(*degradedReason));
    }
    if (platform) {
        return std::string(displayName(*platform));
    }
    return title;
}

std::string HaloPill::spokenLabel() const {
    std::string lead;
    if (silentChannel) {
        lead = SilentChannelAlert::haloLine(*silentChannel, platform);
    } else if (degradedReason) {
        // Unlike the dot, the spoken label puts a problem before the pause: paused with a degraded
        // reason speaks the reason.
        lead = pillSentence(*degradedReason);
    } else if (isPaused) {
        lead = "Paused, " + (platform ? std::string(displayName(*platform)) : title);
    } else {
        // Without a platform, a title of "Standup" gives "Recording Standup".
        lead = callTitle(platform).value_or("Recording " + title);
    }
    if (elapsedSeconds) {
        lead += ", " + ElapsedFormatter::string(*elapsedSeconds) + " elapsed";
    }
    return lead + ", " + HaloLevelBars::accessibilityLabel(readings);
}

bool HaloPill::showsGroup() const {
    return isWarning() || isHovered;
}

double HaloPill::groupOpacity() const {
    // Reads as (warning or hover content) ? 1 : 0, since `||` binds tighter than the conditional.
    return isWarning() || isHoverContentVisible ? 1 : 0;
}

std::string HaloPill::pauseHelp() const {
    return isPauseEnabled ? "Pause" : "Pause arrives with a later update";
}

std::optional<std::string> HaloPill::callTitle(std::optional<ConferencingPlatform> platform) {
    if (!platform) {
        return std::nullopt;
    }
    return "Recording your " + std::string(displayName(*platform)) + " call";
}

}  // namespace ruzovired
