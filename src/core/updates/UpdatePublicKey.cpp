/*
 * Reads Ed25519 public keys and signatures from base64 text and checks messages against them with
 * OpenSSL. A key from the property list goes through fromBase64, so both sources meet the same
 * checks. The object keeps raw bytes only, and verify builds its own OpenSSL key and context on
 * each call, so concurrent calls share no OpenSSL state.
 */
#include "updates/UpdatePublicKey.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "support/Base64.h"
#include "support/Text.h"
#include "updates/UpdatePublicKeyError.h"

namespace ruzovired {
namespace {

// Lets unique_ptr release the OpenSSL key on every way out, exceptions included.
struct PublicKeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct VerifyContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

UpdatePublicKey UpdatePublicKey::fromBase64(std::string_view text) {
    const auto bytes = base64Decode(text);
    // The length must be settled before the copy below, which would run past the fixed array on
    // longer input.
    if (!bytes || bytes->size() != length) {
        throw UpdatePublicKeyError();
    }
    std::array<std::uint8_t, length> raw{};
    std::copy(bytes->begin(), bytes->end(), raw.begin());
    // Built only to learn whether OpenSSL takes the bytes as a key; it is freed on return and the
    // raw bytes are kept.
    const std::unique_ptr<EVP_PKEY, PublicKeyDeleter> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw.data(), raw.size()));
    if (!key) {
        throw UpdatePublicKeyError();
    }
    return UpdatePublicKey(raw);
}

UpdatePublicKey UpdatePublicKey::fromInfoPlist(const PlistDictionary& plist) {
    const auto* text = plistEntry<std::string>(plist, InfoPlistKey::updateFeedPublicKey);
    if (text == nullptr) {
        throw UpdatePublicKeyError();
    }
    return fromBase64(trimAsciiWhitespace(*text));
}

std::optional<UpdatePublicKey::Signature> UpdatePublicKey::decodeSignature(std::string_view base64) {
    const auto bytes = base64Decode(trimAsciiWhitespace(base64));
    if (!bytes || bytes->size() != signatureLength) {
        return std::nullopt;
    }
    Signature signature{};
    std::copy(bytes->begin(), bytes->end(), signature.begin());
    return signature;
}

void UpdatePublicKey::verify(std::span<const std::uint8_t> message, const Signature& signature,
                             UpdateVerificationError::Subject subject) const {
    const std::unique_ptr<EVP_PKEY, PublicKeyDeleter> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw_.data(), raw_.size()));
    const std::unique_ptr<EVP_MD_CTX, VerifyContextDeleter> context(EVP_MD_CTX_new());
    // Ed25519 signs the message itself, not a digest: no digest is named and the whole message
    // goes through in one call.
    const bool matches =
        key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) ==
            1;
    // A key or context that could not be created ends here too, as BadSignature. Comparing with 1
    // matters because OpenSSL can report errors as negative values, which would count as true.
    if (!matches) {
        throw UpdateVerificationError(UpdateVerificationError::BadSignature{subject});
    }
}

}  // namespace ruzovired
