#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The calls made on a microphone input, as a scripted input records them.
enum class MicInputStep { readFormat, installTap, removeTap, start, stop, setInputDevice, flush };

template <>
struct RawValues<MicInputStep> {
    static constexpr auto entries = std::to_array<std::pair<MicInputStep, std::string_view>>({
        {MicInputStep::readFormat, "readFormat"},
        {MicInputStep::installTap, "installTap"},
        {MicInputStep::removeTap, "removeTap"},
        {MicInputStep::start, "start"},
        {MicInputStep::stop, "stop"},
        {MicInputStep::setInputDevice, "setInputDevice"},
        {MicInputStep::flush, "flush"},
    });
};

}  // namespace ruzovired
