#pragma once

namespace ruzovired {

// What the system reports about the application's open-at-login entry. An autostart entry needs no
// one's approval: the desktop's own startup settings turn it off in the very file the switch
// rewrites, so turning the switch on always takes effect.
enum class LoginItemStatus { notRegistered, enabled, notFound };

}  // namespace ruzovired
