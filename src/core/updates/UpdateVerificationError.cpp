/*
 * Turns each verification failure into a sentence for what() while keeping the typed case for
 * callers that need to tell failures apart.
 */
#include "updates/UpdateVerificationError.h"

#include <type_traits>

namespace ruzovired {
namespace {

std::string verifiedSubjectName(UpdateVerificationError::Subject subject) {
    return subject == UpdateVerificationError::Subject::feed ? "the update feed" : "the update archive";
}

std::string describeVerificationFailure(const UpdateVerificationError::Case& which) {
    return std::visit(
        [](const auto& failure) -> std::string {
            using Failure = std::decay_t<decltype(failure)>;
            // The branches are chosen at compile time because LengthMismatch has no subject
            // member; a plain if would not compile. The last branch takes whatever is left, so a
            // new case in the variant would get the length text.
            if constexpr (std::is_same_v<Failure, UpdateVerificationError::MalformedSignature>) {
                return "The signature of " + verifiedSubjectName(failure.subject) +
                       " is not an Ed25519 signature in base64";
            } else if constexpr (std::is_same_v<Failure, UpdateVerificationError::BadSignature>) {
                return "The signature of " + verifiedSubjectName(failure.subject) +
                       " does not match the update key";
            } else {
                return "The update archive is not the " + std::to_string(failure.announced) +
                       " bytes the feed announced";
            }
        },
        which);
}

}  // namespace

// The base class is initialized first and only reads the case, so moving it into the member
// afterwards is sound.
UpdateVerificationError::UpdateVerificationError(Case which)
    : std::runtime_error(describeVerificationFailure(which)), which_(std::move(which)) {}

}  // namespace ruzovired
