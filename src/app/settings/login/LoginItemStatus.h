#pragma once

namespace ruzovired {

// What the system reports about the application's open-at-login entry.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

}  // namespace ruzovired
