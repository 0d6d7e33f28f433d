/*
 * Translates server errors into the upload path's own failures. failure builds the complete record
 * and leaves the choice of kind to classify, which looks at the error's kind first, then at the
 * refusal code, and at the HTTP status last.
 */
#include "upload/AudioUploader.h"

#include <algorithm>
#include <array>
#include <span>

#include "auth/APIError.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

// Refusals the server uses for states that pass: another try may well succeed.
constexpr std::array<std::string_view, 7> kPassingRefusalCodes{
    "not_elected",      "upload_abandoned", "upload_window_elapsed", "remint_mismatch",
    "election_pending", "size_mismatch",    "object_missing"};

// A refusal without a code is in no list.
bool listsCode(std::span<const std::string_view> codes, const std::optional<std::string>& code) {
    return code && std::find(codes.begin(), codes.end(), *code) != codes.end();
}

// The case's name and its values; what() already reads so for a refusal and a pairing move.
std::string reasonOf(const APIError& error) {
    switch (error.kind()) {
        case APIError::Kind::badRequest:
            return "badRequest: " + error.text();
        case APIError::Kind::repairRequired:
            return "repairRequired: " + error.text();
        case APIError::Kind::unavailable:
            return "unavailable: " + error.text();
        case APIError::Kind::rejected:
        case APIError::Kind::illegalTransition:
            break;
    }
    return error.what();
}

}  // namespace

// Built on first use, then shared by all callers.
const SystemLog& AudioUploader::log() {
    static const SystemLog uploadLog("upload");
    return uploadLog;
}

UploadLadder::Failure AudioUploader::classify(const APIError& error) {
    switch (error.kind()) {
        case APIError::Kind::badRequest:
            return UploadLadder::Failure::permanent;
        case APIError::Kind::repairRequired:
            return UploadLadder::Failure::authRepair;
        case APIError::Kind::unavailable:
        case APIError::Kind::illegalTransition:
            return UploadLadder::Failure::transient;
        case APIError::Kind::rejected:
            break;
    }
    // The code outranks the status: "size_mismatch" is transient whatever status came with it,
    // while an unlisted code falls through to the ladder.
    if (listsCode(kPassingRefusalCodes, error.code())) {
        return UploadLadder::Failure::transient;
    }
    return UploadLadder::classify(error.status());
}

UploadFailure AudioUploader::failure(const APIError& error) {
    const bool rejected = error.kind() == APIError::Kind::rejected;
    std::optional<double> delay;
    // Being transient does not by itself bring a delay. "election_pending" is in both lists and
    // keeps its Retry-After; "object_missing" is transient but its Retry-After is ignored;
    // "reupload_cooling_off" keeps the delay while its kind comes from the status.
    if (rejected && listsCode(serverWaitCodes, error.code())) {
        delay = error.retryAfter();
    }
    return UploadFailure(classify(error), reasonOf(error), std::nullopt,
                         rejected ? error.code() : std::nullopt, delay);
}

}  // namespace ruzovired
