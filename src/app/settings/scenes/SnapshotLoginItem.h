#pragma once

#include "settings/login/LoginItemControlling.h"

namespace ruzovired {

// An open-at-login entry that reports a fixed status and never changes anything: registering and
// unregistering do nothing and never fail. Main thread only.
class SnapshotLoginItem final : public LoginItemControlling {
  public:
    explicit SnapshotLoginItem(LoginItemStatus status) : status_(status) {}

    LoginItemStatus status() const override { return status_; }
    void registerItem() override {}
    void unregisterItem() override {}

  private:
    LoginItemStatus status_;
};

}  // namespace ruzovired
