/*
 * Supplies the wording and identity of a silence notice. The static functions work from a channel
 * alone, so callers can use them without an alert, and the members pass their own channel to them.
 * The body goes through reason(), which keeps its sentence the same as the one shown for that
 * health reason.
 */
#include "health/SilentChannelAlert.h"

#include <fmt/format.h>

namespace ruzovired {

HealthReason SilentChannelAlert::reason(Channel channel) {
    return channel == Channel::them ? HealthReason::systemChannelSilent : HealthReason::micChannelSilent;
}

std::string_view SilentChannelAlert::title(Channel channel) {
    return channel == Channel::them ? "Orvik can't hear the other side" : "Orvik can't hear your microphone";
}

std::string SilentChannelAlert::haloLine(Channel channel, std::optional<ConferencingPlatform> platform) {
    // The platform is ignored for the microphone.
    if (channel == Channel::me) {
        return "No sound from your microphone";
    }
    return fmt::format("No sound from {}", platform ? displayName(*platform) : "the call");
}

std::string_view SilentChannelAlert::title() const {
    return title(channel);
}

std::string_view SilentChannelAlert::body() const {
    return userFacingSentence(reason(channel));
}

std::string SilentChannelAlert::identifier() const {
    // The second episode of call audio gives "orvik.health.silence.them.2", so a later episode
    // never reuses an earlier identifier of its channel.
    return fmt::format("orvik.health.silence.{}.{}", rawValue(channel), episode);
}

}  // namespace ruzovired
