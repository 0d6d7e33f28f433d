#pragma once

#include <string>
#include <string_view>

#include "notifications/notices/UuidSource.h"
#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

// What the notices of a recording that stopped on its own share: a titled text with the default
// sound, under a prefix and a fresh UUID.
namespace StopNotice {

NotificationContent content(std::string title, std::string body);
NotificationRequest request(std::string_view prefix, NotificationContent content, const UuidSource& uuids);

}  // namespace StopNotice

}  // namespace ruzovired
