/*
 * Fills one fixed request whose sound, category and timing stay at the defaults of
 * NotificationContent and NotificationRequest.
 */
#include "notifications/notices/FolderMoveNoticeCenter.h"

#include <string>

namespace ruzovired::FolderMoveNoticeCenter {

NotificationRequest request() {
    return {.identifier = std::string(identifier),
            .content = {.title = "Finishing moving your recordings",
                        .body = "Orvik quits as soon as your recordings are in their new folder."}};
}

}  // namespace ruzovired::FolderMoveNoticeCenter
