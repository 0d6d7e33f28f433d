/*
 * Checks how a sound server probe and a started-tap latch turn into permission answers. Each
 * parameterized case hands the same probe and latch to a PermissionGrants and a
 * SystemPermissionInspector, so both can be held against one expected authorization. The
 * microphone follows the probe alone, while system audio is also granted once the latch is set.
 * When access is denied, the presence of a settings launcher decides between opening settings and
 * prompting. The remaining tests cover routes for an authorization passed in directly,
 * notification state, null arguments and the latch itself.
 */
#include "capture/permissions/PermissionGrants.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "capture/StartedTapLatch.h"
#include "capture/doubles/FixedNotificationAuthorization.h"
#include "capture/doubles/FixedSoundServerProbe.h"
#include "capture/permissions/SystemPermissionInspector.h"

namespace ruzovired {
namespace {

using Kind = PermissionGrants::Route::Kind;

const SettingsLauncher kSettings{"/usr/bin/pavucontrol", {}};

// The three flags after the name set the scene; the fields from `authorization` on are the
// expected answers.
struct GrantCase {
    const char* name;
    bool reachable;
    bool tapStarted;
    bool hasSettings;
    AudioCaptureAuthorization authorization;
    Kind microphone;
    Kind systemAudio;
    bool micGranted;
    bool systemAudioRequest;
};

class PermissionGrantsTest : public ::testing::TestWithParam<GrantCase> {};

// The authorization is read twice, through the free function and through the inspector, so the two
// cannot drift apart unnoticed.
TEST_P(PermissionGrantsTest, AnswersFromTheServerAndTheLatch) {
    const auto& c = GetParam();
    auto server = std::make_shared<FixedSoundServerProbe>(c.reachable);
    StartedTapLatch latch;
    if (c.tapStarted) {
        latch.noteStarted();
    }
    const PermissionGrants grants(server, c.hasSettings ? std::optional(kSettings) : std::nullopt, latch);
    const SystemPermissionInspector inspector(server, FixedNotificationAuthorization::forServerPresence(true),
                                              latch);

    EXPECT_EQ(currentAudioCaptureAuthorization(*server, latch), c.authorization);
    EXPECT_EQ(inspector.audioCaptureAuthorization(), c.authorization);
    EXPECT_EQ(inspector.audioCaptureGranted(), c.authorization == AudioCaptureAuthorization::authorized);
    EXPECT_EQ(inspector.micGranted(), c.micGranted);
    EXPECT_EQ(grants.requestMicrophone(), c.micGranted);
    EXPECT_EQ(grants.requestSystemAudio(), c.systemAudioRequest);
    // Holds in all cases, even without a server and without a settings program, where the route is
    // still a prompt.
    EXPECT_TRUE(grants.microphoneDecided());

    EXPECT_EQ(grants.microphoneRoute().kind(), c.microphone);
    EXPECT_EQ(grants.systemAudioRoute().kind(), c.systemAudio);
    // The kind alone does not tell which program would be opened, so the whole route is compared
    // with the launcher that was passed in.
    if (c.microphone == Kind::openSettings) {
        EXPECT_EQ(grants.microphoneRoute(), PermissionGrants::Route::openSettings(kSettings));
    }
}

// The last case separates the two permissions. The server is gone but a tap has started, so system
// audio stays authorized with its request answered true, while the microphone is refused and sent
// to settings. The case names become test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionGrantsTest,
    ::testing::Values(GrantCase{"ServerUp", true, false, true, AudioCaptureAuthorization::authorized,
                                Kind::alreadyGranted, Kind::alreadyGranted, true, true},
                      GrantCase{"NoServer", false, false, true, AudioCaptureAuthorization::denied,
                                Kind::openSettings, Kind::openSettings, false, false},
                      GrantCase{"NoServerNoSettingsProgram", false, false, false,
                                AudioCaptureAuthorization::denied, Kind::prompt, Kind::prompt, false, false},
                      GrantCase{"NoServerAfterATapStarted", false, true, true,
                                AudioCaptureAuthorization::authorized, Kind::openSettings,
                                Kind::alreadyGranted, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The authorization is passed in, and it alone counts: the server is reachable throughout, yet
// `denied` still gives the refused route.
TEST(PermissionGrantsRoutes, SystemAudioRouteFollowsTheAuthorization) {
    auto server = std::make_shared<FixedSoundServerProbe>(true);
    StartedTapLatch latch;
    for (bool hasSettings : {true, false}) {
        const PermissionGrants grants(server, hasSettings ? std::optional(kSettings) : std::nullopt, latch);
        const auto refused = hasSettings ? PermissionGrants::Route::openSettings(kSettings)
                                         : PermissionGrants::Route::prompt();
        EXPECT_EQ(grants.systemAudioRoute(AudioCaptureAuthorization::authorized),
                  PermissionGrants::Route::alreadyGranted());
        EXPECT_EQ(grants.systemAudioRoute(AudioCaptureAuthorization::denied), refused);
        // An undecided or unknown state leads to a prompt even when a settings program is there;
        // only a denial opens settings.
        EXPECT_EQ(grants.systemAudioRoute(AudioCaptureAuthorization::notDetermined),
                  PermissionGrants::Route::prompt());
        EXPECT_EQ(grants.systemAudioRoute(AudioCaptureAuthorization::unknown),
                  PermissionGrants::Route::prompt());
    }
    // Two routes of the same kind differ when their launchers differ, so the comparisons above
    // really check the program and its arguments.
    EXPECT_NE(PermissionGrants::Route::openSettings(kSettings),
              PermissionGrants::Route::openSettings(
                  SettingsLauncher{"/usr/bin/systemsettings", {"kcm_pulseaudio"}}));
}

// The state is changed after the inspector was built and must show in the next answer, so the
// inspector may not keep a copy of the first one.
TEST(SystemPermissionInspectorTest, NotificationsFollowTheirSource) {
    auto server = std::make_shared<FixedSoundServerProbe>(true);
    auto notifications =
        std::make_shared<FixedNotificationAuthorization>(NotificationAuthorizationState::undecided);
    StartedTapLatch latch;
    const SystemPermissionInspector inspector(server, notifications, latch);
    EXPECT_EQ(inspector.notificationAuthorization(), NotificationAuthorizationState::undecided);
    EXPECT_FALSE(inspector.notificationsGranted());
    notifications->setState(NotificationAuthorizationState::granted);
    EXPECT_TRUE(inspector.notificationsGranted());
    EXPECT_TRUE(deliversPrompts(NotificationAuthorizationState::granted));
    EXPECT_FALSE(deliversPrompts(NotificationAuthorizationState::denied));
    EXPECT_EQ(FixedNotificationAuthorization::forServerPresence(false)->notificationAuthorization(),
              NotificationAuthorizationState::denied);
}

// Each dependency is left out in turn, because one null check would otherwise hide that the other
// is missing.
TEST(SystemPermissionInspectorTest, IsNotBuiltWithoutTheSoundServerOrTheNotificationSource) {
    StartedTapLatch latch;
    const auto server = std::make_shared<FixedSoundServerProbe>(true);
    const auto notifications = FixedNotificationAuthorization::forServerPresence(true);
    EXPECT_THROW(SystemPermissionInspector(nullptr, notifications, latch), std::invalid_argument);
    EXPECT_THROW(SystemPermissionInspector(server, nullptr, latch), std::invalid_argument);
}

// Setting the latch twice must do no harm. Comparing the addresses shows that shared() hands out
// one object and not a fresh latch on each call; the local latch keeps this test from marking the
// shared one.
TEST(StartedTapLatchTest, StaysSetAndIsSharedByTheProcess) {
    StartedTapLatch latch;
    EXPECT_FALSE(latch.hasStarted());
    latch.noteStarted();
    latch.noteStarted();
    EXPECT_TRUE(latch.hasStarted());
    EXPECT_EQ(&StartedTapLatch::shared(), &StartedTapLatch::shared());
}

}  // namespace
}  // namespace ruzovired
