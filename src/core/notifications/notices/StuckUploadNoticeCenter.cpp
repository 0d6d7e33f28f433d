/*
 * Builds the stuck-upload request and reads the recording's UUID back out of its user info. The
 * headline speaks for all failed recordings, while the body and the UUID concern a single one.
 */
#include "notifications/notices/StuckUploadNoticeCenter.h"

#include "notifications/notices/StuckUploadCopy.h"
#include "notifications/vocabulary/MeetingNotificationCategories.h"

namespace ruzovired::StuckUploadNoticeCenter {

// The UUID is stored as text under recordingIdKey, where recordingId() looks for it; title is put
// at the start of the body unchanged.
NotificationContent content(const Uuid& recordingId, std::string_view title, std::int64_t failedCount) {
    return {.title = StuckUploadCopy::headline(failedCount),
            .body = std::string(title) + " is safe on this computer. Open Meetings to retry.",
            .category = std::string(MeetingNotificationCategories::stuckCategory),
            .userInfo = {{std::string(recordingIdKey), recordingId.string()}}};
}

NotificationRequest request(const Uuid& recordingId, std::string_view title, std::int64_t failedCount) {
    return {.identifier = std::string(identifier),
            .content = content(recordingId, title, failedCount),
            .fireAfterSeconds = 1.0};
}

std::optional<Uuid> recordingId(const std::map<std::string, std::string>& userInfo) {
    const auto found = userInfo.find(std::string(recordingIdKey));
    // A missing key gives nothing before any parsing is tried.
    return found == userInfo.end() ? std::nullopt : Uuid::parse(found->second);
}

}  // namespace ruzovired::StuckUploadNoticeCenter
