#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "updates/UpdatePublicKey.h"

namespace ruzovired::testing {

// A fresh Ed25519 key pair made with OpenSSL for one test: signs feeds and archives as the release
// process would.
class UpdateTestKey {
  public:
    UpdateTestKey();
    ~UpdateTestKey();
    UpdateTestKey(const UpdateTestKey&) = delete;
    UpdateTestKey& operator=(const UpdateTestKey&) = delete;

    std::string publicKeyBase64() const;
    UpdatePublicKey publicKey() const { return UpdatePublicKey::fromBase64(publicKeyBase64()); }
    // Base64 of the signature over exactly these bytes.
    std::string signBase64(std::string_view bytes) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ruzovired::testing
