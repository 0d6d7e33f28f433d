#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "consent/ConsentCodes.h"
#include "consent/KillSwitchSignal.h"

namespace ruzovired {

// Whether the organisation has switched recording off. Never persisted: every launch starts with
// recording allowed until a poll says otherwise.
struct KillSwitchState {
    using Instant = std::chrono::system_clock::time_point;

    static constexpr std::string_view disabledCode = ConsentCodes::recordingDisabled;
    static constexpr std::string_view userFacingSentence =
        "Recording is paused for your organization \u2014 ask an admin to re-enable it.";

    bool isDisabled = false;
    // When the switch was last seen off; absent whenever recording is allowed.
    std::optional<Instant> observedAt;

    KillSwitchState() = default;
    explicit KillSwitchState(bool isDisabled, std::optional<Instant> observedAt = std::nullopt)
        : isDisabled(isDisabled), observedAt(observedAt) {}

    // Returns whether `isDisabled` changed. Every disabled signal refreshes `observedAt`.
    bool observe(KillSwitchSignal signal, Instant at);
    // A server answer applied directly: 403 with `disabledCode` switches off, 200 switches on,
    // anything else (no status included) changes nothing. Returns whether `isDisabled` changed.
    bool observe(std::optional<int> status, std::optional<std::string_view> code, Instant at);

    bool operator==(const KillSwitchState&) const = default;
};

}  // namespace ruzovired
