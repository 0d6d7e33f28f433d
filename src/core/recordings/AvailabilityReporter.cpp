/*
 * Builds the availability report of a recording, sends it and maps what comes back to an Outcome.
 * The path is body(), which may give none, then report(), which serializes, sends and decodes. A
 * readable answer goes through outcomeOfElection() and a server failure through outcome(). The
 * Outcome factories are the sole way to make a new outcome of a given kind, so the kind and its
 * filled fields agree.
 */
#include "recordings/AvailabilityReporter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "storage/RecordingItem.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using ReportOutcome = AvailabilityReporter::Outcome;

// 0 for nothing kept; otherwise the share capped at 1 in percent, one decimal, halves away from 0.
double coveragePercent(double ratio) {
    // Catches negative ratios as well, so the result lies between 0 and 100.
    if (ratio <= 0) {
        return 0;
    }
    // Scaling by 1000 before rounding and dividing by 10 after keeps one decimal: 0.98765 becomes
    // 987.65, then 988, then 98.8. A ratio of 1.2 is capped and gives 100.
    return std::round(std::min(ratio, 1.0) * 1000) / 10;
}

// The election's answer; other keys are ignored.
struct WireElection {
    std::string meetingId;
    std::optional<std::string> electedDeviceId;
    std::string role;
    std::optional<std::int64_t> retryAfterSeconds;
};

