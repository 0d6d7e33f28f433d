#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "configuration/InfoPlist.h"
#include "updates/UpdateVerificationError.h"

namespace ruzovired {

// The Ed25519 key that signs the update feed and every archive it offers; the build carries only
// this public half. An immutable value, usable from any thread.
class UpdatePublicKey {
  public:
    static constexpr std::size_t length = 32;
    static constexpr std::size_t signatureLength = 64;
    using Signature = std::array<std::uint8_t, signatureLength>;

    // Throws UpdatePublicKeyError unless the text is exactly 32 bytes in standard base64.
    static UpdatePublicKey fromBase64(std::string_view text);
    // The ORVIKUpdateFeedPublicKey entry; throws UpdatePublicKeyError when it is absent or wrong.
    static UpdatePublicKey fromInfoPlist(const PlistDictionary& plist);

    // A signature in base64, as the ".sig" file and the feed carry it; blanks around it are allowed.
    // Nothing when it is not 64 bytes in standard base64.
    static std::optional<Signature> decodeSignature(std::string_view base64);

    // Throws UpdateVerificationError (BadSignature of the subject) unless the signature is this
    // key's over exactly these bytes.
    void verify(std::span<const std::uint8_t> message, const Signature& signature,
                UpdateVerificationError::Subject subject) const;

    bool operator==(const UpdatePublicKey&) const = default;

  private:
    explicit UpdatePublicKey(std::array<std::uint8_t, length> raw) : raw_(raw) {}

    std::array<std::uint8_t, length> raw_;
};

}  // namespace ruzovired
