#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "notifications/vocabulary/NotificationRequest.h"
#include "support/Uuid.h"

namespace ruzovired {

// The notice that recordings could not be sent, with retry and later buttons: one fixed identifier,
// silent, shown a second after placing; the stuck recording's UUID rides in the user info. Pure
// functions.
namespace StuckUploadNoticeCenter {

inline constexpr std::string_view identifier = "orvik.upload.stuck.current";
inline constexpr std::string_view recordingIdKey = "orvik.upload.stuck.recordingId";

NotificationContent content(const Uuid& recordingId, std::string_view title, std::int64_t failedCount);
NotificationRequest request(const Uuid& recordingId, std::string_view title, std::int64_t failedCount);
// The UUID under recordingIdKey, either letter case; nothing when missing or not a UUID.
std::optional<Uuid> recordingId(const std::map<std::string, std::string>& userInfo);

}  // namespace StuckUploadNoticeCenter

}  // namespace ruzovired
