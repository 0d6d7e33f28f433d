#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "health/HealthReason.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "support/RawValue.h"

namespace ruzovired {

// One notice about one silent channel in one silence episode.
struct SilentChannelAlert {
    enum class Channel { them, me };

    Channel channel = Channel::them;
    // Counts from 1 per channel for the life of the process.
    int episode = 1;

    bool operator==(const SilentChannelAlert&) const = default;

    std::string_view title() const;
    std::string_view body() const;
    // "orvik.health.silence.<channel>.<episode>".
    std::string identifier() const;

    static HealthReason reason(Channel channel);
    static std::string_view title(Channel channel);
    // The recording pill's line; for the call audio it names the platform, or "the call".
    static std::string haloLine(Channel channel, std::optional<ConferencingPlatform> platform);
};

template <>
struct RawValues<SilentChannelAlert::Channel> {
    static constexpr auto entries = std::to_array<std::pair<SilentChannelAlert::Channel, std::string_view>>({
        {SilentChannelAlert::Channel::them, "them"},
        {SilentChannelAlert::Channel::me, "me"},
    });
};

}  // namespace ruzovired
