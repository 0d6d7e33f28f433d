/*
 * Answers each question about permissions by asking the probe or the notification source anew. No
 * answer is kept here, so two reads in a row may differ. The system-audio reading alone also
 * consults the latch, through currentAudioCaptureAuthorization().
 */
#include "capture/permissions/SystemPermissionInspector.h"

#include <stdexcept>
#include <utility>

#include "capture/StartedTapLatch.h"
#include "capture/permissions/NotificationAuthorizationSource.h"
#include "capture/permissions/SoundServerProbe.h"

namespace ruzovired {

// The latch is kept by address, so it must outlive the inspector; the probe and the source are
// shared.
SystemPermissionInspector::SystemPermissionInspector(
    std::shared_ptr<SoundServerProbe> server, std::shared_ptr<NotificationAuthorizationSource> notifications,
    const StartedTapLatch& latch)
    : server_(std::move(server)), notifications_(std::move(notifications)), latch_(&latch) {
    // Tests the members, since the parameters are already moved from and would be null here.
    if (!server_)
        throw std::invalid_argument("SystemPermissionInspector needs the sound server's probe");
    if (!notifications_)
        throw std::invalid_argument("SystemPermissionInspector needs a notification source");
}

SystemPermissionInspector::SystemPermissionInspector(
    std::shared_ptr<SoundServerProbe> server, std::shared_ptr<NotificationAuthorizationSource> notifications)
    : SystemPermissionInspector(std::move(server), std::move(notifications), StartedTapLatch::shared()) {}

bool SystemPermissionInspector::soundServerReachable() const {
    return server_->isReachable();
}

bool SystemPermissionInspector::micGranted() const {
    return server_->isReachable();
}

AudioCaptureAuthorization SystemPermissionInspector::audioCaptureAuthorization() const {
    return currentAudioCaptureAuthorization(*server_, *latch_);
}

NotificationAuthorizationState SystemPermissionInspector::notificationAuthorization() const {
    return notifications_->notificationAuthorization();
}

// Any state other than `granted` reads as false, so callers who must tell the others apart need
// notificationAuthorization().
bool SystemPermissionInspector::notificationsGranted() const {
    return notificationAuthorization() == NotificationAuthorizationState::granted;
}

}  // namespace ruzovired
