#pragma once

namespace ruzovired {

// What one poll of the meetings feed says about the organisation's kill switch.
enum class KillSwitchSignal {
    enabled,
    disabled,
    // The poll tells nothing about the switch.
    silent,
};

}  // namespace ruzovired
