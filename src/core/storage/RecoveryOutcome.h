#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// What launch recovery decided about a recording a crash left open.
enum class RecoveryOutcome {
    uploadable,    // finalized with the audio it could prove
    unuploadable,  // it has frames, none of which could be proven
    abandoned,     // not a single complete frame
};

template <>
struct RawValues<RecoveryOutcome> {
    static constexpr auto entries = std::to_array<std::pair<RecoveryOutcome, std::string_view>>({
        {RecoveryOutcome::uploadable, "uploadable"},
        {RecoveryOutcome::unuploadable, "unuploadable"},
        {RecoveryOutcome::abandoned, "abandoned"},
    });
};

}  // namespace ruzovired
