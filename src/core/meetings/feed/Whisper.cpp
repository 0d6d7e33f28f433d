/*
 * Reads a whisper field by field through a strict reader, so the first bad field throws and no
 * half-read whisper gets out. The path travels down into the ref, which lets an error name the
 * nested place.
 */
#include "meetings/feed/Whisper.h"

#include <nlohmann/json.hpp>

#include "support/StrictJson.h"

namespace ruzovired {

Whisper::Ref Whisper::Ref::decode(const nlohmann::json& value, const std::string& path) {
    const strictjson::ObjectReader ref(value, path);
    auto taskId = ref.optionalString("taskId");
    auto signalId = ref.optionalString("signalId");
    // Equal presence means both ids or neither, so one comparison refuses both cases. Past it,
    // exactly one optional holds a value, which makes the dereferences below valid.
    if (taskId.has_value() == signalId.has_value()) {
        throw strictjson::DecodingError(path, "ref needs exactly one id");
    }
    return taskId ? task(std::move(*taskId)) : signal(std::move(*signalId));
}

Whisper Whisper::decode(const nlohmann::json& value, const std::string& path) {
    const strictjson::ObjectReader whisper(value, path);
    Whisper decoded;
    decoded.kind = whisper.enumeration<Kind>("kind");
    decoded.text = whisper.string("text");
    decoded.quote = whisper.string("quote");
    decoded.speaker = whisper.optionalString("speaker");
    decoded.sourceDate = whisper.optionalString("sourceDate");
    decoded.offsetSeconds = whisper.optionalNumber("offsetSeconds");
    decoded.due = whisper.optionalString("due");
    decoded.ref = Ref::decode(whisper.require("ref"), whisper.pathOf("ref"));
    decoded.rank = whisper.integer("rank");
    return decoded;
}

}  // namespace ruzovired
