/*
 * Leaves the stepping over to `readableElements` and the reading to `Whisper::decode`, whose rules
 * thus decide which elements are kept.
 */
#include "meetings/feed/LossyWhisperList.h"

#include <nlohmann/json.hpp>

#include "support/LenientJson.h"

namespace ruzovired {

LossyWhisperList LossyWhisperList::decode(const nlohmann::json& value) {
    return LossyWhisperList{lenientjson::readableElements(
        value, [](const nlohmann::json& element) { return Whisper::decode(element); })};
}

}  // namespace ruzovired
