/*
 * Plays synthetic tones through a real PulseAudio server and listens to what comes out. A
 * generated sine is encoded as AAC, written into the store as a channel and played, while the
 * sink's monitor is captured through a pipe. The server's own list of streams shows when playback
 * appears and disappears. The server works asynchronously, so those checks poll instead of looking
 * once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "capture/encoding/AACEncoder.h"
#include "common/PulseTestServer.h"
#include "core/library/LibraryStoreFixture.h"
#include "library/PulseMixStream.h"
#include "library/PulseRecordingPlayerFactory.h"
#include "library/RecordingPlayback.h"

namespace ruzovired {
namespace {

// Seconds of a tone as ADTS AAC, encoded as the recorder encodes.
std::vector<std::uint8_t> playbackTone(double hz, double seconds) {
    // One 32-bit float sample for a single channel makes a frame of 4 bytes, which is also the
    // factor used to view the samples as bytes below.
    const CaptureFormat format{
        .sampleRate = 48000, .channelCount = 1, .bitsPerChannel = 32, .isFloat = true, .bytesPerFrame = 4};
    AACEncoder encoder(format);
    std::vector<float> samples(static_cast<std::size_t>(48000 * seconds));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        // Half of full scale is well above the 0.2 level at which the listening test begins to
        // collect samples. The phase is computed in double so that it stays exact over long tones.
        samples[index] = 0.5F * static_cast<float>(
                                    std::sin(2 * std::numbers::pi * hz * static_cast<double>(index) / 48000));
    }
    auto adts =
        encoder.encode(std::span(reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 4));
    // The encoder hands out the last of its data only when finished. Without this tail the end of
    // the tone would be missing.
    const auto tail = encoder.finish();
    adts.insert(adts.end(), tail.begin(), tail.end());
    return adts;
}

bool playbackSinkInputPresent(std::uint32_t index) {
    // The first column of the short listing is the stream's index, compared here as text.
    for (const auto& row : testing::tabRows(testing::run({"pactl", "list", "short", "sink-inputs"}))) {
        if (!row.empty() && row[0] == std::to_string(index)) {
            return true;
        }
    }
    return false;
}

class RecordingPlaybackPulseTest : public ::testing::Test, protected testing::LibraryStoreFixture {};

TEST_F(RecordingPlaybackPulseTest, ARecordedToneReachesTheSinkAndStopRemovesTheStream) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock serverLock(server);
    const auto item = store->begin("evt-1", std::string("Tone"));
    store->writeChannel(RecordingChannel::me, item.id, playbackTone(440, 3));
    store->finalize(item.id, 3);
    auto factory = PulseRecordingPlayerFactory::live();
    RecordingPlayback playback(store, factory);

    // The monitor is read for at most ten seconds, long enough for the tone to come round.
    std::unique_ptr<FILE, int (*)(FILE*)> monitor(
        ::popen(
            "timeout 10 parec --device=call_out.monitor --format=float32le --rate=48000 --channels=1 --raw "
            "--latency-msec=20",
            "r"),
        ::pclose);
    // The capture is opened before playback starts so that the tone is not missed. A non-null pipe
    // shows only that a shell was launched; if the command itself fails, the read loop ends with
    // nothing heard.
    ASSERT_TRUE(monitor);
    playback.play(item.id);
    auto stream = factory->currentStream();
    ASSERT_TRUE(stream);
    // The index is kept and the handle let go, so the test does not itself hold on to the stream
    // whose removal it checks later.
    const auto index = stream->serverIndex();
    stream.reset();
    EXPECT_TRUE(playback.isPlaying(item.id));
    EXPECT_TRUE(testing::pollUntil([&] { return playbackSinkInputPresent(index); }));

    // Half a second of what the sink plays, read once the tone is flowing.
    std::vector<float> heard;
    // 4800 samples are a tenth of a second at 48000 Hz, and the 24000 wanted below are half a
    // second.
    std::vector<float> block(4800);
    while (heard.size() < 24000) {
        const auto got = std::fread(block.data(), sizeof(float), block.size(), monitor.get());
        // Zero means the pipe has ended, for instance when the time limit ran out. Without the
        // break the loop would spin for ever.
        if (got == 0) {
            break;
        }
        for (std::size_t at = 0; at < got; ++at) {
            // Drops the silence before the tone. Once one sample above 0.2 has been kept, every
            // later one is kept too, since a sine passes through quiet values in each period.
            if (!heard.empty() || std::abs(block[at]) > 0.2F) {
                heard.push_back(block[at]);
            }
        }
    }
    // By the strongest frequency, not zero crossings: a stretch the monitor dropped, or the stream
    // missed while the machine was busy, splices the wave into periods of any length.
    EXPECT_NEAR(testing::dominantFrequency(heard, 48000), 440, 5);

    playback.stop();
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_FALSE(factory->currentStream());
    EXPECT_TRUE(testing::pollUntil([&] { return !playbackSinkInputPresent(index); }));
}

// Nobody calls stop here. The channels last 0.3 and 0.2 s, and the recording must cease to count
// as playing once they have run out.
TEST_F(RecordingPlaybackPulseTest, PlaybackEndsOnItsOwnWhenTheAudioRunsOut) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    const auto item = store->begin("evt-1", std::string("Short"));
    store->writeChannel(RecordingChannel::me, item.id, playbackTone(440, 0.3));
    store->writeChannel(RecordingChannel::them, item.id, playbackTone(880, 0.2));
    store->finalize(item.id, 1);
    RecordingPlayback playback(store, PulseRecordingPlayerFactory::live());

    playback.play(item.id);

    EXPECT_TRUE(testing::pollUntil([&] { return !playback.isPlaying(item.id); }));
}

}  // namespace
}  // namespace ruzovired
