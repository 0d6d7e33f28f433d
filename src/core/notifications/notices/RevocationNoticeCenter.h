#pragma once

#include <string>

#include "notifications/vocabulary/NotificationRequest.h"
#include "transcripts/RevocationSyncLoop.h"

namespace ruzovired {

// The notice that a meeting's transcript was deleted after a participant revoked consent: one per
// meeting, default sound, shown at once. Pure functions.
namespace RevocationNoticeCenter {

std::string body(const RevocationSyncLoop::Notice& notice);
NotificationRequest request(const RevocationSyncLoop::Notice& notice);

}  // namespace RevocationNoticeCenter

}  // namespace ruzovired
