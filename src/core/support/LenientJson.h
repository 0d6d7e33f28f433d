#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/StrictJson.h"

// Forgiving reads of a server answer's fields: a key that is missing, null or of another kind gives
// nothing, never a failure. Integers follow strictjson::wholeNumber.
namespace ruzovired::lenientjson {

std::optional<std::string> string(const strictjson::ObjectReader& in, std::string_view key);
std::optional<bool> boolean(const strictjson::ObjectReader& in, std::string_view key);
std::optional<std::int64_t> integer(const strictjson::ObjectReader& in, std::string_view key);

// Hands each element of the list to `read`, in order; an element whose reading throws
// strictjson::DecodingError is stepped over. strictjson::DecodingError when the value is not a list.
void eachReadableElement(const nlohmann::json& list, const std::function<void(const nlohmann::json&)>& read);

// What `decode` makes of each element of the list that reads, in the list's order.
template <typename Decode>
auto readableElements(const nlohmann::json& list, Decode decode) {
    std::vector<std::invoke_result_t<Decode, const nlohmann::json&>> items;
    eachReadableElement(list, [&](const nlohmann::json& element) { items.push_back(decode(element)); });
    return items;
}

}  // namespace ruzovired::lenientjson
