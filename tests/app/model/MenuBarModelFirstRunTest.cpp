/*
 * Checks what MenuBarModel does on a first run and when a settings pane is asked for, read from
 * the stored defaults, the Halo's onboarding stage and a recording window. The first-run tests set
 * up the pairing or a recording folder before they build the model, since the decision looks at
 * both, and then present the first run through one helper. The settings tests install a shared
 * window before they send requests. That window is process-wide state, so its fixture takes it out
 * again.
 */
#include "app/model/ModelTestFixture.h"
#include "consent/FirstRunState.h"
#include "consent/UpdateNoteState.h"
#include "settings/doubles/RecordingSettingsWindow.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelFirstRun : public ModelTestFixture {
  protected:
    // The observer is connected before the first run is presented, so a surface change sent during
    // that call is counted too; the drain then runs what was queued for the main thread.
    void runFirstRun(MenuBarModel& built) {
        built.updateNoteVersion = "2.4.0";
        // The model is also the context object, so the connection ends with it when a test drops
        // one model and builds another.
        QObject::connect(&built, &MenuBarModel::haloSurfaceChanged, &built, [this, &built] {
            const auto surface = built.haloSurface();
            if (surface && surface->get<HaloOnboarding>())
                ++onboardingSyncs;
        });
        built.presentFirstRunIfNeeded();
        main->drain();
    }
    int onboardingSyncs = 0;
};

TEST_F(MenuBarModelFirstRun, AnUnpairedComputerWithoutRecordingsIsWelcomedAndItsUpdateNoteSeen) {
    auto& built = build();
    runFirstRun(built);
    EXPECT_EQ(built.haloOnboarding().stage, HaloOnboardingFlow::Stage::welcome());
    EXPECT_EQ(onboardingSyncs, 1);
    EXPECT_EQ(UpdateNoteState(*defaults).lastSeenVersion(), "2.4.0");
    EXPECT_FALSE(FirstRunState(*defaults).isComplete());
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u) << "the grants are read before onboarding shows";
}

TEST_F(MenuBarModelFirstRun, APairedComputerOrARecordingFolderInTheDefaultRootCompletesAtOnce) {
    const struct {
        const char* name;
        bool paired;
        bool recordingFolder;
    } cases[] = {{"paired", true, false}, {"a recording folder in the default root", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one set of defaults: without the reset, the completion stored by the
        // first pass would satisfy the check in the second.
        FirstRunState(*defaults).reset();
        if (c.paired)
            pairKeyring();
        if (c.recordingFolder)
            std::filesystem::create_directories(RecordingStore::defaultRoot() / Uuid::random().string());
        auto& built = build();
        runFirstRun(built);
        EXPECT_TRUE(FirstRunState(*defaults).isComplete());
        EXPECT_FALSE(built.haloOnboarding().stage);
        EXPECT_FALSE(UpdateNoteState(*defaults).lastSeenVersion());
        model.reset();
        std::filesystem::remove_all(RecordingStore::defaultRoot());
    }
}

TEST_F(MenuBarModelFirstRun, APairingMomentNeverChangesAnythingAndAStageAlreadyShownStays) {
    auto& built = build();
    // An unpaired computer without recordings would be welcomed at launch, so the missing stage
    // here comes from the moment passed in.
    built.applyFirstRunDecision(FirstRunDecision::Moment::pairing);
    EXPECT_FALSE(built.haloOnboarding().stage);
    built.haloOnboarding().stage = HaloOnboardingFlow::Stage::permissions();
    built.applyFirstRunDecision(FirstRunDecision::Moment::launch);
    EXPECT_EQ(built.haloOnboarding().stage, HaloOnboardingFlow::Stage::permissions());
}

class MenuBarModelSettingsRequest : public ModelTestFixture {
  protected:
    // Runs even when an assertion ends the test early, so no later test meets this window.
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
    // The flag is false for the first request and true for the two that find the window already
    // presented.
    EXPECT_EQ(window->presentations,
              (std::vector<RecordingSettingsWindow::Presentation>{{SettingsPane::meetings, false},
                                                                  {SettingsPane::general, true},
                                                                  {SettingsPane::notifications, true}}));

    int opened = 0;
    // The comma expression counts the call and then returns true.
    built.settingsWindowOpener = [&] { return ++opened, true; };
    built.openSettingsPane(SettingsPane::storage);
    EXPECT_EQ(opened, 1) << "an installed opener replaces the shared window";
    EXPECT_EQ(window->presentations.size(), 3u);
}

}  // namespace
}  // namespace ruzovired::testing
