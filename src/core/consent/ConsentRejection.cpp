/*
 * Sorts a server reply into one kind of refusal and answers questions about it. fromStatus() takes
 * the status, the error code and the retry header through rules that run from specific to generic,
 * and the first match wins. The factories fill in just the fields their kind needs, and code(),
 * isTransient() and description() switch on that kind.
 */
#include "consent/ConsentRejection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "consent/ConsentCodes.h"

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

// Gives the wait in seconds, or nothing when the header is absent or is not a plain non-negative
// number. For example, " +30 " gives 30, while "120s" and an HTTP date give nothing.
std::optional<double> ConsentRejection::retryAfterSeconds(std::optional<std::string_view> header) {
    if (!header) {
        return std::nullopt;
    }
    auto text = trimSpacesAndTabs(*header);
    // std::from_chars accepts no leading plus, so one is removed here.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // Checked after the plus is gone, so "+-5" and "++5" are refused along with "-5" and a lone
    // "+".
    if (text.empty() || text.starts_with('-') || text.starts_with('+')) {
        return std::nullopt;
    }
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be consumed. from_chars also parses "inf" and "nan", which the finite
    // check turns away, and a number too large for a double is an error here, so it yields nothing
    // rather than the cap.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    // A wait beyond a day is no honest hint; cap it rather than park a caller for ever.
    return std::min(seconds, maximumRetryAfterSeconds);
}

ConsentRejection ConsentRejection::rateLimited(std::optional<double> retryAfter) {
    ConsentRejection rejection(Kind::rateLimited);
    rejection.retryAfter_ = retryAfter;
    return rejection;
}

ConsentRejection ConsentRejection::serverFailed(std::string code) {
    ConsentRejection rejection(Kind::serverFailed);
    rejection.code_ = std::move(code);
    return rejection;
}

ConsentRejection ConsentRejection::authorizationRefused(std::string code) {
    ConsentRejection rejection(Kind::authorizationRefused);
    rejection.code_ = std::move(code);
    return rejection;
}

ConsentRejection ConsentRejection::unexpected(int status, std::optional<std::string> code) {
    ConsentRejection rejection(Kind::unexpected);
    rejection.status_ = status;
    rejection.code_ = std::move(code);
    return rejection;
}

ConsentRejection ConsentRejection::unauthorized() {
    return ConsentRejection(Kind::unauthorized);
}

ConsentRejection ConsentRejection::forbidden() {
    return ConsentRejection(Kind::forbidden);
}

ConsentRejection ConsentRejection::recordingDisabled() {
    return ConsentRejection(Kind::recordingDisabled);
}

ConsentRejection ConsentRejection::readOnlySeat() {
    return ConsentRejection(Kind::readOnlySeat);
}

ConsentRejection ConsentRejection::invalidJSON() {
    return ConsentRejection(Kind::invalidJSON);
}

ConsentRejection ConsentRejection::invalidParams() {
    return ConsentRejection(Kind::invalidParams);
}

ConsentRejection ConsentRejection::meetingNotFound() {
    return ConsentRejection(Kind::meetingNotFound);
}

namespace {

// The refusals a status and code name on their own; the generic rules come after.
std::optional<ConsentRejection> specificRefusal(int status, std::string_view code) {
    switch (status) {
        case 401:
            return ConsentRejection::unauthorized();
        case 403:
            // This code and the read-only one are also in selfExplaining(), so they must be
            // matched here first or they would end up as authorizationRefused.
            if (code == ConsentCodes::recordingDisabled) {
                return ConsentRejection::recordingDisabled();
            }
            if (code == ConsentCodes::readOnlySeat) {
                return ConsentRejection::readOnlySeat();
            }
            if (code == "forbidden") {
                return ConsentRejection::forbidden();
            }
            // No match is not a verdict: fromStatus() goes on to the self-explaining codes, where
            // a 403 with "not_elected" becomes authorizationRefused.
            return std::nullopt;
        case 502:
            if (code == "mint_failed" || code == "revoke_failed") {
                return ConsentRejection::serverFailed(std::string(code));
            }
            // A 502 with another code usually ends as unexpected, which isTransient() still counts
            // as transient because of its status.
            return std::nullopt;
        case 404:
            return code == "meeting_not_found" ? std::optional(ConsentRejection::meetingNotFound())
                                               : std::nullopt;
        case 400:
            if (code == "invalid_json") {
                return ConsentRejection::invalidJSON();
            }
            if (code == "invalid_params") {
                return ConsentRejection::invalidParams();
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<ConsentRejection> ConsentRejection::fromStatus(
    int status, std::optional<std::string_view> code, std::optional<std::string_view> retryAfterHeader) {
    // Any 2xx is no refusal, even if a code came with it.
    if (status >= 200 && status <= 299) {
        return std::nullopt;
    }
    // 429 and 401 are settled by status alone, before the missing-code check, so they keep their
    // kind when the reply carries no code.
    if (status == 429) {
        return rateLimited(retryAfterSeconds(retryAfterHeader));
    }
    if (status == 401) {
        return unauthorized();
    }
    if (!code) {
        return unexpected(status, std::nullopt);
    }
    if (auto refusal = specificRefusal(status, *code)) {
        return refusal;
    }
    // The status is not consulted here: a 409 with "recording_revoked" becomes
    // authorizationRefused just as a 403 does, and is therefore not transient.
    if (ConsentCodes::selfExplaining().contains(*code)) {
        return authorizationRefused(std::string(*code));
    }
    // Keeps both status and code, since isTransient() needs the first and code() the second.
    return unexpected(status, std::string(*code));
}

std::string ConsentRejection::code() const {
    switch (kind_) {
        case Kind::rateLimited:
            return "rate_limited";
        case Kind::serverFailed:
        case Kind::authorizationRefused:
            // Both factories always set a code, so the empty fallback merely covers the optional.
            return code_.value_or("");
        case Kind::unexpected:
            return code_.value_or("unknown");
        case Kind::unauthorized:
            return "unauthorized";
        case Kind::forbidden:
            return "forbidden";
        case Kind::recordingDisabled:
            return std::string(ConsentCodes::recordingDisabled);
        case Kind::readOnlySeat:
            return std::string(ConsentCodes::readOnlySeat);
        case Kind::invalidJSON:
            return "invalid_json";
        case Kind::invalidParams:
            return "invalid_params";
        case Kind::meetingNotFound:
            return "meeting_not_found";
    }
    return "unknown";
}

// Tells whether the same request may succeed later. An unexpected refusal is judged by its status:
// 503 is transient, 409 is not.
bool ConsentRejection::isTransient() const {
    switch (kind_) {
        case Kind::rateLimited:
        case Kind::serverFailed:
            return true;
        case Kind::unexpected:
            return status_ >= 500;
        default:
            return false;
    }
}

std::string ConsentRejection::description() const {
    // Only this kind stores the reply's status, so only its text shows one: a 500 without a code
    // reads "refused with status 500 (unknown)", a 404 for a missing meeting "refused
    // (meeting_not_found)".
    if (kind_ == Kind::unexpected) {
        return "refused with status " + std::to_string(status_) + " (" + code() + ")";
    }
    return "refused (" + code() + ")";
}

}  // namespace ruzovired
