#pragma once

#include <string>
#include <string_view>

namespace ruzovired {

// Appends `value` as a JSON string exactly as the strict writer writes it ("/" escaped, bad UTF-8
// replaced), without building a JSON value for the common plain text.
void appendJsonString(std::string& text, std::string_view value);

}  // namespace ruzovired
