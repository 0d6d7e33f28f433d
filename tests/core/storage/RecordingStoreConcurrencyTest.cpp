/*
 * Runs two store objects on one folder from several threads, then checks that no audio frame and
 * no change to the record was lost. Two threads append to different channels through one store, a
 * third rewrites the same record through the other, and a fourth keeps listing meanwhile. The
 * writers are joined first and the lister after them, so the final checks read a settled folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "StoreTestKit.h"
#include "storage/RecordingStore.h"

namespace ruzovired {
namespace {

// Capture appends through one store object while the library's store object on the same folder
// rewrites the same record and a third thread lists: no change may be lost and every frame must open.
TEST(RecordingStoreConcurrency, TwoStoresOnOneFolderLoseNoChange) {
    testing::StoreFixture fixture(/*inMemoryFolder=*/true);
    auto& capture = *fixture.store;
    auto library = fixture.makeStore();
    const auto id = capture.begin("evt", "Standup").id;
    constexpr int kRounds = 1000;
    // Size and fill value both depend on the round, so a lost or swapped frame shows up. Round 3
    // of the other side gives 16 + 3 = 19 bytes of value 3 * 2 + 1 = 7.
    const auto chunkFor = [](int round, std::uint8_t channel) {
        return std::vector<std::uint8_t>(16 + round % 64, static_cast<std::uint8_t>(round * 2 + channel));
    };

    std::atomic<bool> writing{true};
    std::jthread lister([&] {
        while (writing.load()) {
            const auto listed = capture.list();
            EXPECT_EQ(listed.items.size(), 1U);
            // A record caught half written would be reported here as corrupt.
            EXPECT_TRUE(listed.corruptItemIds.empty());
        }
    });
    {
        std::jthread me([&] {
            for (int i = 0; i < kRounds; ++i) {
                capture.appendChannel(RecordingChannel::me, id, chunkFor(i, 0));
            }
        });
        std::jthread them([&] {
            for (int i = 0; i < kRounds; ++i) {
                capture.appendChannel(RecordingChannel::them, id, chunkFor(i, 1));
            }
        });
        std::jthread side([&] {
            for (int i = 0; i < kRounds; ++i) {
                library->writeMeFill({48000, i, {{i, 1}}}, id);
                library->writePauses({48000, i, {{i, 0.5}}},
                                     i % 2 == 0 ? RecordingChannel::me : RecordingChannel::them, id);
            }
        });
    }
    // The block above has joined its three writers by now. Without this the join below would never
    // return.
    writing = false;
    lister.join();

    const auto item = library->item(id);
    const auto meFrames = testing::openAllFrames(fixture.file(id, "me.aenc"), fixture.key, id, "me");
    const auto themFrames = testing::openAllFrames(fixture.file(id, "them.aenc"), fixture.key, id, "them");
    ASSERT_EQ(meFrames.size(), static_cast<std::size_t>(kRounds));
    ASSERT_EQ(themFrames.size(), static_cast<std::size_t>(kRounds));
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(meFrames[static_cast<std::size_t>(i)], chunkFor(i, 0));
        EXPECT_EQ(themFrames[static_cast<std::size_t>(i)], chunkFor(i, 1));
    }
    EXPECT_EQ(item.meEncryptedBytes,
              static_cast<std::int64_t>(std::filesystem::file_size(fixture.file(id, "me.aenc"))));
    EXPECT_EQ(item.themEncryptedBytes,
              static_cast<std::int64_t>(std::filesystem::file_size(fixture.file(id, "them.aenc"))));
    EXPECT_EQ(item.meFill, (ChannelFill{48000, kRounds - 1, {{kRounds - 1, 1}}}));
    // Even rounds write this side, so its last round is 998, while the other side ends on 999.
    EXPECT_EQ(item.mePauses, (ChannelPauses{48000, kRounds - 2, {{kRounds - 2, 0.5}}}));
    EXPECT_EQ(item.themPauses, (ChannelPauses{48000, kRounds - 1, {{kRounds - 1, 0.5}}}));
    EXPECT_EQ(item.meetingTitle, "Standup");
    EXPECT_EQ(item.keyFingerprint, fixture.key.fingerprint());
}

}  // namespace
}  // namespace ruzovired
