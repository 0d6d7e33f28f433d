#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "meetings/feed/Whisper.h"

namespace ruzovired {

// The whispers of a feed row, read element by element: an element that does not read is stepped
// over, the others keep their order. Only a value that is not a list fails
// (strictjson::DecodingError).
struct LossyWhisperList {
    std::vector<Whisper> items{};

    static LossyWhisperList decode(const nlohmann::json& value);
};

}  // namespace ruzovired
