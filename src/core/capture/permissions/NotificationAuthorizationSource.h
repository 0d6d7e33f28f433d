#pragma once

#include "capture/permissions/NotificationAuthorizationState.h"

namespace ruzovired {

// Reads whether notifications may be shown (the desktop's notification server).
class NotificationAuthorizationSource {
  public:
    virtual ~NotificationAuthorizationSource() = default;
    virtual NotificationAuthorizationState notificationAuthorization() = 0;
};

}  // namespace ruzovired
