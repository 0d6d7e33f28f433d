/*
 * Follows permission grants between the central model and the Recording pane in both directions.
 * Grants set on the model have to show in the rows of the presented window, and a click on a row's
 * button has to reach the model's request and end in a fresh read of the grants. Row 0 is the
 * microphone, row 1 call audio and row 2 notifications; a granted row has a check mark and any
 * other an allow button.
 */
#include <gtest/gtest.h>

#include "app/model/ModelTestFixture.h"
#include "chrome/PanelButton.h"
#include "chrome/PermissionGrantRow.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/panes/RecordingPane.h"
#include "settings/panes/RecordingPermissionsBlock.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired::testing {
namespace {

// The host presented for a central model built over doubles, as the application presents it.
class SettingsWindowHostPanes : public ModelTestFixture {
  protected:
    SettingsWindowHost::Dependencies hostDependencies() {
        SettingsWindowHost::Dependencies deps;
        deps.defaults = defaults.get();
        deps.makeLoginItem = [] {
            // Each call hands out a double with a state of its own, so nothing is shared between
            // login items.
            return std::make_unique<ScriptedLoginItem>(std::make_shared<ScriptedLoginItem::State>());
        };
        deps.inputDevices = [] { return std::vector<InputDevice>{}; };
        return deps;
    }
    static RecordingPermissionsBlock& grantsOf(const SettingsWindowHost& host) {
        auto* pane = qobject_cast<RecordingPane*>(host.window()->split().paneView(SettingsPane::recording));
        EXPECT_NE(pane, nullptr);
        return pane->permissionsBlock();
    }
};

TEST_F(SettingsWindowHostPanes, theRecordingPaneShowsTheModelsGrantsAsTheyChange) {
    auto& built = build();
    built.setNotificationsGranted(true);
    built.setSettingsPane(SettingsPane::recording);
    SettingsWindowHost host(hostDependencies());
    host.present(built);
    ASSERT_EQ(host.window()->split().pane(), SettingsPane::recording);
    EXPECT_NE(grantsOf(host).row(0).allowButton(), nullptr);
    EXPECT_NE(grantsOf(host).row(2).checkMark(), nullptr);

    // These changes come after present, so the rows must follow the model while the window is
    // open. Call audio was not touched and keeps its button.
    built.setMicrophoneGranted(true);
    built.setNotificationsGranted(false);

    EXPECT_NE(grantsOf(host).row(0).checkMark(), nullptr);
    EXPECT_NE(grantsOf(host).row(1).allowButton(), nullptr);
    EXPECT_NE(grantsOf(host).row(2).allowButton(), nullptr);
}

TEST_F(SettingsWindowHostPanes, allowingCallAudioAsksThroughTheModelThenReadsTheGrantsAgain) {
    int asked = 0;
    auto deps = dependencies();
    deps.systemAudioRequest = [&asked] {
        ++asked;
        // The request is refused, which shows that the grants are read again whatever the answer
        // was.
        return false;
    };
    auto& built = build(std::move(deps));
    SettingsWindowHost host(hostDependencies());
    host.present(built);

    grantsOf(host).row(1).allowButton()->click();
    // The request runs on the background queue and its follow-up on the main one, so they are
    // drained in that order.
    background->drain();
    main->drain();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1U);
}

}  // namespace
}  // namespace ruzovired::testing
