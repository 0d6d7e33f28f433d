/*
 * Recognises the server's refusal of an outdated build and pulls the optional details out of its
 * JSON body. decode checks the status and the error code first, then reads the two fields
 * independently, so a malformed one is left unset without losing the other or the refusal itself.
 * The helpers in the unnamed namespace report unsuitable values as nothing.
 */
#include "auth/ClientTooOld.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "auth/HTTPResponse.h"
#include "support/JsonNesting.h"
#include "support/Url.h"

// The maker's download page is set when building (-DORVIK_FALLBACK_DOWNLOAD_URL="https://...");
// development builds get a placeholder that reaches no real host, like the other build entries.
#ifndef ORVIK_FALLBACK_DOWNLOAD_URL
#define ORVIK_FALLBACK_DOWNLOAD_URL "https://orvik-ruzovired.invalid/download"
#endif

namespace ruzovired {

namespace {

std::optional<std::int64_t> wholeDecimal(std::string_view text) {
    // from_chars takes a minus sign but no plus, so the plus is removed here and "+42" gives 42.
    // The check below then refuses "+-42", which would otherwise read as -42.
    const bool plus = text.starts_with('+');
    if (plus) {
        text.remove_prefix(1);
    }
    if (text.empty() || (plus && text.starts_with('-'))) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end check refuses "42b"; a
    // number outside the int64_t range comes back as an error.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> minBuildFrom(const nlohmann::json& value) {
    // is_number_integer is also true for unsigned numbers, so they are excluded here and get the
    // range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // 2^63 is exactly representable; everything below it fits.
        constexpr double kLimit = 9223372036854775808.0;
        // Fractions are cut towards zero, so 41.9 gives 41. The upper bound is exclusive and the
        // lower one inclusive, because -2^63 fits in int64_t and 2^63 does not; casting a value
        // outside that range is undefined behaviour.
        if (!std::isfinite(truncated) || truncated >= kLimit || truncated < -kLimit) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(truncated);
    }
    if (value.is_string()) {
        return wholeDecimal(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

bool isHttps(std::string_view scheme) {
    constexpr std::string_view kHttps = "https";
    // The four-iterator form also compares lengths, so "http" does not match.
    return std::equal(scheme.begin(), scheme.end(), kHttps.begin(), kHttps.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

std::optional<std::string> downloadURLFrom(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto url = Url::parse(value.get_ref<const std::string&>());
    if (!url || !isHttps(url->scheme()) || url->host().empty()) {
        return std::nullopt;
    }
    return url->string();
}

}  // namespace

std::string_view ClientTooOld::fallbackDownloadURL() {
    return ORVIK_FALLBACK_DOWNLOAD_URL;
}

std::optional<ClientTooOld> ClientTooOld::decode(const HTTPResponse& response) {
    if (response.status != status || response.errorMessage() != code) {
        return std::nullopt;
    }
    auto body = parseBoundedJson(response.body);
    if (!body.is_object()) {
        body = nlohmann::json::object();
    }
    ClientTooOld refusal;
    if (const auto found = body.find("min_build"); found != body.end()) {
        refusal.minBuild = minBuildFrom(*found);
    }
    if (const auto found = body.find("download_url"); found != body.end()) {
        refusal.downloadURL = downloadURLFrom(*found);
    }
    return refusal;
}

}  // namespace ruzovired
