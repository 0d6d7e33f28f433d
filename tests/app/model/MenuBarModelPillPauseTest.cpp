/*
 * Presses the pill's pause through the halo model and checks the result by the switch it reports,
 * the fake session's paused flag and the journal of session calls. The switch is read when the
 * model is built, so the tests store it under HaloFeatures::pauseKey beforehand, except where a
 * late write must have no effect. A press can pause, resume or do nothing, depending on the
 * switch, the session and any pending automatic stop.
 */
#include "app/model/ModelTestFixture.h"
#include "halo/HaloModel.h"
#include "settings/HaloFeatures.h"

namespace ruzovired::testing {
namespace {

using MenuBarModelPillPause = ModelTestFixture;

struct PauseSwitchCase {
    const char* name;
    // With nullopt the key stays unset, which is a different case from a stored false.
    std::optional<UserDefaultsValue> stored;
    bool enabled;
};

TEST_F(MenuBarModelPillPause, ThePillPausesTheSessionOnlyWhileItsSwitchIsOn) {
    const std::vector<PauseSwitchCase> cases = {
        {"absent", std::nullopt, false},
        {"switched off", UserDefaultsValue(false), false},
        {"switched on", UserDefaultsValue(true), true},
        {"not a Boolean", UserDefaultsValue(std::string("yes")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults outlive the rebuilt model, so a value from an earlier case would leak into
        // one that stores nothing.
        defaults->removeObject(HaloFeatures::pauseKey);
        if (c.stored)
            defaults->setObject(HaloFeatures::pauseKey, *c.stored);
        buildPaired(true, false);
        // Cleared after the build, so the comparison below sees only what the press itself logs.
        journal->clear();

        model->halo().pauseRecordingSession();

        EXPECT_EQ(model->halo().haloPauseEnabled(), c.enabled);
        EXPECT_EQ(sessions.front()->paused, c.enabled);
        EXPECT_EQ(*journal,
                  c.enabled ? std::vector<std::string>{"session pause"} : std::vector<std::string>{});
    }
}

TEST_F(MenuBarModelPillPause, TheSwitchIsReadOnceWhenTheModelIsMade) {
    buildPaired(true, false);
    // Stored after the build, so this model keeps the absent value it read and the press leaves
    // the session running.
    defaults->setBool(HaloFeatures::pauseKey, true);

    model->halo().pauseRecordingSession();

    EXPECT_FALSE(model->halo().haloPauseEnabled());
    EXPECT_FALSE(sessions.front()->paused);
}

TEST_F(MenuBarModelPillPause, ASecondPressResumesTheSameRecording) {
    defaults->setBool(HaloFeatures::pauseKey, true);
    buildPaired(true, false);
    journal->clear();

    model->halo().pauseRecordingSession();
    model->halo().pauseRecordingSession();

    EXPECT_EQ(*journal, (std::vector<std::string>{"session pause", "session resume"}));
    EXPECT_FALSE(sessions.front()->paused);
}

TEST_F(MenuBarModelPillPause, ARecordingPausedByAnAutomaticStopIsLeftToItsUndo) {
    defaults->setBool(HaloFeatures::pauseKey, true);
    buildPaired(true, false);
    // A paused session plus a pending automatic stop: without the latter, this press would resume
    // the session, as a second press does above.
    sessions.front()->paused = true;
    model->setPendingAutoStop(
        RecordingAutoStop{AutoStopReason::callEnded, Uuid::random(), std::nullopt, "Zoom"});
    journal->clear();

    model->halo().pauseRecordingSession();

    EXPECT_TRUE(journal->empty());
    EXPECT_TRUE(sessions.front()->paused);
}

TEST_F(MenuBarModelPillPause, WithoutASessionAPressDoesNothing) {
    defaults->setBool(HaloFeatures::pauseKey, true);
    // The switch is on, so the lack of a session is the reason nothing is logged.
    build();
    journal->clear();

    model->halo().pauseRecordingSession();

    EXPECT_EQ(model->recordingSession(), nullptr);
    EXPECT_TRUE(journal->empty());
}

}  // namespace
}  // namespace ruzovired::testing
