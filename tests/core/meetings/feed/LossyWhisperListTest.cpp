/*
 * Checks which JSON values LossyWhisperList refuses as a whole: anything but an array throws a
 * DecodingError, while an array decodes without an error even if its elements are not usable
 * whispers.
 */
#include "meetings/feed/LossyWhisperList.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/StrictJson.h"

namespace ruzovired {
namespace {

TEST(LossyWhisperList, OnlyAValueThatIsNotAListFails) {
    struct Case {
        const char* name;
        const char* json;
        bool fails;
    };
    // null fails like any other value that is not an array; it is not read as an empty list.
    const Case cases[] = {
        {"an object", R"({"kind":"deal_risk"})", true},
        {"a text", R"("whispers")", true},
        {"null", "null", true},
        {"an empty list", "[]", false},
        {"a list of anything", R"([1,{"kind":"nope"}])", false},
    };
    for (const auto& c : cases) {
        const auto value = nlohmann::json::parse(c.json);
        if (c.fails) {
            EXPECT_THROW(LossyWhisperList::decode(value), strictjson::DecodingError) << c.name;
        } else {
            EXPECT_NO_THROW(LossyWhisperList::decode(value)) << c.name;
        }
    }
}

}  // namespace
}  // namespace ruzovired
