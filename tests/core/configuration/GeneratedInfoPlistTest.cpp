/*
 * Loads the Info.plist that the build generated and checks that the program's own readers accept
 * it. One parsed dictionary feeds the environment, the version line and the direct entry lookups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "configuration/AppEnvironment.h"
#include "configuration/InfoPlist.h"
#include "configuration/RuzoviredVersion.h"

#ifndef ORVIK_GENERATED_INFO_PLIST
#error "the build names the generated Info.plist in ORVIK_GENERATED_INFO_PLIST"
#endif

namespace ruzovired {
namespace {

TEST(GeneratedInfoPlist, ValidatesAndCarriesTheEntriesTheProgramReads) {
    const auto plist = InfoPlist::load(ORVIK_GENERATED_INFO_PLIST);

    const auto env = AppEnvironment::from(plist);
    EXPECT_EQ(env.bundleIdentifier(), "ai.brenvale.ruzovired");

    const auto* build = plistEntry<std::string>(plist, "CFBundleVersion");
    ASSERT_NE(build, nullptr);
    // Needed beside the digit check, because all_of is true for an empty string.
    EXPECT_FALSE(build->empty());
    EXPECT_TRUE(std::all_of(build->begin(), build->end(), [](char c) { return c >= '0' && c <= '9'; }))
        << *build;
    EXPECT_NE(plistEntry<std::string>(plist, "CFBundleShortVersionString"), nullptr);
    EXPECT_TRUE(RuzoviredVersion::bundleDisplay(&plist).has_value());

    const auto* publicKey = plistEntry<std::string>(plist, "ORVIKUpdateFeedPublicKey");
    ASSERT_NE(publicKey, nullptr);
    // Checks the length alone; the content of the key is not examined.
    EXPECT_EQ(publicKey->size(), 44U);
    // Compares the pointer, not the value, so an entry set to false passes as well; a missing or
    // non-boolean one fails.
    EXPECT_NE(plistEntry<bool>(plist, "ORVIKUpdateAutomaticChecks"), nullptr);

    // Entries only the other desktop system reads have no reader here.
    for (const char* key :
         {"LSUIElement", "LSMinimumSystemVersion", "CFBundleURLTypes", "NSMicrophoneUsageDescription"}) {
        EXPECT_EQ(plist.count(key), 0U) << key;
    }
}

}  // namespace
}  // namespace ruzovired
