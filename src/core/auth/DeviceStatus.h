#pragma once

#include <memory>
#include <stop_token>

#include "auth/DeviceStatusResult.h"

namespace ruzovired {

class CredentialStore;
class OrvikAPIClient;

// Asks the server once per start of the paired services when this device was registered and last
// seen and who the signed-in user is, and keeps the answer in the credential store. Goes through
// the API client: bearer, workspace and device proof, throttle, retries and token refresh.
class DeviceStatus {
  public:
    DeviceStatus(std::shared_ptr<OrvikAPIClient> api, std::shared_ptr<CredentialStore> store);

    // Throws the client's APIError unchanged, DeviceStatusError, or CancellationError on a stop.
    DeviceStatusResult refresh(std::stop_token stop = {});

  private:
    std::shared_ptr<OrvikAPIClient> api_;
    std::shared_ptr<CredentialStore> store_;
};

}  // namespace ruzovired
