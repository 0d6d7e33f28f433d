#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The election's verdict for this computer on one recording.
enum class RecordingRole {
    elected,    // this computer uploads
    observer,   // another computer uploads
    standDown,  // this computer does not upload
};

// "stand-down" keeps the hyphen the election server sends.
template <>
struct RawValues<RecordingRole> {
    static constexpr auto entries = std::to_array<std::pair<RecordingRole, std::string_view>>({
        {RecordingRole::elected, "elected"},
        {RecordingRole::observer, "observer"},
        {RecordingRole::standDown, "stand-down"},
    });
};

}  // namespace ruzovired
