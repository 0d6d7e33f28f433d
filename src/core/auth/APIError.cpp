/*
 * Builds each kind of API failure through a named factory. Each one passes the finished
 * description to the private constructor, then fills only the fields its kind uses; the rest keep
 * their defaults, which equality also compares.
 */
#include "auth/APIError.h"

#include <utility>

namespace ruzovired {

namespace {

// std::to_string writes six decimals, so 30 gives "30.000000", is cut to "30." and then loses the
// point; 1.5 ends as "1.5". The point stops the trimming before it reaches the zero of 30.
std::string formatSeconds(double seconds) {
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) {
        text.pop_back();
    }
    return text;
}

std::string describeRejection(int status, const std::optional<std::string>& code,
                              std::optional<double> retryAfter) {
    std::string text = "rejected: HTTP " + std::to_string(status);
    if (code) {
        text += " " + *code;
    }
    if (retryAfter) {
        text += ", retry after " + formatSeconds(*retryAfter) + " s";
    }
    return text;
}

}  // namespace

APIError::APIError(Kind kind, std::string description)
    : std::runtime_error(std::move(description)), kind_(kind) {}

APIError APIError::badRequest(std::string code) {
    // The code is copied into the description first, since the next line moves it away.
    APIError error(Kind::badRequest, code);
    error.text_ = std::move(code);
    return error;
}

APIError APIError::repairRequired() {
    APIError error(Kind::repairRequired, std::string(repairRequiredMessage));
    error.text_ = repairRequiredMessage;
    return error;
}

APIError APIError::unavailable(std::string reason) {
    APIError error(Kind::unavailable, reason);
    error.text_ = std::move(reason);
    return error;
}

APIError APIError::rejected(int status, std::optional<std::string> code, std::optional<double> retryAfter) {
    // The description must be made before `code` is moved from. For 429, "slow_down" and 2.5 it
    // reads "rejected: HTTP 429 slow_down, retry after 2.5 s".
    APIError error(Kind::rejected, describeRejection(status, code, retryAfter));
    error.status_ = status;
    error.code_ = std::move(code);
    error.retryAfter_ = retryAfter;
    return error;
}

APIError APIError::illegalTransition(PairingState from, PairingState to) {
    APIError error(Kind::illegalTransition, "illegal pairing transition " + std::string(caseName(from)) +
                                                " -> " + std::string(caseName(to)));
    error.from_ = from;
    error.to_ = to;
    return error;
}

}  // namespace ruzovired
