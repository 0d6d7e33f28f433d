/*
 * Checks which mark a library row gets and how a seed string becomes a ramp index from 0 to 5. The
 * mark test takes its expected index from identityRampIndex itself, so the hash is pinned by the
 * second test alone.
 */
#include <gtest/gtest.h>

#include "library/LibraryRow.h"
#include "library/MeetingsList.h"

namespace ruzovired {
namespace {

LibraryRow markTestRow() {
    return LibraryRow{.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")};
}

TEST(MeetingsListMark, RowsGetTheBrandACallInitialsOrALogo) {
    auto internal = markTestRow();
    // Being internal wins over the company name, which would otherwise give initials.
    internal.isInternal = true;
    internal.companyName = "Acme";
    EXPECT_EQ(MeetingsList::mark(internal), MeetingsList::Mark(MeetingsList::Orvik{}));

    auto noCompany = markTestRow();
    EXPECT_EQ(MeetingsList::mark(noCompany), MeetingsList::Mark(MeetingsList::Call{}));
    // An empty name counts as no company, just like an unset one.
    noCompany.companyName = "";
    EXPECT_EQ(MeetingsList::mark(noCompany), MeetingsList::Mark(MeetingsList::Call{}));

    auto company = markTestRow();
    company.companyName = "\u00e9clair labs";
    // The letter is upper-cased beyond ASCII, while the index is seeded with the name as written.
    const MeetingsList::Initials initials{.letter = "\u00c9",
                                          .rampIndex = MeetingsList::identityRampIndex("\u00e9clair labs")};
    EXPECT_EQ(MeetingsList::mark(company), MeetingsList::Mark(initials));
    company.companyLogoURL = "https://logo.example/acme.png";
    EXPECT_EQ(
        MeetingsList::mark(company),
        MeetingsList::Mark(MeetingsList::Logo{.url = "https://logo.example/acme.png", .fallback = initials}));
}

TEST(MeetingsListMark, TheRampIndexHashesUtf16CodeUnits) {
    const std::vector<std::pair<const char*, int>> seeds{
        {"", 0},
        {"A", 65 % 6},
        {"Ab", (65 * 31 + 98) % 6},
        // One character beyond the basic plane counts as its two surrogates.
        {"\U0001F600", static_cast<int>((0xD83Du * 31u + 0xDE00u) % 6u)},
        // Long enough to wrap at 2^32.
        {"Acme Corporation International", -1},
    };
    // -1 marks a seed whose exact index is worked out after the loop.
    for (const auto& [seed, expected] : seeds) {
        const auto index = MeetingsList::identityRampIndex(seed);
        if (expected >= 0) {
            EXPECT_EQ(index, expected) << seed;
        }
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 6);
    }
    // The seed is plain ASCII, so its bytes equal its UTF-16 units, and unsigned arithmetic wraps
    // at 2^32.
    std::uint32_t hash = 0;
    for (const char c : std::string("Acme Corporation International")) {
        hash = hash * 31u + static_cast<std::uint32_t>(c);
    }
    EXPECT_EQ(MeetingsList::identityRampIndex("Acme Corporation International"), static_cast<int>(hash % 6u));
}

}  // namespace
}  // namespace ruzovired
