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

}  // namespace ruzovired::lenientjson
