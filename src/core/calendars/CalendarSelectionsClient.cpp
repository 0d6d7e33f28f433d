/*
 * Turns each calendar operation into a request, sends it through the API client and decodes the
 * JSON body of the answer. The private send is the one way out to the server and converts the API
 * client's errors into calendar errors. The callers then check the shape of the body and report a
 * wrong one as malformedResponse. List and reset share one decoder, since both answer with a list
 * of calendars.
 */
#include "calendars/CalendarSelectionsClient.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "support/JsonNesting.h"
#include "support/LenientJson.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using Kind = CalendarSelectionsError::Kind;

// The refusals the server names, each honoured only with its own status.
constexpr CalendarSelectionsError::NamedRefusal kNamedCalendarRefusals[] = {
    {400, "invalid_params", Kind::invalidParams},
    {400, "invalid_json", Kind::invalidJSON},
    {401, "unauthorized", Kind::unauthorized},
    {403, "forbidden", Kind::forbidden},
    {403, "read_only_seat", Kind::readOnlySeat},
    {404, "calendar_not_found", Kind::calendarNotFound},
    {409, "no_calendar_connection", Kind::noCalendarConnection},
    {409, "calendar_auth_expired", Kind::calendarAuthExpired},
    {422, "calendar_not_selectable", Kind::calendarNotSelectable},
    {502, "calendar_list_failed", Kind::calendarListFailed},
    {502, "read_failed", Kind::readFailed},
    {502, "write_failed", Kind::writeFailed},
};

// Listing and resetting pass neither id nor body, the visibility impact passes an id, and an
// update passes both.
RuzoviredRequest calendarRequest(RuzoviredEndpoint endpoint, std::optional<std::string> id = std::nullopt,
                                 std::optional<std::string> body = std::nullopt) {
    return RuzoviredRequest(endpoint, std::move(id), std::move(body), {}, {}, false, false);
}

// Only the outer shape is strict. If one of ten elements lacks its "id", the other nine are
// returned, and an empty array is an empty list rather than an error.
std::vector<CalendarSelection> calendarList(const std::string& body) {
    const auto document = parseBoundedJson(body);
    if (!document.is_array()) {
        throw CalendarSelectionsError::refused(Kind::malformedResponse);
    }
    return lenientjson::readableElements(
        document, [](const nlohmann::json& element) { return CalendarSelection::decode(element); });
}

}  // namespace

std::vector<CalendarSelection> CalendarSelectionsClient::list(std::stop_token stop) const {
    return calendarList(send(calendarRequest(RuzoviredEndpoint::calendars), std::move(stop)).body);
}

CalendarSelection CalendarSelectionsClient::update(const std::string& id, std::optional<bool> selected,
                                                   std::optional<bool> visibleToTeam,
                                                   std::stop_token stop) const {
    auto change = nlohmann::ordered_json::object();
    // Tests whether a value was given, not whether it is true. An update with selected false and
    // no sharing value sends {"selected":false}, while with neither value the body is {}.
    if (selected) {
        change["selected"] = *selected;
    }
    if (visibleToTeam) {
        change["visible_to_team"] = *visibleToTeam;
    }
    const auto response =
        send(calendarRequest(RuzoviredEndpoint::updateCalendar, id, strictjson::serialize(change)),
             std::move(stop));
    // There is a single calendar here, so an unreadable one cannot be skipped as in a list. The
    // decoding error is converted because callers are promised calendar errors.
    try {
        return CalendarSelection::decode(parseBoundedJson(response.body));
    } catch (const strictjson::DecodingError&) {
        throw CalendarSelectionsError::refused(Kind::malformedResponse);
    }
}

std::vector<CalendarSelection> CalendarSelectionsClient::reset(std::stop_token stop) const {
    return calendarList(send(calendarRequest(RuzoviredEndpoint::resetCalendars), std::move(stop)).body);
}

CalendarVisibilityImpact CalendarSelectionsClient::visibilityImpact(const std::string& id,
                                                                    std::stop_token stop) const {
    const auto response =
        send(calendarRequest(RuzoviredEndpoint::calendarVisibilityImpact, id), std::move(stop));
    const auto document = parseBoundedJson(response.body);
    // Must come before the reader is built, since this method does not catch decoding errors.
    if (!document.is_object()) {
        throw CalendarSelectionsError::refused(Kind::malformedResponse);
    }
    const strictjson::ObjectReader counts(document);
    CalendarVisibilityImpact impact{lenientjson::integer(counts, "upcoming"),
                                    lenientjson::integer(counts, "meetings")};
    // One count is enough: {"upcoming":3} gives three upcoming meetings and leaves the other count
    // absent, whereas {} is refused. A count of zero is present and passes.
    if (!impact.upcoming && !impact.meetings) {
        throw CalendarSelectionsError::refused(Kind::malformedResponse);
    }
    return impact;
}

// The pairing with the status matters: "calendar_not_found" with 404 gives calendarNotFound, but
// the same code with 409 gives server(409).
CalendarSelectionsError CalendarSelectionsClient::translate(const APIError& error) {
    return CalendarSelectionsError::translate(error, kNamedCalendarRefusals);
}

// Only APIError is converted. Other exceptions, such as a cancellation, reach the caller
// unchanged.
HTTPResponse CalendarSelectionsClient::send(const RuzoviredRequest& request, std::stop_token stop) const {
    try {
        return api_->send(request, std::move(stop));
    } catch (const APIError& error) {
        throw translate(error);
    }
}

}  // namespace ruzovired
