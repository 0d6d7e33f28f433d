#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/StrictJson.h"

// Forgiving reads of a server answer's fields: a key that is missing, null or of another kind gives
// nothing, never a failure. Integers follow strictjson::wholeNumber.
namespace ruzovired::lenientjson {

std::optional<std::string> string(const strictjson::ObjectReader& in, std::string_view key);
std::optional<bool> boolean(const strictjson::ObjectReader& in, std::string_view key);
std::optional<std::int64_t> integer(const strictjson::ObjectReader& in, std::string_view key);

}  // namespace ruzovired::lenientjson
