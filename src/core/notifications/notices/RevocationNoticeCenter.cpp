/*
 * Words the deletion notice from one revocation and takes the identifier from the notice itself,
 * so that type decides which notices replace each other.
 */
#include "notifications/notices/RevocationNoticeCenter.h"

namespace ruzovired::RevocationNoticeCenter {

std::string body(const RevocationSyncLoop::Notice& notice) {
    // Only an absent title gets the generic words; a present but empty one would show as empty
    // quotes.
    const auto name =
        notice.meetingTitle ? "\u201C" + *notice.meetingTitle + "\u201D" : std::string("a recorded meeting");
    return "The transcript of " + name + " was deleted because a participant revoked recording consent.";
}

NotificationRequest request(const RevocationSyncLoop::Notice& notice) {
    return {
        .identifier = notice.notificationIdentifier(),
        .content = {.title = "Transcript removed from this computer", .body = body(notice), .sound = true}};
}

}  // namespace ruzovired::RevocationNoticeCenter
