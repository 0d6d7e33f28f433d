/*
 * Tests the limit of 64 nesting levels for JSON text. A scan of the raw text decides whether it
 * nests too deep, and two parsers must keep to the same limit: one returns a discarded value, the
 * other throws a decoding error.
 */
#include "support/JsonNesting.h"

#include <gtest/gtest.h>

#include <string>

#include "support/StrictJson.h"

namespace ruzovired {
namespace {

// `levels` arrays one inside the other, under a key of an object (which counts as one level).
std::string nestedUnderKey(std::size_t levels) {
    // The object takes one level, so 64 levels are the object and 63 arrays. Pass at least 2: with
    // 1 the key has no value, and with 0 the subtraction wraps round.
    return "{\"k\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

// For a count of 3 this gives [[],[],[]], which is two levels deep however many siblings there
// are.
std::string manySiblings(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "[]" : ",[]";
    }
    return text + "]";
}

TEST(JsonNesting, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        std::string name;
        std::string text;
        bool tooDeep;
    };
    // The hundred brackets inside strings would exceed the limit if they were counted. With the
    // leading ]]], a count that fell to -3 would peak at 62 and let 65 levels through, so it must
    // not go below zero.
    for (const Case& c : {
             Case{"sixty-four levels", nestedUnderKey(64), false},
             Case{"sixty-five levels", nestedUnderKey(65), true},
             Case{"ten thousand levels", nestedUnderKey(10000), true},
             Case{"brackets inside a string", "{\"k\":\"" + std::string(100, '[') + "\"}", false},
             Case{"an escaped quote keeps the string open", "{\"k\":\"\\\"" + std::string(100, '{') + "\"}",
                  false},
             Case{"siblings do not add up", manySiblings(100), false},
             Case{"closing brackets first do not lower the count", "]]]" + nestedUnderKey(65), true},
         }) {
        EXPECT_EQ(nestsTooDeep(c.text), c.tooDeep) << c.name;
    }
}

TEST(JsonNesting, DeeperDocumentsAreMalformedWhereverTheyAreRead) {
    EXPECT_TRUE(parseBoundedJson(nestedUnderKey(64)).is_object());
    EXPECT_TRUE(parseBoundedJson(nestedUnderKey(10000)).is_discarded());
    EXPECT_TRUE(parseBoundedJson("{not json").is_discarded());

    EXPECT_NO_THROW(strictjson::parse(nestedUnderKey(64)));
    try {
        strictjson::parse(nestedUnderKey(10000));
        // Without this, a parse that throws nothing would pass unnoticed.
        ADD_FAILURE() << "parsed";
    } catch (const strictjson::DecodingError& error) {
        EXPECT_EQ(error.description(), "nested deeper than 64 levels");
    }
}

}  // namespace
}  // namespace ruzovired
