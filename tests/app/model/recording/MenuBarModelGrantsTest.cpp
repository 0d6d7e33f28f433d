/*
 * Checks how the built model and its production dependencies reach the desktop's permission
 * settings. The model tests inject a sound server probe fixed to refuse and a launcher that runs
 * touch, so an opened settings pane shows as a file in the test's data folder. A grant request
 * takes two hops, the background executor and then the main one, so those tests drain both in that
 * order before looking. The last two tests build the production dependencies under a changed
 * PULSE_SERVER or PATH, which is put back at the end.
 */
#include <fstream>
#include <thread>

#include "app/model/ModelTestFixture.h"
#include "capture/StartedTapLatch.h"
#include "capture/doubles/FixedSoundServerProbe.h"
#include "capture/permissions/PermissionInspector.h"
#include "common/Patience.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "model/ModelFlowMap.h"
#include "model/recording/PermissionGrantsFlow.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelGrants : public ModelTestFixture {
  protected:
    // The file that touch creates is the proof that the launcher ran. Two launchers in one test
    // need different names, or the first file would also answer for the second.
    SettingsLauncher touching(const std::string& name) {
        return SettingsLauncher{"/usr/bin/touch", {(dataHome.path() / name).string()}};
    }
    // The launched program finishes in its own time, so this polls until the file appears or
    // kPatience runs out. The last look is outside the loop so that a file appearing right at the
    // deadline still counts.
    bool eventuallyExists(const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
        while (!std::filesystem::exists(dataHome.path() / name) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return std::filesystem::exists(dataHome.path() / name);
    }
    StartedTapLatch latch;
};

TEST_F(MenuBarModelGrants, EachReasonOpensItsSettingsOrIsLoggedAsHavingNone) {
    auto deps = dependencies();
    deps.permissionGrants.emplace(std::make_shared<FixedSoundServerProbe>(false), touching("sound-mic"),
                                  latch);
    // The sound and notification launchers touch different files, so a reason sent to the wrong
    // settings leaves its expected file missing.
    deps.notificationSettings = touching("notifications");
    auto& built = build(std::move(deps));

    built.flowMap().permissionGrants().openSettings(HealthReason::micPermissionMissing);
    EXPECT_TRUE(eventuallyExists("sound-mic"));
    built.flowMap().permissionGrants().openSettings(HealthReason::notificationPermissionMissing);
    EXPECT_TRUE(eventuallyExists("notifications"));
    built.flowMap().permissionGrants().openSettings(HealthReason::diskLow);
    // With no pane to open, the log line is the only trace this request leaves.
    EXPECT_EQ(logs.count("halo: diskLow has no settings pane"), 1);
}

TEST_F(MenuBarModelGrants, AMicrophoneTheSoundServerRefusesOpensTheSoundSettingsThenReadsTheGrants) {
    auto deps = dependencies();
    deps.permissionGrants.emplace(std::make_shared<FixedSoundServerProbe>(false), touching("sound"), latch);
    auto& built = build(std::move(deps));
    built.flowMap().permissionGrants().grantMicrophone();
    // The background step queues its answer for the main executor. Drained the other way round,
    // the answer would still be waiting and the count below would be 0.
    background->drain();
    main->drain();
    EXPECT_TRUE(eventuallyExists("sound"));
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u);
}

TEST_F(MenuBarModelGrants, RefusedCallAudioWithoutSettingsOpensNothingButStillReadsTheGrants) {
    auto deps = dependencies();
    // Without a launcher the refusal has nothing to open. The count of 1 shows that reading the
    // grants again does not depend on having one.
    deps.permissionGrants.emplace(std::make_shared<FixedSoundServerProbe>(false), std::nullopt, latch);
    auto& built = build(std::move(deps));
    built.flowMap().permissionGrants().grantSystemAudio(true);
    background->drain();
    main->drain();
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u);
}

TEST_F(MenuBarModelGrants, TheGrantsTheModelIsBuiltWithOpenTheirSoundSettings) {
    auto deps = dependencies();
    deps.permissionGrants.emplace(std::make_shared<FixedSoundServerProbe>(false), touching("sound-given"),
                                  latch);
    // The model is made and started here by hand, so the launcher that answers can only be the one
    // handed to its constructor.
    model = std::make_unique<MenuBarModel>(std::move(deps));
    model->start();
    model->flowMap().permissionGrants().openSettings(HealthReason::micPermissionMissing);
    EXPECT_TRUE(eventuallyExists("sound-given"));
}

