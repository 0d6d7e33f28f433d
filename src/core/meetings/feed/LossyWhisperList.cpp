#include "meetings/feed/LossyWhisperList.h"

#include <string>

#include <nlohmann/json.hpp>

#include "support/StrictJson.h"

namespace ruzovired {

LossyWhisperList LossyWhisperList::decode(const nlohmann::json& value) {
    if (!value.is_array()) {
        throw strictjson::DecodingError("whispers", "expected a list");
    }
    LossyWhisperList list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        try {
            list.items.push_back(Whisper::decode(value[i], "whispers." + std::to_string(i)));
        } catch (const strictjson::DecodingError&) {
            // One unreadable whisper costs only itself; the reason is not kept.
        }
    }
    return list;
}

}  // namespace ruzovired
