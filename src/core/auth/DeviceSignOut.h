#pragma once

#include <functional>
#include <memory>

#include "auth/SignOutOutcome.h"

namespace ruzovired {

class CredentialStore;

// Makes this computer forget its pairing: stops the running recording, deletes every credential
// item and verifies the deletion by reading each item back. Local only: the device stays listed in
// the workspace until an admin removes it.
class DeviceSignOut {
  public:
    // `stopCapture` may be called from any thread.
    DeviceSignOut(std::shared_ptr<CredentialStore> store, std::function<void()> stopCapture);

    // Synchronous; throws SignOutError. Never retries and never writes anything.
    SignOutOutcome perform();

  private:
    std::shared_ptr<CredentialStore> store_;
    std::function<void()> stopCapture_;
};

}  // namespace ruzovired
