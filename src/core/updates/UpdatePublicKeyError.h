#pragma once

#include <stdexcept>

namespace ruzovired {

// The Info.plist's ORVIKUpdateFeedPublicKey is missing or is not 32 bytes in base64, so no update
// can be checked. what() is the description the updater's start failure prints.
class UpdatePublicKeyError : public std::runtime_error {
  public:
    UpdatePublicKeyError();
};

}  // namespace ruzovired
