/*
 * Turns a done or snooze action into a JSON body and posts it to the item action endpoint. Both
 * actions go through body() and then post(), so encoding is finished before the API client is
 * called, and they differ only in the action word and the time.
 */
#include "meetings/clients/ItemActionClient.h"

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "meetings/MeetingTimestamp.h"

namespace ruzovired {

void ItemActionClient::done(const Whisper::Ref& ref, const std::optional<std::string>& meetingExternalId,
                            std::stop_token stop) const {
    post(body(ref, "done", std::nullopt, meetingExternalId), std::move(stop));
}

void ItemActionClient::snooze(const Whisper::Ref& ref, std::chrono::system_clock::time_point until,
                              const std::optional<std::string>& meetingExternalId,
                              std::stop_token stop) const {
    post(body(ref, "snooze", until, meetingExternalId), std::move(stop));
}

std::string ItemActionClient::body(const Whisper::Ref& ref, std::string_view action,
                                   const std::optional<std::chrono::system_clock::time_point>& until,
                                   const std::optional<std::string>& meetingExternalId) {
    // The ordered type keeps keys as inserted: a snooze for a meeting reads action, ref, until,
    // meetingExternalId, where the plain type would sort them by name.
    nlohmann::ordered_json json;
    json["action"] = action;
    // The key tells the server which kind of item the id names; every kind other than task is sent
    // as a signal.
    json["ref"][ref.kind == Whisper::Ref::Case::task ? "taskId" : "signalId"] = ref.id;
    if (until) {
        json["until"] = MeetingTimestamp::fractionalString(*until);
    }
    if (meetingExternalId) {
        json["meetingExternalId"] = *meetingExternalId;
    }
    try {
        // dump() throws on text that is not valid UTF-8, and the catch turns that into the error
        // type callers already handle.
        return json.dump();
    } catch (const nlohmann::json::exception&) {
        throw APIError::badRequest("item action: body encoding failed");
    }
}

void ItemActionClient::post(const std::string& body, std::stop_token stop) const {
    api_->send(RuzoviredRequest(RuzoviredEndpoint::itemAction, std::nullopt, body), std::move(stop));
}

}  // namespace ruzovired
