/*
 * Checks SHA-256 digests against published test values, both in one call and fed in pieces.
 */
#include "support/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace ruzovired {
namespace {

// The high half of each byte comes first, so 0xba becomes "ba".
std::string hex(const Sha256::Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (auto byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

TEST(Sha256, MatchesTheKnownDigests) {
    // The third text is 56 bytes long. With the padding byte and the 8-byte length it needs 65
    // bytes, one more than a block, so it covers padding that spills into a second block.
    const std::pair<const char*, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(hex(sha256(std::string_view(text))), digest) << text;
    }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWholeAndFinishStartsOver) {
    Sha256 hash;
    std::string million(1'000'000, 'a');
    // A million is no multiple of 4096: after 244 full pieces, substr cuts the last one to 576
    // bytes.
    for (std::size_t at = 0; at < million.size(); at += 4096) {
        hash.update(std::string_view(million).substr(at, 4096));
    }
    EXPECT_EQ(hex(hash.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    hash.update(std::string_view("abc"));
    EXPECT_EQ(hash.finish(), sha256(std::string_view("abc")));
}

}  // namespace
}  // namespace ruzovired
