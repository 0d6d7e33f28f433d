#pragma once

#include <string_view>

#include "capture/WriteStopReason.h"
#include "notifications/notices/UuidSource.h"
#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

// The notice of a recording stopped because the disk filled, writing failed again and again, or the
// recordings folder went away. Each placement carries a fresh identifier, so these pile up; shown
// at once with the default sound. Pure functions.
namespace DiskFullStopNoticeCenter {

NotificationContent content(WriteStopReason reason, bool kept);
// The storage-unavailable stop naming the lost folder.
NotificationContent storageUnavailableContent(std::string_view folderName);
NotificationRequest request(WriteStopReason reason, bool kept, const UuidSource& uuids);
NotificationRequest storageUnavailableRequest(std::string_view folderName, const UuidSource& uuids);

}  // namespace DiskFullStopNoticeCenter

}  // namespace ruzovired
