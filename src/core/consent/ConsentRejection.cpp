#include "consent/ConsentRejection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace ruzovired {

namespace {

std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<double> ConsentRejection::retryAfterSeconds(std::optional<std::string_view> header) {
    if (!header) {
        return std::nullopt;
    }
    auto text = trimSpacesAndTabs(*header);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty() || text.starts_with('-') || text.starts_with('+')) {
        return std::nullopt;
    }
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    // A wait beyond a day is no honest hint; cap it rather than park a caller for ever.
    return std::min(seconds, maximumRetryAfterSeconds);
}

}  // namespace ruzovired
