#include "meetings/feed/LossyWhisperList.h"

#include <nlohmann/json.hpp>

#include "support/StrictJson.h"

namespace ruzovired {

LossyWhisperList LossyWhisperList::decode(const nlohmann::json& value) {
    if (!value.is_array()) {
        throw strictjson::DecodingError("whispers", "expected a list");
    }
    // A whisper has no JSON reading of its own yet, so every element is stepped over.
    return LossyWhisperList{};
}

}  // namespace ruzovired
