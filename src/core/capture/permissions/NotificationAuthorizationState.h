#pragma once

namespace ruzovired {

// Whether the application may show notifications.
enum class NotificationAuthorizationState { granted, undecided, denied };

// Only a granted state lets prompts reach the user.
constexpr bool deliversPrompts(NotificationAuthorizationState state) {
    return state == NotificationAuthorizationState::granted;
}

}  // namespace ruzovired
