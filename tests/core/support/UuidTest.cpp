#include "support/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace ruzovired {
namespace {

TEST(Uuid, RandomIsVersionFourInUpperCaseAndDiffersEachTime) {
    std::set<Uuid> seen;
    for (int i = 0; i < 64; ++i) {
        auto uuid = Uuid::random();
        auto text = uuid.string();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        EXPECT_EQ(Uuid::parse(text), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, ParsesEitherLetterCaseAndWritesUpperCase) {
    for (const char* text :
         {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}) {
        auto uuid = Uuid::parse(text);
        ASSERT_TRUE(uuid) << text;
        EXPECT_EQ(uuid->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        EXPECT_EQ(uuid->bytes()[0], 0xE6);
        EXPECT_EQ(uuid->bytes()[15], 0x5F);
    }
}

TEST(Uuid, RejectsAnythingButTheHyphenatedForm) {
    for (const char* text : {
             "",
             "E621E1F8C36C495A93FC0C247A3E6E5F",        // no hyphens
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5",     // one digit short
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",   // one digit too many
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",    // not hexadecimal
             "E621E1F8+C36C-495A-93FC-0C247A3E6E5F",    // wrong separator
             "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",  // braces
             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",    // hyphen misplaced
         }) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

}  // namespace
}  // namespace ruzovired
