/*
 * Follows requests for a settings pane from the model to the window that shows it. By default they
 * reach the shared window controller, here a double that logs each pane together with whether the
 * window was already open. An opener passed in when the model is built takes the requests instead.
 */
#include "app/model/ModelTestFixture.h"
#include "settings/doubles/RecordingSettingsWindow.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelSettingsRequest : public ModelTestFixture {
  protected:
    // The shared controller is process-wide, so it is cleared here to keep this window from
    // receiving another test's requests.
    ~MenuBarModelSettingsRequest() override { SettingsSplitWindowController::setShared(nullptr); }
    std::shared_ptr<RecordingSettingsWindow> window = std::make_shared<RecordingSettingsWindow>();
};

TEST_F(MenuBarModelSettingsRequest,
       TheSettingsRowOpensGeneralEvenAfterMeetingsAndARequestSwitchesTheOpenWindow) {
    SettingsSplitWindowController::setShared(window);
    auto& built = build();
    EXPECT_EQ(built.settingsPane(), SettingsPane::general);

    built.openSettingsPane(SettingsPane::meetings);
    built.openSettingsPane(SettingsPane::general);
    EXPECT_EQ(window->shownPane(), SettingsPane::general);
    built.openSettingsPane(SettingsPane::notifications);
    EXPECT_EQ(window->shownPane(), SettingsPane::notifications);
    // The first request opens the window, hence false; the next two find it open and only switch
    // its pane.
    EXPECT_EQ(window->presentations,
              (std::vector<RecordingSettingsWindow::Presentation>{{SettingsPane::meetings, false},
                                                                  {SettingsPane::general, true},
                                                                  {SettingsPane::notifications, true}}));

    int opened = 0;
    openSettingsWindow = [&](MenuBarModel&) { return ++opened, true; };
    build().openSettingsPane(SettingsPane::storage);
    EXPECT_EQ(opened, 1) << "an opener the model is built with replaces the shared window";
    // Still the three presentations from before, so the request did not reach the shared window as
    // well.
    EXPECT_EQ(window->presentations.size(), 3u);
}

}  // namespace
}  // namespace ruzovired::testing
