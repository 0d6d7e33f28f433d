// The trim plans: the microphone's fill turned into windows, maps moved onto the recording's timeline
// with its pauses, and the plans of a run built over envelopes and fill written through a real store
// and planned by the real silence trimmer.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/StoreTestKit.h"
#include "upload/AudioUploader.h"

namespace ruzovired {
namespace {

// Checks how an upload decides which stretches of each channel to leave out. Fill segments, given
// in frames, become window peaks and then an offset map that ties trimmed time to source time;
// pauses then push the source side of such a map later. The last tests write audio, envelopes and
// fill to a store, finalize the recording and ask for its plans, so they cover the choice between
// envelope and fill as well. Frame positions here are mostly at this rate, while maps hold
// seconds.
constexpr double kPlanRate = 48'000;

// Frames of `seconds` at 48 kHz.
std::int64_t framesAt48k(double seconds) {
    // The cast drops any fraction of a frame. The callers pass whole seconds, so 3 gives exactly
    // 144,000.
    return static_cast<std::int64_t>(seconds * kPlanRate);
}

// Compares field by field with a tolerance, because seconds worked out from frame counts may
// differ in the last bits. It returns void since the ASSERT macros need that, and a failed one
// leaves this helper but not the calling test.
void expectSameMap(const std::optional<OffsetMap>& actual, const std::optional<OffsetMap>& expected,
                   const std::string& name) {
    // Must come before the dereferences below: after it, both maps are present or both are absent.
    ASSERT_EQ(actual.has_value(), expected.has_value()) << name;
    if (!expected) {
        return;
    }
    // Guards the loop, which indexes both lists by the expected size.
    ASSERT_EQ(actual->segments.size(), expected->segments.size()) << name;
    for (std::size_t index = 0; index < expected->segments.size(); ++index) {
        EXPECT_NEAR(actual->segments[index].sourceStart, expected->segments[index].sourceStart, 1e-9) << name;
        EXPECT_NEAR(actual->segments[index].trimmedStart, expected->segments[index].trimmedStart, 1e-9)
            << name;
        EXPECT_NEAR(actual->segments[index].duration, expected->segments[index].duration, 1e-9) << name;
    }
    EXPECT_NEAR(actual->sourceDuration, expected->sourceDuration, 1e-9) << name;
}

// The indexes of the silenced windows.
std::vector<std::size_t> silencedWindows(const std::vector<float>& peaks) {
    std::vector<std::size_t> silenced;
    for (std::size_t index = 0; index < peaks.size(); ++index) {
        // Exact comparison is intended: a silenced window holds precisely 0, and any other value
        // counts as sound.
        if (peaks[index] == 0) {
            silenced.push_back(index);
        }
    }
    return silenced;
}

TEST(FillTrimPlan, SilencesOnlyTheWindowsThatLieWhollyInsideAFillSegment) {
    struct Case {
        const char* name;
        ChannelFill fill;
        std::size_t windows;
        std::vector<std::size_t> silenced;
    };
    // A window lasts 50 ms, which is 2,400 frames at 48 kHz and 2,205 at 44.1 kHz, and a segment
    // is a start and a length. {2,400, 4,800} covers frames 2,400 to 7,200, so windows 1 and 2 are
    // silenced; {1,200, 2,400} covers half of windows 0 and 1, so neither is. With 49,200 frames
    // the 21st window has just 1,200, and a segment over those is enough to silence it.
    const Case cases[] = {
        {"two whole windows", {kPlanRate, 48'000, {{2'400, 4'800}}}, 20, {1, 2}},
        {"half a window on each side", {kPlanRate, 48'000, {{1'200, 2'400}}}, 20, {}},
        {"half of one window", {kPlanRate, 48'000, {{2'400, 1'200}}}, 20, {}},
        {"from before the start", {kPlanRate, 48'000, {{-100, 2'500}}}, 20, {0}},
        {"the short last window", {kPlanRate, 49'200, {{48'000, 1'200}}}, 21, {20}},
        {"two segments", {kPlanRate, 48'000, {{0, 2'400}, {45'600, 2'400}}}, 20, {0, 19}},
        {"at 44.1 kHz", {44'100, 44'100, {{2'205, 2'205}}}, 20, {1}},
    };
    for (const auto& c : cases) {
        const auto peaks = AudioUploader::fillWindowPeaks(c.fill);
        // Stops here when there are no peaks, since the next lines dereference them.
        ASSERT_TRUE(peaks) << c.name;
        EXPECT_EQ(peaks->size(), c.windows) << c.name;
        EXPECT_EQ(silencedWindows(*peaks), c.silenced) << c.name;
    }
}

TEST(FillTrimPlan, GivesNoMapForARateAdtsCannotNameNoFramesOrNoSegment) {
    // Each row spoils one thing and leaves the rest usable. 22,000 Hz is close to 22,050 but isn't
    // in the ADTS table of sampling rates.
    const std::pair<const char*, ChannelFill> cases[] = {
        {"22,000 Hz", {22'000, 48'000, {{0, 48'000}}}},
        {"0 frames", {kPlanRate, 0, {{0, 48'000}}}},
        {"no segment", {kPlanRate, 48'000, {}}},
    };
    for (const auto& [name, fill] : cases) {
        EXPECT_FALSE(AudioUploader::fillWindowPeaks(fill)) << name;
        EXPECT_FALSE(AudioUploader::fillTrimPlan(fill)) << name;
    }
}

TEST(FillTrimPlan, CutsALongFillOutOfTheMicrophoneKeepingThePads) {
    // Ten seconds with the device out from 3 s to 7 s: 0.25 s of pad stays on each side.
    const ChannelFill fill{kPlanRate, framesAt48k(10), {{framesAt48k(3), framesAt48k(4)}}};
    // The cut runs from 3.25 s to 6.75 s, so the second segment starts at 6.75 in the source and
    // at 3.25 in the trimmed audio. The source duration stays 10, although 6.5 s are kept.
    expectSameMap(AudioUploader::fillTrimPlan(fill), OffsetMap{{{0, 0, 3.25}, {6.75, 3.25, 3.25}}, 10},
                  "fill");
}

TEST(PauseShifted, OpensAGapAtEveryPausePoint) {
    // A map that cuts nothing, and one that covers 7 s of source with the part from 2 s to 4 s
    // left out.
    const OffsetMap whole{{{0, 0, 10}}, 10};
    const OffsetMap twoSegments{{{0, 0, 2}, {4, 2, 3}}, 7};
    const auto pausesAt = [](std::vector<ChannelPauses::Point> points) {
        return ChannelPauses{kPlanRate, framesAt48k(10), std::move(points)};
    };
    struct Case {
        const char* name;
        std::optional<OffsetMap> map;
        std::optional<ChannelPauses> pauses;
        std::optional<OffsetMap> expected;
    };
    // A point is a frame position and a pause in seconds. Pauses move source starts and the source
    // duration but leave trimmed starts alone. In the out-of-order row the pause at 2 s adds 2 and
    // the one at 6 s adds 1: the pieces start at 0, 2 + 2 = 4 and 6 + 3 = 9, and the total is 13.
    // Without a map, the frame count of the pauses stands for one uncut segment.
    const Case cases[] = {
        {"a pause inside a segment", whole, pausesAt({{framesAt48k(5), 3}}),
         OffsetMap{{{0, 0, 5}, {8, 5, 5}}, 13}},
        {"a pause at a segment's start", twoSegments, pausesAt({{framesAt48k(4), 1}}),
         OffsetMap{{{0, 0, 2}, {5, 2, 3}}, 8}},
        {"a pause at a segment's end", twoSegments, pausesAt({{framesAt48k(2), 1}}),
         OffsetMap{{{0, 0, 2}, {5, 2, 3}}, 8}},
        {"two pauses at one position", whole, pausesAt({{framesAt48k(5), 1}, {framesAt48k(5), 2}}),
         OffsetMap{{{0, 0, 5}, {8, 5, 5}}, 13}},
        {"pauses out of order", whole, pausesAt({{framesAt48k(6), 1}, {framesAt48k(2), 2}}),
         OffsetMap{{{0, 0, 2}, {4, 2, 4}, {9, 6, 4}}, 13}},
        {"pauses without a map", std::nullopt, pausesAt({{framesAt48k(5), 3}}),
         OffsetMap{{{0, 0, 5}, {8, 5, 5}}, 13}},
        {"a map without pauses", twoSegments, std::nullopt, twoSegments},
        {"pauses without points", twoSegments, pausesAt({}), twoSegments},
        {"a rate of 0", twoSegments, ChannelPauses{0, 10, {{5, 3}}}, twoSegments},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        expectSameMap(AudioUploader::pauseShifted(c.map, c.pauses), c.expected, c.name);
    }
}

// Ten seconds of 50 ms windows at one level.
ChannelEnvelope envelopeAt(float peak) {
    return ChannelEnvelope{0.05, std::vector<float>(200, peak)};
}

TEST(TrimPlans, PlanEachListedChannelAndLetTheFillNeverSilenceBothChannels) {
    // The first fill spans the whole recording, so a plan made from it keeps nothing; the second
    // leaves the opening three seconds.
    const ChannelFill fillEverything{kPlanRate, framesAt48k(10), {{0, framesAt48k(10)}}};
    const ChannelFill fillFromThree{kPlanRate, framesAt48k(10), {{framesAt48k(3), framesAt48k(7)}}};
    struct Case {
        const char* name;
        std::optional<ChannelEnvelope> meEnvelope;
        std::optional<ChannelEnvelope> themEnvelope;
        bool themHasAudio;
        std::optional<ChannelFill> fill;
        // Each planned channel, with whether its plan keeps nothing.
        std::map<RecordingChannel, bool> silentByChannel;
    };
    // The fill stands in for the microphone when that channel has no envelope. Its plan is dropped
    // if it keeps nothing and the other channel is silent or has no audio, as the upload would
    // then hold no sound at all. In the third row the other channel has audio but no plan, so it
    // goes up uncut and the silent fill plan may stay.
    const Case cases[] = {
        {"them silent, the fill keeps nothing",
         std::nullopt,
         envelopeAt(0),
         true,
         fillEverything,
         {{RecordingChannel::them, true}}},
        {"them sounding, the fill keeps nothing",
         std::nullopt,
         envelopeAt(0.5F),
         true,
         fillEverything,
         {{RecordingChannel::me, true}, {RecordingChannel::them, false}}},
        {"them without a plan, the fill keeps nothing",
         std::nullopt,
         std::nullopt,
         true,
         fillEverything,
         {{RecordingChannel::me, true}}},
        {"them silent, the fill keeps something",
         std::nullopt,
         envelopeAt(0),
         true,
         fillFromThree,
         {{RecordingChannel::me, false}, {RecordingChannel::them, true}}},
        {"only me, the fill keeps nothing", std::nullopt, std::nullopt, false, fillEverything, {}},
        {"only me, the fill keeps something",
         std::nullopt,
         envelopeAt(0),
         false,
         fillFromThree,
         {{RecordingChannel::me, false}}},
        {"me's own envelope wins over the fill",
         envelopeAt(0.5F),
         envelopeAt(0),
         true,
         fillEverything,
         {{RecordingChannel::me, false}, {RecordingChannel::them, true}}},
        {"an envelope without peaks", ChannelEnvelope{0.05, {}}, std::nullopt, true, std::nullopt, {}},
        {"no fill", std::nullopt, envelopeAt(0.5F), true, std::nullopt, {{RecordingChannel::them, false}}},
    };
    for (const auto& c : cases) {
        // A new store for each row, so that files of an earlier recording can't supply an envelope
        // or a fill.
        testing::StoreFixture fixture;
        auto& store = *fixture.store;
        const auto id = store.begin("evt-1", std::nullopt).id;
        store.appendChannel(RecordingChannel::me, id, std::vector<std::uint8_t>{1, 2, 3});
        // Writing bytes is what lists the channel. One row stores an envelope for this channel
        // without audio, and no plan for it is expected.
        if (c.themHasAudio) {
            store.appendChannel(RecordingChannel::them, id, std::vector<std::uint8_t>{4, 5, 6});
        }
        if (c.meEnvelope) {
            store.writeEnvelope(*c.meEnvelope, RecordingChannel::me, id);
        }
        if (c.themEnvelope) {
            store.writeEnvelope(*c.themEnvelope, RecordingChannel::them, id);
        }
        if (c.fill) {
            store.writeMeFill(*c.fill, id);
        }
        // Comes after all the writes, and the item is read again below so that the plans are made
        // from the finalized recording.
        store.finalize(id, 10);

        std::map<RecordingChannel, bool> silentByChannel;
        for (const auto& [channel, plan] : AudioUploader::trimPlans(store, store.item(id))) {
            silentByChannel.emplace(channel, plan.isSilent());
        }
        // Comparing whole maps also catches a plan for a channel that should have none.
        EXPECT_EQ(silentByChannel, c.silentByChannel) << c.name;
    }
}

TEST(TrimPlans, AnEnvelopeThatCannotBeReadMeansNoPlan) {
    testing::StoreFixture fixture;
    auto& store = *fixture.store;
    const auto id = store.begin("evt-1", std::nullopt).id;
    store.appendChannel(RecordingChannel::me, id, std::vector<std::uint8_t>{1, 2, 3});
    store.writeEnvelope(envelopeAt(0), RecordingChannel::me, id);
    store.finalize(id, 10);
    // Replaces the envelope just written with plain text, after finalizing. The recording has no
    // fill to fall back on, so an unreadable envelope must end in an empty result and not in an
    // error.
    testing::writeText(fixture.file(id, "me.env.aenc"), "not a sealed envelope");
    EXPECT_TRUE(AudioUploader::trimPlans(store, store.item(id)).empty());
}

}  // namespace
}  // namespace ruzovired
