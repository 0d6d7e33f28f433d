#include "support/Text.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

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

TEST(Text, TakesTheFirstUserPerceivedCharacters) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t count;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing of empty text", "", 2, ""},
        {"none asked", "abc", 0, ""},
        {"a prefix", "Melissa", 2, "Me"},
        {"all of a shorter text", "M", 2, "M"},
        {"a combining accent stays with its letter", "e\xCC\x81mile", 1, "e\xCC\x81"},
        {"a flag is one character", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xBFx", 1,
         "\xF0\x9F\x87\xA8\xF0\x9F\x87\xBF"},
        {"two-byte letters are not cut", "\xC3\xA9z", 1, "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstGraphemes(c.text, c.count), c.expected) << c.name;
    }
}

TEST(Text, MapsCaseFullyAndTheSameInEveryLocale) {
    struct Case {
        const char* name;
        const char* text;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"ASCII", "Jean-Luc", "JEAN-LUC", "jean-luc"},
        {"sharp s grows to two letters",
         "stra\xC3\x9F"
         "e",
         "STRASSE",
         "stra\xC3\x9F"
         "e"},
        {"accented letters", "\xC3\xA9mile", "\xC3\x89MILE", "\xC3\xA9mile"},
        {"a small i is a capital I outside Turkish", "i", "I", "i"},
        {"capital dotted I lowers with its dot", "\xC4\xB0", "\xC4\xB0", "i\xCC\x87"},
        {"digits and signs are unchanged", "@2+", "@2+", "@2+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uppercased(c.text), c.upper) << c.name;
        EXPECT_EQ(lowercased(c.text), c.lower) << c.name;
    }
}

TEST(Text, CaseMappingIgnoresTheDefaultLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr"), status);
    ASSERT_FALSE(U_FAILURE(status));
    const auto upper = uppercased("i");
    const auto lower = lowercased("I");
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(upper, "I");
    EXPECT_EQ(lower, "i");
}

}  // namespace
}  // namespace ruzovired
