/*
 * Checks which settings program the model launches for a missing permission, and that the grants
 * are read again after a grant request. Launchers here run touch on a file in the test's data
 * folder, so a file that appears proves a launch. Grant requests pass through the background
 * executor and then the main one, and the tests drain them in that order.
 */
#include <thread>

#include "app/model/ModelTestFixture.h"
#include "capture/StartedTapLatch.h"
#include "capture/doubles/FixedSoundServerProbe.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelGrants : public ModelTestFixture {
  protected:
    SettingsLauncher touching(const std::string& name) {
        return SettingsLauncher{"/usr/bin/touch", {(dataHome.path() / name).string()}};
    }
    bool eventuallyExists(const std::string& name) {
        // The launched program runs in its own process, so its file can appear after the call
        // returns. The check after the loop decides, which also catches a file created just as the
        // deadline passed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(dataHome.path() / name) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return std::filesystem::exists(dataHome.path() / name);
    }
    StartedTapLatch latch;
};

TEST_F(MenuBarModelGrants, EachReasonOpensItsSettingsOrIsLoggedAsHavingNone) {
    auto& built = build();
    built.permissionGrants.emplace(std::make_shared<FixedSoundServerProbe>(false), touching("sound-mic"),
                                   latch);
    built.notificationSettingsLauncher = touching("notifications");

    built.openPermissionSettingsFromHalo(HealthReason::micPermissionMissing);
    EXPECT_TRUE(eventuallyExists("sound-mic"));
    built.openPermissionSettingsFromHalo(HealthReason::notificationPermissionMissing);
    EXPECT_TRUE(eventuallyExists("notifications"));
    // A reason without settings must leave a log line, as nothing else would show that the request
    // arrived.
    built.openPermissionSettingsFromHalo(HealthReason::diskLow);
    EXPECT_EQ(logs.count("halo: diskLow has no settings pane"), 1);
}

TEST_F(MenuBarModelGrants, AMicrophoneTheSoundServerRefusesOpensTheSoundSettingsThenReadsTheGrants) {
    auto& built = build();
    built.permissionGrants.emplace(std::make_shared<FixedSoundServerProbe>(false), touching("sound"), latch);
    built.grantMicrophone();
    background->drain();
    main->drain();
    EXPECT_TRUE(eventuallyExists("sound"));
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u);
}

TEST_F(MenuBarModelGrants, RefusedCallAudioWithoutSettingsOpensNothingButStillReadsTheGrants) {
    auto& built = build();
    // The empty launcher stands for a desktop without sound settings; the read must not depend on
    // a launch.
    built.permissionGrants.emplace(std::make_shared<FixedSoundServerProbe>(false), std::nullopt, latch);
    built.grantSystemAudio(true);
    background->drain();
    main->drain();
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u);
}

}  // namespace
}  // namespace ruzovired::testing
