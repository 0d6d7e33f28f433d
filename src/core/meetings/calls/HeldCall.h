#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "meetings/calls/CallSource.h"

namespace ruzovired {

// A call found holding audio input: its source and, for a browser, the identity of the browser
// process exactly as the sound server reported it. A value.
struct HeldCall {
    CallSource source;
    std::optional<std::string> browserBundleID;

    // The first source holding input in the set; a browser is named by the first browser identity
    // of the set in ascending order. Nothing when no source holds input.
    static std::optional<HeldCall> in(const std::set<std::string>& ids);

    // The name to show: the platform's; for a browser, the meeting service the join provider names
    // (a Meet call in Chrome is "Google Meet"), else the browser's name.
    std::optional<std::string> displayName(std::optional<std::string_view> joinProvider) const;

    friend bool operator==(const HeldCall&, const HeldCall&) = default;
};

}  // namespace ruzovired
