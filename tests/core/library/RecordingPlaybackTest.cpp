/*
 * Checks how a recording's two channels are turned into players, started together and stopped,
 * without making a sound. The playback object reads the channels from a real store and hands them
 * to a scripted factory, which keeps the audio it was given and the players it made. The tests
 * then read the factory's records to see what was prepared, started or stopped.
 */
#include <gtest/gtest.h>

#include "core/library/LibraryStoreFixture.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired {
namespace {

class RecordingPlaybackTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    std::shared_ptr<ScriptedRecordingAudioPlayerFactory> factory =
        std::make_shared<ScriptedRecordingAudioPlayerFactory>();
    // Declared after factory because members are initialised in order of declaration and this one
    // takes the factory.
    RecordingPlayback playback{store, factory};
};

TEST_F(RecordingPlaybackTest, BothChannelsStartTogetherAfterTheLatestClockReading) {
    const auto item = record("evt-1", "Both", clock, 16, 24);
    // The two clock readings differ by half a second. Both players must get the same start time,
    // the later reading plus a lead of 0.08 s: 100.5 + 0.08 = 100.58.
    factory->clocks = {100.0, 100.5};

    playback.play(item.id);

    ASSERT_EQ(factory->made.size(), 2u);
    EXPECT_EQ(factory->audio[0], store->readChannel(RecordingChannel::me, item.id));
    EXPECT_EQ(factory->audio[1], store->readChannel(RecordingChannel::them, item.id));
    for (const auto& player : factory->made) {
        EXPECT_TRUE(player->wasPrepared());
        ASSERT_TRUE(player->startedAt());
        EXPECT_DOUBLE_EQ(*player->startedAt(), 100.58);
    }
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_TRUE(playback.isPlaying(item.id));
}

TEST_F(RecordingPlaybackTest, PlayingAnotherRecordingStopsTheFirst) {
    const auto first = record("evt-1", "A", clock);
    const auto second = record("evt-2", "B", clock);
    playback.play(first.id);
    // A copy of the list, so the loop below looks at the first recording's players and not at
    // those made for the second.
    const auto firstPlayers = factory->made;

    playback.play(second.id);

    for (const auto& player : firstPlayers) {
        EXPECT_TRUE(player->wasStopped());
    }
    EXPECT_FALSE(playback.isPlaying(first.id));
    EXPECT_TRUE(playback.isPlaying(second.id));
}

TEST_F(RecordingPlaybackTest, AMissingChannelPlaysTheOtherAlone) {
    const auto item = record("evt-1", "Me only", clock, 16, 24);
    // Losing one channel's file is not an error as long as the other can be played.
    std::filesystem::remove(folderOf(item.id) / "them.aenc");

    playback.play(item.id);

    ASSERT_EQ(factory->made.size(), 1u);
    EXPECT_EQ(factory->audio[0], store->readChannel(RecordingChannel::me, item.id));
    EXPECT_TRUE(playback.isPlaying());
}

TEST_F(RecordingPlaybackTest, NothingPlayableFailsAndLeavesNothingPlaying) {
    // Begun but never given any audio, so neither channel has a file.
    const auto silent = store->begin("evt-1", std::string("Silent")).id;
    const auto gone = record("evt-2", "Gone", clock).id;
    const auto playing = record("evt-3", "Playing", clock).id;
    std::filesystem::remove_all(folderOf(gone));
    // An empty text means that the message is not compared, only the error's kind.
    const struct {
        const char* name;
        Uuid id;
        std::string text;
    } cases[] = {
        {"no channel file", silent, "no playable channel for " + silent.string()},
        {"a deleted folder", gone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Something is playing before each failing call, so the checks afterwards show that a
        // failed play also stops what was running.
        playback.play(playing);
        try {
            playback.play(c.id);
            FAIL() << "played nothing without failing";
        } catch (const RecordingStoreError& error) {
            EXPECT_EQ(error.kind(), RecordingStoreError::Kind::notFound);
            if (!c.text.empty()) {
                EXPECT_EQ(error.text(), c.text);
            }
        }
        EXPECT_FALSE(playback.isPlaying());
        EXPECT_FALSE(playback.isPlaying(playing));
    }
}

TEST_F(RecordingPlaybackTest, AChannelThatDoesNotDecodeFailsTheWholePlay) {
    const auto item = record("evt-1", "Bad", clock, 16, 24);
    // The factory refuses audio that starts with this byte. The first channel gets past it, as the
    // single player made below shows.
    factory->undecodableFirstByte = store->readChannel(RecordingChannel::them, item.id).front();

    EXPECT_THROW(playback.play(item.id), std::runtime_error);

    ASSERT_EQ(factory->made.size(), 1u);
    // The first player exists but was never started: starting waits until the players for both
    // channels have been made, so half a recording is never heard.
    EXPECT_FALSE(factory->made[0]->startedAt());
    EXPECT_FALSE(playback.isPlaying());
}

TEST_F(RecordingPlaybackTest, PlayersThatRanOutAreHeldButNoLongerPlaying) {
    const auto item = record("evt-1", "Ends", clock);
    // Stopping with nothing playing must be harmless.
    playback.stop();
    playback.play(item.id);
    for (const auto& player : factory->made) {
        player->reachEnd();
    }
    // The answer depends on whether the players are still running, not on whether any are held.
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_FALSE(playback.isPlaying(item.id));
    // Players that have run out are still held, so a later stop reaches them.
    playback.stop();
    for (const auto& player : factory->made) {
        EXPECT_TRUE(player->wasStopped());
    }
}

}  // namespace
}  // namespace ruzovired
