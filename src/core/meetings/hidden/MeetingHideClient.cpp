#include "meetings/hidden/MeetingHideClient.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "meetings/MeetingTimestamp.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using HideKind = MeetingHideError::Kind;

// The refusals the server names, each honoured only with its own status.
struct NamedHideRefusal {
    int status;
    std::string_view code;
    HideKind kind;
};

constexpr NamedHideRefusal kNamedHideRefusals[] = {
    {400, "invalid_params", HideKind::invalidParams}, {403, "forbidden", HideKind::forbidden},
    {403, "read_only_seat", HideKind::readOnlySeat},  {404, "meeting_not_found", HideKind::meetingNotFound},
    {502, "write_failed", HideKind::writeFailed},     {502, "read_failed", HideKind::readFailed},
};

MeetingHideError hideRefusalOf(int status, const std::optional<std::string>& code) {
    const auto* named =
        std::find_if(std::begin(kNamedHideRefusals), std::end(kNamedHideRefusals),
                     [&](const auto& row) { return row.status == status && row.code == code; });
    if (named != std::end(kNamedHideRefusals)) {
        return MeetingHideError::refused(named->kind);
    }
    return MeetingHideError::server(status);
}

// No body, no query, no extra headers, not a recording start, tried once.
RuzoviredRequest hideRequest(RuzoviredEndpoint endpoint, std::optional<std::string> id = std::nullopt) {
    return RuzoviredRequest(endpoint, std::move(id), std::nullopt, {}, {}, false, false);
}

MeetingHideReceipt decodeHideReceipt(const std::string& body) {
    const auto document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_object()) {
        throw MeetingHideError::refused(HideKind::malformedResponse);
    }
    const auto meetingId = document.find("meetingId");
    if (meetingId == document.end() || !meetingId->is_string() ||
        meetingId->get_ref<const std::string&>().empty()) {
        throw MeetingHideError::refused(HideKind::malformedResponse);
    }
    MeetingHideReceipt receipt{meetingId->get<std::string>(), std::nullopt};
    if (const auto hiddenAt = document.find("hiddenAt");
        hiddenAt != document.end() && hiddenAt->is_string()) {
        receipt.hiddenAt = MeetingTimestamp::parse(hiddenAt->get_ref<const std::string&>());
    }
    return receipt;
}

std::vector<HiddenMeeting> decodeHiddenList(const std::string& body) {
    const auto document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_array()) {
        throw MeetingHideError::refused(HideKind::malformedResponse);
    }
    std::vector<HiddenMeeting> meetings;
    for (const auto& element : document) {
        try {
            meetings.push_back(HiddenMeeting::decode(element));
        } catch (const strictjson::DecodingError&) {
            // An element without a readable id is left out; the others still count.
        }
    }
    return meetings;
}

}  // namespace

MeetingHideReceipt MeetingHideClient::hide(const std::string& externalId, std::stop_token stop) const {
    return decodeHideReceipt(
        send(hideRequest(RuzoviredEndpoint::hideMeeting, externalId), std::move(stop)).body);
}

void MeetingHideClient::restore(const std::string& meetingId, std::stop_token stop) const {
    send(hideRequest(RuzoviredEndpoint::restoreMeeting, meetingId), std::move(stop));
}

std::vector<HiddenMeeting> MeetingHideClient::hiddenMeetings(std::stop_token stop) const {
    return decodeHiddenList(send(hideRequest(RuzoviredEndpoint::hiddenMeetings), std::move(stop)).body);
}

MeetingHideError MeetingHideClient::translate(const APIError& error) {
    switch (error.kind()) {
        case APIError::Kind::badRequest:
            return hideRefusalOf(400, error.text());
        case APIError::Kind::rejected:
            if (error.status() == 429) {
                return MeetingHideError::rateLimited(error.retryAfter());
            }
            return hideRefusalOf(error.status(), error.code());
        case APIError::Kind::repairRequired:
        case APIError::Kind::unavailable:
        case APIError::Kind::illegalTransition:
            break;
    }
    return MeetingHideError::transport(error);
}

HTTPResponse MeetingHideClient::send(const RuzoviredRequest& request, std::stop_token stop) const {
    try {
        return api_->send(request, std::move(stop));
    } catch (const APIError& error) {
        throw translate(error);
    }
}

}  // namespace ruzovired
