/*
 * Checks the plain values behind the recording cards, with no widget or event loop: bar steps and
 * heights, the pill's warning rules and wording, the stop card's sentences and answers, and the
 * receipt's text. Most tests are tables of inputs with the expected result. The pill tables start
 * from one healthy pill and change a field or two, so a differing result can be traced to that
 * change. The stop card's answers are also performed, to check which callback each one is wired
 * to.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "halo/cards/recording/HaloPill.h"
#include "halo/cards/recording/HaloSentReceipt.h"
#include "halo/cards/recording/HaloStop.h"
#include "halo/live/HaloLevelBars.h"
#include "health/HealthReason.h"

namespace ruzovired {
namespace {

// A level reading at a loudness in dBFS.
ChannelReading atDecibels(double decibels) {
    // 0 dBFS gives an amplitude of 1, -20 gives 0.1, and a positive loudness goes above full
    // scale.
    return ChannelReading::level(static_cast<float>(std::pow(10.0, decibels / 20)));
}

VUMeterReadings readingsOf(ChannelReading me, ChannelReading them) {
    return VUMeterReadings{me, them};
}

// The first bar is the mic and the second the call, each with a step from 0 to 4; the third is the
// larger of the two.
TEST(LevelBars, EachBarTakesItsChannelsStepAndTheThirdTheLouder) {
    struct Case {
        const char* name;
        std::optional<VUMeterReadings> readings;
        std::array<int, 3> steps;
    };
    // With the mic at -40 dB and the call at -20 dB the steps are 2 and 3, so the third is 3. A
    // loudness of +3 dB is held at 4. A level of exactly zero lights nothing, while a real signal
    // as faint as -80 dB still lights one step.
    const std::vector<Case> cases = {
        {"no readings yet", std::nullopt, {0, 0, 0}},
        {"quiet mic, silent call", readingsOf(atDecibels(-50), ChannelReading::silent()), {1, 0, 1}},
        {"both at full scale", readingsOf(atDecibels(0), atDecibels(3)), {4, 4, 4}},
        {"a level of exactly zero",
         readingsOf(ChannelReading::level(0), ChannelReading::unavailable()),
         {0, 0, 0}},
        {"mic step 2, call step 3", readingsOf(atDecibels(-40), atDecibels(-20)), {2, 3, 3}},
        {"under the meter's floor still lights one", readingsOf(atDecibels(-80), atDecibels(-10)), {1, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloLevelBars::steps(c.readings), c.steps);
    }
}

TEST(LevelBars, AFillIsAQuarterOfTheTrackPerStepAndAFaintFloorAtZero) {
    // The track is 14 high, so a step adds 14 / 4 = 3.5. Step 0 isn't empty but keeps 1.68, which
    // is 12 percent of the track.
    const std::vector<std::pair<int, double>> heights = {{0, 1.68}, {1, 3.5}, {2, 7}, {3, 10.5}, {4, 14}};
    for (const auto& [step, height] : heights) {
        EXPECT_DOUBLE_EQ(HaloLevelBars::fillHeight(step), height) << "step " << step;
    }
}

TEST(LevelBars, TheSpokenDescriptionNamesEachChannelsState) {
    struct Case {
        const char* name;
        std::optional<VUMeterReadings> readings;
        std::string label;
    };
    // The mic comes first, then the call. A level of exactly zero is spoken as not being measured,
    // unlike a silent channel, which is spoken as silent.
    const std::vector<Case> cases = {
        {"no readings", std::nullopt, "Levels, no reading yet"},
        {"live and silent", readingsOf(atDecibels(-50), ChannelReading::silent()),
         "Levels, your mic live, call silent"},
        {"unavailable call", readingsOf(atDecibels(-10), ChannelReading::unavailable()),
         "Levels, your mic live, call not being measured"},
        {"a zero level is not measured", readingsOf(ChannelReading::level(0), atDecibels(-30)),
         "Levels, your mic not being measured, call live"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloLevelBars::accessibilityLabel(c.readings), c.label);
    }
}

// The healthy starting point for the tables below. The call reading is silent on purpose: a silent
// reading is no warning by itself, so this pill still counts as healthy.
HaloPill zoomPill() {
    HaloPill pill;
    pill.title = "Weekly sync";
    pill.platform = ConferencingPlatform::zoom;
    pill.elapsedSeconds = 724;
    pill.readings = readingsOf(ChannelReading::level(1), ChannelReading::silent());
    return pill;
}

TEST(RecordingPill, OnlyAnUnavailableReadingASilentChannelOrAReasonWarns) {
    using Ink = HaloMarkerHealth::Ink;
    struct Case {
        const char* name;
        HaloPill pill;
        bool warning;
        HaloPill::DotLook dot;
        HaloMarkerHealth marker;
    };
    HaloPill unavailable = zoomPill();
    unavailable.readings = readingsOf(ChannelReading::unavailable(), ChannelReading::level(1));
    HaloPill silentReading = zoomPill();
    // Silent readings on both channels must not warn. It is the separate silentChannel field, set
    // on the next pill, that raises the warning.
    silentReading.readings = readingsOf(ChannelReading::silent(), ChannelReading::silent());
    HaloPill pausedSilent = zoomPill();
    pausedSilent.isPaused = true;
    pausedSilent.silentChannel = SilentChannelAlert::Channel::them;
    HaloPill degraded = zoomPill();
    degraded.degradedReason = HealthReason::diskLow;
    HaloPill pausedHealthy = zoomPill();
    pausedHealthy.isPaused = true;
    // Pausing decides the look of the dot and the marker even when there is a warning, so the
    // paused pill with a silent channel warns and still shows the paused dot.
    const std::vector<Case> cases = {
        {"healthy", zoomPill(), false, HaloPill::DotLook::recording, {Ink::ok, true}},
        {"unavailable mic", unavailable, true, HaloPill::DotLook::warning, {Ink::warn, false}},
        {"silent readings alone", silentReading, false, HaloPill::DotLook::recording, {Ink::ok, true}},
        {"paused with a silent channel", pausedSilent, true, HaloPill::DotLook::paused, {Ink::paused, false}},
        {"a degrading reason", degraded, true, HaloPill::DotLook::warning, {Ink::warn, false}},
        {"paused and healthy", pausedHealthy, false, HaloPill::DotLook::paused, {Ink::paused, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pill.isWarning(), c.warning);
        EXPECT_EQ(c.pill.dotLook(), c.dot);
        EXPECT_EQ(c.pill.markerHealth(), c.marker);
        // Without a hover the group appears exactly when the pill warns, so the same expected
        // value serves both checks.
        EXPECT_EQ(c.pill.showsGroup(), c.warning) << "not hovered";
    }
}

TEST(RecordingPill, TheStatusLineAndSpokenLabelLeadWithWhatIsWrong) {
    struct Case {
        const char* name;
        HaloPill pill;
        std::string statusLine;
        std::string spokenLabel;
    };
    HaloPill pausedSilent = zoomPill();
    // Paused and silent at once, to fix the order: the missing sound is named and the pause isn't
    // mentioned. The pill that is merely paused leads with "Paused" in its spoken label.
    pausedSilent.isPaused = true;
    pausedSilent.silentChannel = SilentChannelAlert::Channel::them;
    HaloPill noReadings = zoomPill();
    // With the readings and the clock both gone, the elapsed part is left out of the spoken label,
    // while the levels part stays and says that there is no reading yet.
    noReadings.readings.reset();
    noReadings.elapsedSeconds.reset();
    HaloPill untitledApp = zoomPill();
    // The call's title stands in for the platform's name in both texts.
    untitledApp.platform.reset();
    HaloPill paused = zoomPill();
    paused.isPaused = true;
    HaloPill degraded = zoomPill();
    degraded.degradedReason = HealthReason::diskLow;
    // Taken from the function itself, so the table checks where the sentence goes and doesn't
    // depend on its wording.
    const std::string diskLow(pillSentence(HealthReason::diskLow));
    const std::vector<Case> cases = {
        {"healthy call", zoomPill(), "Zoom",
         "Recording your Zoom call, 12:04 elapsed, Levels, your mic live, call silent"},
        {"paused with a silent call", pausedSilent, "No sound from Zoom",
         "No sound from Zoom, 12:04 elapsed, Levels, your mic live, call silent"},
        {"no readings and no clock", noReadings, "Zoom", "Recording your Zoom call, Levels, no reading yet"},
        {"no platform", untitledApp, "Weekly sync",
         "Recording Weekly sync, 12:04 elapsed, Levels, your mic live, call silent"},
        {"paused", paused, "Zoom", "Paused, Zoom, 12:04 elapsed, Levels, your mic live, call silent"},
        {"degraded", degraded, diskLow, diskLow + ", 12:04 elapsed, Levels, your mic live, call silent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pill.statusLine(), c.statusLine);
        EXPECT_EQ(c.pill.spokenLabel(), c.spokenLabel);
    }
}

TEST(RecordingPill, HoverShowsTheGroupFadedByTheContentFlagAndPauseSaysWhyItIsOff) {
    HaloPill pill = zoomPill();
    pill.isHovered = true;
    // Hovered with hidden content is the state during a fade. The group must keep its place in the
    // row then, or the pill would jump in width.
    pill.isHoverContentVisible = false;
    EXPECT_TRUE(pill.showsGroup());
    EXPECT_EQ(pill.groupOpacity(), 0) << "fading out keeps its place at opacity 0";
    EXPECT_TRUE(pill.showsPauseButton());
    EXPECT_EQ(pill.pauseHelp(), "Pause arrives with a later update");
    pill.isPauseEnabled = true;
    EXPECT_EQ(pill.pauseHelp(), "Pause");
    // The same pill, still hovered with its content hidden, now has a warning. The group becomes
    // fully visible but the buttons stay at 0, as their opacity doesn't depend on warnings.
    pill.degradedReason = HealthReason::diskLow;
    EXPECT_EQ(pill.groupOpacity(), 1) << "a warning shows whatever the hover";
    EXPECT_EQ(pill.pauseButtonOpacity(), 0) << "the buttons follow the hover alone";
    EXPECT_EQ(HaloPill::callTitle(ConferencingPlatform::googleMeet), "Recording your Google Meet call");
    EXPECT_EQ(HaloPill::callTitle(std::nullopt), std::nullopt);
}

TEST(StopCard, TheDurationCountsWholeMinutes) {
    // Whole minutes are counted and the rest is dropped: 119 seconds is 1 minute, and 3725 / 60 is
    // 62 with 5 seconds left over. Hours are not split off. Anything below 60, a negative time
    // included, is "under a minute".
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "under a minute"}, {59, "under a minute"}, {-5, "under a minute"}, {60, "1 minute"},
        {119, "1 minute"},     {120, "2 minutes"},     {3725, "62 minutes"},
    };
    for (const auto& [seconds, phrase] : cases) {
        EXPECT_EQ(HaloStop::durationPhrase(seconds), phrase) << seconds << " s";
    }
}

TEST(StopCard, TheDiscardSentenceSaysWhatIsDeletedAndWhatStays) {
    EXPECT_EQ(
        HaloStop::discardBody("Standup", 3725, true),
        "62 minutes of Standup will be deleted from this computer. Nothing from this recording has been "
        "sent to Orvik. The meeting stays in Orvik, where you can upload a transcript.");
    // With the flag false the sentence about the meeting is left out, as there would be no meeting
    // in Orvik to keep.
    EXPECT_EQ(
        HaloStop::discardBody("Call", 30, false),
        "under a minute of Call will be deleted from this computer. Nothing from this recording has been "
        "sent to Orvik.");
    // An empty title is put in as it is, which leaves two spaces in a row. The 28 characters are
    // "1 minute of " (12) and " will be deleted" (16).
    EXPECT_EQ(HaloStop::discardBody("", 60, false).substr(0, 28), "1 minute of  will be deleted");
}

TEST(StopCard, EachStageHasItsHeadlineSentenceAndAnswersInOrder) {
    std::vector<std::string> fired;
    HaloAnswers answers;
    // Every callback writes its own name, so an answer wired to the wrong one shows up by name.
    // "Keep recording" and "Keep it" look alike but must reach different callbacks.
    answers.onWriteUp = [&] { fired.push_back("write up"); };
    answers.onKeepRecording = [&] { fired.push_back("keep recording"); };
    answers.onDiscardRequested = [&] { fired.push_back("discard requested"); };
    answers.onDiscardConfirmed = [&] { fired.push_back("discard confirmed"); };
    answers.onDiscardDeclined = [&] { fired.push_back("discard declined"); };
    using Kind = HaloButton::Kind;
    struct Expected {
        std::string title;
        Kind kind;
        bool trailing;
        std::string fires;
    };
    struct Case {
        HaloStopStage stage;
        std::string spokenLabel;
        std::vector<Expected> answers;
    };
    const std::vector<Case> cases = {
        {HaloStopStage::ask,
         "Stop recording? Orvik writes the notes up after the meeting. The recording stays on this computer.",
         {{"Stop & write up", Kind::prominent, false, "write up"},
          {"Keep recording", Kind::quiet, false, "keep recording"},
          {"Discard\u2026", Kind::ghost, true, "discard requested"}}},
        {HaloStopStage::confirm,
         "Discard this recording? 62 minutes of T will be deleted from this computer. Nothing from this "
         "recording has been sent to Orvik.",
         {{"Discard", Kind::prominentRisk, false, "discard confirmed"},
          {"Keep it", Kind::quiet, false, "discard declined"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spokenLabel);
        // The false drops the sentence about the meeting, so the expected confirmation ends after
        // "sent to Orvik."
        const HaloStop stop{"T", 3725, c.stage, false, {}, {}, {}};
        EXPECT_EQ(stop.spokenLabel(), c.spokenLabel);
        EXPECT_EQ(stop.elapsedText(), "1:02:05");
        const auto built = stop.answers(answers);
        // Stops the test when the counts differ, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(built.size(), c.answers.size());
        for (std::size_t i = 0; i < built.size(); ++i) {
            // Emptied before each answer, so the comparison proves that performing it calls its
            // callback once and no other.
            fired.clear();
            EXPECT_EQ(built[i].title, c.answers[i].title);
            EXPECT_EQ(built[i].kind, c.answers[i].kind);
            EXPECT_EQ(built[i].trailing, c.answers[i].trailing);
            built[i].perform();
            EXPECT_EQ(fired, std::vector<std::string>{c.answers[i].fires});
        }
    }
}

TEST(SentReceipt, TheTitleSaysWhetherItWasSavedAndTheLineStaysTheSame) {
    EXPECT_EQ(HaloSentReceipt::title(false), "Sent to Orvik");
    // The spoken label is the title, a full stop and the second line. Only the title part differs
    // between the saved and the unsaved receipt.
    EXPECT_EQ(HaloSentReceipt::accessibilityLabel(true),
              "Saved \u00B7 Sent to Orvik. notes in a few minutes \u00B7 recording stays on this computer");
    EXPECT_EQ(HaloSentReceipt::accessibilityLabel(false),
              "Sent to Orvik. notes in a few minutes \u00B7 recording stays on this computer");
}

}  // namespace
}  // namespace ruzovired
