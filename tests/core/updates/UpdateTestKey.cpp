/*
 * Makes one Ed25519 key pair through OpenSSL and hands out its raw public key and its signatures
 * as Base64 text. The constructor generates the key that both const methods read, the destructor
 * frees it, and a failed OpenSSL call ends in a std::runtime_error.
 */
#include "UpdateTestKey.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "support/Base64.h"
#include "support/ByteViews.h"

namespace ruzovired::testing {

struct UpdateTestKey::Impl {
    EVP_PKEY* key = nullptr;
};

UpdateTestKey::UpdateTestKey() : impl_(std::make_unique<Impl>()) {
    impl_->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (impl_->key == nullptr) {
        throw std::runtime_error("Ed25519 key generation failed");
    }
}

UpdateTestKey::~UpdateTestKey() {
    EVP_PKEY_free(impl_->key);
}

std::string UpdateTestKey::publicKeyBase64() const {
    std::array<std::uint8_t, 32> raw{};
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(impl_->key, raw.data(), &length) != 1 || length != raw.size()) {
        throw std::runtime_error("reading the public key failed");
    }
    return base64Encode(raw);
}

std::string UpdateTestKey::signBase64(std::string_view bytes) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::array<std::uint8_t, 64> signature{};
    std::size_t length = signature.size();
    const auto message = asBytes(bytes);
    // Ed25519 does its own hashing, so the digest argument stays null and the message goes through
    // in one call. The chain stops at the first failure, and the context is freed before the
    // throw.
    const bool signedOK =
        context != nullptr && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, impl_->key) == 1 &&
        EVP_DigestSign(context, signature.data(), &length, message.data(), message.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!signedOK) {
        throw std::runtime_error("signing failed");
    }
    return base64Encode(signature);
}

}  // namespace ruzovired::testing
