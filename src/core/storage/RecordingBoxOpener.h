#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/SymmetricKeyData.h"
#include "support/Uuid.h"

namespace ruzovired {

// Opens box after box of one file of one recording with one cipher context and one associated data,
// set up once: for a caller that walks a whole channel, where setting both up again for each box
// costs as much as a good part of the decryption. Same boxes and same failures as
// RecordingCrypto::openInto. The key is expanded into the context once and wiped with it. One thread
// at a time; RecordingStoreError::crypto "AES-GCM open could not run" when the cipher cannot run.
class RecordingBoxOpener {
  public:
    RecordingBoxOpener(const SymmetricKeyData& key, const Uuid& itemId, std::string_view role);

    // Into `plaintext`, resized to fit. AesGcmError: malformed for fewer than 28 bytes,
    // authenticationFailure (and `plaintext` cleared) when the tag does not match.
    void openInto(std::span<const std::uint8_t> box, std::vector<std::uint8_t>& plaintext);

  private:
    struct ContextFree {
        void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
    };

    std::string associatedData_;
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context_;
};

}  // namespace ruzovired
