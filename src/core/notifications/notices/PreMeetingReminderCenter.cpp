/*
 * Joins the caller's lines into one body and wraps it, marked time-sensitive, under the caller's
 * identifier.
 */
#include "notifications/notices/PreMeetingReminderCenter.h"

namespace ruzovired::PreMeetingReminderCenter {

NotificationContent content(const std::vector<std::string>& lines) {
    std::string body;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // The break goes before each line but the first, so "A" and "B" give "A\nB" without a
        // trailing break; an empty list gives an empty body.
        body += (index == 0 ? "" : "\n") + lines[index];
    }
    return {.title = "Before your meeting", .body = std::move(body), .timeSensitive = true};
}

NotificationRequest request(std::string identifier, const std::vector<std::string>& lines) {
    return {.identifier = std::move(identifier), .content = content(lines)};
}

}  // namespace ruzovired::PreMeetingReminderCenter
