/*
 * Seals and opens AES-256-GCM boxes laid out as nonce, ciphertext and tag. `seal` allocates a box
 * and passes it to `sealInto`, which writes a random nonce at its front and lets `encryptInto`
 * fill in the rest. Opening goes through a `RecordingBoxOpener` made for the single call. Both
 * directions build their associated data with `associatedData`, so item and role must be the same
 * at sealing and opening. The only state shared between calls is the fetched cipher.
 */
#include "storage/RecordingCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <stdexcept>

#include "storage/RecordingBoxOpener.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired::RecordingCrypto {
namespace {

// The tag is joined to the UUID with no separator, so its fixed length is what marks where the
// UUID begins.
static_assert(kFormatTag.size() == 13);

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};

// OpenSSL looks the cipher behind EVP_aes_256_gcm() up in its providers again at every
// initialisation, which costs a good part of sealing a capture chunk; fetched once, it serves every
// thread for the life of the process. Null when no provider has it.
const EVP_CIPHER* aes256Gcm() {
    // Initialisation of a local static is thread-safe, so concurrent first calls fetch the cipher
    // once. A failed fetch is kept as well and is not tried again.
    static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(
        EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
    return cipher.get();
}

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

[[noreturn]] void sealFailed() {
    throw RecordingStoreError::crypto("AES-GCM seal produced no combined box");
}

// Encrypts into `box` after the nonce already there; false on any failure of the cipher.
bool encryptInto(std::span<std::uint8_t> box, std::span<const std::uint8_t> plaintext,
                 const SymmetricKeyData& key, const std::string& aad) {
    const auto* cipher = aes256Gcm();
    Context context(EVP_CIPHER_CTX_new());
    int length = 0;
    std::uint8_t* ciphertext = box.data() + kNonceByteCount;
    // The chain stops at the first step that fails, and its order is the one GCM needs: key and
    // nonce, associated data, plaintext, final, and only then the tag. The nonce is read from the
    // first 12 bytes of `box`, so it must be there before the call.
    return cipher != nullptr && context &&
           EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.bytes().data(), box.data()) == 1 &&
           EVP_EncryptUpdate(context.get(), nullptr, &length, bytesOf(aad), static_cast<int>(aad.size())) ==
               1 &&
           (plaintext.empty() || EVP_EncryptUpdate(context.get(), ciphertext, &length, plaintext.data(),
                                                   static_cast<int>(plaintext.size())) == 1) &&
           EVP_EncryptFinal_ex(context.get(), ciphertext + plaintext.size(), &length) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagByteCount),
                               ciphertext + plaintext.size()) == 1;
}

}  // namespace

// For the role "me" the result is "RUZOVIRED-AE1", the UUID, then "|me". Any change to this text
// makes existing boxes fail authentication.
std::string associatedData(const Uuid& itemId, std::string_view role) {
    std::string aad(kFormatTag);
    aad += itemId.string();
    aad += '|';
    aad += role;
    return aad;
}

std::size_t sealedSize(std::size_t plaintextSize) {
    // The overhead is subtracted from the limit instead of added to the size, so the check can't
    // overflow. The largest size accepted is 2147483647 - 28 = 2147483619.
    if (plaintextSize > static_cast<std::size_t>(INT_MAX) - kOverheadByteCount) {
        sealFailed();
    }
    return plaintextSize + kOverheadByteCount;
}

std::vector<std::uint8_t> seal(std::span<const std::uint8_t> plaintext, const SymmetricKeyData& key,
                               const Uuid& itemId, std::string_view role) {
    std::vector<std::uint8_t> box(sealedSize(plaintext.size()));
    sealInto(plaintext, key, itemId, role, box);
    return box;
}

void sealInto(std::span<const std::uint8_t> plaintext, const SymmetricKeyData& key, const Uuid& itemId,
              std::string_view role, std::span<std::uint8_t> box) {
    if (box.size() != sealedSize(plaintext.size())) {
        throw std::invalid_argument("a sealed box is 28 bytes longer than what it seals");
    }
    // The nonce has to be drawn first because `encryptInto` reads it from the box. A nonce used
    // twice under one key breaks GCM, so a failing generator stops the sealing.
    if (RAND_bytes(box.data(), static_cast<int>(kNonceByteCount)) != 1 ||
        !encryptInto(box, plaintext, key, associatedData(itemId, role))) {
        sealFailed();
    }
}

std::vector<std::uint8_t> open(std::span<const std::uint8_t> box, const SymmetricKeyData& key,
                               const Uuid& itemId, std::string_view role) {
    std::vector<std::uint8_t> plaintext;
    openInto(box, key, itemId, role, plaintext);
    return plaintext;
}

void openInto(std::span<const std::uint8_t> box, const SymmetricKeyData& key, const Uuid& itemId,
              std::string_view role, std::vector<std::uint8_t>& plaintext) {
    // Sets up a context and expands the key on each call; a caller with many boxes of one file
    // saves that by keeping a `RecordingBoxOpener`.
    RecordingBoxOpener(key, itemId, role).openInto(box, plaintext);
}

}  // namespace ruzovired::RecordingCrypto
