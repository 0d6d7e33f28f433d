#pragma once

#include <exception>
#include <stop_token>
#include <string>
#include <variant>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"

namespace ruzovired {

// One feed request with its answer decoded as `Page` (by `Page::decode`), or the outcome that ends
// the drain instead: the request's failure, or `Outcome::transient(unreadable)` for a body that does
// not decode.
template <class Page, class Outcome>
std::variant<Page, Outcome> fetchFeedPage(OrvikAPIClient& client, const RuzoviredRequest& request,
                                          const std::stop_token& stop, const std::string& unreadable) {
    std::string body;
    try {
        body = client.send(request, stop).body;
    } catch (const APIError& error) {
        return Outcome::transportOutcome(error);
    } catch (const std::exception& error) {
        return Outcome::transient(error.what());
    }
    try {
        return Page::decode(body);
    } catch (const std::exception&) {
        return Outcome::transient(unreadable);
    }
}

}  // namespace ruzovired
