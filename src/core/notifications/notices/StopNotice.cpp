/*
 * Supplies the shared shape of stop notices: content with sound on, and an identifier made of the
 * prefix followed directly by the UUID, so the prefix brings its own separator.
 */
#include "notifications/notices/StopNotice.h"

namespace ruzovired::StopNotice {

NotificationContent content(std::string title, std::string body) {
    return {.title = std::move(title), .body = std::move(body), .sound = true};
}

NotificationRequest request(std::string_view prefix, NotificationContent content, const UuidSource& uuids) {
    return {.identifier = std::string(prefix) + uuids().string(), .content = std::move(content)};
}

}  // namespace ruzovired::StopNotice
