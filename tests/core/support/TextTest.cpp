#include "support/Text.h"

#include <gtest/gtest.h>

namespace ruzovired {
namespace {

TEST(Text, CountsUserPerceivedCharacters) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},
        {"abc1234", 7},
        {"e\xCC\x81", 1},                         // e + combining acute
        {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xBF", 1},  // flag: two regional indicators
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},  // ZWJ family
        {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 1},  // conjoining Hangul jamo
        {"0.4.2 (4002) \xC2\xB7 abc1234", 22},
        {"\r\n", 1},
    };
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(graphemeCount(text), count) << text;
    }
}

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"  \t\n\r", ""},
        {" org_1 ", "org_1"},
        {"\xC2\xA0key\xE3\x80\x80", "key"},              // no-break space, ideographic space
        {"\xE2\x80\xA8\xC2\x85x y\xE2\x80\x89", "x y"},  // line separator, NEL, thin space
        {"a \n b", "a \n b"},
        {"\xE2\x80\x8Bzw", "\xE2\x80\x8Bzw"},  // zero-width space is not White_Space
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(trimWhitespace(text), trimmed) << text;
    }
}

}  // namespace
}  // namespace ruzovired
