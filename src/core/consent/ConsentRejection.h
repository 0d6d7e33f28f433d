#pragma once

#include <optional>
#include <string_view>

namespace ruzovired {

// A typed server refusal of a consent or authorization call.
class ConsentRejection {
  public:
    // The longest wait a Retry-After header may ask for, in seconds (one day).
    static constexpr double maximumRetryAfterSeconds = 86'400;

    // Seconds from a Retry-After value: blanks and tabs trimmed, a decimal number using up the
    // whole text, finite and not negative, capped at one day; nothing otherwise (dates included).
    static std::optional<double> retryAfterSeconds(std::optional<std::string_view> header);
};

}  // namespace ruzovired
