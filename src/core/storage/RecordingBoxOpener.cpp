/*
 * Decrypts sealed boxes with an OpenSSL context that is keyed once in the constructor and then
 * restarted with a new nonce for each box. `openInto` checks the length, splits the box into
 * nonce, ciphertext and tag, and decrypts straight into the caller's buffer. The context changes
 * with every call, which is why one opener can't be shared between threads at the same time.
 */
#include "storage/RecordingBoxOpener.h"

#include <openssl/crypto.h>

#include <climits>

#include "storage/AesGcmError.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired {
namespace {

[[noreturn]] void boxOpenerCannotRun() {
    throw RecordingStoreError::crypto("AES-GCM open could not run");
}

}  // namespace

RecordingBoxOpener::RecordingBoxOpener(const SymmetricKeyData& key, const Uuid& itemId, std::string_view role)
    : associatedData_(RecordingCrypto::associatedData(itemId, role)), context_(EVP_CIPHER_CTX_new()) {
    // The nonce comes with each box; the key schedule is the same for all of them.
    if (!context_ ||
        EVP_DecryptInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, key.bytes().data(), nullptr) != 1) {
        boxOpenerCannotRun();
    }
}

void RecordingBoxOpener::openInto(std::span<const std::uint8_t> box, std::vector<std::uint8_t>& plaintext) {
    using RecordingCrypto::kNonceByteCount;
    using RecordingCrypto::kOverheadByteCount;
    using RecordingCrypto::kTagByteCount;
    // OpenSSL takes lengths as `int`, hence the upper limit. A box of exactly 28 bytes is valid
    // and opens to an empty plaintext.
    if (box.size() < kOverheadByteCount || box.size() > static_cast<std::size_t>(INT_MAX)) {
        throw AesGcmError(AesGcmError::Kind::malformed);
    }
    plaintext.resize(box.size() - kOverheadByteCount);
    const auto nonce = box.first(kNonceByteCount);
    const auto ciphertext = box.subspan(kNonceByteCount, plaintext.size());
    const auto tag = box.last(kTagByteCount);
    auto* context = context_.get();
    int length = 0;
    // Passing null for cipher and key keeps the expanded key and replaces only the nonce. The
    // order is fixed: associated data first, marked by the null output pointer, then ciphertext,
    // and the expected tag before the final call that compares it.
    const bool ready =
        EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
        EVP_DecryptUpdate(context, nullptr, &length,
                          reinterpret_cast<const unsigned char*>(associatedData_.data()),
                          static_cast<int>(associatedData_.size())) == 1 &&
        (plaintext.empty() || EVP_DecryptUpdate(context, plaintext.data(), &length, ciphertext.data(),
                                                static_cast<int>(ciphertext.size())) == 1) &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagByteCount),
                            const_cast<std::uint8_t*>(tag.data())) == 1;
    if (!ready) {
        boxOpenerCannotRun();
    }
    if (EVP_DecryptFinal_ex(context, plaintext.data() + plaintext.size(), &length) != 1) {
        // The decrypted bytes are already in the buffer when the tag is checked. They are wiped
        // before `clear`, which only sets the size to zero and would leave them in memory.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        plaintext.clear();
        throw AesGcmError(AesGcmError::Kind::authenticationFailure);
    }
}

}  // namespace ruzovired
