#pragma once

#include "notifications/notices/UuidSource.h"
#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

// The notice of a recording stopped after running eight hours. Each placement carries a fresh
// identifier, so these pile up; shown at once with the default sound. Pure functions.
namespace RunawayStopNoticeCenter {

NotificationContent content(bool kept);
NotificationRequest request(bool kept, const UuidSource& uuids);

}  // namespace RunawayStopNoticeCenter

}  // namespace ruzovired
