/*
 * Carries out the hide, restore and list calls by building a bare request, sending it through the
 * shared API client and decoding the answer where one is needed. All three go through `send`,
 * which turns the client's `APIError` into a `MeetingHideError`. The decoders throw the same type
 * for a body of the wrong shape, so callers handle both kinds of failure alike.
 */
#include "meetings/hidden/MeetingHideClient.h"

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "meetings/MeetingTimestamp.h"
#include "support/JsonNesting.h"
#include "support/LenientJson.h"

namespace ruzovired {
namespace {

using HideKind = MeetingHideError::Kind;

// The refusals the server names, each honoured only with its own status.
// clang-format off
constexpr MeetingHideError::NamedRefusal kNamedHideRefusals[] = {
    {400, "invalid_params", HideKind::invalidParams},
    {403, "forbidden", HideKind::forbidden},
    {403, "read_only_seat", HideKind::readOnlySeat},
    {404, "meeting_not_found", HideKind::meetingNotFound},
    {502, "write_failed", HideKind::writeFailed},
    {502, "read_failed", HideKind::readFailed},
};
// clang-format on

// No body, no query, no extra headers, not a recording start, tried once.
RuzoviredRequest hideRequest(RuzoviredEndpoint endpoint, std::optional<std::string> id = std::nullopt) {
    return RuzoviredRequest(endpoint, std::move(id), std::nullopt, {}, {}, false, false);
}

MeetingHideReceipt decodeHideReceipt(const std::string& body) {
    const auto document = parseBoundedJson(body);
    if (!document.is_object()) {
        throw MeetingHideError::refused(HideKind::malformedResponse);
    }
    const auto meetingId = document.find("meetingId");
    // The order of the tests matters: the iterator may be dereferenced only after the end check,
    // and `get_ref` throws unless the value is a text.
    if (meetingId == document.end() || !meetingId->is_string() ||
        meetingId->get_ref<const std::string&>().empty()) {
        throw MeetingHideError::refused(HideKind::malformedResponse);
    }
    MeetingHideReceipt receipt{meetingId->get<std::string>(), std::nullopt};
    // The time is optional: a missing or non-text "hiddenAt" leaves it empty and the receipt still
    // counts, since the meeting id is what a restore needs.
    if (const auto hiddenAt = document.find("hiddenAt");
        hiddenAt != document.end() && hiddenAt->is_string()) {
        receipt.hiddenAt = MeetingTimestamp::parse(hiddenAt->get_ref<const std::string&>());
    }
    return receipt;
}

std::vector<HiddenMeeting> decodeHiddenList(const std::string& body) {
    const auto document = parseBoundedJson(body);
    if (!document.is_array()) {
        throw MeetingHideError::refused(HideKind::malformedResponse);
    }
    // An element that `HiddenMeeting::decode` refuses is dropped alone; an empty array gives an
    // empty list, not an error.
    return lenientjson::readableElements(
        document, [](const nlohmann::json& element) { return HiddenMeeting::decode(element); });
}

}  // namespace

MeetingHideReceipt MeetingHideClient::hide(const std::string& externalId, std::stop_token stop) const {
    return decodeHideReceipt(
        send(hideRequest(RuzoviredEndpoint::hideMeeting, externalId), std::move(stop)).body);
}

void MeetingHideClient::restore(const std::string& meetingId, std::stop_token stop) const {
    // Returning without an exception is the only sign of success, as the response is dropped.
    send(hideRequest(RuzoviredEndpoint::restoreMeeting, meetingId), std::move(stop));
}

std::vector<HiddenMeeting> MeetingHideClient::hiddenMeetings(std::stop_token stop) const {
    return decodeHiddenList(send(hideRequest(RuzoviredEndpoint::hiddenMeetings), std::move(stop)).body);
}

MeetingHideError MeetingHideClient::translate(const APIError& error) {
    // The status and the code must match the same table entry: "write_failed" sent with 500 does
    // not match its 502 entry and becomes a plain server error.
    return MeetingHideError::translate(error, kNamedHideRefusals);
}

HTTPResponse MeetingHideClient::send(const RuzoviredRequest& request, std::stop_token stop) const {
    // Only `APIError` is translated; an exception of another type passes through unchanged.
    try {
        return api_->send(request, std::move(stop));
    } catch (const APIError& error) {
        throw translate(error);
    }
}

}  // namespace ruzovired
