/*
 * Answers authorization queries from one atomic value, which setState() can replace while other
 * threads read it without a lock. forServerPresence() only picks the starting state, and shared
 * ownership lets a test keep a handle for changing it after passing the object on.
 */
#pragma once

#include <atomic>
#include <memory>

#include "capture/permissions/NotificationAuthorizationSource.h"

namespace ruzovired {

// A fixed answer: a notification server that is present grants, an absent one denies.
class FixedNotificationAuthorization final : public NotificationAuthorizationSource {
  public:
    explicit FixedNotificationAuthorization(NotificationAuthorizationState state) : state_(state) {}
    static std::shared_ptr<FixedNotificationAuthorization> forServerPresence(bool present) {
        return std::make_shared<FixedNotificationAuthorization>(
            present ? NotificationAuthorizationState::granted : NotificationAuthorizationState::denied);
    }

    NotificationAuthorizationState notificationAuthorization() override { return state_.load(); }
    void setState(NotificationAuthorizationState state) { state_.store(state); }

  private:
    std::atomic<NotificationAuthorizationState> state_;
};

}  // namespace ruzovired