// The production pieces ask one sound server for both the reads and the requests.
TEST(ModelDependenciesGrants, TheInspectorAndTheRequestsAnswerFromTheSameSoundServer) {
    const auto testServer = PulseTestServer::fromEnvironment();
    const char* previous = std::getenv("PULSE_SERVER");
    // The value is copied because the pointer from getenv may not survive the setenv calls below.
    // An absent variable stays nullopt, which is different from an empty one.
    const std::optional<std::string> restore = previous ? std::optional<std::string>(previous) : std::nullopt;
    // A case without an address is skipped. The second case gets one only when PULSE_SERVER was
    // set and a test server was found; the first always runs.
    const struct {
        const char* name;
        std::optional<std::string> address;
        bool granted;
    } cases[] = {
        {"no server listening", "unix:/nonexistent/orvik-grants-test", false},
        {"the test sound server", restore && testServer ? restore : std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.address)
            continue;  // outside the sound server's wrapper
        // The address has to be in place before the dependencies are built and asked, since
        // libpulse takes its default server from this variable.
        setenv("PULSE_SERVER", c.address->c_str(), 1);
        const auto deps = ModelDependencies::production(std::make_shared<ManualExecutor>(),
                                                        std::make_shared<ManualExecutor>(), std::nullopt, {},
                                                        [](const ClientTooOld&) {});
        ASSERT_TRUE(deps.permissions);
        ASSERT_TRUE(deps.permissionGrants);
        EXPECT_EQ(deps.permissions->micGranted(), c.granted);
        // A tap that has already started in this process also counts as granted. With no server
        // listening the expected value is therefore whatever the shared latch says, not simply
        // false.
        EXPECT_EQ(deps.permissions->audioCaptureGranted(),
                  c.granted || StartedTapLatch::shared().hasStarted());
        EXPECT_EQ(deps.permissionGrants->requestMicrophone(), c.granted);
        EXPECT_EQ(
            deps.permissionGrants->microphoneRoute().kind() == PermissionGrants::Route::Kind::alreadyGranted,
            c.granted);
        EXPECT_EQ(deps.permissionGrants->microphoneSettingsLauncher(), SettingsLauncher::findSoundSettings());
    }
    // A variable that was absent is removed again rather than left as an empty string.
    if (restore) {
        setenv("PULSE_SERVER", restore->c_str(), 1);
    } else {
        unsetenv("PULSE_SERVER");
    }
}

// The notification settings the menu, the grants and the Settings window open are the desktop's
// own, found on PATH when the application is built; PATH is put back as it was.
TEST(ModelDependenciesNotificationSettings, TheProductionPiecesCarryTheNotificationSettingsFoundOnPath) {
    // This folder becomes the whole PATH, so a control center installed on the test machine cannot
    // be found by accident.
    TempDir bin;
    const auto program = bin.path() / "gnome-control-center";
    std::ofstream(program) << "#!/bin/sh\n";
    // A file written through ofstream gets no execute permission, so it is added here to make the
    // script a runnable program.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const char* previous = std::getenv("PATH");
    const std::optional<std::string> restore = previous ? std::optional<std::string>(previous) : std::nullopt;
    // The second case points PATH at a folder that is never created, so the search has nothing to
    // find and no launcher is expected.
    const struct {
        const char* name;
        std::string path;
        std::optional<SettingsLauncher> launcher;
    } cases[] = {
        {"a control center on PATH", bin.path().string(), SettingsLauncher{program, {"notifications"}}},
        {"none on PATH", (bin.path() / "empty").string(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("PATH", c.path.c_str(), 1);
        const auto deps = ModelDependencies::production(std::make_shared<ManualExecutor>(),
                                                        std::make_shared<ManualExecutor>(), std::nullopt, {},
                                                        [](const ClientTooOld&) {});
        EXPECT_EQ(deps.notificationSettings, c.launcher);
    }
    if (restore) {
        setenv("PATH", restore->c_str(), 1);
    } else {
        unsetenv("PATH");
    }
}

}  // namespace
}  // namespace ruzovired::testing
