/*
 * Turns the two kinds of silence alert into notification requests, taking title, body and
 * identifier from the alerts themselves. The escalation also carries a category and its session
 * number as text, which session() reads back from the user info.
 */
#include "notifications/notices/SilentChannelNoticeCenter.h"

#include <charconv>

#include "health/BothSilentEscalation.h"
#include "health/SilentChannelAlert.h"
#include "notifications/vocabulary/MeetingNotificationCategories.h"

namespace ruzovired::SilentChannelNoticeCenter {

NotificationContent content(const SilentChannelAlert& alert) {
    return {.title = std::string(alert.title()), .body = std::string(alert.body())};
}

// The number is written in decimal under sessionKey, the form session() parses, so key and format
// must change on both sides together.
NotificationContent content(const BothSilentEscalation& escalation) {
    return {.title = escalation.title(),
            .body = std::string(BothSilentEscalation::body),
            .category = std::string(MeetingNotificationCategories::bothSilentCategory),
            .userInfo = {{std::string(sessionKey), std::to_string(escalation.session)}}};
}

NotificationRequest request(const SilentChannelAlert& alert) {
    return {.identifier = alert.identifier(), .content = content(alert)};
}

NotificationRequest request(const BothSilentEscalation& escalation) {
    return {.identifier = escalation.identifier(), .content = content(escalation)};
}

std::optional<std::uint64_t> session(const std::map<std::string, std::string>& userInfo) {
    const auto found = userInfo.find(std::string(sessionKey));
    if (found == userInfo.end()) {
        return std::nullopt;
    }
    const auto& text = found->second;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be digits: "42" gives 42, "42x" stops early, "-1" and an empty text do
    // not parse, and 18446744073709551616 is out of range; all but the first return nothing.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace ruzovired::SilentChannelNoticeCenter