// None for a body that strictjson rejects. report() turns that into transient, so a garbled answer
// leads to another report and not to a decision.
std::optional<WireElection> decodeElection(const std::string& body) {
    try {
        const auto document = strictjson::parse(body);
        const strictjson::ObjectReader in(document);
        return WireElection{in.string("meetingId"), in.optionalString("electedDeviceId"), in.string("role"),
                            in.optionalInteger("retryAfterSeconds")};
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

// Roles compare exactly, letter case included.
ReportOutcome outcomeOfElection(WireElection election) {
    // A pending answer drops the elected device and keeps the wait alone; the wait is likewise
    // ignored for the other roles.
    if (election.role == "pending") {
        return ReportOutcome::pending(election.retryAfterSeconds);
    }
    if (election.role == "recorder") {
        return ReportOutcome::recorder(std::move(election.electedDeviceId));
    }
    if (election.role == "observer") {
        return ReportOutcome::observer(std::move(election.electedDeviceId));
    }
    if (election.role == "stand-down") {
        return ReportOutcome::standDown();
    }
    // The unknown text is kept for the log. "Recorder" with a capital ends here as well, since the
    // comparisons above are exact.
    return ReportOutcome::unknownRole(std::move(election.role));
}

std::string optionalText(const std::optional<std::string>& text) {
    return text.value_or("nil");
}

}  // namespace

// Each factory fills just the field that belongs to its kind and leaves the others empty. The
// defaulted equality therefore compares kind and payload: pending(30) differs from pending without
// a wait.
ReportOutcome ReportOutcome::pending(std::optional<std::int64_t> retryAfterSeconds) {
    ReportOutcome outcome(Kind::pending);
    outcome.pendingRetryAfter_ = retryAfterSeconds;
    return outcome;
}

ReportOutcome ReportOutcome::recorder(std::optional<std::string> electedDeviceId) {
    return withDevice(Kind::recorder, std::move(electedDeviceId));
}

ReportOutcome ReportOutcome::observer(std::optional<std::string> electedDeviceId) {
    return withDevice(Kind::observer, std::move(electedDeviceId));
}

ReportOutcome ReportOutcome::unknownRole(std::string role) {
    return withText(Kind::unknownRole, std::move(role));
}

ReportOutcome ReportOutcome::suppressed(SendBlock::Reason reason) {
    ReportOutcome outcome(Kind::suppressed);
    outcome.suppressedReason_ = reason;
    return outcome;
}

ReportOutcome ReportOutcome::rateLimited(std::optional<double> retryAfterSeconds) {
    ReportOutcome outcome(Kind::rateLimited);
    outcome.rateLimitedRetryAfter_ = retryAfterSeconds;
    return outcome;
}

ReportOutcome ReportOutcome::transient(std::string reason) {
    return withText(Kind::transient, std::move(reason));
}

ReportOutcome ReportOutcome::refused(std::string reason) {
    return withText(Kind::refused, std::move(reason));
}

ReportOutcome ReportOutcome::standDown() {
    return ReportOutcome(Kind::standDown);
}

// Shared by recorder and observer; the device may be absent, and description() then prints "nil".
ReportOutcome ReportOutcome::withDevice(Kind kind, std::optional<std::string> electedDeviceId) {
    ReportOutcome outcome(kind);
    outcome.electedDeviceId_ = std::move(electedDeviceId);
    return outcome;
}

ReportOutcome ReportOutcome::withText(Kind kind, std::string text) {
    ReportOutcome outcome(kind);
    outcome.text_ = std::move(text);
    return outcome;
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. standDown leaves by break to the return below it, which also gives the function a value
// on every path.
std::string ReportOutcome::description() const {
    switch (kind_) {
        case Kind::pending:
            return fmt::format("pending({})",
                               pendingRetryAfter_ ? std::to_string(*pendingRetryAfter_) : "nil");
        case Kind::recorder:
            return "recorder(" + optionalText(electedDeviceId_) + ")";
        case Kind::observer:
            return "observer(" + optionalText(electedDeviceId_) + ")";
        case Kind::unknownRole:
            return "unknownRole(" + text_ + ")";
        case Kind::suppressed:
            // Dereferencing is sound because this kind is made by suppressed() alone, which sets
            // the reason.
            return "suppressed(" + std::string(rawValue(*suppressedReason_)) + ")";
        case Kind::rateLimited:
            return rateLimitedRetryAfter_ ? fmt::format("rateLimited({})", *rateLimitedRetryAfter_)
                                          : std::string("rateLimited(nil)");
        case Kind::transient:
            return "transient(" + text_ + ")";
        case Kind::refused:
            return "refused(" + text_ + ")";
        case Kind::standDown:
            break;
    }
    return "standDown";
}

AvailabilityReporter::AvailabilityReporter(std::shared_ptr<OrvikAPIClient> client,
                                           std::optional<std::string> deviceId)
    : client_(std::move(client)), deviceId_(std::move(deviceId)) {}

std::optional<nlohmann::ordered_json> AvailabilityReporter::body(const RecordingItem& item) const {
    // The meeting id is dereferenced further down, so this check has to come first.
    if (!item.isFinalized || !item.meetingId) {
        return std::nullopt;
    }
    // Starts as an explicit object because a default-constructed json value is null. Without
    // channel statistics the report then carries {} and not null.
    nlohmann::ordered_json health = nlohmann::ordered_json::object();
    for (const auto& [key, percent] : channelHealth(item)) {
        health[key] = percent;
    }
    // A braced list of pairs that start with a string becomes a JSON object, and ordered_json
    // keeps the keys in this order.
    nlohmann::ordered_json report = {{"meetingId", *item.meetingId},
                                     {"durationSeconds", item.durationSeconds},
                                     {"channelHealth", std::move(health)}};
    // The key is left out altogether when there is no device id; it is not sent as null.
    if (deviceId_) {
        report["deviceId"] = *deviceId_;
    }
    return report;
}

std::map<std::string, double> AvailabilityReporter::channelHealth(const RecordingItem& item) {
    // Written as "not above 0" and not as "at most 0" so that a NaN length is turned away too. The
    // check also guards the divisions below against a zero divisor.
    if (!item.meTrim || !item.themTrim || !(item.meTrim->sourceSeconds > 0) ||
        !(item.themTrim->sourceSeconds > 0)) {
        return {};
    }
    const double me = item.meTrim->retainedSeconds / item.meTrim->sourceSeconds;
    const double them = item.themTrim->retainedSeconds / item.themTrim->sourceSeconds;
    // The overall figure is the worse channel. With 540 of 600 seconds kept for me and 300 of 600
    // for them, the ratios 0.9 and 0.5 give coverage_me 90, coverage_them 50 and coverage_pct 50.
    return {{"coverage_pct", coveragePercent(them < me ? them : me)},
            {"coverage_me", coveragePercent(me)},
            {"coverage_them", coveragePercent(them)}};
}

// Works on a body made beforehand, so a caller can report the same body repeatedly, as the
// election loop does within one flight.
ReportOutcome AvailabilityReporter::report(const nlohmann::ordered_json& body, std::stop_token stop) const {
    std::string serialized;
    try {
        serialized = strictjson::serialize(body);
    } catch (const strictjson::EncodingError& error) {
        // Refused and not transient: the same body would fail to serialize again on a retry.
        return ReportOutcome::refused(std::string("unencodable report body: ") + error.what());
    }
    const RuzoviredRequest request(RuzoviredEndpoint::recordings, std::nullopt, std::move(serialized), {}, {},
                                   false, true);
    try {
        const auto response = client_->send(request, std::move(stop));
        auto election = decodeElection(response.body);
        if (!election) {
            return ReportOutcome::transient("unreadable election response");
        }
        return outcomeOfElection(std::move(*election));
    } catch (const APIError& error) {
        // Server failures are classified by outcome(); other standard exceptions fall to the
        // handler below and count as worth retrying.
        return outcome(error);
    } catch (const std::exception& error) {
        return ReportOutcome::transient(error.what());
    }
}

// Sorts by the error's kind first. Only rejected leaves the switch, and the checks after it then
// look at status and code in order, from the specific cases to the general one.
ReportOutcome AvailabilityReporter::outcome(const APIError& error) {
    switch (error.kind()) {
        case APIError::Kind::badRequest:
            return ReportOutcome::refused(error.text());
        case APIError::Kind::repairRequired:
            return ReportOutcome::suppressed(SendBlock::Reason::repairRequired);
        case APIError::Kind::unavailable:
            return ReportOutcome::transient(error.text());
        case APIError::Kind::illegalTransition:
            return ReportOutcome::refused("pairing state machine refused the request");
        case APIError::Kind::rejected:
            break;
    }
    // Tested before the code, so a 429 that also names a code is still rateLimited and keeps its
    // wait.
    if (error.status() == 429) {
        return ReportOutcome::rateLimited(error.retryAfter());
    }
    // Both parts must match. A 403 with another code is refused with that code, and a 403 without
    // one becomes "rejected 403".
    if (error.status() == 403 && error.code() == "recording_disabled") {
        return ReportOutcome::suppressed(SendBlock::Reason::recordingDisabled);
    }
    if (error.code()) {
        return ReportOutcome::refused(*error.code());
    }
    return ReportOutcome::refused("rejected " + std::to_string(error.status()));
}

}  // namespace ruzovired
