#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The store's two audio channels; each channel's files are named after its text.
enum class RecordingChannel {
    me,    // the microphone
    them,  // the call's audio
};

template <>
struct RawValues<RecordingChannel> {
    static constexpr std::array<std::pair<RecordingChannel, std::string_view>, 2> entries{{
        {RecordingChannel::me, "me"},
        {RecordingChannel::them, "them"},
    }};
};

}  // namespace ruzovired
