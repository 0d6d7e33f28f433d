/*
 * Checks how the version line shown to the user is formed from version, build number and revision,
 * and how a test build is recognised. Single texts are trimmed and limited first, then joined, and
 * the joined line is held to the same forty-character limit. The plist tests at the end feed the
 * same rules from dictionary entries, where a value of the wrong kind counts as absent.
 */
#include "configuration/RuzoviredVersion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "configuration/UpdateChannel.h"

namespace ruzovired {
namespace {

using Text = std::optional<std::string>;

// Counts pieces, not bytes: forty accented letters make a text of 120 bytes. A count of zero or
// less gives an empty text.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// "e" and a combining acute accent: one character the user sees, three bytes.
const std::string kAccented = "e\u0301";

// Blank text becomes no value, and text over the limit is dropped whole rather than cut. The
// accented cases show that the limit counts visible characters: forty pass although they take 120
// bytes, and forty-one do not.
TEST(RuzoviredVersionNormalized, TrimsAndLimitsToFortyCharacters) {
    const std::pair<Text, Text> cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \n\t", std::nullopt},
        {" 0.4.2\n", "0.4.2"},
        {repeated("9", 40), repeated("9", 40)},
        {repeated("9", 41), std::nullopt},
        {repeated(kAccented, 40), repeated(kAccented, 40)},
        {repeated(kAccented, 41), std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.value_or("<absent>"));
        EXPECT_EQ(RuzoviredVersion::normalized(input), expected);
    }
}

// The first three fields are raw inputs, before any trimming. An absent expected value means that
// no line is shown.
struct DisplayCase {
    Text shortVersion;
    Text build;
    Text gitSHA;
    Text expected;
};

TEST(RuzoviredVersionDisplay, FormsTheVersionLine) {
    // Thirty characters: six for "1.0.0-" and 24 more. With " (1234567890)" the line would need
    // 43, so nothing is shown. The hyphen alone does not select the -dev form, which would have
    // fitted at exactly 40 with " (abc1234)".
    const std::string thirty = "1.0.0-" + repeated("x", 24);
    // A -dev version shows the revision in place of the build number and falls back to the build
    // without one. Revisions must be lowercase hex and are not trimmed: 7 and 12 characters pass,
    // 6 and 13 do not. At the limit, 26 digits plus " (1)" make 30, and the dot with its two
    // spaces and seven revision characters bring it to 40. With 28 digits the sum is 42, so the
    // revision is dropped and 32 remain.
    const DisplayCase cases[] = {
        {"0.4.2", "4002", std::nullopt, "0.4.2 (4002)"},
        {"0.4.2", "4002", "abc1234", "0.4.2 (4002) \u00b7 abc1234"},
        {"0.5.0-dev", "4100", "abc1234", "0.5.0-dev (abc1234)"},
        {"0.5.0-dev", std::nullopt, "abc1234", "0.5.0-dev (abc1234)"},
        {"0.5.0-dev", "4100", std::nullopt, "0.5.0-dev (4100)"},
        {"0.4.2", "4002", "abcdef123456", "0.4.2 (4002) \u00b7 abcdef123456"},
        // Revisions the build would not write are ignored.
        {"0.4.2", "4002", "ABC1234", "0.4.2 (4002)"},
        {"0.4.2", "4002", "abc123", "0.4.2 (4002)"},
        {"0.4.2", "4002", "abcdef1234567", "0.4.2 (4002)"},
        {"0.4.2", "4002", "abc1234\n", "0.4.2 (4002)"},
        {"0.4.2", "4002", " abc1234", "0.4.2 (4002)"},
        {"0.4.2", "4002", "abc123g", "0.4.2 (4002)"},
        {std::nullopt, "4002", "abc1234", "4002 \u00b7 abc1234"},
        {"0.4.2", std::nullopt, std::nullopt, "0.4.2"},
        {" 0.4.2 ", "\t4002\n", std::nullopt, "0.4.2 (4002)"},
        {std::nullopt, std::nullopt, "abc1234", std::nullopt},
        {"  ", "", "abc1234", std::nullopt},
        // Too long together: nothing at all, not the version alone.
        {thirty, "1234567890", "abc1234", std::nullopt},
        {repeated("1", 41), "4002", std::nullopt, "4002"},
        // The revision does not fit: the line without it.
        {repeated("1", 28), "1", "abcdef1", repeated("1", 28) + " (1)"},
        // Forty characters exactly, the middle dot counting as one.
        {repeated("1", 26), "1", "abcdef1", repeated("1", 26) + " (1) \u00b7 abcdef1"},
        {repeated(kAccented, 26), "1", "abcdef1", repeated(kAccented, 26) + " (1) \u00b7 abcdef1"},
    };
    for (const auto& c : cases) {
        // Names the inputs in a failure message, with a marker that tells an absent text from an
        // empty one.
        SCOPED_TRACE(c.shortVersion.value_or("<absent>") + " | " + c.build.value_or("<absent>") + " | " +
                     c.gitSHA.value_or("<absent>"));
        EXPECT_EQ(RuzoviredVersion::display(c.shortVersion, c.build, c.gitSHA), c.expected);
    }
}

TEST(RuzoviredVersionBundleDisplay, ReadsOnlyTextEntries) {
    // A null dictionary is a valid argument and gives no version line.
    EXPECT_EQ(RuzoviredVersion::bundleDisplay(nullptr), std::nullopt);
    const PlistDictionary empty;
    EXPECT_EQ(RuzoviredVersion::bundleDisplay(&empty), std::nullopt);

    const PlistDictionary full{
        {"CFBundleShortVersionString", "0.4.2"}, {"CFBundleVersion", "4002"}, {"ORVIKGitSHA", "abc1234"}};
    EXPECT_EQ(RuzoviredVersion::bundleDisplay(&full), "0.4.2 (4002) \u00b7 abc1234");

    // The build number is an integer here. It is not converted to text but left out, and the line
    // closes up around it.
    const PlistDictionary numbers{
        {"CFBundleShortVersionString", "0.4.2"}, {"CFBundleVersion", 4002}, {"ORVIKGitSHA", "abc1234"}};
    EXPECT_EQ(RuzoviredVersion::bundleDisplay(&numbers), "0.4.2 \u00b7 abc1234");
}

TEST(UpdateChannelIsTestBuild, OnlyTheExactDevText) {
    EXPECT_FALSE(UpdateChannel::isTestBuild(nullptr));
    // The channel text is compared exactly, without the trimming that version texts get, so a
    // stray space or line break means no test build. A boolean or an array holding "dev" does not
    // count either.
    const std::pair<PlistDictionary, bool> cases[] = {
        {{}, false},
        {{{"CFBundleIdentifier", "ai.brenvale.ruzovired"}}, false},
        {{{"ORVIKUpdateChannel", "dev"}}, true},
        {{{"ORVIKUpdateChannel", "Dev"}}, false},
        {{{"ORVIKUpdateChannel", " dev"}}, false},
        {{{"ORVIKUpdateChannel", "dev\n"}}, false},
        {{{"ORVIKUpdateChannel", "release"}}, false},
        {{{"ORVIKUpdateChannel", true}}, false},
        {{{"ORVIKUpdateChannel", PlistArray{"dev"}}}, false},
    };
    for (const auto& [info, expected] : cases) {
        EXPECT_EQ(UpdateChannel::isTestBuild(&info), expected);
    }
}

}  // namespace
}  // namespace ruzovired
