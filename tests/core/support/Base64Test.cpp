/*
 * Checks both Base64 alphabets in each direction. Decoding is strict: text that the matching
 * encoder could not have produced gives no result, except that the URL form also accepts correct
 * padding.
 */
#include "support/Base64.h"

#include <gtest/gtest.h>

namespace ruzovired {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytes(plain)) << encoded;
    }
}

TEST(Base64, UsesTheUrlSafeAlphabetWithoutPaddingForUrls) {
    // Chosen to hit the two characters in which the alphabets differ: the first three bytes split
    // into the 6-bit values 62, 63, 62, 63, which are "+/+/" in one and "-_-_" in the other.
    const std::vector<std::uint8_t> data = {0xFB, 0xFF, 0xBF, 0xFE};
    EXPECT_EQ(base64Encode(data), "+/+//g==");
    EXPECT_EQ(base64UrlEncode(data), "-_-__g");
    EXPECT_EQ(base64UrlDecode("-_-__g"), data);
    EXPECT_EQ(base64UrlDecode("-_-__g=="), data);
    EXPECT_EQ(base64UrlEncode(std::string_view("fo")), "Zm8");
}

TEST(Base64, StrictDecodingRefusesMalformedText) {
    for (const char* text : {
             "Zg",      // padding missing
             "Zg=",     // padding short
             "Zg===",   // padding too long
             "Z===",    // a lone character encodes nothing
             "Zm9v=",   // padding after a full group
             "Zm=v",    // padding inside
             "Zm9v\n",  // line break
             "Zm 9v",   // space
             "Zm9-",    // URL-safe character
             "Zh==",    // unused bits set
             "====",
         }) {
        EXPECT_FALSE(base64Decode(text)) << text;
    }
    // Padding may be missing here but not wrong. In "a_b=" the last character stands for 27,
    // binary 011011, whose two lowest bits belong to no byte and would have to be 0.
    for (const char* text : {"Zg=", "Z", "Zm9+", "Zm9v=", "Zh", "a_b="}) {
        EXPECT_FALSE(base64UrlDecode(text)) << text;
    }
}

}  // namespace
}  // namespace ruzovired
