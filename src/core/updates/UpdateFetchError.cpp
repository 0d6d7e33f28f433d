/*
 * Builds the text of what() from the failure case, once, when the error is constructed; which()
 * keeps the case itself for callers that must tell failures apart, as the downloader does with
 * TooLarge.
 */
#include "updates/UpdateFetchError.h"

#include <type_traits>

namespace ruzovired {
namespace {

std::string describeFetchFailure(const UpdateFetchError::Case& which) {
    return std::visit(
        [](const auto& failure) -> std::string {
            using Failure = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<Failure, UpdateFetchError::RefusedURL>) {
                return "Refused update address " + failure.url + ": only https, or http to this computer";
            } else if constexpr (std::is_same_v<Failure, UpdateFetchError::Unreachable>) {
                return "Couldn't reach " + failure.url + ": " + failure.detail;
            } else if constexpr (std::is_same_v<Failure, UpdateFetchError::HTTPStatus>) {
                return failure.url + " answered with HTTP status " + std::to_string(failure.status);
            } else if constexpr (std::is_same_v<Failure, UpdateFetchError::TooLarge>) {
                return failure.url + " sent more than " + std::to_string(failure.limit) + " bytes";
            } else if constexpr (std::is_same_v<Failure, UpdateFetchError::RefusedRedirect>) {
                return failure.url + " redirected to an address that is not https";
            } else if constexpr (std::is_same_v<Failure, UpdateFetchError::TooManyRedirects>) {
                return failure.url + " redirected more than 5 times";
            } else {
                // NotAFeed lands here. A case added to the variant without a branch of its own
                // would land here too, and compile if it has a detail member.
                return "The update feed is not a feed: " + failure.detail;
            }
        },
        which);
}

}  // namespace

// The base is initialised first, so the text is made from which before it is moved into the
// member.
UpdateFetchError::UpdateFetchError(Case which)
    : std::runtime_error(describeFetchFailure(which)), which_(std::move(which)) {}

}  // namespace ruzovired
