/*
 * Checks the recording pill alone over a scripted model: which surface it assigns, how health
 * reasons become a silent channel and a degraded reason, and what its live values hold. Each test
 * walks a table of cases and builds a new scripted model for every case that needs one. The script
 * fills in the panel state, session flags, rows and stored answers, then one call to updateSurface
 * or syncLive does the work. Surface results are read from the list of assignments the model
 * recorded, so an unneeded assignment fails a case just as a wrong one does.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halo/cards/classify/ClassifyCard.h"
#include "model/doubles/ScriptedRecordingPillModel.h"
#include "model/halo/RecordingPill.h"

namespace ruzovired::testing {
namespace {

using Instant = RecordingPillModel::Instant;
// A fixed instant used by both the script and the expected pill, so the comparison does not depend
// on the real clock.
constexpr Instant acknowledgedTime = Instant(std::chrono::seconds(1'800'000'000));

// The 61 seconds come back as the expected elapsed time in the live-value cases.
PanelState recordingPanel(std::vector<HealthReason> reasons = {}) {
    return PanelState(PanelState::Recording{61, std::move(reasons)});
}

HaloSurface pillTitled(std::string title, std::optional<std::string> meetingId = std::nullopt) {
    HaloRecording pill;
    pill.meetingExternalId = std::move(meetingId);
    pill.title = std::move(title);
    return HaloSurface(std::move(pill));
}

// The random id makes two notes differ, so this is fit for setting up a starting surface but not
// for an expected value.
HaloSurface autoStopNote() {
    return HaloSurface(HaloAutoStopNote{
        RecordingAutoStop{AutoStopReason::callEnded, Uuid::random(), std::nullopt, std::nullopt}});
}

UpcomingMeetingRow row(std::string meetingId, std::string title) {
    UpcomingMeetingRow listed;
    listed.meetingExternalId = std::move(meetingId);
    listed.title = std::move(title);
    return listed;
}

// A list holding one nullopt means the pill cleared the surface, which is a different result from
// an empty list.
struct SurfaceCase {
    const char* name;
    std::function<void(ScriptedRecordingPillModel&)> script;
    // What the pill assigns, in order; empty: the surface is left as it was.
    std::vector<std::optional<HaloSurface>> assigned;
};

TEST(RecordingPill, TheSurfaceFollowsThePanelWhileASessionRunsAndGivesWayWhenItEnds) {
    // Shared by the script and the expected surface, so both refer to the same card object.
    const auto card = std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
    // The pill expected for the listed meeting. The channel me comes from micChannelSilent and the
    // degraded reason from diskExhausted, both reported by that case's panel.
    HaloRecording listed;
    listed.meetingExternalId = "m-1";
    listed.title = "Planning";
    listed.silentChannel = SilentChannelAlert::Channel::me;
    listed.degradedReason = HealthReason::diskExhausted;
    listed.acknowledgedAt = acknowledgedTime;
    listed.platform = ConferencingPlatform::zoom;
    const std::vector<SurfaceCase> cases = {
        {"a session that stopped takes the pill down",
         [](ScriptedRecordingPillModel& m) { m.surface = pillTitled("Planning"); },
         {std::nullopt}},
        {"a classify card waiting for the recording takes the pill's place",
         [&card](ScriptedRecordingPillModel& m) {
             m.surface = pillTitled("Planning");
             m.classification = card;
         },
         {HaloSurface(HaloClassify{card})}},
        {"an armed panel takes the auto-stop note down",
         [](ScriptedRecordingPillModel& m) {
             // The session runs but its panel is armed, neither recording nor paused, so the note
             // goes and no pill replaces it.
             m.running = true;
             m.panelState = PanelState(PanelState::Armed{});
             m.surface = autoStopNote();
         },
         {std::nullopt}},
        {"no session leaves another surface alone",
         [](ScriptedRecordingPillModel& m) {
             m.surface = HaloSurface(HaloUpdatedNote{"2.4.0", {}});
         },
         {}},
        {"the auto-stop note keeps its undo window",
         [](ScriptedRecordingPillModel& m) {
             m.running = true;
             m.panelState = recordingPanel();
             m.surface = autoStopNote();
             // This flag is the difference from the next case: while it is set the note stays, and
             // without it the same panel brings up the pill.
             m.autoStop = true;
         },
         {}},
        {"a note whose stop settled gives way to the pill",
         [](ScriptedRecordingPillModel& m) {
             // With no meeting id and no earlier pill to take a title from, the new pill falls
             // back to "Recording".
             m.running = true;
             m.panelState = recordingPanel();
             m.surface = autoStopNote();
         },
         {pillTitled("Recording")}},
        {"the listed meeting's title, health, acknowledgement and call",
         [](ScriptedRecordingPillModel& m) {
             m.running = true;
             m.panelState = recordingPanel({HealthReason::micChannelSilent, HealthReason::diskExhausted});
             m.meetingId = "m-1";
             // The wanted row is second on purpose: the title must come from the row whose id
             // matches m-1, not from the first one.
             m.rows = {row("m-2", "Other"), row("m-1", "Planning")};
             m.acknowledged = {{"m-1", acknowledgedTime}};
             m.platforms = {{"m-1", ConferencingPlatform::zoom}};
         },
         {HaloSurface(listed)}},
        {"a meeting no longer listed keeps the title the pill shows",
         [](ScriptedRecordingPillModel& m) {
             // No rows are scripted, so m-1 is not found and "Standup" is taken over from the
             // shown pill. The meeting id is new, which makes the pill different and leads to one
             // assignment.
             m.running = true;
             m.panelState = PanelState(PanelState::Paused{12});
             m.meetingId = "m-1";
             m.surface = pillTitled("Standup");
         },
         {pillTitled("Standup", "m-1")}},
        {"a pill that would not change is not assigned again",
         [](ScriptedRecordingPillModel& m) {
             m.running = true;
             m.panelState = recordingPanel();
             // Equal to what the pill would work out from this script, so comparing before
             // assigning leaves the list empty.
             m.surface = pillTitled("Recording");
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecordingPillModel scripted;
        c.script(scripted);
        RecordingPill pill(scripted);
        pill.updateSurface();
        EXPECT_EQ(scripted.assigned, c.assigned);
    }
}

struct ReasonCase {
    const char* name;
    std::vector<HealthReason> reasons;
    std::optional<SilentChannelAlert::Channel> silent;
    std::optional<HealthReason> degraded;
};

// Calls the two mappings directly. systemChannelSilent gives them and micChannelSilent gives me;
// when both are present, them wins although the microphone is listed first. Neither silence counts
// as degraded. For the degraded reason, diskLow is passed over, and diskExhausted beats
// retappingOutputDevice even when it comes second, so the position in the list does not decide.
TEST(RecordingPill, TheFlaggedChannelAndTheDegradedReasonFollowTheirOrder) {
    using Channel = SilentChannelAlert::Channel;
    const std::vector<ReasonCase> cases = {
        {"none", {}, std::nullopt, std::nullopt},
        {"the call's silence before the microphone's",
         {HealthReason::micChannelSilent, HealthReason::systemChannelSilent},
         Channel::them,
         std::nullopt},
        {"the microphone alone", {HealthReason::micChannelSilent}, Channel::me, std::nullopt},
        {"a re-tap counts as degraded",
         {HealthReason::diskLow, HealthReason::retappingOutputDevice},
         std::nullopt,
         HealthReason::retappingOutputDevice},
        {"a red reason declared earlier wins",
         {HealthReason::retappingOutputDevice, HealthReason::diskExhausted},
         std::nullopt,
         HealthReason::diskExhausted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingPill::silentChannel(c.reasons), c.silent);
        EXPECT_EQ(RecordingPill::degradedReason(c.reasons), c.degraded);
    }
}

// The shown flag is the preference for elapsed time. It hides the seconds but leaves the pause
// alone: a hidden pause at 42 s gives no time and still reads as paused.
struct LiveCase {
    const char* name;
    PanelState panel;
    bool shown;
    std::optional<int> elapsed;
    bool paused;
};

TEST(RecordingPill, TheLiveValuesCarryTheShownTimeTheMetersAndThePause) {
    const VUMeterReadings loud{ChannelReading::level(0.6F), ChannelReading::level(0.3F)};
    const std::vector<LiveCase> cases = {
        {"recording, shown", recordingPanel(), true, 61, false},
        {"paused, shown", PanelState(PanelState::Paused{42}), true, 42, true},
        {"paused, hidden by the preference", PanelState(PanelState::Paused{42}), false, std::nullopt, true},
        {"idle", PanelState(), true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecordingPillModel scripted;
        scripted.panelState = c.panel;
        scripted.elapsedShown = c.shown;
        scripted.meterReadings = loud;
        RecordingPill pill(scripted);
        // Moves panel state and meters into the live values; the checks after it read what this
        // call left there.
        pill.syncLive();
        EXPECT_EQ(pill.displayedElapsedSeconds(), c.elapsed);
        EXPECT_EQ(pill.live().elapsedSeconds(), c.elapsed);
        EXPECT_EQ(pill.live().isPaused(), c.paused);
        // The same reduced readings are expected in each case, so neither a pause, an idle panel
        // nor hidden time may suppress the meters.
        EXPECT_EQ(pill.live().readings(), std::optional(HaloLiveValues::reduced(loud)));
    }
}

}  // namespace
}  // namespace ruzovired::testing
