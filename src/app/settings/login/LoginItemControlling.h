#pragma once

#include "settings/login/LoginItemStatus.h"

namespace ruzovired {

// The application's open-at-login entry as the system keeps it. `registerItem` and `unregisterItem`
// throw LoginItemError with the system's text when refused. Main thread only.
class LoginItemControlling {
  public:
    virtual ~LoginItemControlling() = default;

    virtual LoginItemStatus status() const = 0;
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

}  // namespace ruzovired
