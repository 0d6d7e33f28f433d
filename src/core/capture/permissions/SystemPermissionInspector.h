#pragma once

#include <memory>

#include "capture/permissions/NotificationAuthorizationState.h"
#include "capture/permissions/PermissionInspector.h"

namespace ruzovired {

class NotificationAuthorizationSource;
class SoundServerProbe;
class StartedTapLatch;

// The grants as the desktop has them: the microphone and system-audio recording are granted while
// the sound server accepts a connection (system audio also once a capture has started), and
// notifications as the notification source reads them. Reads block as the probe and the source do.
// Throws std::invalid_argument without the sound server's probe or the notification source.
class SystemPermissionInspector final : public PermissionInspector {
  public:
    SystemPermissionInspector(std::shared_ptr<SoundServerProbe> server,
                              std::shared_ptr<NotificationAuthorizationSource> notifications,
                              const StartedTapLatch& latch);
    // With the process's latch.
    SystemPermissionInspector(std::shared_ptr<SoundServerProbe> server,
                              std::shared_ptr<NotificationAuthorizationSource> notifications);

    bool soundServerReachable() const override;
    bool micGranted() const override;
    AudioCaptureAuthorization audioCaptureAuthorization() const override;

    NotificationAuthorizationState notificationAuthorization() const;
    bool notificationsGranted() const;

  private:
    std::shared_ptr<SoundServerProbe> server_;
    std::shared_ptr<NotificationAuthorizationSource> notifications_;
    const StartedTapLatch* latch_;
};

}  // namespace ruzovired
