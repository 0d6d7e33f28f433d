/*
 * The field readers look a key up and test its kind before converting, so a mismatch ends as an
 * empty optional and not as an exception from the JSON library. The list walk instead relies on
 * exceptions, and confines each decoding error to the element that raised it.
 */
#include "support/LenientJson.h"

#include <nlohmann/json.hpp>

namespace ruzovired::lenientjson {

std::optional<std::string> string(const strictjson::ObjectReader& in, std::string_view key) {
    const auto* value = in.find(key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<bool> boolean(const strictjson::ObjectReader& in, std::string_view key) {
    const auto* value = in.find(key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<std::int64_t> integer(const strictjson::ObjectReader& in, std::string_view key) {
    const auto* value = in.find(key);
    return value == nullptr ? std::nullopt : strictjson::wholeNumber(*value);
}

void eachReadableElement(const nlohmann::json& list, const std::function<void(const nlohmann::json&)>& read) {
    if (!list.is_array()) {
        // Thrown outside the loop's try, so it reaches the caller; when lists are read within
        // lists, it costs the outer element.
        throw strictjson::DecodingError("", "expected a list");
    }
    for (const auto& element : list) {
        try {
            // Any other exception type passes through and ends the walk.
            read(element);
        } catch (const strictjson::DecodingError&) {
            // One element that does not read costs only itself.
        }
    }
}

}  // namespace ruzovired::lenientjson
