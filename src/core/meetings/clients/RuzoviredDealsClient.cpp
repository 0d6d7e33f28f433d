/*
 * Fetches the deals and turns the answer into a list, or throws. list() sends the request,
 * dealRows() finds the array in the parsed body, and dealOf() checks and copies one row at a time.
 * Rows are read in place, so the parsed body has to outlive the loop over them.
 */
#include "meetings/clients/RuzoviredDealsClient.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocMeetingError.h"
#include "meetings/MeetingTimestamp.h"
#include "support/JsonNesting.h"
#include "support/LenientJson.h"
#include "support/StrictJson.h"
#include "support/Text.h"
#include "support/Uuid.h"

namespace ruzovired {
namespace {

// The "deals" list, when the body is an object holding a list of objects there.
const nlohmann::json* dealRows(const nlohmann::json& body) {
    if (!body.is_object()) {
        return nullptr;
    }
    const auto found = body.find("deals");
    if (found == body.end() || !found->is_array()) {
        return nullptr;
    }
    // An empty list passes this check and gives an empty result, which is different from a missing
    // list, refused by list().
    const bool allObjects =
        std::all_of(found->begin(), found->end(), [](const auto& row) { return row.is_object(); });
    return allObjects ? &*found : nullptr;
}

RuzoviredDeal dealOf(const nlohmann::json& value) {
    const strictjson::ObjectReader row(value);
    auto id = lenientjson::string(row, "id");
    // The parsed UUID is used only as a test; the text itself is kept, so its letter case
    // survives.
    if (!id || !Uuid::parse(*id)) {
        throw AdhocMeetingError::malformedResponse("deals: a row's id is not a uuid");
    }
    auto name = lenientjson::string(row, "name");
    // Trimming serves the blank test alone: " Acme " is accepted and stored with its spaces, while
    // "  " is refused.
    if (!name || trimWhitespace(*name).empty()) {
        throw AdhocMeetingError::malformedResponse("deals: a row has a blank name");
    }
    // Unlike the id and the name, the account name and the update time may be empty in the result.
    return RuzoviredDeal{std::move(*id), std::move(*name), lenientjson::string(row, "accountName"),
                         MeetingTimestamp::parse(lenientjson::string(row, "updatedAt"))};
}

}  // namespace

std::vector<RuzoviredDeal> RuzoviredDealsClient::list(std::stop_token stop) const {
    HTTPResponse response;
    try {
        response = api_->send(RuzoviredRequest(RuzoviredEndpoint::deals), std::move(stop));
    } catch (const APIError& error) {
        throw AdhocMeetingClient::translate(error);
    }
    // Held in a local because rows points into it.
    const auto body = parseBoundedJson(response.body);
    const auto* rows = dealRows(body);
    if (rows == nullptr) {
        throw AdhocMeetingError::malformedResponse("deals: missing deals");
    }
    std::vector<RuzoviredDeal> deals;
    deals.reserve(rows->size());
    for (const auto& row : *rows) {
        // A throw here drops the deals gathered so far, so a caller never gets a partial list.
        deals.push_back(dealOf(row));
    }
    return deals;
}

}  // namespace ruzovired
