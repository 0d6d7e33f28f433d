#pragma once

#include "settings/login/LoginItemControlling.h"

namespace ruzovired {

// An open-at-login entry held in memory for a scene: it starts at the scene's status and keeps
// what it was last asked for, touching no file; registering and unregistering never fail. Main
// thread only.
class SnapshotLoginItem final : public LoginItemControlling {
  public:
    explicit SnapshotLoginItem(LoginItemStatus status) : status_(status) {}

    LoginItemStatus status() const override { return status_; }
    void registerItem() override { status_ = LoginItemStatus::enabled; }
    void unregisterItem() override { status_ = LoginItemStatus::notRegistered; }

  private:
    LoginItemStatus status_;
};

}  // namespace ruzovired
