/*
 * Tests the parsing of the updates document, the choice of a candidate from it, and the comparison
 * of build numbers, all without a network. The fixture's helpers assemble archive and release
 * elements as text, so a case can spoil one attribute and leave the rest valid. An unusable entry
 * is passed over while the rest of the feed still counts, whereas text that is no updates document
 * throws. The last tests call the build number functions directly, because the choice of the
 * highest build rests on them.
 */
#include "updates/UpdateFeed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UpdateTestKey.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

using testing::UpdateTestKey;

class UpdateFeedTest : public ::testing::Test {
  protected:
    std::string archive(const std::string& arch = "x86_64",
                        const std::string& url = "https://dl.example/a.tar.gz",
                        const std::string& length = "1234") const {
        // The signature attribute comes from the fixture and is valid, so an archive built here is
        // rejected only for the attribute a case has changed.
        return "<archive arch=\"" + arch + "\" url=\"" + url + "\" length=\"" + length + "\" signature=\"" +
               signature + "\"/>";
    }
    static std::string release(const std::string& build, const std::string& archives,
                               const std::string& version = "0.5.0") {
        return "<release build=\"" + build + "\" version=\"" + version + "\">" + archives + "</release>";
    }
    static std::optional<std::string> candidateBuild(const std::string& releases,
                                                     const std::string& running) {
        // The machine is fixed to x86_64 instead of being read from the host, so the results are
        // the same wherever the tests run.
        const auto found =
            UpdateFeed::parse("<updates>" + releases + "</updates>").candidate("x86_64", running);
        return found ? std::optional(found->build) : std::nullopt;
    }

    // The key must be declared before signature, whose initializer signs with it.
    UpdateTestKey key;
    std::string signature = key.signBase64("archive");
};

TEST_F(UpdateFeedTest, TheCandidateIsTheHighestBuildForThisMachineStrictlyAboveTheRunningOne) {
    struct CandidateCase {
        std::string name;
        std::string releases;
        std::string running;
        std::optional<std::string> expected;
    };
    const std::vector<CandidateCase> candidateCases = {
        {"a newer build", release("4100", archive()), "4002", "4100"},
        {"the running build", release("4002", archive()), "4002", std::nullopt},
        {"an older build", release("3999", archive()), "4002", std::nullopt},
        {"the highest of several",
         release("4100", archive()) + release("4300", archive()) + release("4200", archive()), "4002",
         "4300"},
        {"by value, not as text", release("10000", archive()) + release("9999", archive()), "4002", "10000"},
        {"leading zeros don't count", release("04002", archive()), "4002", std::nullopt},
        {"another machine only", release("4100", archive("aarch64")), "4002", std::nullopt},
        {"the highest lacks this machine", release("4300", archive("aarch64")) + release("4100", archive()),
         "4002", "4100"},
        {"not digits only", release("4100b", archive()) + release("v4200", archive()), "4002", std::nullopt},
        {"no version", release("4100", archive(), ""), "4002", std::nullopt},
        {"plain http off this computer", release("4100", archive("x86_64", "http://dl.example/a.tar.gz")),
         "4002", std::nullopt},
        {"plain http off this computer beside a good one",
         release("4300", archive("x86_64", "http://dl.example/a.tar.gz")) + release("4100", archive()),
         "4002", "4100"},
        {"plain http to this computer", release("4100", archive("x86_64", "http://127.0.0.1:8080/a.tar.gz")),
         "4002", "4100"},
        {"a file address", release("4100", archive("x86_64", "file:///tmp/a.tar.gz")), "4002", std::nullopt},
        {"a length that is no number", release("4100", archive("x86_64", "https://dl.example/a", "12x")),
         "4002", std::nullopt},
        {"a length of zero", release("4100", archive("x86_64", "https://dl.example/a", "0")), "4002",
         std::nullopt},
        {"a running build that is not digits only", release("4100", archive()), "4002-dev", std::nullopt},
    };
    for (const auto& candidateCase : candidateCases) {
        SCOPED_TRACE(candidateCase.name);
        EXPECT_EQ(candidateBuild(candidateCase.releases, candidateCase.running), candidateCase.expected);
    }
}

TEST_F(UpdateFeedTest, TheCandidateCarriesTheReleaseAndTheArchiveForThisMachine) {
    // The aarch64 archive comes first, so taking the first archive of the release without matching
    // the machine would give the wrong address and length.
    const auto feed = UpdateFeed::parse("<updates>" +
                                        release("4100",
                                                archive("aarch64", "https://dl.example/arm.tar.gz") +
                                                    archive("x86_64", "https://dl.example/x86.tar.gz", "77"),
                                                "0.6.1") +
                                        "</updates>");
    const auto candidate = feed.candidate("x86_64", "4002");
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->version, "0.6.1");
    EXPECT_EQ(candidate->archive.url.string(), "https://dl.example/x86.tar.gz");
    EXPECT_EQ(candidate->archive.length, 77u);
    // The candidate holds the decoded signature, so the attribute's text is decoded before the two
    // are compared.
    EXPECT_EQ(candidate->archive.signature, *UpdatePublicKey::decodeSignature(signature));
}

TEST_F(UpdateFeedTest, AnArchiveWithABadSignatureAttributeIsLeftOut) {
    const auto feed = UpdateFeed::parse(
        "<updates><release build=\"4100\" version=\"1\">"
        "<archive arch=\"x86_64\" url=\"https://dl.example/a\" length=\"5\" signature=\"AAAA\"/>"
        "</release></updates>");
    // The release itself survives with an empty archive list. It then yields no candidate, even
    // though 4100 is well above the running build 1.
    ASSERT_EQ(feed.releases().size(), 1u);
    EXPECT_TRUE(feed.releases()[0].archives.empty());
    EXPECT_FALSE(feed.candidate("x86_64", "1"));
}

TEST_F(UpdateFeedTest, TextThatIsNotAnUpdatesDocumentIsNoFeed) {
    // Covers empty text, text that isn't XML, a well-formed document with another root element,
    // and a root that is never closed. All four must surface as UpdateFetchError.
    for (const std::string text : {"", "not xml", "<other/>", "<updates>"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(UpdateFeed::parse(text), UpdateFetchError);
    }
}

TEST(UpdateBuildNumberTest, BuildsCompareByValue) {
    // As text, "999" would sort after "1000"; by value it is the smaller.
    EXPECT_LT(compareBuildNumbers("999", "1000"), 0);
    EXPECT_EQ(compareBuildNumbers("007", "7"), 0);
    EXPECT_GT(compareBuildNumbers("4100", "4002"), 0);
    // Thirty digits don't fit in a 64-bit integer, so converting both sides to one before
    // comparing would not do.
    EXPECT_GT(compareBuildNumbers("123456789012345678901234567890", "99"), 0);
    // Leading zeros are allowed, but at least one digit is required and a sign is refused.
    EXPECT_TRUE(isBuildNumber("0123"));
    EXPECT_FALSE(isBuildNumber(""));
    EXPECT_FALSE(isBuildNumber("+1"));
}

TEST(UpdateBuildNumberTest, TheRunningMachineIsUnamesMachine) {
    // The value depends on the computer that runs the test, so only its presence is checked.
    EXPECT_FALSE(UpdateFeed::runningMachine().empty());
}

}  // namespace
}  // namespace ruzovired
