#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruzovired {

// A notice that neither channel has been heard for a while, offering to stop or keep recording.
struct BothSilentEscalation {
    static constexpr std::string_view body = "Still in the meeting? Stop the recording if it's over.";
    static constexpr std::string_view stopActionTitle = "Stop recording";
    static constexpr std::string_view keepActionTitle = "Keep recording";
    static constexpr std::string_view identifierPrefix = "orvik.health.bothSilent.";

    int minutes = 0;
    int episode = 0;
    // The health monitor's session generation the notice belongs to.
    std::uint64_t session = 0;

    bool operator==(const BothSilentEscalation&) const = default;

    std::string title() const;
    // identifierPrefix + episode + "." + minutes.
    std::string identifier() const;
};

}  // namespace ruzovired
